// Files written by libsndfile and by sox, in every container and sample
// format we read, decode to exactly the doubles libsndfile reads from them;
// files we write read back in libsndfile and sox; metadata passes both
// ways. The files are made here, in a temporary folder.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// posix_spawnp takes this array so the child process inherits the current environment.
extern char** environ;

namespace {

constexpr int kFrames = 20000; // more than one block of the reader

// Deterministic values over the whole range, extremes first.
std::vector<int32_t> integerSignal(int channels)
{
  std::vector<int32_t> samples(size_t(kFrames) * size_t(channels));
  const int32_t extremes[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1, 1};
  uint32_t state = 12345;
  for (size_t i = 0; i < samples.size(); ++i) {
    // The unsigned multiply and add wrap modulo 2^32, giving a fixed sequence for the fixed seed.
    // The cast spreads that sequence over the signed range after the five extremes.
    state = state * 1664525u + 1013904223u;
    samples[i] = i < 5 ? extremes[i] : int32_t(state);
  }
  return samples;
}

// Floats beyond ±1 and of every magnitude pass unchanged.
std::vector<double> floatSignal(int channels)
{
  std::vector<double> samples(size_t(kFrames) * size_t(channels));
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e-30, -7.5, 3.0e5};
  uint32_t state = 777;
  for (size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // state / 2^32 lies in [0, 1), so the samples lie in [-1.5, 1.5). For example, state 2^31 maps
    // to 0.
    samples[i] = i < 7 ? specials[i] : (double(state) / 4294967296.0 - 0.5) * 3.0;
  }
  return samples;
}

// Writes a file through libsndfile; false when libsndfile refuses.
bool writeWithLibsndfile(const std::string& path, int format, int channels, int frames = kFrames)
{
  SF_INFO info = {};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  // Float and double files are fed doubles, and every other subtype is fed 32-bit integers,
  // leaving libsndfile to convert to the file's width.
  const int subtype = format & SF_FORMAT_SUBMASK;
  sf_count_t written = 0;
  if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
    const std::vector<double> samples = floatSignal(channels);
    written = sf_writef_double(file, samples.data(), frames);
  } else {
    const std::vector<int32_t> samples = integerSignal(channels);
    written = sf_writef_int(file, samples.data(), frames);
  }
  // sf_close is the left operand, so it runs even when fewer frames were written.
  return sf_close(file) == 0 && written == frames;
}

// Runs a program with an argument vector (no shell); true when it exits 0.
bool run(const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return false;
  // A failed spawn, a failed wait, a death by signal or a nonzero exit all return false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What libsndfile reads: the format and every sample, interleaved.
struct Reference
{
  SF_INFO info = {};
  std::vector<double> samples;
};

bool readWithLibsndfile(const std::string& path, Reference& reference)
{
  // sf_open fills frames and channels, which size the buffer before reading.
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &reference.info);
  if (!file)
    return false;
  reference.samples.assign(size_t(reference.info.frames) * size_t(reference.info.channels), 0.0);
  const sf_count_t got = sf_readf_double(file, reference.samples.data(), reference.info.frames);
  sf_close(file);
  // A short read counts as failure.
  return got == reference.info.frames;
}

// Opens the file with ours and compares every double bit for bit, reading
// in steps that do not divide the block.
void expectSameAsLibsndfile(const std::string& path, int frames = kFrames)
{
  Reference reference;
  ASSERT_TRUE(readWithLibsndfile(path, reference)) << sf_strerror(nullptr);
  // The length is checked first, so a wrong frame count is reported as such rather than as a
  // sample mismatch.
  ASSERT_EQ(reference.info.frames, frames);
  zan::CWaveFile file;
  ASSERT_EQ(zantest::takeMessage(file.openFile(zan::CString(path.c_str()))), "");
  ASSERT_EQ(file.channelCount(), reference.info.channels);
  ASSERT_EQ(file.frameCount(), reference.info.frames);
  EXPECT_EQ(file.sampleRate(), double(reference.info.samplerate));

  const size_t channels = size_t(file.channelCount());
  // 999 frames per call. With 20000 frames, 20 calls deliver 19980 and the last delivers 20, so
  // block boundaries fall inside calls.
  const uint32_t step = 999;
  std::vector<std::vector<double>> planes(channels, std::vector<double>(step));
  std::vector<double*> out;
  for (auto& plane : planes)
    out.push_back(plane.data());
  std::vector<double> ours;
  for (;;) {
    uint32_t delivered = 0;
    ASSERT_EQ(zantest::takeMessage(file.readSamples(out.data(), step, delivered)), "");
    // A delivered count of 0xFFFFFFFF marks the end. Any other count, including fewer than step,
    // is data.
    if (delivered == 0xFFFFFFFFu)
      break;
    // Planes are interleaved frame by frame to match libsndfile's order.
    for (uint32_t i = 0; i < delivered; ++i)
      for (size_t c = 0; c < channels; ++c)
        ours.push_back(planes[c][i]);
  }
  ASSERT_EQ(ours.size(), reference.samples.size());
  size_t firstDifference = ours.size();
  // memcmp compares bit patterns, so -0.0 against 0.0 counts as a difference where == would not.
  for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
    if (std::memcmp(&ours[i], &reference.samples[i], sizeof(double)) != 0)
      firstDifference = i;
  // The modulo keeps the index in range when no difference was found and firstDifference equals
  // the size.
  EXPECT_EQ(firstDifference, ours.size()) << "ours " << ours[firstDifference % ours.size()] << ", libsndfile "
                                          << reference.samples[firstDifference % ours.size()];
}

