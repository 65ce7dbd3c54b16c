#pragma once
// Streams and report helpers shared by the stream tests.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"
#include "Sources/Core/Streams/PosStream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zantest {

// Every line of a report, which is destroyed; empty for success.
inline std::vector<std::string> takeLines(zan::CError* report)
{
  std::vector<std::string> out;
  if (!report)
    return out;
  for (int32_t i = 0; i < report->lines().count(); ++i)
    out.push_back(report->lines()[i].getNarrow().narrow());
  zan::CError::destroy(report);
  return out;
}

// The first line of a report, which is destroyed; "" for success.
inline std::string takeMessage(zan::CError* report)
{
  const std::vector<std::string> lines = takeLines(report);
  return lines.empty() ? std::string() : lines[0];
}

// Keeps every piece written; fails from the given write on.
struct RecordingOutput : zan::COutputStream
{
  std::vector<std::vector<uint8_t>> pieces;
  int failAt = -1;

  [[nodiscard]] zan::CError* write(const void* buffer, int32_t count) override
  {
    if (failAt >= 0 && int(pieces.size()) >= failAt)
      return ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_write_Full Target full.");
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    pieces.emplace_back(bytes, bytes + count);
    return nullptr;
  }

  std::vector<uint8_t> bytes() const
  {
    std::vector<uint8_t> all;
    for (const auto& piece : pieces)
      all.insert(all.end(), piece.begin(), piece.end());
    return all;
  }
  std::vector<size_t> sizes() const
  {
    std::vector<size_t> out;
    for (const auto& piece : pieces)
      out.push_back(piece.size());
    return out;
  }
};

// An endless stream of zeros without position, recording each read's count.
struct ZeroInput : zan::CInputStream
{
  std::vector<int32_t> reads;

  [[nodiscard]] zan::CError* read(void* buffer, int32_t count) override
  {
    reads.push_back(count);
    if (count > 0)
      std::memset(buffer, 0, size_t(count));
    return nullptr;
  }
};

inline zan::CByteBuffer bufferOf(const std::vector<uint8_t>& bytes)
{
  zan::CByteBuffer b;
  b.setSize(uint32_t(bytes.size()));
  if (!bytes.empty())
    std::memcpy(b.data(), bytes.data(), bytes.size());
  return b;
}

inline std::vector<uint8_t> bytesOf(const zan::CByteBuffer& buffer)
{
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

} // namespace zantest
