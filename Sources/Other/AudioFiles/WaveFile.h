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
// before its own header, so the walk only moves forward. The metadata chunks
// (texts, markers, sampler and broadcast records) are read on the way.
//
// Writing: set the format (setFormat, or copyFormat from a file read) and
// the metadata, then createFile, writeSamples as often as needed, and
// finishFile. The file is written beside its target under a temporary name
// and renamed over it by finishFile, so a failed or abandoned write leaves an
// existing target as it was; a file never finished is removed.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/MokHash.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/FileReplacement.h"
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
  // Frames of one read from the file, and of one write to it.
  static constexpr uint32_t kBlockFrames = 16384;
  // Longest INFO item, broadcast text, UTF-16 text or label a reader takes.
  static constexpr uint32_t kMaxTextBytes = 131072;
  static constexpr uint32_t kMaxSampleLoops = 8192;
  static constexpr uint32_t kMaxSamplerDataBytes = 1048576;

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

  // A named position of the sample data, a region when length is above 0.
  // Positions count frames (a file's cue points give the block start and
  // sample offset in bytes; openFile divides them).
  struct CMarker
  {
    uint64_t id = 0;
    int64_t position = 0;
    // The chunk a cue point refers to; markers read from files hold "data".
    uint64_t chunkId = 0;
    int64_t blockStart = 0;
    int64_t sampleOffset = 0;
    int64_t length = 0;
    CString label;
  };
  using CMarkerArray = COwnedArray<CMarker>;

  // One sampler loop; each field holds the file's u32.
  struct CSampleLoop
  {
    uint64_t id;
    uint64_t type;
    int64_t start;
    int64_t end;
    uint64_t fraction;
    uint64_t playCount;
  };

  // A "smpl" chunk: MIDI pitch, SMPTE offset, loops and sampler-specific
  // bytes. Copies are deep.
  class CSamplerInfo
  {
  public:
    uint64_t manufacturer = 0;
    uint64_t product = 0;
    uint64_t samplePeriod = 0;
    uint64_t midiUnityNote = 0;
    uint64_t midiPitchFraction = 0;
    uint64_t smpteFormat = 0;
    uint64_t smpteOffset = 0;

    int32_t loopCount() const { return mLoops.count(); }
    CSampleLoop& loop(int32_t i) { return mLoops[i]; }
    const CSampleLoop& loop(int32_t i) const { return mLoops[i]; }
    // Loops kept up to n, new ones zero.
    void setLoopCount(int32_t n);

    int32_t samplerDataSize() const { return int32_t(mData.size()); }
    uint8_t* samplerData() { return mData.data(); }
    const uint8_t* samplerData() const { return mData.data(); }
    // Room for n bytes; the content is not kept.
    void setDataSize(uint32_t n) { mData.setSize(n); }

  private:
    class CLoops : public CArray<CSampleLoop, 1>
    {
    public:
      using CArray::growTo;
      using CArray::setCount;
    };
    CLoops mLoops;
    CByteBuffer mData;
  };

  // A "bext" chunk. The texts are 8-bit as read; copies are deep.
  struct CBroadcastInfo
  {
    CString description;         // up to 256 bytes
    CString originator;          // up to 32
    CString originatorReference; // up to 32
    CString originationDate;     // up to 10
    CString originationTime;     // up to 8
    uint64_t timeReference = 0;  // in frames
    uint16_t version = 0;
    uint8_t umid[64] = {};
    uint8_t reserved[190] = {};
    CString codingHistory;
  };

  CWaveFile() = default;
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;
  // Closes the object's own files (a close failure is only printed) and
  // removes a file created and not finished.
  ~CWaveFile() override;

  // Opens the file at path read-only ("*" is the standard input) and reads
  // it as openFile on that stream.
  [[nodiscard]] CError* openFile(const CString& path);
  // Reads the headers from input, which must stand at position 0 where the
  // file begins, and stands at frame 0. The stream stays the caller's and
  // must outlive the reading. Open only a new or closed object: the fields
  // of a failed open keep what it set.
  [[nodiscard]] CError* openFile(CPosInputStream* input);
  // Ends reading: the object's own file is closed (a failure is passed on
  // and nothing else done); a caller's stream is left alone. The metadata is
  // emptied; the format fields keep their values.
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

  // Writing ---------------------------------------------------------------

  // The format of the file to write; blockAlign becomes channels ×
  // physicalBits ÷ 8 (setBlockAlign leaves room after each frame).
  void setFormat(double sampleRate, int32_t channels, uint32_t physicalBits, uint32_t realBits, bool isFloat,
                 uint64_t channelMask = 0);
  void setBlockAlign(uint32_t blockAlign) { mBlockAlign = blockAlign; }
  // The format fields of other, typically a file read.
  void copyFormat(const CWaveFile& other);
  // The five texts and the other INFO texts of other.
  void copyInfo(const CWaveFile& other);
  // Copies of other's markers, and of its sampler and broadcast records
  // where it has them, positions converted from its rate to this one's.
  // Positions stay as they are unless both rates are finite and above 0.
  void copyMetadata(const CWaveFile& other);

  // Checks the format and writes the headers to a temporary file beside
  // path ("*" writes to the standard output directly); a symbolic link is
  // followed, so the rename replaces its target and the link stays; the
  // replaced file's mode is kept, and a file the user may not write, a FIFO,
  // a socket or a device is refused (CFileReplacement). A file still
  // open from an earlier createFile is abandoned first. Nothing is created
  // when the format is refused; a file whose headers failed stays, closed,
  // until the next createFile or the object's end removes it, so that the
  // caller can look at what reached it (replacement().temporarySize).
  [[nodiscard]] CError* createFile(const CString& path);
  // The replacement of the file being written, or kept after its headers
  // failed (none begun for "*"): its temporary file's name for a program
  // that removes it when a signal ends it, and its size.
  const CFileReplacement& replacement() const { return mReplacement; }
  const CString& temporaryPath() const { return mReplacement.temporaryPath(); }
  // Stores count frames, samples[c][0 … count − 1] for each channel c;
  // blocks of kBlockFrames reach the file as they fill. Allocates nothing.
  // After a failure the frames stay buffered and the next call writes them
  // first. Without a file created and not yet finished, fails.
  [[nodiscard]] CError* writeSamples(const double* const* samples, int32_t count);
  // Writes the buffered frames, the trailing chunks and the sizes (the RF64
  // form beyond 4 GiB) and renames the file over its target. After a
  // failure the file stays unfinished.
  [[nodiscard]] CError* finishFile();

  // Metadata ----------------------------------------------------------------

  // Stores a text under its four-character INFO id: "INAM", "IENG", "ICOP",
  // "ICMT" and "ISFT" have fields of their own, any other id goes to
  // infoOther. A later text of an id replaces the earlier one.
  void setInfoString(const CString& id, const CString& text);
  const CString& infoName() const { return mInfoName; }
  const CString& infoAuthor() const { return mInfoAuthor; }
  const CString& infoCopyright() const { return mInfoCopyright; }
  const CString& infoComment() const { return mInfoComment; }
  const CString& infoSoftware() const { return mInfoSoftware; }
  const CStringMap& infoOther() const { return mInfoOther; }

  // Appends a marker (numbers 0, empty label) for the caller to fill.
  CMarker* addMarker();
  const CMarkerArray& markers() const { return mMarkers; }
  // Replaces the sampler or broadcast record by a new empty one to fill.
  CSamplerInfo* createSampler();
  CBroadcastInfo* createBroadcastInfo();
  // Null when there is none.
  const CSamplerInfo* sampler() const { return mSampler.get(); }
  const CBroadcastInfo* broadcastInfo() const { return mBroadcastInfo.get(); }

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
  // Texts ---------------------------------------------------------------------

  // INFO and "adtl" lists of RIFF files.
  [[nodiscard]] CError* readWAVELIST(int64_t size);
  [[nodiscard]] CError* readWAVE64SummaryList(int64_t size);
  // n bytes as 8-bit text cut at the first zero. Takes no budget, but a
  // length beyond what the input still holds fails before anything is
  // allocated for it.
  [[nodiscard]] CError* readFixedString(CString& target, uint32_t n);
  // A fixed field of n bytes of 8-bit text; the target is unchanged on
  // failure.
  [[nodiscard]] CError* readBWFString(CString& target, int64_t n, int64_t& budget);
  // n bytes of UTF-16 little-endian, a unit per code unit, to the first
  // zero unit; the text widens at the first unit above 255.
  [[nodiscard]] CError* readUnicodeString(CString& target, uint32_t n, int64_t& budget);
  // width bytes: the low bytes of the text's first units, zeros after a
  // shorter text, no terminator after a longer one.
  [[nodiscard]] static CError* writeFixedString(COutputStream& out, const CString& text, int32_t width);

  // Markers -------------------------------------------------------------------

  [[nodiscard]] CError* readWAVEcue(int64_t size);
  [[nodiscard]] CError* readWAVEListADTLlabl(int64_t size);
  [[nodiscard]] CError* readWAVEListADTLltxt(int64_t size);
  [[nodiscard]] CError* readWAVE64Markers(int64_t size);
  // markers becomes copies of other's, in order. (The array's own
  // destructor frees the markers and their storage.)
  void assignMarkers(const CMarkerArray& other);

  // Sampler and broadcast chunks -------------------------------------------

  [[nodiscard]] CError* readWAVEsmpl(int64_t size);
  [[nodiscard]] CError* readWAVEbext(int64_t size);

  // Writer ------------------------------------------------------------------

  // The tests of checkFormat plus what the writer needs: 1 to 256
  // channels, a rate that rounds to a u32 above 0, and frames that hold
  // their samples and fit the u16 block align of "fmt ".
  [[nodiscard]] CError* checkWriteFormat();
  [[nodiscard]] CError* writeHeaders();
  [[nodiscard]] CError* writeWAVEFormat();
  // The trailing chunks after the sample data.
  [[nodiscard]] CError* writeMarkerChunks();
  [[nodiscard]] CError* writeInfoChunk();
  [[nodiscard]] CError* writeSamplerChunk();
  [[nodiscard]] CError* flushFrames(uint32_t frames);
  // Patches the sizes of a finished file of fileSize bytes: RIFF up to a
  // RIFF size of 0xFFFFFFFE, else the RF64 form with its "ds64" body in
  // place of the "junk" chunk at offset 12.
  [[nodiscard]] static CError* writeSizes(CPosOutputStream& out, uint64_t fileSize, int64_t dataOffset,
                                          uint64_t dataSize, uint64_t frames);
  [[nodiscard]] CError* writeBWF(COutputStream& out, const CBroadcastInfo& info) const;
  // Adds this file's "A=PCM,F=…,W=…,M=…[,T=…]" line and CR LF.
  void addCodingHistory(CBroadcastInfo& info) const;
  // One INFO item; empty and wide texts are left out.
  [[nodiscard]] static CError* writeInfoString(COutputStream& out, const CString& id, const CString& text);
  [[nodiscard]] static CError* writeZeros(COutputStream& out, int32_t count);
  // Closes an unfinished output file and removes it.
  void abandonFile();

  // Dither: one generator per channel, seeded anew by each createFile.
  void initDither();
  // count samples of one channel into consecutive frames from frame on, in
  // the file's sample format; integers with triangular dither of one step of
  // the real depth, clipped to the container (NaN stores 0).
  void storeSamples(int32_t channel, const double* samples, uint8_t* frame, int32_t count);

  // Ids of WAVE64 chunks that have no four-character twin: above 32 bits,
  // so they never meet one.
  static constexpr uint64_t kChunkWave64Summary = uint64_t(1) << 32;
  static constexpr uint64_t kChunkWave64Markers = (uint64_t(1) << 32) | 1;

  // The container walks; budget counts the container's bytes still unread.
  [[nodiscard]] CError* readWAVE(int64_t& budget);
  [[nodiscard]] CError* readAIFF(int64_t& budget);
  // The bytes of a chunk header in the container being read: a walk goes on
  // while the budget holds one, so an empty last chunk (the "data" chunk of
  // a file without frames) is read too.
  int64_t chunkHeaderBytes() const { return mIsWave64 ? 24 : 8; }
  // Where the next chunk starts. The input moves there only when another
  // header follows: after the last chunk setSamplePos moves it, so a last
  // chunk without its pad byte fails no seek on a stream that refuses
  // positions past its end (a memory stream; a file takes them).
  [[nodiscard]] CError* moveToChunkEnd(int64_t budget, int64_t chunkEnd);
  // The four bytes after the container's size (or a list's type), taken
  // from the budget.
  [[nodiscard]] CError* readFormType(int64_t& budget, uint32_t& form);
  // The u32 count that opens a chunk body, taken from the budget.
  [[nodiscard]] CError* readCount(int64_t& budget, uint32_t& count);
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
  [[nodiscard]] CError* readU64LE(uint64_t& value);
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
  // Declared in the order the destructor releases last to first.
  CString mInfoName;
  CString mInfoAuthor;
  CString mInfoCopyright;
  CString mInfoComment;
  CString mInfoSoftware;
  CStringMap mInfoOther;
  CMarkerArray mMarkers;
  COwnedPtr<CSamplerInfo> mSampler;
  COwnedPtr<CBroadcastInfo> mBroadcastInfo;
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
  // kBlockFrames frames, sized by setSamplePos only on a readable object
  // (checkFormat has then bounded blockAlign below 65 bits × 256 channels,
  // 2080 bytes, so a file cannot ask for more than 34 MB) and by createFile
  // for the format its caller set (at most 65535 bytes a frame).
  CByteBuffer mFrameBuffer;
  uint32_t mBufferFrames = 0;
  uint32_t mBufferPos = 0;
  CFileWriter mFileWriter;
  // The file being replaced (none begun for the standard output) and
  // whether it is open and unfinished.
  CFileReplacement mReplacement;
  uint8_t mWriting = 0;
  CArray<CMokHash, 2> mDitherStates;
  double mDitherScale = 0.0;
  uint32_t mDitherShift = 0;

private:
  // Converts n frames from the buffer's frame bufferPos into element done on.
  void convertFrames(double** out, uint32_t done, uint32_t n) const;
};

} // namespace zan