TEST(WaveFileReference, FilesWrittenByLibsndfile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  struct Case
  {
    std::string label;
    int format;
    const char* refusal; // null: the file reads
  };
  std::vector<Case> cases;
  const struct
  {
    const char* name;
    int major;
  } waveFamily[] = {{"wav", SF_FORMAT_WAV}, {"wavex", SF_FORMAT_WAVEX}, {"rf64", SF_FORMAT_RF64}, {"w64", SF_FORMAT_W64}};
  const struct
  {
    const char* name;
    int subtype;
  } waveSubtypes[] = {{"u8", SF_FORMAT_PCM_U8}, {"16", SF_FORMAT_PCM_16},    {"24", SF_FORMAT_PCM_24},
                      {"32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT}, {"double", SF_FORMAT_DOUBLE}};
  // 4 containers times 6 subtypes give 24 WAVE-family cases, each expected to read.
  for (const auto& container : waveFamily)
    for (const auto& subtype : waveSubtypes)
      cases.push_back({std::string(container.name) + "-" + subtype.name, container.major | subtype.subtype, nullptr});
  const int aiff = SF_FORMAT_AIFF;
  // Little-endian AIFF is written by libsndfile as AIFC with a compression type; 16-bit becomes
  // sowt, which reads.
  const int aiffLittle = SF_FORMAT_AIFF | SF_ENDIAN_LITTLE;
  const std::vector<Case> aiffCases = {
      {"aiff-s8", aiff | SF_FORMAT_PCM_S8, nullptr},
      {"aiff-16", aiff | SF_FORMAT_PCM_16, nullptr},
      {"aiff-24", aiff | SF_FORMAT_PCM_24, nullptr},
      {"aiff-32", aiff | SF_FORMAT_PCM_32, nullptr},
      {"aifc-FL32", aiff | SF_FORMAT_FLOAT, nullptr},
      {"aifc-sowt-16", aiffLittle | SF_FORMAT_PCM_16, nullptr},
      // libsndfile's own compression types for these are not among those
      // we accept ("FL64", "42n1", "23ni").
      {"aifc-FL64", aiff | SF_FORMAT_DOUBLE, "Unsupported AIFF file format."},
      {"aifc-42n1", aiffLittle | SF_FORMAT_PCM_24, "Unsupported AIFF file format."},
      {"aifc-23ni", aiffLittle | SF_FORMAT_PCM_32, "Unsupported AIFF file format."},
  };
  cases.insert(cases.end(), aiffCases.begin(), aiffCases.end());

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder.path() + "/" + c.label;
    // Channel counts cycle 1, 2, 3 across the cases.
    const int channels = 1 + index++ % 3;
    ASSERT_TRUE(writeWithLibsndfile(path, c.format, channels)) << sf_strerror(nullptr);
    // Refused formats only check the open message.
    if (c.refusal) {
      zan::CWaveFile file;
      EXPECT_EQ(zantest::takeMessage(file.openFile(zan::CString(path.c_str()))), c.refusal);
      continue;
    }
    expectSameAsLibsndfile(path);
  }
}

// libsndfile ends a WAVE64 file with its last sample: data of a length
// that is no multiple of 8 has no alignment bytes after it.
TEST(WaveFileReference, Wave64FilesOfAnyLength)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const struct
  {
    const char* label;
    int subtype;
    int channels;
    int frames;
  } cases[] = {
      {"u8 mono, 3019 frames", SF_FORMAT_PCM_U8, 1, 3019},
      {"16-bit mono, 3001 frames", SF_FORMAT_PCM_16, 1, 3001},
      {"24-bit stereo, 1001 frames", SF_FORMAT_PCM_24, 2, 1001},
      {"float mono, 1 frame", SF_FORMAT_FLOAT, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = folder.path() + "/odd.w64";
    // Each case overwrites the same path.
    ASSERT_TRUE(writeWithLibsndfile(path, SF_FORMAT_W64 | c.subtype, c.channels, c.frames)) << sf_strerror(nullptr);
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    // The data lengths are 3019, 6002, 6006 and 4 bytes, none a multiple of 8.
    EXPECT_NE(written.tellg() % 8, 0) << "the file must end without alignment bytes";
    expectSameAsLibsndfile(path, c.frames);
  }
}

TEST(WaveFileReference, FilesWrittenBySox)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // Sources of 32-bit integers and of doubles, converted by sox without
  // dither.
  const std::string integers = folder.path() + "/source-int.wav";
  const std::string floats = folder.path() + "/source-float.wav";
  const struct
  {
    const char* type; // sox's file type
    const char* encoding;
    const char* bits;
  } targets[] = {
      {"wav", "unsigned-integer", "8"}, {"wav", "signed-integer", "16"},  {"wav", "signed-integer", "24"},
      {"wav", "signed-integer", "32"},  {"wav", "floating-point", "32"},  {"wav", "floating-point", "64"},
      {"w64", "unsigned-integer", "8"}, {"w64", "signed-integer", "24"},  {"w64", "floating-point", "64"},
      {"aiff", "signed-integer", "8"},  {"aiff", "signed-integer", "16"}, {"aiff", "signed-integer", "24"},
      {"aiff", "signed-integer", "32"}, {"aifc", "signed-integer", "8"},  {"aifc", "signed-integer", "16"},
      {"aifc", "signed-integer", "24"}, {"aifc", "signed-integer", "32"}, {"aifc", "floating-point", "32"},
      {"aifc", "floating-point", "64"},
  };
  int index = 0;
  for (const auto& target : targets) {
    // Channel counts cycle 1, 2, 3, so both sources are rewritten for each target.
    const int channels = 1 + index++ % 3;
    ASSERT_TRUE(writeWithLibsndfile(integers, SF_FORMAT_WAV | SF_FORMAT_PCM_32, channels));
    ASSERT_TRUE(writeWithLibsndfile(floats, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, channels));
    const std::string label = std::string(target.type) + "-" + target.encoding + "-" + target.bits;
    SCOPED_TRACE(label);
    const std::string path = folder.path() + "/" + label + "." + target.type;
    // Float targets convert the double source and integer targets the 32-bit one, so each
    // conversion starts from full-precision data.
    const bool isFloat = std::strcmp(target.encoding, "floating-point") == 0;
    // -D turns off dither, -V1 limits sox's messages to failures, and -t, -e and -b set the output
    // type, encoding and bit depth.
    ASSERT_TRUE(run({"sox", "-D", "-V1", isFloat ? floats : integers, "-t", target.type, "-e", target.encoding, "-b",
                     target.bits, path}))
        << "sox must be installed (scripts/deps.sh)";
    expectSameAsLibsndfile(path);
  }
}

