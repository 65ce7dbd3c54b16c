/*
 * A byte-oriented LZ codec. compressSQZR writes format 3: a header byte, then literal blocks and
 * back references found through a small hash table of recent positions, choosing between nearby
 * candidates by cost per matched byte. decodeFormat reads formats 3 and 2 with one template; with
 * Write false it only measures, so measureSQZR and decodeSQZR run the same checks. Offset bits are
 * spread across blocks: the spare top bits of a reference's last offset byte, then two bits in
 * each literal header, carry the low bits of the next offset.
 */
#include "Sources/Core/Streams/Sqzr.h"

#include <cstdlib>
#include <cstring>

namespace zan {

// CSqzrTable releases this memory with std::free, so any replacement must return memory std::free
// accepts.
void* (*gSqzrTableAlloc)(std::size_t) = std::malloc;

namespace {

constexpr uint8_t kFormat3Header = 0x35; // format 3, shortest reference 5
constexpr int64_t kMinTableBytes = 8192;
constexpr int64_t kMaxTableBytes = 8388608;
constexpr int32_t kLebMaxBytes = 5;

// Carry values past any real offset saturate here, so crafted headers that
// pile up carry bits can neither overflow nor shift by 64.
constexpr uint64_t kHugeOffset = uint64_t(1) << 40;
constexpr uint32_t kHugeShift = 40;

uint32_t load32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

uint64_t shiftedCarry(uint64_t bits, uint32_t shift)
{
  if (bits == 0)
    return 0;
  return shift >= kHugeShift ? kHugeOffset : bits << shift;
}

uint64_t addCarry(uint64_t a, uint64_t b)
{
  const uint64_t sum = a + b; // both at most 2^40 plus 2^40
  return sum > kHugeOffset ? kHugeOffset : sum;
}

// At most five bytes, the fifth adding its low 7 bits at bit 28.
uint64_t readLeb(const uint8_t* source, int64_t& pos)
{
  uint64_t value = 0;
  for (int32_t i = 0; i < kLebMaxBytes; ++i) {
    const uint8_t b = source[pos++];
    value |= uint64_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80))
      break;
  }
  return value;
}

// A reference copies byte after byte, so an offset below the length repeats
// the last offset bytes; pieces of at most offset bytes never overlap.
void copyReference(uint8_t* out, int64_t offset, int64_t length)
{
  const uint8_t* from = out - offset;
  if (offset >= length) {
    std::memcpy(out, from, size_t(length));
    return;
  }
  // Example: offset 3 and length 7 after "abc" copies "abc", "abc" and "a", giving "abcabca".
  while (length > 0) {
    const int64_t n = length < offset ? length : offset;
    std::memcpy(out, from, size_t(n));
    out += n;
    length -= n;
  }
}

