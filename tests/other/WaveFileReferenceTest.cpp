// Files written by libsndfile and by sox, in every container and sample
// format we read, decode to exactly the doubles libsndfile reads from them.
// The files are made here, in a temporary folder.

#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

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
    samples[i] = i < 7 ? specials[i] : (double(state) / 4294967296.0 - 0.5) * 3.0;
  }
  return samples;
}

// Writes a file through libsndfile; false when libsndfile refuses.
bool writeWithLibsndfile(const std::string& path, int format, int channels)
{
  SF_INFO info = {};
  info.samplerate = 48000;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  const int subtype = format & SF_FORMAT_SUBMASK;
  sf_count_t written = 0;
  if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
    const std::vector<double> samples = floatSignal(channels);
    written = sf_writef_double(file, samples.data(), kFrames);
  } else {
    const std::vector<int32_t> samples = integerSignal(channels);
    written = sf_writef_int(file, samples.data(), kFrames);
  }
  return sf_close(file) == 0 && written == kFrames;
}

// Runs a program with an argument vector (no shell); true when it exits 0.
bool run(const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return false;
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
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &reference.info);
  if (!file)
    return false;
  reference.samples.assign(size_t(reference.info.frames) * size_t(reference.info.channels), 0.0);
  const sf_count_t got = sf_readf_double(file, reference.samples.data(), reference.info.frames);
  sf_close(file);
  return got == reference.info.frames;
}

// Opens the file with ours and compares every double bit for bit, reading
// in steps that do not divide the block.
void expectSameAsLibsndfile(const std::string& path)
{
  Reference reference;
  ASSERT_TRUE(readWithLibsndfile(path, reference)) << sf_strerror(nullptr);
  ASSERT_EQ(reference.info.frames, kFrames);
  zan::CWaveFile file;
  ASSERT_EQ(zantest::takeMessage(file.openFile(zan::CString(path.c_str()))), "");
  ASSERT_EQ(file.channelCount(), reference.info.channels);
  ASSERT_EQ(file.frameCount(), reference.info.frames);
  EXPECT_EQ(file.sampleRate(), double(reference.info.samplerate));

  const size_t channels = size_t(file.channelCount());
  const uint32_t step = 999;
  std::vector<std::vector<double>> planes(channels, std::vector<double>(step));
  std::vector<double*> out;
  for (auto& plane : planes)
    out.push_back(plane.data());
  std::vector<double> ours;
  for (;;) {
    uint32_t delivered = 0;
    ASSERT_EQ(zantest::takeMessage(file.readSamples(out.data(), step, delivered)), "");
    if (delivered == 0xFFFFFFFFu)
      break;
    for (uint32_t i = 0; i < delivered; ++i)
      for (size_t c = 0; c < channels; ++c)
        ours.push_back(planes[c][i]);
  }
  ASSERT_EQ(ours.size(), reference.samples.size());
  size_t firstDifference = ours.size();
  for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
    if (std::memcmp(&ours[i], &reference.samples[i], sizeof(double)) != 0)
      firstDifference = i;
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
  for (const auto& container : waveFamily)
    for (const auto& subtype : waveSubtypes)
      cases.push_back({std::string(container.name) + "-" + subtype.name, container.major | subtype.subtype, nullptr});
  const int aiff = SF_FORMAT_AIFF;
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
    const int channels = 1 + index++ % 3;
    ASSERT_TRUE(writeWithLibsndfile(path, c.format, channels)) << sf_strerror(nullptr);
    if (c.refusal) {
      zan::CWaveFile file;
      EXPECT_EQ(zantest::takeMessage(file.openFile(zan::CString(path.c_str()))), c.refusal);
      continue;
    }
    expectSameAsLibsndfile(path);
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
    const int channels = 1 + index++ % 3;
    ASSERT_TRUE(writeWithLibsndfile(integers, SF_FORMAT_WAV | SF_FORMAT_PCM_32, channels));
    ASSERT_TRUE(writeWithLibsndfile(floats, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, channels));
    const std::string label = std::string(target.type) + "-" + target.encoding + "-" + target.bits;
    SCOPED_TRACE(label);
    const std::string path = folder.path() + "/" + label + "." + target.type;
    const bool isFloat = std::strcmp(target.encoding, "floating-point") == 0;
    ASSERT_TRUE(run({"sox", "-D", "-V1", isFloat ? floats : integers, "-t", target.type, "-e", target.encoding, "-b",
                     target.bits, path}))
        << "sox must be installed (scripts/deps.sh)";
    expectSameAsLibsndfile(path);
  }
}

} // namespace