// Metadata -------------------------------------------------------------------------

constexpr int kMetaFrames = 1000;
constexpr int kMetaChannels = 2;

// libsndfile's loop modes by our loop types, in order.
const int kLoopModes[] = {SF_LOOP_FORWARD, SF_LOOP_ALTERNATING, SF_LOOP_BACKWARD};

// What libsndfile reads of a file's metadata.
struct SndfileMeta
{
  // Each has-flag records whether libsndfile's get command returned SF_TRUE. The record beside it
  // is only compared when the flag is set.
  std::string title, comment, software, copyright, artist;
  bool hasBroadcast = false;
  SF_BROADCAST_INFO broadcast = {};
  bool hasCues = false;
  SF_CUES cues = {};
  bool hasInstrument = false;
  SF_INSTRUMENT instrument = {};
};

std::string stringOf(SNDFILE* file, int type)
{
  // A null result becomes "", so an absent text and an empty one compare equal.
  const char* text = sf_get_string(file, type);
  return text ? text : "";
}

bool readMetaWithLibsndfile(const std::string& path, SndfileMeta& meta)
{
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // Returns false only when the file does not open. Absent chunks just leave their flags false.
  if (!file)
    return false;
  meta.title = stringOf(file, SF_STR_TITLE);
  meta.comment = stringOf(file, SF_STR_COMMENT);
  meta.software = stringOf(file, SF_STR_SOFTWARE);
  meta.copyright = stringOf(file, SF_STR_COPYRIGHT);
  meta.artist = stringOf(file, SF_STR_ARTIST);
  meta.hasBroadcast = sf_command(file, SFC_GET_BROADCAST_INFO, &meta.broadcast, sizeof(meta.broadcast)) == SF_TRUE;
  meta.hasCues = sf_command(file, SFC_GET_CUE, &meta.cues, sizeof(meta.cues)) == SF_TRUE;
  meta.hasInstrument = sf_command(file, SFC_GET_INSTRUMENT, &meta.instrument, sizeof(meta.instrument)) == SF_TRUE;
  sf_close(file);
  return true;
}

