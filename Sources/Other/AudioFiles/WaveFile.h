#pragma once
// Uncompressed PCM audio files: RIFF WAVE, RF64 and WAVE64, AIFF and AIFF-C.
// One object serves one file at a time. Not thread-safe: one thread at a
// time uses an object.
//
// Reading: openFile walks the container's chunks, takes the sample format
// from its format chunk and stands at frame 0; readSamples then hands out
// frames as doubles, one array per channel, and skipSamples and setSamplePos
// move. Every count taken from the file is checked against the bytes its
// container still claims (the budget) before it is used, and no chunk ends
// before its own header, so the walk only moves forward.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/FileWriter.h"

#include <cstdint>

namespace zan {

// The reading interface the analysis code sees. Heap objects come from the
// memory pool.
class CWaveFileBase : public CZanMemAllocator
{
public:
  virtual ~CWaveFileBase() = default;

  // Up to count frames into out[0 … channels − 1], element 0 on at each
  // call; delivered is the number written, or 0xFFFFFFFF when the data was
  // exhausted before the first. Counts above 2^31 − 1 read nothing.
  [[nodiscard]] virtual CError* readSamples(double** out, uint32_t count, uint32_t& delivered) = 0;
};

class CWaveFile : public CWaveFileBase
{
public:
  // Frames of one read from the file.
  static constexpr uint32_t kBlockFrames = 16384;

  // 16 bytes as stored: Data1 to Data3 little-endian, then Data4 in order.
  struct CGUID
  {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
  };
  static_assert(sizeof(CGUID) == 16, "a GUID is compared as its sixteen bytes");

  // Sub-formats of an extensible "fmt " chunk.
  static const CGUID kSubFormatPCM;
  static const CGUID kSubFormatFloat;

  CWaveFile() = default;
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;
  // Closes the object's own files; a close failure is only printed.
  ~CWaveFile() override = default;

  // Opens the file at path read-only ("*" is the standard input) and reads
  // it as openFile on that stream.
  [[nodiscard]] CError* openFile(const CString& path);
  // Reads the headers from input, which must stand at position 0 where the
  // file begins, and stands at frame 0. The stream stays the caller's and
  // must outlive the reading. Open only a new or closed object: the fields
  // of a failed open keep what it set.
  [[nodiscard]] CError* openFile(CPosInputStream* input);
  // Ends reading: the object's own file is closed (a failure is passed on
  // and nothing else done); a caller's stream is left alone. The format
  // fields keep their values.
  [[nodiscard]] CError* close();

  // The next frame delivered is frame; frameCount itself is allowed.
  [[nodiscard]] CError* setSamplePos(int64_t frame);
  // Reads the file in blocks of kBlockFrames into the one buffer; nothing is
  // allocated while frames are handed out. After a failed read the buffer
  // holds no valid frames: reading goes on after setSamplePos.
  [[nodiscard]] CError* readSamples(double** out, uint32_t count, uint32_t& delivered) override;
  // Passes over up to count frames without converting them; skipped is the
  // number passed, or 0xFFFFFFFF when the data was exhausted before the
  // first. A negative count skips nothing.
  [[nodiscard]] CError* skipSamples(int32_t count, uint32_t& skipped);

  static bool isGUIDEqual(const CGUID& a, const CGUID& b);

  // The format of the last file opened.
  double sampleRate() const { return mSampleRate; }
  int32_t channelCount() const { return mChannelCount; }
  int64_t frameCount() const { return mFrameCount; }
  bool isFloat() const { return mIsFloat != 0; }
  uint32_t blockAlign() const { return mBlockAlign; }
  uint32_t physicalBits() const { return mPhysicalBits; }
  uint32_t realBits() const { return mRealBits; }
  uint64_t channelMask() const { return mChannelMask; }
  int64_t dataOffset() const { return mDataOffset; }
  int64_t dataSize() const { return mDataSize; }
  bool isLittleEndian() const { return mIsLittleEndian != 0; }
  bool isUnsigned8() const { return mIsUnsigned8 != 0; }
  bool hasFormat() const { return mHasFormat != 0; }
  bool hasData() const { return mHasData != 0; }
  bool isRF64() const { return mIsRF64 != 0; }
  bool needsDS64() const { return mNeedsDS64 != 0; }
  bool hasDS64() const { return mHasDS64 != 0; }
  bool isWave64() const { return mIsWave64 != 0; }
  // Absolute input position the chunk walk has reached.
  int64_t streamPos() const { return mStreamPos; }
  // Frames taken from the file so far (the block in the buffer included).
  int64_t framePos() const { return mFramePos; }

protected:
  // Ids of WAVE64 chunks that have no four-character twin: above 32 bits,
  // so they never meet one.
  static constexpr uint64_t kChunkWave64Summary = uint64_t(1) << 32;
  static constexpr uint64_t kChunkWave64Markers = (uint64_t(1) << 32) | 1;