// Without Write nothing is output: the same checks and the same result, so a
// size claim can be tried before its bytes are allocated.
template <int Format, bool Write>
int32_t decodeFormat(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t capacity,
                     int32_t* written)
{
  // Blocks start only before the last margin bytes, so a block's header,
  // offset bytes and extensions always lie inside the stream.
  constexpr int64_t kMargin = Format == 3 ? 9 : 6;
  constexpr uint64_t kMinOffset = Format == 3 ? 8 : 4;
  constexpr int64_t kNearEnd = 63; // format 2's overlap rules near the end
  const int64_t S = sourceLength;
  const int64_t C = capacity;
  int64_t out = 0;
  auto stop = [&](int32_t code) {
    if (written)
      *written = int32_t(out);
    return code;
  };
  if (C < 0)
    return stop(kSqzrOverflow);
  if (S < kMargin + 1)
    return stop(kSqzrShortStream);
  // Header plus margin and no blocks: valid only for an empty output, and returning capacity, here
  // 0, signals success.
  if (S == kMargin + 1)
    return C == 0 ? capacity : stop(kSqzrShortOutput);

  // The low nibble of the header byte is the shortest reference length M; 0x35 gives M = 5.
  const uint32_t M = source[0] & 15;
  // V holds the offset bits carried so far and W their count; the next reference's own field goes
  // above them.
  uint64_t V = 0;
  uint32_t W = 0;
  int64_t pos = 1;
  const int64_t end = S - kMargin;
  while (pos < end) {
    const uint32_t H = source[pos++];
    const uint32_t K = (H >> 4) & 3;
    if (K == 0) {
      // Each literal block carries two more offset bits in its top bits, placed above the W bits
      // already carried.
      V = addCarry(V, shiftedCarry(H >> 6, W));
      W += 2;
      uint64_t count = H & 15;
      if (count == 0) {
        uint64_t extension = readLeb(source, pos);
        if (Format == 2)
          extension &= 0x7FFFFFFF;
        // A count nibble of 0 means 16 plus a LEB extension; e.g. extension 4 gives 20 literals.
        count = 16 + extension;
      }
      const uint64_t inLeft = uint64_t(S - pos);
      const uint64_t room = uint64_t(C - out);
      // When input or output runs out, the bytes that fit are still copied and counted in written
      // before the error is returned.
      if (count > inLeft || count > room) {
        const uint64_t n = inLeft < room ? inLeft : room;
        if constexpr (Write)
          std::memcpy(destination + out, source + pos, size_t(n));
        out += int64_t(n);
        return stop(count > inLeft ? kSqzrShortStream : kSqzrOverflow);
      }
      if constexpr (Write)
        std::memcpy(destination + out, source + pos, size_t(count));
      out += int64_t(count);
      pos += int64_t(count);
      // The final literal block runs through the margin to the last byte, which ends the loop.
      if (pos == S)
        break;
      continue;
    }

    // K offset bytes follow, little-endian; K is 1 to 3.
    uint32_t offsetBytes = source[pos];
    if (K >= 2)
      offsetBytes |= uint32_t(source[pos + 1]) << 8;
    if (K >= 3)
      offsetBytes |= uint32_t(source[pos + 2]) << 16;
    pos += K;
    uint32_t field;
    uint32_t spare;
    uint32_t spareWidth;
    if (Format == 3) {
      // Format 3 example, K = 2: the header's two bits plus 13 offset bits make a 15-bit field,
      // and the top 3 offset bits are kept as spare for the next offset.
      const uint32_t fieldBits = K == 1 ? 10 : K == 2 ? 15 : 21;
      field = (offsetBytes * 4 + (H >> 6)) & ((1u << fieldBits) - 1);
      spare = offsetBytes >> (fieldBits - 2);
      spareWidth = K == 1 ? 0 : K == 2 ? 3 : 5;
    } else {
      field = (offsetBytes * 4 + (H >> 6)) & 0x7FFFFF;
      spare = K == 3 ? offsetBytes >> 21 : 0;
      spareWidth = K == 3 ? 3 : 0;
    }
    // E.g. W = 3 carried bits of value 5 and field 100 give D = 100 * 8 + 5 = 805.
    const uint64_t D = addCarry(shiftedCarry(field, W), V);
    V = spare;
    W = spareWidth;
    // An offset larger than the bytes produced so far would read before the start of the
    // destination.
    if (D > uint64_t(out))
      return stop(kSqzrBadOffset);

    const uint32_t R = H & 15;
    uint64_t L;
    if (R != 0) {
      // With M = 5, R from 1 to 15 gives lengths 5 to 19; R = 0 gives 20 plus a LEB value in
      // format 3.
      L = R + M - 1;
    } else if (Format == 3) {
      L = M + 15 + readLeb(source, pos);
    } else {
      const uint32_t B = source[pos++];
      L = M + 15 + B;
      if (B == 255)
        L += source[pos++];
    }
    if (D < kMinOffset)
      return stop(kSqzrBadOffset);
    // Format 2 allows a self-overlapping reference (D < L) only far enough from the output's end,
    // and with an extended length only for offsets of 16 or more.
    if (Format == 2 && D < L) {
      const bool allowed = R != 0 ? C - out > kNearEnd : D >= 16 && C - (out + int64_t(L)) > kNearEnd;
      if (!allowed)
        return stop(kSqzrBadOffset);
    }
    const uint64_t room = uint64_t(C - out);
    // A reference longer than the room left copies what fits and reports overflow.
    if (L > room) {
      if constexpr (Write)
        copyReference(destination + out, int64_t(D), int64_t(room));
      out += int64_t(room);
      return stop(kSqzrOverflow);
    }
    if constexpr (Write)
      copyReference(destination + out, int64_t(D), int64_t(L));
    out += int64_t(L);
  }
  // Success returns capacity and requires the output to be filled exactly; fewer bytes give a
  // short-output error.
  return out == C ? capacity : stop(kSqzrShortOutput);
}

// ---- compressor

int64_t matchLength(const uint8_t* a, const uint8_t* b, int64_t limit)
{
  int64_t k = 0;
  while (k + 8 <= limit) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    // With little-endian loads, the trailing zero bits of x ^ y divided by 8 give the index of the
    // first differing byte.
    if (x != y)
      return k + (__builtin_ctzll(x ^ y) >> 3);
    k += 8;
  }
  while (k < limit && a[k] == b[k])
    ++k;
  return k;
}