// A fixed text field of libsndfile's records, up to its first NUL.
std::string fieldOf(const char* chars, size_t width)
{
  // strnlen stops at width, so a field filled to its full width without a NUL is taken whole.
  return std::string(chars, strnlen(chars, width));
}

std::string textOf(const zan::CString& text)
{
  return text.getNarrow().narrow();
}

// Ours against libsndfile's reading of the same file.
void expectSameMetadata(const zan::CWaveFile& ours, const SndfileMeta& theirs)
{
  EXPECT_EQ(textOf(ours.infoName()), theirs.title);
  EXPECT_EQ(textOf(ours.infoComment()), theirs.comment);
  EXPECT_EQ(textOf(ours.infoSoftware()), theirs.software);
  EXPECT_EQ(textOf(ours.infoCopyright()), theirs.copyright);
  // IART has no getter of its own and is found in infoOther; its absence compares as "".
  const auto* artist = ours.infoOther().find(zan::CString("IART"));
  EXPECT_EQ(artist ? textOf(artist->value) : std::string(), theirs.artist);

  ASSERT_EQ(ours.broadcastInfo() != nullptr, theirs.hasBroadcast);
  if (theirs.hasBroadcast) {
    const zan::CWaveFile::CBroadcastInfo& b = *ours.broadcastInfo();
    const SF_BROADCAST_INFO& r = theirs.broadcast;
    EXPECT_EQ(textOf(b.description), fieldOf(r.description, 256));
    EXPECT_EQ(textOf(b.originator), fieldOf(r.originator, 32));
    EXPECT_EQ(textOf(b.originatorReference), fieldOf(r.originator_reference, 32));
    EXPECT_EQ(textOf(b.originationDate), fieldOf(r.origination_date, 10));
    EXPECT_EQ(textOf(b.originationTime), fieldOf(r.origination_time, 8));
    // libsndfile splits the 64-bit value into 32-bit halves. High 3 and low 0x89ABCDEF give
    // 0x389ABCDEF.
    EXPECT_EQ(b.timeReference, uint64_t(r.time_reference_high) << 32 | r.time_reference_low);
    EXPECT_EQ(b.version, uint16_t(r.version));
    EXPECT_EQ(std::memcmp(b.umid, r.umid, 64), 0);
    EXPECT_EQ(textOf(b.codingHistory), fieldOf(r.coding_history, r.coding_history_size));
  }

  // Having any marker must match libsndfile finding cues, and the counts must then be equal.
  ASSERT_EQ(ours.markers().count() > 0, theirs.hasCues);
  if (theirs.hasCues) {
    ASSERT_EQ(uint32_t(ours.markers().count()), theirs.cues.cue_count);
    // libsndfile gives block start and sample offset in bytes and ours gives frames. For 2-channel
    // 16-bit the block align is 4, so a 428-byte offset is frame 107.
    const int64_t align = int64_t(ours.blockAlign());
    for (int32_t i = 0; i < ours.markers().count(); ++i) {
      SCOPED_TRACE(i);
      const zan::CWaveFile::CMarker& m = ours.markers()[i];
      const SF_CUE_POINT& p = theirs.cues.cue_points[i];
      // libsndfile's fields are signed, so ids and chunk ids are compared as unsigned 32-bit
      // values.
      EXPECT_EQ(m.id, uint64_t(uint32_t(p.indx)));
      EXPECT_EQ(m.position, int64_t(p.position));
      EXPECT_EQ(m.chunkId, uint64_t(uint32_t(p.fcc_chunk)));
      EXPECT_EQ(m.blockStart, int64_t(p.block_start) / align);
      EXPECT_EQ(m.sampleOffset, int64_t(p.sample_offset) / align);
      EXPECT_EQ(textOf(m.label), fieldOf(p.name, sizeof(p.name)));
    }
  }

  ASSERT_EQ(ours.sampler() != nullptr, theirs.hasInstrument);
  if (theirs.hasInstrument) {
    const zan::CWaveFile::CSamplerInfo& s = *ours.sampler();
    const SF_INSTRUMENT& r = theirs.instrument;
    EXPECT_EQ(s.midiUnityNote, uint64_t(uint8_t(r.basenote)));
    ASSERT_EQ(s.loopCount(), r.loop_count);
    for (int32_t i = 0; i < s.loopCount(); ++i) {
      SCOPED_TRACE(i);
      // The type indexes kLoopModes, which has three entries: 0 forward, 1 alternating, 2
      // backward.
      ASSERT_LT(s.loop(i).type, 3u);
      EXPECT_EQ(kLoopModes[s.loop(i).type], r.loops[i].mode);
      EXPECT_EQ(s.loop(i).start, int64_t(r.loops[i].start));
      // The chunk holds the last frame of the loop, libsndfile the one after.
      EXPECT_EQ(s.loop(i).end + 1, int64_t(r.loops[i].end));
      EXPECT_EQ(s.loop(i).playCount, uint64_t(r.loops[i].count));
    }
  }
}

