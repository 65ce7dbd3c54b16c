#pragma once
// The byte sink every format writer works on; encodings as the input stream's.

#include "Sources/Core/Runtime/Error.h"

#include <cstdint>
#include <type_traits>

namespace zan {

class CByteBuffer;
class CString;

class COutputStream
{
public:
  virtual ~COutputStream() = default;

  // All count bytes, or a report.
  [[nodiscard]] virtual CError* write(const void* buffer, int32_t count) = 0;
  // Zero-terminated text as UTF-8, plus a zero byte with withTerminator.
  // The defaults stage the bytes in pieces of at most 512.
  [[nodiscard]] virtual CError* writeText(const char* text, bool withTerminator);
  [[nodiscard]] virtual CError* writeText(const uint32_t* text, bool withTerminator);
  // The text as UTF-8 by its width, without terminator.
  [[nodiscard]] CError* writePlainText(const CString& text);

  // u32 count of UTF-8 bytes, then the bytes.
  [[nodiscard]] CError* writeString(const CString& text);
  [[nodiscard]] CError* writeBuffer(const CByteBuffer& buffer);

  // One zlib compressed block (deflate level 5) holding all of data.
  [[nodiscard]] CError* writeCompressedData(const CByteBuffer& data, uint32_t id);
  // One SQZR compressed block (format 3) holding all of data.
  [[nodiscard]] CError* writeCompressedDataSQZR(const CByteBuffer& data, uint32_t id);

  template <class T>
  [[nodiscard]] CError* writeValue(const T& value)
  {
    static_assert(std::is_arithmetic<T>::value, "fixed-size values only");
    if (CError* e = write(&value, int32_t(sizeof(T))))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  }
};

} // namespace zan