int64_t cost(int64_t literals, int64_t offset)
{
  // Estimated packed bytes for literals plus a reference: header and one offset byte, a literal
  // header when literals come first, an extra byte at 16 or more literals, and one more offset
  // byte at each of 1024 and 32768.
  return literals + 2 + (literals >= 1) + (literals >= 16) + (offset >= 1024) + (offset >= 32768);
}

// Whether offset d fits the widest field after W carried bits and, with
// literals in front, two more in the literal header.
bool offsetFits(int64_t d, uint32_t W, bool withLiterals)
{
  // Example: with W = 3 and literals in front, offsets below 2^26 fit.
  return d < (int64_t(1) << (21 + W + (withLiterals ? 2 : 0)));
}

class CSqzrMatcher
{
public:
  // Buckets are 64 bytes, or 16 words, and the mask turns a hash into a bucket-aligned byte offset
  // inside the table.
  CSqzrMatcher(const uint8_t* source, int64_t n, uint32_t* table, int64_t tableBytes, uint8_t* out, int64_t capacity)
      : s(source), n(n), table(table), bucketMask(uint32_t((tableBytes - 1) & ~int64_t(63))), out(out),
        capacity(capacity)
  {
    // Each bucket starts with seven (word, position) pairs set to the source's first word at
    // position 0, slot 14 unused, and slot 15, the newest pair's index, at zero.
    const uint32_t first = load32(source);
    for (int64_t b = 0; b < tableBytes / 4; b += 16) {
      for (int32_t i = 0; i < 14; i += 2) {
        table[b + i] = first;
        table[b + i + 1] = 0;
      }
      table[b + 14] = 0;
      table[b + 15] = 0;
    }
  }

  // Packed bytes, or 0 when the capacity runs out.
  int64_t run();

private:
  uint32_t* bucketOf(int64_t p) const
  {
    const uint32_t w = load32(s + p);
    // Hashes five bytes: the word at p and the byte after it.
    const uint32_t h = (uint32_t(s[p + 4]) ^ 0x85A308D3u) * (w ^ 0x243F6A88u);
    return table + ((h >> 8) & bucketMask) / 4;
  }
  static void enter(uint32_t* bucket, uint32_t w, int64_t p)
  {
    const uint32_t head = bucket[15];
    // The seven pairs form a ring at slots 12, 10, ..., 0, filled downward; a head of 0 wraps to
    // 12, which is also where the first entry goes.
    const uint32_t at = head == 0 ? 12 : head - 2;
    bucket[at] = w;
    bucket[at + 1] = uint32_t(p);
    bucket[15] = at;
  }
  bool put(uint8_t b)
  {
    // Every output byte goes through put, which reports that capacity has run out instead of
    // writing past it.
    if (pos >= capacity)
      return false;
    out[pos++] = b;
    return true;
  }
  bool putLeb(uint64_t v)
  {
    while (v >= 0x80) {
      if (!put(uint8_t(v | 0x80)))
        return false;
      v >>= 7;
    }
    return put(uint8_t(v));
  }
  bool putLiterals(uint8_t headerBits, int64_t from, int64_t count);
  bool emit(int64_t at, int64_t length, int64_t d);

  const uint8_t* s;
  int64_t n;
  uint32_t* table;
  uint32_t bucketMask;
  uint8_t* out;
  int64_t capacity;
  int64_t pos = 0;
  int64_t a = 0;          // first byte not yet emitted
  uint32_t W = 0;         // spare bits of the last reference
  int64_t spareAt = -1;   // the byte holding them
};

bool CSqzrMatcher::putLiterals(uint8_t headerBits, int64_t from, int64_t count)
{
  // Counts up to 15 go in the header's low nibble; larger counts store a 0 nibble and count - 16
  // as LEB, matching the decoder.
  if (count <= 15) {
    if (!put(uint8_t(headerBits + count)))
      return false;
  } else if (!put(headerBits) || !putLeb(uint64_t(count - 16))) {
    return false;
  }
  if (pos + count > capacity)
    return false;
  std::memcpy(out + pos, s + from, size_t(count));
  pos += count;
  return true;
}

