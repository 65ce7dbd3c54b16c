#pragma once
// Texts between the framework's strings and the bytes the system and the
// tools' lines take. A file name reaches the framework decoded from its
// UTF-8 bytes (utf8String), and the system gets those bytes back
// (CSystem::getFileSystemPath); CString(const char*) would take each byte for
// a character of its own and encode a name that is not ASCII twice.
// Header-only, so that the build's tools share it without a library.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"

#include <string>

namespace zan {

inline CString utf8String(const std::string& bytes)
{
  CString text;
  text.assignUtf8(bytes.c_str());
  return text;
}

// A framework text in UTF-8, for names and messages.
inline std::string utf8Text(const CString& text)
{
  const CByteBuffer bytes = text.toUTF8();
  std::string s(bytes.chars(), bytes.size());
  while (!s.empty() && s.back() == 0)
    s.pop_back();
  return s;
}

} // namespace zan
