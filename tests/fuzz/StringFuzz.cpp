// Outside bytes through the string's decoders and number readers: UTF-8
// decoding must survive any input, and re-encoding what it decoded must give
// back the same units (apart from the units UTF-8 cannot carry).

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool encodable(int32_t u)
{
  return u > 0 && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 16)
    return 0;
  zan::CString decoded;
  decoded.setUTF8(data, int32_t(size));

  const std::string zeroTerminated(reinterpret_cast<const char*>(data), size);
  zan::CString assigned;
  assigned.assignUtf8(zeroTerminated.c_str());
  if (assigned.length() > decoded.length())
    std::abort(); // the zero-terminated form stops no later

  const zan::CByteBuffer utf8 = decoded.toUTF8();
  if (utf8.size() == 0 || utf8.data()[utf8.size() - 1] != 0)
    std::abort();
  zan::CString again;
  again.setUTF8(utf8.data(), int32_t(utf8.size() - 1));
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < decoded.length(); ++i)
    if (encodable(decoded.unitAt(i)))
      kept.push_back(decoded.unitAt(i));
  if (int32_t(kept.size()) != again.length())
    std::abort();
  for (int32_t i = 0; i < again.length(); ++i)
    if (again.unitAt(i) != kept[size_t(i)])
      std::abort();

  bool ok = false;
  (void)decoded.toInt(0, &ok);
  (void)decoded.toBool(false, &ok);
  (void)zan::parseDouble(zeroTerminated.c_str(), &ok);
  if (decoded.isWide())
    (void)zan::parseDouble(decoded.wide(), &ok);

  // Split at the first byte, then match each piece against a short pattern.
  if (size > 0) {
    zan::CStringArray pieces;
    decoded.split(pieces, data[0], false, true);
    for (int32_t i = 0; i < pieces.count() && i < 8; ++i)
      if (pieces[i].length() <= 64)
        (void)pieces[i].matchWildcard("*a?*b*");
  }
  return 0;
}