  // The container walks; budget counts the container's bytes still unread.
  [[nodiscard]] CError* readWAVE(int64_t& budget);
  [[nodiscard]] CError* readAIFF(int64_t& budget);
  // Where the next chunk starts. The input moves there only when another
  // header follows: after the last chunk setSamplePos moves it, so a last
  // chunk without its pad byte fails no seek on a stream that refuses
  // positions past its end (a memory stream; a file takes them).
  [[nodiscard]] CError* moveToChunkEnd(int64_t budget, int64_t chunkEnd);
  // The four bytes after the container's size, taken from the budget.
  [[nodiscard]] CError* readFormType(int64_t& budget, uint32_t& form);
  // One chunk header of the WAVE family (RIFF, RF64 or WAVE64 form): its
  // id (four bytes as a little-endian number; WAVE64 GUIDs mapped to them),
  // body size and the position where the next chunk starts. With padCheck
  // the pad byte after an odd RIFF body is taken from the budget too.
  [[nodiscard]] CError* readChunkHeader(int64_t& budget, uint64_t& id, int64_t& size, int64_t& chunkEnd, bool padCheck);
  [[nodiscard]] CError* readAIFFChunkHeader(int64_t& budget, uint32_t& id, int64_t& size, int64_t& chunkEnd,
                                            bool padCheck);
  // After the 8-byte header of a RIFF or AIFF chunk: takes the body (and the
  // pad byte after an odd one, with padCheck) from the budget and gives the
  // position where the next chunk starts.
  [[nodiscard]] CError* takeChunkBody(int64_t& budget, int64_t size, int64_t& chunkEnd, bool padCheck);
  [[nodiscard]] CError* readGUID(CGUID& guid);
  // To the writer's output file, in four writes.
  [[nodiscard]] CError* writeGUID(const CGUID& guid);

  // The format chunks; size is the chunk's body.
  [[nodiscard]] CError* readWAVEFormat(int64_t size);
  [[nodiscard]] CError* readWAVEds64(int64_t size, int64_t& riffSize, int64_t& dataSize);
  [[nodiscard]] CError* readAIFFFormat(int64_t size, uint32_t formType);
  // Validates the bit depths a format chunk set and sets hasFormat.
  [[nodiscard]] CError* checkFormat();
  // Takes required bytes from budget, or fails when fewer are left or the
  // count is negative (a size read from outside that wrapped).
  [[nodiscard]] static CError* checkDataLeft(int64_t& budget, int64_t required);

  double mSampleRate = 0.0;
  int32_t mChannelCount = 0;
  int64_t mFrameCount = 0;
  uint8_t mIsFloat = 0;
  uint32_t mBlockAlign = 0;
  uint32_t mPhysicalBits = 0;
  uint32_t mRealBits = 0;
  uint64_t mChannelMask = 0;
  int64_t mDataOffset = 0;
  int64_t mDataSize = 0;
  uint8_t mIsLittleEndian = 1;
  uint8_t mIsUnsigned8 = 1;
  uint8_t mHasFormat = 0;
  uint8_t mHasData = 0;
  uint8_t mIsRF64 = 0;
  uint8_t mNeedsDS64 = 0;
  uint8_t mHasDS64 = 0;
  uint8_t mIsWave64 = 0;
  // Set once an open succeeded, cleared by the next open and by close: the
  // format fields and the buffer then agree, so frames may be read.
  uint8_t mReadable = 0;
  CFileReader mFileReader;
  CPosInputStream* mInput = nullptr;
  int64_t mStreamPos = 0;
  int64_t mFramePos = 0;
  // kBlockFrames frames, sized by setSamplePos only on a readable object:
  // checkFormat has then bounded blockAlign below 65 bits × 256 channels
  // (2080 bytes), so a file cannot ask for more than 34 MB.
  CByteBuffer mFrameBuffer;
  uint32_t mBufferFrames = 0;
  uint32_t mBufferPos = 0;
  CFileWriter mFileWriter;

private:
  // Converts n frames from the buffer's frame bufferPos into element done on.
  void convertFrames(double** out, uint32_t done, uint32_t n) const;
};

} // namespace zan