void setBroadcast(SF_BROADCAST_INFO& b)
{
  std::strcpy(b.description, "A description");
  std::strcpy(b.originator, "Originator");
  std::strcpy(b.originator_reference, "Reference");
  // The date and time fields are exactly 10 and 8 bytes, so they are copied without a terminator.
  std::memcpy(b.origination_date, "2024-01-02", 10);
  std::memcpy(b.origination_time, "03:04:05", 8);
  b.time_reference_low = 0x89ABCDEFu;
  b.time_reference_high = 3;
  b.version = 1;
  for (int i = 0; i < 64; ++i)
    b.umid[i] = char(i + 1);
  const char history[] = "A=PCM,F=48000,W=16,M=stereo,T=test\r\n";
  // The coding history is copied without its NUL, and its size is set to match.
  std::memcpy(b.coding_history, history, sizeof(history) - 1);
  b.coding_history_size = sizeof(history) - 1;
}

TEST(WaveFileReference, MetadataWrittenByLibsndfile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // Cue points and instrument loops: a small writer over libsndfile's
  // commands.
  const std::string api = folder.path() + "/api.wav";
  {
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = kMetaChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(api.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    SF_BROADCAST_INFO broadcast = {};
    setBroadcast(broadcast);
    ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &broadcast, sizeof(broadcast)), SF_TRUE);
    SF_CUES cues = {};
    // Positions are 7, 107 and 207. Each sample offset is in bytes: position × 2 channels × 2
    // bytes, e.g. 107 × 4 = 428.
    cues.cue_count = 3;
    for (uint32_t k = 0; k < 3; ++k) {
      SF_CUE_POINT& p = cues.cue_points[k];
      p.indx = int32_t(k + 1);
      p.position = 100 * k + 7;
      p.fcc_chunk = int32_t(zan::makeBlockId("data"));
      p.sample_offset = p.position * kMetaChannels * 2;
    }
    ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof(cues)), SF_TRUE);
    SF_INSTRUMENT instrument = {};
    instrument.basenote = 60;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    instrument.loop_count = 2;
    // Each loop is mode, start, end, count.
    instrument.loops[0] = {SF_LOOP_FORWARD, 10, 500, 0};
    instrument.loops[1] = {SF_LOOP_ALTERNATING, 600, 900, 3};
    ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof(instrument)), SF_TRUE);
    ASSERT_EQ(sf_set_string(file, SF_STR_TITLE, "Title"), 0);
    ASSERT_EQ(sf_set_string(file, SF_STR_COMMENT, "Comment"), 0);
    ASSERT_EQ(sf_set_string(file, SF_STR_SOFTWARE, "Software"), 0);
    ASSERT_EQ(sf_set_string(file, SF_STR_COPYRIGHT, "Copyright"), 0);
    ASSERT_EQ(sf_set_string(file, SF_STR_ARTIST, "Artist"), 0);
    const std::vector<int32_t> samples = integerSignal(kMetaChannels);
    ASSERT_EQ(sf_writef_int(file, samples.data(), kMetaFrames), kMetaFrames);
    ASSERT_EQ(sf_close(file), 0);
  }
  // Broadcast fields and texts set by libsndfile's own program.
  const std::string plain = folder.path() + "/plain.wav";
  const std::string tagged = folder.path() + "/tagged.wav";
  ASSERT_TRUE(writeWithLibsndfile(plain, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2));
  // Copies plain into tagged, adding the broadcast fields and three texts.
  ASSERT_TRUE(run({"sndfile-metadata-set", "--bext-description", "Described", "--bext-originator", "Orig",
                   "--bext-orig-ref", "Ref 1", "--bext-orig-date", "2023-11-12", "--bext-orig-time", "10:11:12",
                   "--bext-time-ref", "123456789012", "--bext-coding-hist", "A=PCM,F=48000,W=24,M=stereo",
                   "--str-title", "Tagged", "--str-comment", "Remark", "--str-copyright", "(c) us", plain, tagged}))
      << "sndfile-metadata-set must be installed (scripts/deps.sh)";

  // The API-written file and the tool-written file are each read by libsndfile and by ours, and
  // must agree field by field.
  for (const std::string& path : {api, tagged}) {
    SCOPED_TRACE(path);
    SndfileMeta theirs;
    ASSERT_TRUE(readMetaWithLibsndfile(path, theirs));
    zan::CWaveFile ours;
    ASSERT_EQ(zantest::takeMessage(ours.openFile(zan::CString(path.c_str()))), "");
    expectSameMetadata(ours, theirs);
    EXPECT_TRUE(theirs.hasBroadcast);
    EXPECT_FALSE(theirs.title.empty());
  }
}