bool CSqzrMatcher::emit(int64_t at, int64_t length, int64_t d)
{
  // The low W bits of this offset go into the top of the previous reference's last offset byte,
  // whose top W bits stayed zero.
  if (W > 0)
    out[spareAt] = uint8_t(out[spareAt] | ((d & ((int64_t(1) << W) - 1)) << (8 - W)));
  int64_t o = d >> W;
  const int64_t c = at - a;
  if (c > 0) {
    // A literal block in front takes the next two bits of the offset in its header's top bits.
    if (!putLiterals(uint8_t((o & 3) << 6), a, c))
      return false;
    o >>= 2;
  }
  // Example: d = 5000 with W = 0 and no literals: o = 5000 is at least 1024, so K = 2; the header
  // holds 5000 & 3 = 0 and the two bytes hold 1250.
  const uint32_t K = 1 + (o >= 1024) + (o >= 32768);
  const int64_t R = length - 4 <= 15 ? length - 4 : 0;
  if (!put(uint8_t(((o & 3) << 6) + (K << 4) + R)))
    return false;
  int64_t rest = o >> 2;
  for (uint32_t i = 0; i < K; ++i, rest >>= 8)
    if (!put(uint8_t(rest)))
      return false;
  // The last offset byte's unused top bits will carry the next reference's low bits: none after
  // one byte, 3 after two, 5 after three.
  spareAt = pos - 1;
  W = K == 1 ? 0 : K == 2 ? 3 : 5;
  if (R == 0 && !putLeb(uint64_t(length - 20)))
    return false;
  a = at + length;
  return true;
}

int64_t CSqzrMatcher::run()
{
  // Matches end at n - 9 or before, so the final literal block always covers the decoder's 9-byte
  // margin; scanning stops at n - 15.
  const int64_t E = n - 9; // no match reaches past it
  const int64_t stop = n - 15;
  bool pending = false;
  int64_t pp = 0;
  int64_t pl = 0;
  int64_t pd = 0;
  if (!put(kFormat3Header))
    return 0;
  int64_t ip = 0;
  while (ip < stop) {
    uint32_t* bucket = bucketOf(ip);
    const uint32_t w = load32(s + ip);
    int64_t d = 0;
    int64_t length = 1;
    uint32_t at = bucket[15];
    // Candidates are tried from the newest to the oldest, at most seven.
    for (int32_t k = 0; k < 7; ++k, at = at == 12 ? 0 : at + 2) {
      if (bucket[at] != w)
        continue;
      const int64_t dd = ip - int64_t(bucket[at + 1]);
      if (dd <= 0)
        continue;
      // A match is limited by its own offset as well as by E, so it never overlaps the bytes it
      // copies from.
      const int64_t limit = dd < E - ip ? dd : E - ip;
      const int64_t len = matchLength(s + ip, s + ip - dd, limit);
      if (len > 1 && len > length) {
        d = dd;
        length = len;
      }
    }
    if (d != length)
      enter(bucket, w, ip);
    // Farther matches must be longer: 5 bytes normally, 6 past 262144, 7 past 4194304; offsets
    // below 8 are never used, because the decoder refuses them.
    const int64_t minLength = d > 4194304 ? 7 : d > 262144 ? 6 : 5;
    if (d < 8 || length < minLength) {
      ++ip;
      continue;
    }
    int64_t lc = ip - a;
    // The match is extended backwards over bytes not yet emitted, but not before the start of the
    // source.
    const int64_t backLimit = ip - d < lc ? ip - d : lc;
    int64_t t = 0;
    while (t < backLimit && s[ip - 1 - t] == s[ip - d - 1 - t])
      ++t;
    const int64_t mp = ip - t;
    length += t;
    lc -= t;
    // The offset would not fit the widest field after the carried bits, so this candidate is
    // dropped.
    if (!offsetFits(d, W, lc > 0)) {
      if (d == length)
        enter(bucket, w, ip);
      ++ip;
      continue;
    }
    // The first usable match waits as pending, so the next position can offer a better one.
    if (!pending) {
      pending = true;
      pp = mp;
      pl = length;
      pd = d;
      ++ip;
      continue;
    }
    const int64_t cost1 = cost(lc, (d >> W) >> (lc > 0 ? 2 : 0));
    const int64_t cost2 = cost(pp - a, (pd >> W) >> (pp > a ? 2 : 0));
    // Compares cost per matched byte by cross-multiplying; e.g. a pending match of cost 3 over 10
    // bytes against a new one of cost 4 over 20 bytes: 4 * 10 = 40 ≤ 3 * 20 = 60, so the new match
    // is emitted and the pending one's bytes become literals.
    if (cost1 * pl <= cost2 * length) {
      if (!emit(mp, length, d))
        return 0;
      // The emitted range gets one table entry, at mp + 4.
      enter(bucketOf(mp + 4), load32(s + mp + 4), mp + 4);
      ip = mp + length;
      pending = false;
      continue;
    }
    if (!emit(pp, pl, pd))
      return 0;
    const int64_t pe = pp + pl;
    // The new match stays pending only if it starts after the pending one ends and its offset
    // still fits with the W left by that emit.
    if (pe <= mp && offsetFits(d, W, mp > pe)) {
      pp = mp;
      pl = length;
      pd = d;
      ++ip;
    } else {
      pending = false;
      // Otherwise scanning resumes after the emitted match, or at the next position if that is
      // later.
      ip = ip + 1 > pe ? ip + 1 : pe;
    }
  }
  if (pending && !emit(pp, pl, pd))
    return 0;
  // The tail is always a literal block of at least 9 bytes, since matches stop at E.
  if (!putLiterals(0, a, n - a))
    return 0;
  return pos;
}

