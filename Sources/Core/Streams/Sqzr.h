#pragma once
// SQZR, the framework's byte-oriented LZ method: the format-3 compressor and
// the decoders of formats 3 and 2. Decoders read only the sourceLength bytes
// they are given and write only the capacity bytes of the destination.

#include <cstddef>
#include <cstdint>

namespace zan {

// Decoder results below 0.
enum : int32_t
{
  kSqzrBadHeader = -1,      // packed size or output size unusable
  kSqzrShortStream = -2,    // too short, or a literal block runs past the end
  kSqzrOverflow = -3,       // output would exceed the capacity
  kSqzrBadOffset = -4,      // before the output, too small, or a forbidden overlap
  kSqzrShortOutput = -5,    // the stream ended before the capacity was filled
  kSqzrUnknownFormat = -6,  // first byte names neither format 3 nor 2
};

// Capacity the compressor needs for n input bytes.
int64_t boundSQZR(int64_t n);

// Packed bytes written, or 0 when it cannot compress (capacity below the
// bound, or no hash table).
int32_t compressSQZR(const uint8_t* source, int32_t sourceLength, uint8_t* destination, int32_t capacity);

// capacity on success, else one of the codes above; written receives the
// bytes output when decoding stops early.
int32_t decodeSQZRFormat3(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t capacity,
                          int32_t* written);
int32_t decodeSQZRFormat2(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t capacity,
                          int32_t* written);

// The block reader's dispatch: packed and output sizes as stored (signed),
// the format from the first packed byte.
int32_t decodeSQZR(const uint8_t* source, int32_t packedSize, uint8_t* destination, int32_t size);
// What decodeSQZR would give for these sizes, found without output: a size
// claimed from outside is tried before anything is allocated for it.
int32_t measureSQZR(const uint8_t* source, int32_t packedSize, int32_t size);

// The compressor's hash table comes from the system allocator, not the pool;
// replaceable so that its failure can be exercised.
extern void* (*gSqzrTableAlloc)(std::size_t);

} // namespace zan