TEST(WaveFileReference, MetadataWeWriteReadsInLibsndfile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/ours.wav";
  zan::CWaveFile file;
  // The arguments are rate, channels, container bits, real bits and float, as in the
  // written-formats test below.
  file.setFormat(48000, kMetaChannels, 24, 24, false);
  file.setInfoString("INAM", "Our title");
  file.setInfoString("ICMT", "Our comment");
  file.setInfoString("ISFT", "Our tool");
  file.setInfoString("ICOP", "Ours");
  file.setInfoString("IART", "Someone");
  // Labels without regions: libsndfile 1.2 drops the labels that follow a
  // region's "ltxt" (our reader's round trip covers regions).
  for (uint32_t k = 0; k < 4; ++k) {
    zan::CWaveFile::CMarker* marker = file.addMarker();
    marker->id = k + 1;
    marker->position = 200 * k + 3;
    marker->chunkId = zan::makeBlockId("data");
    // Our sample offset is in frames, so it equals the position.
    marker->sampleOffset = marker->position;
    marker->label = k % 2 ? "odd" : "even label";
  }
  zan::CWaveFile::CSamplerInfo* sampler = file.createSampler();
  sampler->midiUnityNote = 64;
  sampler->samplePeriod = 20833;
  // The loop count is set before loop(0) and loop(1) are assigned.
  sampler->setLoopCount(2);
  sampler->loop(0) = {1, 0, 100, 400, 0, 0};
  // Type 1 maps to libsndfile's alternating mode, and the play count is 2.
  sampler->loop(1) = {2, 1, 450, 990, 0, 2};
  zan::CWaveFile::CBroadcastInfo* broadcast = file.createBroadcastInfo();
  broadcast->description = "Our description";
  broadcast->originator = "Us";
  broadcast->originatorReference = "Ref";
  broadcast->originationDate = "2024-02-03";
  broadcast->originationTime = "04:05:06";
  broadcast->timeReference = 0x1234567890ull;
  for (int i = 0; i < 64; ++i)
    broadcast->umid[i] = uint8_t(100 + i);

  std::vector<std::vector<double>> planes(kMetaChannels, std::vector<double>(kMetaFrames));
  for (int i = 0; i < kMetaFrames; ++i) {
    planes[0][size_t(i)] = std::sin(i * 0.01) * 0.5;
    planes[1][size_t(i)] = -planes[0][size_t(i)];
  }
  const double* in[kMetaChannels] = {planes[0].data(), planes[1].data()};
  // The order is createFile, writeSamples, finishFile, and a null result means success at each
  // step.
  ASSERT_EQ(file.createFile(zan::CString(path.c_str())), nullptr);
  ASSERT_EQ(file.writeSamples(in, kMetaFrames), nullptr);
  ASSERT_EQ(file.finishFile(), nullptr);

  SndfileMeta theirs;
  ASSERT_TRUE(readMetaWithLibsndfile(path, theirs)) << sf_strerror(nullptr);
  EXPECT_EQ(theirs.title, "Our title");
  EXPECT_EQ(theirs.artist, "Someone");
  EXPECT_TRUE(theirs.hasBroadcast && theirs.hasCues && theirs.hasInstrument);
  zan::CWaveFile back;
  ASSERT_EQ(zantest::takeMessage(back.openFile(zan::CString(path.c_str()))), "");
  // Reading our own file back must agree with libsndfile's reading of it.
  expectSameMetadata(back, theirs);
}

