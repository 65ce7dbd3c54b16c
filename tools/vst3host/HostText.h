#pragma once
// Texts the test host reads from a plug-in's records, turned into UTF-8 for
// its reports. A field is read up to its zero or its end, whichever comes
// first, so a field without a zero cannot run past the record; control
// characters become "?". Any thread.

#include "Sources/Core/Runtime/Error.h"
#include "tools/common/CommandLine.h" // takeFirstLine, for the host's reports
#include "vst3/Base.h"

#include <cstddef>
#include <string>

namespace zan {

std::string fieldText(const char* field, size_t bytes);
// Pairs of surrogates are joined; a lone one becomes U+FFFD.
std::string fieldText(const char16_t* field, size_t units);

template <size_t N>
std::string fieldText(const char (&field)[N])
{
  return fieldText(field, N);
}

template <size_t N>
std::string fieldText(const char16_t (&field)[N])
{
  return fieldText(field, N);
}

// 32 upper-case hexadecimal digits.
std::string cidText(const Steinberg::TUID cid);

} // namespace zan
