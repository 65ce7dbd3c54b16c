#pragma once
// Streams with a position and a size. CPosStream is a virtual base, so a
// file reader that is both a positioned input stream and a file holds one.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

#include <cstdint>

namespace zan {

class CPosStream
{
public:
  virtual ~CPosStream() = default;

  [[nodiscard]] virtual CError* getPosition(uint64_t& position) = 0;
  [[nodiscard]] virtual CError* setPosition(uint64_t position) = 0;
  [[nodiscard]] virtual CError* getSize(uint64_t& size) = 0;

  // Refuse values of 2 GB or more; the output is written only on success.
  [[nodiscard]] CError* getPositionInt(int32_t& position);
  [[nodiscard]] CError* getSizeInt(int32_t& size);
};

class CPosInputStream : public CInputStream, public virtual CPosStream
{
};

class CPosOutputStream : public COutputStream, public virtual CPosStream
{
};

} // namespace zan