// Files we write, read by others ----------------------------------------------------

struct WrittenFormat
{
  const char* label;
  // physical is the container width and real the bits used. A nonzero mask marks the extensible
  // variants, and the loop below ties mask 3 to two channels and mask 4 to one.
  uint32_t physical;
  uint32_t real;
  bool isFloat;
  uint64_t mask;
  bool sox; // sox reads it too
};

// Values within the integer range (clipping aside), some beyond for floats.
std::vector<std::vector<double>> testSignal(int channels, bool isFloat)
{
  std::vector<std::vector<double>> planes(static_cast<size_t>(channels), std::vector<double>(kFrames));
  uint32_t state = 99;
  for (auto& plane : planes)
    for (double& x : plane) {
      state = state * 1664525u + 1013904223u;
      // Integer formats get values in [-0.999, 0.999) and float formats get values in [-1.5, 1.5).
      x = (double(state) / 4294967296.0 * 2.0 - 1.0) * (isFloat ? 1.5 : 0.999);
    }
  // The first channel starts with 0 and then either a tiny float or a value near negative full
  // scale.
  planes[0][0] = 0.0;
  planes[0][1] = isFloat ? 1e-30 : -0.999;
  return planes;
}

// How far a value read back may lie from the value written.
double tolerance(const WrittenFormat& f)
{
  // 1.5 steps of the real depth, e.g. 1.5 / 32768 for 16 bits. Floats must come back exact.
  return f.isFloat ? 0.0 : 1.5 / double(uint64_t(1) << (f.real - 1));
}

// The written value as the file holds it: floats narrowed to their width.
double asStored(double x, const WrittenFormat& f)
{
  // A 32-bit float file holds float(x), so the expected value is rounded the same way, while
  // doubles stay unchanged.
  return f.isFloat && f.physical == 32 ? double(float(x)) : x;
}

TEST(WaveFileReference, FilesWeWriteReadInLibsndfileAndSox)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const WrittenFormat formats[] = {
      {"u8", 8, 8, false, 0, true},
      {"16", 16, 16, false, 0, true},
      {"24", 24, 24, false, 0, true},
      {"32", 32, 32, false, 0, true},
      // The bits field gives the real depth: sox takes it for the
      // container's and reads these two wrongly or not at all.
      {"24 in 32", 32, 24, false, 0, false},
      {"20 in 24 extensible", 24, 20, false, 3, false},
      {"16 extensible", 16, 16, false, 4, true},
      {"float", 32, 32, true, 0, true},
      {"double", 64, 64, true, 0, true},
      {"float extensible", 32, 32, true, 3, true},
  };
  int index = 0;
  for (const WrittenFormat& f : formats) {
    SCOPED_TRACE(f.label);
    // index only advances in the cycling branch, so the fixed-mask formats do not shift the cycle.
    const int channels = f.mask == 3 ? 2 : f.mask == 4 ? 1 : 1 + index++ % 3;
    const std::string path = folder.path() + "/written.wav";
    const auto planes = testSignal(channels, f.isFloat);
    zan::CWaveFile file;
    file.setFormat(48000, channels, f.physical, f.real, f.isFloat, f.mask);
    std::vector<const double*> in;
    for (const auto& plane : planes)
      in.push_back(plane.data());
    ASSERT_EQ(file.createFile(zan::CString(path.c_str())), nullptr);
    ASSERT_EQ(file.writeSamples(in.data(), kFrames), nullptr);
    ASSERT_EQ(file.finishFile(), nullptr);

    Reference reference;
    ASSERT_TRUE(readWithLibsndfile(path, reference)) << sf_strerror(nullptr);
    ASSERT_EQ(reference.info.frames, kFrames);
    ASSERT_EQ(reference.info.channels, channels);
    double worst = 0.0;
    for (size_t i = 0; i < reference.samples.size(); ++i) {
      // Sample i of the interleaved read is channel i % channels of frame i / channels.
      const double written = asStored(planes[i % size_t(channels)][i / size_t(channels)], f);
      worst = std::max(worst, std::fabs(reference.samples[i] - written));
    }
    EXPECT_LE(worst, tolerance(f)) << "libsndfile";

    if (!f.sox)
      continue;
    const std::string raw = folder.path() + "/written.f64";
    // sox converts the file to raw native 64-bit floats.
    ASSERT_TRUE(run({"sox", "-D", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "64", raw}));
    std::ifstream in64(raw, std::ios::binary);
    std::vector<double> soxed(reference.samples.size());
    in64.read(reinterpret_cast<char*>(soxed.data()), std::streamsize(soxed.size() * sizeof(double)));
    // gcount must equal the full length, so a short output fails here rather than comparing zeros.
    ASSERT_EQ(size_t(in64.gcount()), soxed.size() * sizeof(double));
    // sox holds samples as 32-bit integers: floats come back clipped to
    // ±1, to within one of its steps.
    worst = 0.0;
    for (size_t i = 0; i < soxed.size(); ++i) {
      double written = asStored(planes[i % size_t(channels)][i / size_t(channels)], f);
      if (f.isFloat)
        written = std::min(1.0, std::max(-1.0, written));
      worst = std::max(worst, std::fabs(soxed[i] - written));
    }
    EXPECT_LE(worst, f.isFloat ? 1.0 / 2147483648.0 : tolerance(f)) << "sox";
  }
}