// The compressor's hash table for one call, freed when the call ends.
class CSqzrTable
{
public:
  explicit CSqzrTable(int64_t bytes) : mData(static_cast<uint32_t*>(gSqzrTableAlloc(size_t(bytes)))) {}
  ~CSqzrTable() { std::free(mData); }
  CSqzrTable(const CSqzrTable&) = delete;
  CSqzrTable& operator=(const CSqzrTable&) = delete;
  uint32_t* get() const { return mData; }

private:
  uint32_t* mData;
};

} // namespace

int64_t boundSQZR(int64_t n)
{
  // Example: n = 100 gives q = 4 and 100 + 2 * 5 - 4 + 16 = 122; n ≤ 0 gives 16.
  if (n <= 0)
    return 16;
  const int64_t q = n / 21;
  return n + 2 * ((n - 5 * q + 15) / 16) - q + 16;
}

int32_t compressSQZR(const uint8_t* source, int32_t sourceLength, uint8_t* destination, int32_t capacity)
{
  const int64_t n = sourceLength;
  if (n <= 0 || capacity < boundSQZR(n))
    return 0;
  // Inputs below 16 bytes become one literal block: header byte, count byte, then the bytes.
  if (n < 16) {
    destination[0] = kFormat3Header;
    destination[1] = uint8_t(n);
    std::memcpy(destination + 2, source, size_t(n));
    int64_t p = n + 2;
    // The decoder ignores the last 9 bytes after its last block: pad short
    // streams so their one literal block starts before them.
    for (; p < 11; ++p)
      destination[p] = 0;
    return int32_t(p);
  }
  int64_t tableBytes = kMinTableBytes;
  // Table bytes double from 8192 until they reach at least 4n or 8388608; e.g. n = 5000 gives
  // 32768.
  while (tableBytes < 4 * n && tableBytes < kMaxTableBytes)
    tableBytes *= 2;
  CSqzrTable table(tableBytes);
  // A failed allocation returns 0, the same result as running out of capacity.
  if (!table.get())
    return 0;
  CSqzrMatcher matcher(source, n, table.get(), tableBytes, destination, capacity);
  return int32_t(matcher.run());
}

int32_t decodeSQZRFormat3(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t capacity,
                          int32_t* written)
{
  return decodeFormat<3, true>(source, destination, sourceLength, capacity, written);
}

int32_t decodeSQZRFormat2(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t capacity,
                          int32_t* written)
{
  return decodeFormat<2, true>(source, destination, sourceLength, capacity, written);
}

namespace {

template <bool Write>
int32_t dispatchSQZR(const uint8_t* source, int32_t packedSize, uint8_t* destination, int32_t size)
{
  // An empty packed stream is valid only for an empty output; otherwise the high nibble of the
  // first byte picks the format.
  if (packedSize < 0)
    return kSqzrBadHeader;
  if (packedSize == 0)
    return size == 0 ? 0 : kSqzrBadHeader;
  if (size <= 0)
    return kSqzrBadHeader;
  int32_t written = 0;
  switch (source[0] >> 4) {
  case 3:
    return decodeFormat<3, Write>(source, destination, packedSize, size, &written);
  case 2:
    return decodeFormat<2, Write>(source, destination, packedSize, size, &written);
  default:
    return kSqzrUnknownFormat;
  }
}

} // namespace

int32_t decodeSQZR(const uint8_t* source, int32_t packedSize, uint8_t* destination, int32_t size)
{
  return dispatchSQZR<true>(source, packedSize, destination, size);
}

int32_t measureSQZR(const uint8_t* source, int32_t packedSize, int32_t size)
{
  // Measuring passes no destination; the Write = false instantiation never touches it.
  return dispatchSQZR<false>(source, packedSize, nullptr, size);
}

} // namespace zan
