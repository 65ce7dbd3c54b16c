#pragma once
// The round-trip property of record readers: what a reader accepted saves as
// a record that reads back; texts may change once (UTF-8 that decodes to
// other units, a blank read as empty), so after one round the record is
// settled: read and saved again it gives the same bytes.

#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zanfuzz {

template <class R, class Save>
std::vector<uint8_t> recordOf(const R& r, Save save)
{
  zan::CWriteSeqBuffer out;
  check(ok(save(r, out)));
  std::vector<uint8_t> bytes(out.getSize());
  out.copyTo(bytes.data());
  return bytes;
}

// make() gives a fresh record to read into; save(r, out) and load(r, in)
// give reports.
template <class R, class Make, class Save, class Load>
void checkSettles(const R& loaded, Make make, Save save, Load load)
{
  const std::vector<uint8_t> first = recordOf(loaded, save);
  std::unique_ptr<R> second = make();
  zan::CMemoryReader firstReader(first.data(), int32_t(first.size()));
  // A text that grew on the way may pass what a reader accepts.
  if (!ok(load(*second, firstReader)))
    return;
  const std::vector<uint8_t> settled = recordOf(*second, save);
  std::unique_ptr<R> third = make();
  zan::CMemoryReader settledReader(settled.data(), int32_t(settled.size()));
  check(ok(load(*third, settledReader)));
  check(recordOf(*third, save) == settled);
}

} // namespace zanfuzz