// Writes beyond 4 GiB to reach the RF64 form: slow and large, so only when
// ZAN_TEST_RF64_WRITE is set.
TEST(WaveFileReference, FilesBeyondFourGigabytesBecomeRF64)
{
  if (!std::getenv("ZAN_TEST_RF64_WRITE"))
    GTEST_SKIP() << "set ZAN_TEST_RF64_WRITE=1 to write a 4 GiB file";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/big.wav";
  // 16-bit stereo: 2^30 frames fill 4 GiB; a few more pass the limit.
  constexpr int64_t kBigFrames = (int64_t(1) << 30) + 1000;
  constexpr int32_t kStep = 1 << 16;
  std::vector<double> ramp(kStep);
  // The ramp runs from -0.5 up to just below 0.5.
  for (int32_t i = 0; i < kStep; ++i)
    ramp[size_t(i)] = (i - kStep / 2) / double(kStep);
  zan::CWaveFile file;
  file.setFormat(44100, 2, 16, 16, false);
  zan::CWaveFile::CMarker* marker = file.addMarker();
  // The marker sits on the last frame, past the 4 GiB data offset.
  marker->position = kBigFrames - 1;
  marker->chunkId = zan::makeBlockId("data");
  ASSERT_EQ(file.createFile(zan::CString(path.c_str())), nullptr);
  const double* in[2] = {ramp.data(), ramp.data()};
  // 2^30 is a multiple of 65536, so the last call writes the remaining 1000 frames.
  for (int64_t done = 0; done < kBigFrames; done += kStep)
    ASSERT_EQ(file.writeSamples(in, int32_t(std::min<int64_t>(kStep, kBigFrames - done))), nullptr);
  ASSERT_EQ(file.finishFile(), nullptr);

  zan::CWaveFile back;
  ASSERT_EQ(zantest::takeMessage(back.openFile(zan::CString(path.c_str()))), "");
  // Both isRF64 and needsDS64 must hold after reading back.
  EXPECT_TRUE(back.isRF64() && back.needsDS64());
  EXPECT_EQ(back.frameCount(), kBigFrames);
  ASSERT_EQ(back.markers().count(), 1);
  EXPECT_EQ(back.markers()[0].position, kBigFrames - 1);

  SF_INFO info = {};
  SNDFILE* theirs = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(theirs, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.frames, kBigFrames);
  // Seeks to the second-to-last frame and reads 2 stereo frames, 4 doubles, so last[2] is the
  // first channel of the last frame.
  ASSERT_EQ(sf_seek(theirs, kBigFrames - 2, SEEK_SET), kBigFrames - 2);
  double last[4] = {};
  EXPECT_EQ(sf_readf_double(theirs, last, 2), 2);
  sf_close(theirs);
  // (2^30 + 999) % 65536 = 999, so the expected value is ramp[999] = (999 − 32768) / 65536.
  const double expected = ramp[size_t((kBigFrames - 1) % kStep)];
  EXPECT_NEAR(last[2], expected, 1.5 / 32768);
}

} // namespace
