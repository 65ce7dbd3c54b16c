// What both tools share: the default end of a render's tail, and the lines
// naming a file the user gave that a tool could not use.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Other/AudioFiles/WaveFile.h"
#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/FolderMovedOnCreate.h"
#include "tests/core/LeaseHolder.h"
#include "tests/core/LinkMovedAside.h"
#include "tests/core/OwnerChangeRefused.h"
#include "tests/core/ProgramRun.h"
#include "tests/core/RandomBytesScripted.h"
#include "tests/core/TempFolder.h"
#include "tools/common/CommandLine.h"
#include "tools/common/FileNameBytes.h"
#include "tools/common/InterruptCleanup.h"
#include "tools/common/QuietTail.h"
#include "tools/common/RenderedSamples.h"
#include "tools/common/UserFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// At 1 kHz a tenth of a second is 100 frames.
constexpr double kRate = 1000.0;
// 96 dB below a peak of 1.
constexpr double kThreshold = 1.5848931924611134e-05;

// The frames a render of signal keeps (stereo, the signal on the right,
// silence on the left), given in blocks of block frames.
int64_t keptFrames(const std::vector<double>& signal, int64_t start, int32_t block)
{
  zan::CQuietTail tail(kRate, start);
  std::vector<double> left(size_t(block), 0.0);
  int64_t kept = 0;
  for (size_t at = 0; at < signal.size() && !tail.ended(); at += size_t(block)) {
    const int32_t n = int32_t(std::min<size_t>(size_t(block), signal.size() - at));
    const double* channels[2] = {left.data(), signal.data() + at};
    const int32_t got = tail.keep(channels, 2, n);
    EXPECT_TRUE(got == n || tail.ended()) << "a block is cut only where the render ends";
    kept += got;
  }
  EXPECT_EQ(kept, tail.frames());
  return tail.ended() ? kept : -1;
}

// A tail ends at the first frame from its start on where the last 100 frames
// all lie 96 dB below the peak so far, judged as 32-bit floats, or 60 s
// after its start; wherever the blocks split the signal.
TEST(QuietTail, EndsOnceATenthOfASecondStayedQuiet)
{
  struct Case
  {
    const char* what;
    std::function<double(size_t)> sample;
    int64_t start;
    int64_t end;
  };
  const Case cases[] = {
      {"a peak, loud to frame 49, then quiet", [](size_t i) { return i == 0 ? 1.0 : i < 50 ? 0.5 : 1e-5; }, 10, 150},
      {"not before its start", [](size_t i) { return i == 0 ? 1.0 : 0.0; }, 500, 500},
      {"silence alone", [](size_t) { return 0.0; }, 0, 100},
      {"a loud frame starts the count again", [](size_t i) { return i == 0 ? 1.0 : i == 50 ? 0.25 : 1e-6; }, 0, 151},
      {"a soft render is judged by its own peak", [](size_t i) { return i == 0 ? 1e-3 : 1e-8; }, 0, 101},
      {"just above 96 dB below is not quiet",
       [](size_t i) { return i == 0 ? 1.0 : i < 400 ? kThreshold * 1.001 : 0.0; }, 0, 500},
      {"never quiet: 60 s after its start", [](size_t i) { return i % 2 ? 0.5 : -0.5; }, 20, 60020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> signal(70000);
    for (size_t i = 0; i < signal.size(); ++i)
      signal[i] = c.sample(i);
    for (int32_t block : {1, 7, 64, 4096})
      EXPECT_EQ(keptFrames(signal, c.start, block), c.end) << "blocks of " << block;
  }
  EXPECT_EQ(zan::CQuietTail(48000.0, 1000).latest(), 1000 + 60 * 48000);
}

std::string bytes(std::initializer_list<int> values)
{
  std::string out;
  for (int v : values)
    out += char(v);
  return out;
}

std::string le32(uint32_t v)
{
  return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

std::string le16(uint32_t v)
{
  return bytes({int(v & 0xFF), int((v >> 8) & 0xFF)});
}

// The header sox writes to a pipe, then `held` frames of silence: the data
// size is the whole frames up to 0x7FFFF000 bytes (not all of them for
// 24-bit frames), the RIFF size that plus the header; integers above 16
// bits in the extensible form and floats with an 18-byte format, both with
// a fact chunk.
std::string soxPiped(int channels, int bits, bool isFloat, size_t held)
{
  const uint32_t align = uint32_t(channels * bits / 8);
  const uint32_t data = 0x7FFFF000u / align * align;
  const bool extensible = !isFloat && bits > 16;
  std::string format = le16(extensible ? 0xFFFE : isFloat ? 3 : 1) + le16(uint32_t(channels)) + le32(48000) +
                       le32(48000 * align) + le16(align) + le16(uint32_t(bits));
  if (extensible)
    format += le16(22) + le16(uint32_t(bits)) + le32(channels == 1 ? 4 : 3) +
              bytes({1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  else if (isFloat)
    format += le16(0);
  std::string chunks = "fmt " + le32(uint32_t(format.size())) + format;
  if (extensible || isFloat)
    chunks += "fact" + le32(4) + le32(data / align);
  chunks += "data" + le32(data);
  return "RIFF" + le32(data + 4 + uint32_t(chunks.size())) + "WAVE" + chunks + std::string(held * align, '\0');
}

// A mono 16-bit WAV file of `held` frames whose header gives the sizes
// riff and data, as a streaming writer or a cut leaves them.
std::string waveSized(uint32_t riff, uint32_t data, size_t held)
{
  const std::string format = bytes({1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0});
  return "RIFF" + le32(riff) + "WAVEfmt " + le32(16) + format + "data" + le32(data) + std::string(held * 2, '\x01');
}

// The first sample that is not finite as a float is found across chunks
// and channels; the peak is of the finite ones.
TEST(RenderedSamples, CountsSamplesThatAreNotFiniteFromTheirFirstFrame)
{
  zan::CRenderedSamples written;
  const double left1[] = {0.5, -0.75, 0.25};
  const double right1[] = {0.0, 0.125, 0.0};
  const double* first[] = {left1, right1};
  written.take(first, 2, 3);
  EXPECT_EQ(written.failure("out.wav"), "");
  EXPECT_EQ(written.firstNonFiniteFrame(), -1);
  // Frame 4 on the right comes before frame 5 on the left; a double past
  // the float range is an infinity in the file.
  const double left2[] = {0.0, 0.0, std::nan(""), 1e300};
  const double right2[] = {0.0, -std::numeric_limits<double>::infinity(), 0.0, 0.0};
  const double* second[] = {left2, right2};
  written.take(second, 2, 4);
  EXPECT_EQ(written.peak(), 0.75);
  EXPECT_EQ(written.nonFinite(), 3);
  EXPECT_EQ(written.firstNonFiniteFrame(), 4);
  EXPECT_EQ(written.failure("out.wav"),
            "the render in out.wav is not usable: 3 samples are not a finite number (NaN or infinite), the first at "
            "frame 4");
}

// A name is taken only in well-formed UTF-8; every other form the decoder
// would have read as some character is refused, and the line shows its
// bytes one by one, keeping every character that is well formed.
TEST(FileNames, OnlyWellFormedUtf8IsTakenAndTheRestIsShownByteByByte)
{
  struct Case
  {
    const char* bytes;
    const char* shown; // null: taken
  } cases[] = {
      {"plain.wav", nullptr},
      {"Gr\xC3\xB6\xC3\x9F" "e/\xC3\x9F.wav", nullptr},
      {"e\xCC\x81", nullptr},                              // a decomposed é
      {"\xE9\x9F\xB3\xE9\x9F\xBF", nullptr},              // CJK
      {"\xF0\x9F\x8E\xB9", nullptr},                      // four bytes
      {"\xF4\x8F\xBF\xBF \xEF\xBF\xBF \xED\x9F\xBF", nullptr}, // U+10FFFF, U+FFFF, U+D7FF
      {"two words \"and\" 'quotes'", nullptr},
      {"a\x80" "b", "a\\x80b"},                           // a stray continuation byte
      {"lat1-\xDF" "2.wav", "lat1-\\xDF2.wav"},           // a lead byte without its continuation
      {"d\xC3/x.wav", "d\\xC3/x.wav"},
      {"end\xE2\x82", "end\\xE2\\x82"},                   // cut at the end
      {"\xC0\xAF \xC1\xBF \xE0\x80\xAF \xF0\x80\x80\xAF", "\\xC0\\xAF \\xC1\\xBF \\xE0\\x80\\xAF \\xF0\\x80\\x80\\xAF"},
      {"\xED\xA0\x80\xED\xBF\xBF", "\\xED\\xA0\\x80\\xED\\xBF\\xBF"}, // surrogates
      {"\xF4\x90\x80\x80 \xF5\x80\x80\x80", "\\xF4\\x90\\x80\\x80 \\xF5\\x80\\x80\\x80"}, // above U+10FFFF
      {"\xFE\xFF \xC3\x9F", "\\xFE\\xFF \xC3\x9F"},
      {"tab\there\x80", "tab\\x09here\\x80"}, // one line whatever the name holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zan::shownBytes(c.bytes));
    EXPECT_EQ(zan::isUtf8(c.bytes), c.shown == nullptr);
    if (c.shown) {
      EXPECT_EQ(zan::notUtf8Line("tool", "<output>", c.bytes),
                std::string("tool: the name given as <output> is not UTF-8: ") + c.shown);
    }
  }
}

// The audio reader's refusal of a file, named as the user named it: a file
// it cannot read, one that is no audio file at all by its first bytes
// (WAVE64 by its two identifiers), or a damaged one of the kinds it reads
// (then with the reader's reason); files a streaming writer left unfinished
// and cut files in the user's words.
TEST(UserFiles, AnAudioInputTheReaderRefusedIsNamedWithItsReason)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::filesystem::create_directory(folder.path() + "/folder.wav");
  const std::string notAudio = "% is not a WAV, RF64, WAVE64, AIFF or AIFF-C file";
  const std::string damaged = "cannot read % as audio: ";
  const std::string kUnfilled = "the header's sizes were not filled in (the file was written by a streaming program)";
  const std::string riffGuid =
      bytes({'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0});
  const std::string waveGuid =
      bytes({'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
  const std::string wave64Size = bytes({40, 0, 0, 0, 0, 0, 0, 0});
  struct Case
  {
    const char* name;
    bool made;
    std::string content;
    std::string says; // % for the path; a whole line, or the start of one ending in a blank
  };
  const Case cases[] = {
      {"none.wav", false, "", "cannot read %: No such file or directory"},
      {"folder.wav", false, "", "cannot read %: Is a directory"},
      {"text.wav", true, "hello, world\n", notAudio},
      {"empty.wav", true, "", notAudio},
      {"avi.wav", true, "RIFF\x10\0\0\0AVI LIST"s, notAudio},
      {"sound.aiff", true, "FORM\x10\0\0\0008SVXVHDR"s, notAudio},
      {"damaged.wav", true, "RIFF\x04\0\0\0WAVE"s, damaged},
      {"damaged.aifc", true, "FORM\x04\0\0\0AIFC"s, damaged},
      {"damaged.rf64", true, "RF64\xff\xff\xff\xffWAVEjunk"s, damaged},
      {"damaged.w64", true, riffGuid + wave64Size + waveGuid, damaged},
      {"other.w64", true, riffGuid + wave64Size + "W" + waveGuid.substr(1), notAudio},
      {"no-sizes.wav", true, waveSized(0, 0, 100), damaged + kUnfilled},
      {"riff-ffff.wav", true, waveSized(0xFFFFFFFF, 200, 100), damaged + kUnfilled},
      {"data-ffff.wav", true, waveSized(36 + 200, 0xFFFFFFFF, 100), damaged + kUnfilled},
      {"piped.wav", true, waveSized(0x7FFFFFFF, 0x7FFFF000, 100), damaged + kUnfilled}, // as sox writes to a pipe
      // Cut inside the data, a chunk after it: the walk fails at its header.
      {"cut.wav", true, waveSized(36 + 2000 + 12, 2000, 381),
       damaged + "the file ends after 381 of the 1000 frames its header claims"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "/" + c.name;
    if (c.made)
      folder.writeFile(c.name, c.content);
    zan::CWaveFile file;
    zan::CError* refusal = file.openFile(zan::CString(path.c_str()));
    ASSERT_NE(refusal, nullptr);
    const std::string line = zan::audioInputFailure(path, refusal);
    std::string expected = c.says;
    expected.replace(expected.find('%'), 1, path);
    if (expected.back() == ' ')
      EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    else
      EXPECT_EQ(line, expected);
  }
  // Cut inside its last chunk, the file opens: the tools ask before they
  // write anything.
  const std::string cut = folder.writeFile("cut-last.wav", waveSized(36 + 2000, 2000, 381));
  zan::CWaveFile opened;
  ASSERT_EQ(opened.openFile(zan::CString(cut.c_str())), nullptr);
  EXPECT_EQ(zan::cutAudioInput(cut), "cannot read " + cut + " as audio: the file ends after 381 of the 1000 frames its header claims");
  EXPECT_EQ(zan::cutAudioInput(folder.writeFile("whole.wav", waveSized(36 + 2000, 2000, 1000))), "");

  // Every width sox writes to a pipe, mono and stereo: unfilled sizes,
  // whether the reader refuses the file or opens it (then asked before the
  // output is written).
  struct SoxCase
  {
    int bits;
    bool isFloat;
  };
  const SoxCase widths[] = {{8, false}, {16, false}, {24, false}, {32, false}, {32, true}, {64, true}};
  for (const SoxCase& w : widths)
    for (int channels : {1, 2}) {
      const std::string name = "sox-" + std::to_string(w.bits) + (w.isFloat ? "f-" : "-") + std::to_string(channels);
      SCOPED_TRACE(name);
      const std::string path = folder.writeFile(name + ".wav", soxPiped(channels, w.bits, w.isFloat, 100));
      const std::string expected = "cannot read " + path + " as audio: " + kUnfilled;
      zan::CWaveFile file;
      if (zan::CError* refusal = file.openFile(zan::CString(path.c_str()))) {
        EXPECT_EQ(zan::audioInputFailure(path, refusal), expected);
      }
      EXPECT_EQ(zan::cutAudioInput(path), expected);
    }
}

// Where no output can be made, the reason comes from trying as the writers
// do, and the try leaves nothing behind. Links the system follows are
// followed, however long their texts together; where their walk stops, the
// system's reason for that step is given, and only a FIFO, socket or device
// is named as one.
TEST(UserFiles, AnOutputThatCannotBeMadeIsNamedWithItsReason)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  std::filesystem::create_directory(folder.path() + "/sub");
  std::filesystem::create_directory(folder.path() + "/refused");
  folder.writeFile("file", "x");
  zantest::makeLinkLoop(folder.path() + "/sub", "loop");
  zantest::makeLinkChain(folder.path() + "/sub", "chain", 41, "../file");
  zantest::makeLinkChain(folder.path() + "/sub", "long", 3, "../file", zantest::longLinkSteps());
  folder.writeFile("deleted", "x");
  const int deleted = ::open((folder.path() + "/deleted").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(deleted, 0);
  ASSERT_EQ(::unlink((folder.path() + "/deleted").c_str()), 0);
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(deleted), folder.path() + "/sub/to-deleted");
  const zantest::RefusedLinkChains refused(folder.path() + "/refused");
  struct Case
  {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {folder.path() + "/out.wav", ""},
      {folder.path() + "/file", ""}, // replaced as a whole once written
      {"*", ""},
      {folder.path() + "/sub/long", ""},
      {folder.path() + "/none/out.wav", "No such file or directory"},
      {folder.path() + "/sub", "Is a directory"},
      {folder.path() + "/file/out.wav", "Not a directory"},
      {folder.path() + "/sub/loop", "Too many levels of symbolic links"},
      {folder.path() + "/sub/chain", "Too many levels of symbolic links"},
      {folder.path() + "/sub/to-deleted", "it leads to a file without a path to replace"},
  };
  for (const zantest::RefusedLinkChains::Chain& chain : refused.chains)
    if (chain.error != EACCES)
      cases.push_back({chain.path, chain.error != 0 ? std::strerror(chain.error)
                                                    : "it is a FIFO, socket or device, not a file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(zan::unwritableReason(c.path, zan::EStar::kStandardOutput), c.reason);
    if (c.reason.empty())
      continue;
    zan::CError* report = ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_Write Unable to open file 'x.tmp-1-0' (error 2).");
    EXPECT_EQ(zan::outputFailure(c.path, report, zan::EStar::kStandardOutput, nullptr),
              "cannot write " + c.path + ": " + c.reason);
  }
  ::close(deleted);
  // A folder its owner may not search: only a user who is not root sees it.
  ASSERT_EQ(refused.chains.front().error, EACCES);
  const std::string secret = refused.chains.front().path;
  const std::string unreached = zantest::nobodyCannotEnter({folder.path() + "/refused"});
  if (unreached.empty()) {
    EXPECT_EQ(zantest::answerAsOrdinaryUser([&secret] {
                return zan::unwritableReason(secret, zan::EStar::kFileName) == "Permission denied" ? 0 : 1;
              }),
              0)
        << "the reason for " << secret << " is not \"Permission denied\"";
  }
  // The probes are gone: only what the test made is there.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"file", "refused", "sub"}));
  if (!unreached.empty())
    ZAN_SKIP_LACKING(zantest::kLackingSharedTmpdir) << unreached << ": the chain through a folder only its owner may "
                                                    << "search was left out";
}

// A write that failed where the output could be made is named by the
// system's text for the error number its report carries; a report without
// one gives its own first line.
TEST(UserFiles, AFailedWriteIsNamedWithTheSystemsText)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string out = folder.path() + "/out.wav";
  const std::pair<int, std::string> cases[] = {
      {ENOSPC, "No space left on device"},
      {EDQUOT, "Disk quota exceeded"},
      {EIO, "Input/output error"},
      {0, "Unable to write to file 'out.wav' (required 3 bytes, written 1 bytes)."},
  };
  for (const auto& [error, reason] : cases) {
    SCOPED_TRACE(error);
    zan::CError* report = ZAN_ERROR_NEW(zan::gEmptyString, "@zanstr_Test_Write Unable to write to file 'out.wav' "
                                                           "(required 3 bytes, written 1 bytes).");
    if (error != 0)
      report = zan::CError::withSystemError(report, error);
    EXPECT_EQ(zan::outputFailure(out, ZAN_ERROR_PASS(report, zan::gEmptyString), zan::EStar::kStandardOutput, nullptr),
              "cannot write " + out + ": " + reason);
  }
}

// What refusedOutput and then refusedStandardStreams say of output and
// input, with this process's standard streams on input and output for the
// questions (-1: left as they are).
std::vector<std::string> refusalsWithStreams(int input, int output, const std::string& outputWord,
                                             const std::string& inputWord)
{
  std::fflush(stdout);
  const int savedInput = ::dup(STDIN_FILENO);
  const int savedOutput = ::dup(STDOUT_FILENO);
  if (input >= 0)
    ::dup2(input, STDIN_FILENO);
  if (output >= 0)
    ::dup2(output, STDOUT_FILENO);
  std::vector<std::string> said = {
      zan::refusedOutput(outputWord, {{"the input", inputWord}}, zan::EStar::kStandardOutput),
      zan::refusedStandardStreams(outputWord, inputWord)};
  ::dup2(savedInput, STDIN_FILENO);
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedInput);
  ::close(savedOutput);
  return said;
}

// "*" as both streams: they are one file to replace only when they are one
// regular file. A terminal is both streams of a command typed at it, and
// is named as a terminal, as either stream alone is.
TEST(UserFiles, TheStandardStreamsAreOneFileOnlyAsARegularFile)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  zantest::PseudoTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  const std::string in = folder.writeFile("in.wav", "RIFF");
  const int inputFile = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int ontoInput = ::open(in.c_str(), O_WRONLY | O_CLOEXEC);
  const int emptyFile = ::open((folder.path() + "/out.wav").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(inputFile, 0);
  ASSERT_GE(ontoInput, 0);
  ASSERT_GE(emptyFile, 0);
  const std::string isInput = "it is the input * itself, which the output would replace";
  const std::string outputIsTerminal = "the standard output is a terminal: * needs a file";
  struct Case
  {
    const char* what;
    int input;
    int output;
    std::string outputWord;
    std::vector<std::string> said; // refusedOutput's, refusedStandardStreams'
  };
  const Case cases[] = {
      {"the terminal as both streams", terminal.terminal, terminal.terminal, "*", {"", outputIsTerminal}},
      {"the standard output alone a terminal", inputFile, terminal.terminal, "*", {"", outputIsTerminal}},
      {"the standard input alone a terminal", terminal.terminal, emptyFile, "*",
       {"", "the standard input is a terminal: * needs a file"}},
      {"one file as both streams", inputFile, ontoInput, "*", {isInput, "the standard output's file holds 4 bytes "
                                                                         "already: * needs an empty file (>)"}},
      {"two files", inputFile, emptyFile, "*", {"", ""}},
      {"the output named, the standard input its file", inputFile, -1, in, {isInput, ""}},
      {"the output named, the standard input a terminal", terminal.terminal, -1, in,
       {"", "the standard input is a terminal: * needs a file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusalsWithStreams(c.input, c.output, c.outputWord, "*"), c.said);
  }
  ::close(inputFile);
  ::close(ontoInput);
  ::close(emptyFile);
}

mode_t modeOf(const std::string& path)
{
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::string contentOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file's owner and group, permission bits and bytes, as "65534:65534
// 0640 old".
std::string fileState(uid_t owner, gid_t group, mode_t mode, const std::string& content)
{
  char bits[8];
  std::snprintf(bits, sizeof bits, "%04o", unsigned(mode));
  return std::to_string(owner) + ":" + std::to_string(group) + " " + bits + " " + content;
}

std::string stateOf(const std::string& path)
{
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0)
    return "none";
  return fileState(status.st_uid, status.st_gid, status.st_mode & 07777, contentOf(path));
}

zan::CError* replaceWith(const std::string& path, const std::string& bytes)
{
  return zan::CFileReplacement::replaceWhole(zan::CString(path.c_str()), [&bytes](zan::CFileWriter& file) {
    return file.write(bytes.data(), int32_t(bytes.size()));
  });
}

// The writer every tool and the plug-in replace files with: the new file
// keeps the replaced one's mode whatever the umask (through a link, the
// mode of its target), a new file gets what the umask leaves of 0666, and
// another hard link keeps the old content. A file the user may not write is
// refused before anything is made; root replaces it, as cp does.
TEST(FileReplacement, AReplacedFileKeepsItsModeAndAProtectedOneIsRefused)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const mode_t previousMask = ::umask(022);
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0666)}) {
    SCOPED_TRACE(mode);
    const std::string path = folder.writeFile("kept-" + std::to_string(mode), "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(replaceWith(path, "new"), nullptr);
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(contentOf(path), "new");
  }
  const std::string made = folder.path() + "/made";
  ASSERT_EQ(replaceWith(made, "new"), nullptr);
  EXPECT_EQ(modeOf(made), mode_t(0644));

  // A link, and three whose texts joined would pass PATH_MAX (the system
  // follows them): each stays, the file they reach is replaced.
  const std::string target = folder.writeFile("target", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  std::filesystem::create_symlink(target, folder.path() + "/link");
  zantest::makeLinkChain(folder.path(), "long", 3, "target", zantest::longLinkSteps());
  for (const std::string link : {"link", "long"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(replaceWith(folder.path() + "/" + link, "new " + link), nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "/" + link));
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(contentOf(target), "new " + link);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "/long-2"));

  const std::string linked = folder.writeFile("linked", "old");
  std::filesystem::create_hard_link(linked, folder.path() + "/other-name");
  ASSERT_EQ(replaceWith(linked, "new"), nullptr);
  EXPECT_EQ(contentOf(folder.path() + "/other-name"), "old");

  // The names the replacement tries first taken (the random source
  // scripted, so the test knows them; as a killed writer with our process
  // number would leave them): it takes a free one.
  const std::string busy = folder.writeFile("busy", "old");
  std::vector<std::string> taken;
  for (int k = 1; k <= 3; ++k) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", 0x0101010101010101ull * unsigned(k));
    taken.push_back(folder.writeFile("busy.tmp-" + std::to_string(::getpid()) + "-" + digits, "stale"));
  }
  zantest::scriptRandomBytes();
  const zan::CError* replacedBusy = replaceWith(busy, "new");
  const int tried = zantest::randomBytesScripted();
  zantest::stopScriptingRandomBytes();
  ASSERT_EQ(replacedBusy, nullptr);
  EXPECT_EQ(tried, 4);
  EXPECT_EQ(contentOf(busy), "new");
  for (const std::string& stale : taken) {
    EXPECT_EQ(contentOf(stale), "stale");
    ::unlink(stale.c_str());
  }
  ::umask(previousMask);

  // A read-only file of the user's own, in a folder the user may write.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  const std::string readOnly = folder.writeFile("read-only", "old");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const bool root = ::geteuid() == 0;
  // Root's file that others may write, without its owner's write bit:
  // nobody replaces it, its group's bits go (nobody cannot keep the group).
  const std::string othersWrite = folder.writeFile("others-write", "old");
  ASSERT_EQ(::chmod(othersWrite.c_str(), 0466), 0);
  if (root) {
    ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
    const std::string rootsOwn = folder.writeFile("roots-own", "old");
    ASSERT_EQ(::chmod(rootsOwn.c_str(), 0444), 0);
    EXPECT_EQ(zan::unwritableReason(rootsOwn, zan::EStar::kFileName), "");
    ASSERT_EQ(replaceWith(rootsOwn, "new"), nullptr);
    EXPECT_EQ(contentOf(rootsOwn), "new");
    EXPECT_EQ(modeOf(rootsOwn), mode_t(0444));
  }
  // Root's override dropped in a process of its own: nobody's.
  const std::string unreached = zantest::nobodyCannotEnter({folder.path()});
  if (unreached.empty()) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (root && !zantest::becomeNobody())
        ::_exit(100);
      zan::CError* report = replaceWith(readOnly, "new");
      const bool refused = report != nullptr;
      zan::CError::destroy(report);
      const bool othersReplaced = !root || (replaceWith(othersWrite, "new") == nullptr && modeOf(othersWrite) == 0406);
      ::_exit((refused ? 0 : 1) |
              (zan::unwritableReason(readOnly, zan::EStar::kFileName) == "Permission denied" ? 0 : 2) |
              (zan::refusedOutput(readOnly, {}, zan::EStar::kFileName) == "Permission denied" ? 0 : 4) |
              (othersReplaced ? 0 : 8));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: replaced; 2: unwritableReason, 4: refusedOutput not \"Permission denied\"; "
           "8: root's 0466 file not replaced with mode 0406";
    EXPECT_EQ(contentOf(readOnly), "old");
    EXPECT_EQ(modeOf(readOnly), mode_t(0444));
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>());
  if (!root)
    ZAN_SKIP_LACKING("root") << "root's own read-only file and root's file that others may write were left out";
  if (!unreached.empty())
    ZAN_SKIP_LACKING(zantest::kLackingSharedTmpdir) << unreached << ": nobody's rows were left out";
}

// The names in folder, a link shown as "name -> what it names".
std::vector<std::string> entriesOf(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string() +
                    (entry.is_symlink() ? " -> " + std::filesystem::read_symlink(entry.path()).string() : ""));
  std::sort(names.begin(), names.end());
  return names;
}

// The access ACL goes with the file as its mode does: exactly the replaced
// file's, none where it had none (not what the folder's default ACL would
// give a new file), so nobody gains or loses access. One that cannot be
// carried over (its owner or group would change) is refused and the file
// left as it was. As root the ordinary user's rows run as nobody.
TEST(FileReplacement, AReplacedFileKeepsExactlyItsAccessAcl)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  if (const std::string refusal = zantest::aclRefusal(folder.path()); !refusal.empty())
    ZAN_SKIP_LACKING("ACLs") << "the file system of " << folder.path() << " keeps none: " << refusal;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const bool root = ::geteuid() == 0;
  const std::string unreached = zantest::nobodyCannotEnter({folder.path()});
  const std::string named = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";
  const std::string byDefault = "u::rwx,u:65534:rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x";
  constexpr const char* kRefused = "refused";
  struct Case
  {
    const char* what;
    mode_t mode;
    std::string acl; // the replaced file's; empty: none
    std::string folderDefault;
    uid_t owner;
    gid_t group;
    bool byNobody; // else by root (or, not root, by the file's owner)
    std::string after; // the ACL of the result, or kRefused
    mode_t afterMode;
  };
  const Case cases[] = {
      {"a named user's write and the group's read", 0640, named, "", 0, 0, false, named, 0660},
      {"a named group, the mask narrower than its entry", 0640, "u::rw-,g::r--,g:65534:rw-,m::r--,o::---", "", 0, 0,
       false, "u::rw-,g::r--,g:65534:rw-,m::r--,o::---", 0640},
      {"none, in a folder whose default ACL a new file gets", 0640, "", byDefault, 0, 0, false, "", 0640},
      {"its own, in a folder with a default ACL", 0640, named, byDefault, 0, 0, false, named, 0660},
      {"without its owner's write bit (root writes it)", 0440, "u::r--,u:65534:rw-,g::r--,m::rw-,o::---", "", 0, 0,
       false, "u::r--,u:65534:rw-,g::r--,m::rw-,o::---", 0460},
      {"its owner, an ordinary user, writes it", 0600, "u::rw-,u:0:r--,g::---,m::r--,o::---", "", 65534, 65534, true,
       "u::rw-,u:0:r--,g::---,m::r--,o::---", 0640},
      {"a named user writes it: it would become theirs", 0640, named, "", 0, 0, true, kRefused, 0660},
      {"its owner cannot keep its group", 0640, "u::rw-,g::r--,g:65534:r--,m::r--,o::---", "", 65534, 0, true, kRefused,
       0640},
  };
  std::vector<std::string> skipped;
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((!root && (c.byNobody || (c.mode & S_IWUSR) == 0)) || (c.byNobody && !unreached.empty())) {
      skipped.push_back(c.what);
      continue;
    }
    const std::string sub = folder.path() + "/" + std::to_string(row++);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    ASSERT_EQ(::chmod(sub.c_str(), 0777), 0);
    const std::string file = sub + "/f";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (root) {
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    }
    if (!c.acl.empty()) {
      ASSERT_TRUE(zantest::setAccessAcl(file, c.acl)) << std::strerror(errno);
    }
    // Once the file is there: it has only its own ACL.
    if (!c.folderDefault.empty()) {
      ASSERT_TRUE(zantest::setDefaultAcl(sub, c.folderDefault)) << std::strerror(errno);
    }
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    // The tools ask first (refusedOutput), then the writer refuses.
    const std::string reason =
        c.after == kRefused ? "its access ACL cannot be carried over to a file of another owner or group" : "";
    bool replaced = false;
    if (c.byNobody) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (!zantest::becomeNobody())
          ::_exit(100);
        const bool asked = zan::refusedOutput(file, {}, zan::EStar::kStandardOutput) == reason;
        zan::CError* report = replaceWith(file, "new");
        ::_exit((report ? 1 : 0) | (asked ? 0 : 2));
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 3) << status;
      EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "refusedOutput is not \"" << reason << "\"";
      replaced = (WEXITSTATUS(status) & 1) == 0;
    } else {
      EXPECT_EQ(zan::refusedOutput(file, {}, zan::EStar::kStandardOutput), reason);
      zan::CError* report = replaceWith(file, "new");
      replaced = report == nullptr;
      zan::CError::destroy(report);
    }
    struct stat after{};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    if (c.after == kRefused) {
      EXPECT_FALSE(replaced);
      EXPECT_EQ(contentOf(file), "old");
      EXPECT_EQ(zantest::accessAclOf(file), c.acl);
      EXPECT_EQ(after.st_ino, before.st_ino);
    } else {
      EXPECT_TRUE(replaced);
      EXPECT_EQ(contentOf(file), "new");
      EXPECT_EQ(zantest::accessAclOf(file), c.after);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
    EXPECT_EQ(after.st_mode & 07777, c.afterMode);
    EXPECT_EQ(entriesOf(sub), std::vector<std::string>{"f"});
  }
  // A new file gets what the folder's default ACL gives any program's new
  // file (the umask set aside).
  const std::string sub = folder.path() + "/new";
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  ASSERT_TRUE(zantest::setDefaultAcl(sub, byDefault));
  ASSERT_EQ(replaceWith(sub + "/f", "new"), nullptr);
  EXPECT_EQ(zantest::accessAclOf(sub + "/f"), "u::rw-,u:65534:rwx,g::r-x,g:65534:rwx,m::rw-,o::r--");
  EXPECT_EQ(modeOf(sub + "/f"), mode_t(0664));
  if (!skipped.empty())
    ZAN_SKIP_LACKING(zantest::lackingNames({{!root, "root"}, {!unreached.empty(), zantest::kLackingSharedTmpdir}}))
        << unreached << (unreached.empty() ? "" : ": ") << skipped.size()
        << " rows write as another user or as root: " << skipped.front() << ", …";
}

// Where the temporary file lies, its owner (or the owner of the folder) may
// move it aside and put a link in its place at any time: what the writer
// does to it after it was made goes through its own descriptor, so the file
// the link names keeps its bytes and its mode. Only the rename is by name.
// The bytes went to the file that was made. As root, the replaced file is
// nobody's and lacks its owner's write bit, which the new file gets last.
TEST(FileReplacement, ATemporaryFileSwappedForALinkIsNeverWrittenThrough)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const bool root = ::geteuid() == 0;
  const std::vector<double> silence(64, 0.0);
  const double* channels[] = {silence.data()};
  struct Case
  {
    const char* what;
    mode_t mode;
    bool nobodys; // the replaced file given to nobody (root only)
    bool wave; // written by CWaveFile, else CFileReplacement::write
  };
  const Case cases[] = {
      {"the user's own file", 0644, false, false},
      {"nobody's file without its owner's write bit", 0477, true, false},
      {"a render over nobody's file", 0477, true, true},
  };
  std::vector<std::string> skipped;
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.nobodys && !root) {
      skipped.push_back(c.what);
      continue;
    }
    const std::string sub = folder.path() + "/" + std::to_string(row++);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    const std::string victim = sub + "/victim";
    std::ofstream(victim) << "victim's";
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string target = sub + "/out";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    if (c.nobodys) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    // The other user's move: the file made goes aside, a link takes its name.
    std::string aside;
    const auto swap = [&](const zan::CString& temporary) {
      const std::string made = zan::CSystem::getFileSystemPath(temporary).chars();
      aside = sub + "/aside";
      return ::rename(made.c_str(), aside.c_str()) == 0 && ::symlink(victim.c_str(), made.c_str()) == 0;
    };
    zan::CError* report = nullptr;
    std::string made;
    if (c.wave) {
      zan::CWaveFile wave;
      wave.setFormat(44100, 1, 16, 16, false);
      ASSERT_EQ(zan::takeFirstLine(wave.createFile(zan::CString(target.c_str()))), "");
      ASSERT_TRUE(swap(wave.temporaryPath())) << std::strerror(errno);
      report = wave.writeSamples(channels, 64);
      if (!report)
        report = wave.finishFile();
    } else {
      zan::CFileReplacement replacement;
      ASSERT_EQ(zan::takeFirstLine(replacement.begin(zan::CString(target.c_str()))), "");
      ASSERT_TRUE(swap(replacement.temporaryPath())) << std::strerror(errno);
      report = replacement.write([](zan::CFileWriter& file) { return file.write("new", 3); });
    }
    EXPECT_EQ(zan::takeFirstLine(report), "");
    EXPECT_EQ(contentOf(victim), "victim's");
    EXPECT_EQ(modeOf(victim), mode_t(0600));
    struct stat written{};
    ASSERT_EQ(::stat(aside.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, c.mode);
    EXPECT_EQ(written.st_uid, c.nobodys ? uid_t(65534) : ::geteuid());
    if (c.wave)
      EXPECT_EQ(contentOf(aside).substr(0, 4), "RIFF");
    else
      EXPECT_EQ(contentOf(aside), "new");
  }
  if (!skipped.empty())
    ZAN_SKIP_LACKING("root") << skipped.size() << " rows replace nobody's file: " << skipped.front() << ", …";
}

// Where the target lies, the folder's owner may rename it and put a link to
// another folder of his at its name at any time: from begin on the
// replacement acts only in the folder begin decided on, so the new file
// lies there with the replaced file's owner and mode, not those of the
// other folder's file of that name, and nothing (neither a file nor a
// temporary file) lands in the other folder. The move is made
// between begin and the write, from inside begin's creating call, and from
// inside begin's look at the file it replaces, before anything is read from
// it or made (the program's own open and openat: FolderMovedOnCreate.h). As
// root, the replaced file is nobody's.
TEST(FileReplacement, AFolderRenamedMeanwhileKeepsTheWriteWhereBeginDecided)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
  enum class When
  {
    kBetweenBeginAndWrite,
    kAtCreatingCall,
    kAtLooksOpen,
  };
  const struct
  {
    When when;
    const char* what;
    const char* name;
  } rows[] = {
      {When::kBetweenBeginAndWrite, "moved between begin and the write", "between"},
      {When::kAtCreatingCall, "moved inside begin's creating call", "inside"},
      {When::kAtLooksOpen, "moved inside begin's open of the replaced file", "look"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string sub = folder.path() + "/" + row.name;
    const std::string decided = sub + "/d";
    const std::string aside = sub + "/aside";
    const std::string other = sub + "/other";
    ASSERT_TRUE(std::filesystem::create_directories(decided));
    ASSERT_TRUE(std::filesystem::create_directory(other));
    std::ofstream(other + "/out") << "other's";
    ASSERT_EQ(::chmod((other + "/out").c_str(), 0600), 0);
    const std::string others = stateOf(other + "/out");
    const std::string target = decided + "/out";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::chown(target.c_str(), owner, owner == 65534 ? 65534 : gid_t(-1)), 0);
    struct stat made{};
    ASSERT_EQ(::stat(target.c_str(), &made), 0);
    zan::CFileReplacement replacement;
    if (row.when == When::kAtCreatingCall)
      zantest::moveFolderOnCreate(decided, aside, other);
    else if (row.when == When::kAtLooksOpen)
      zantest::moveFolderOnOpenForWriting(decided, aside, other);
    const std::string begun = zan::takeFirstLine(replacement.begin(zan::CString(target.c_str())));
    zantest::stopMovingFolder();
    ASSERT_EQ(begun, "");
    if (row.when == When::kBetweenBeginAndWrite) {
      ASSERT_EQ(::rename(decided.c_str(), aside.c_str()), 0);
      ASSERT_EQ(::symlink(other.c_str(), decided.c_str()), 0);
    } else {
      EXPECT_GE(zantest::creatingCallsSeen(), 1) << "the program's open and openat were never reached";
      ASSERT_TRUE(zantest::folderMoved()) << std::strerror(errno);
    }
    EXPECT_EQ(zan::takeFirstLine(replacement.write([](zan::CFileWriter& file) { return file.write("new", 3); })), "");
    EXPECT_EQ(entriesOf(aside), std::vector<std::string>{"out"});
    EXPECT_EQ(stateOf(aside + "/out"), fileState(made.st_uid, made.st_gid, 0640, "new"));
    EXPECT_EQ(entriesOf(other), std::vector<std::string>{"out"});
    EXPECT_EQ(stateOf(other + "/out"), others);
  }
}

// What is replaced is decided on what lies at the target's name, never
// through a link: the user's own link to a FIFO, moved aside for every
// lookup that follows links (the program's own fstatat: LinkMovedAside.h),
// is refused as a FIFO, which stays one, and the link stays.
TEST(FileReplacement, ALinkToAFifoIsRefusedThoughMovedAsideForTheSystemsLookup)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string fifo = folder.path() + "/fifo";
  const std::string link = folder.path() + "/out.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  zantest::moveAsideForLookups(link);
  const std::string replaced = zan::takeFirstLine(replaceWith(link, "new"));
  zan::CWaveFile wave;
  wave.setFormat(44100, 1, 16, 16, false);
  const std::string rendered = zan::takeFirstLine(wave.createFile(zan::CString(link.c_str())));
  const int moved = zantest::lookupsMovedAside();
  zantest::stopMovingAside();
  EXPECT_GT(moved, 0) << "the program's fstatat was never reached";
  for (const std::string& line : {replaced, rendered})
    EXPECT_EQ(line, "'" + link + "' is a FIFO, socket or device, not a file.");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"fifo", "out.wav -> " + fifo}));
}

// A file a lease holder keeps (a file server's client) is written as cp
// writes it: the look's open for writing waits until the holder lets go,
// here 0.3 s after it is asked, where it answered "Resource temporarily
// unavailable" at once; so does the tools' check, which leaves the file as
// it was.
TEST(FileReplacement, AFileUnderALeaseIsWrittenOnceItsHolderLetsGo)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const struct
  {
    const char* what;
    std::function<std::string(const std::string&)> act;
    const char* content;
  } rows[] = {
      {"replaced", [](const std::string& path) { return zan::takeFirstLine(replaceWith(path, "new")); }, "new"},
      {"asked by the tools",
       [](const std::string& path) { return zan::unwritableReason(path, zan::EStar::kFileName); }, "old"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = folder.writeFile(row.what, "old");
    zantest::LeaseHolder holder(path, std::chrono::milliseconds(300));
    if (!holder.refusal().empty())
      ZAN_SKIP_LACKING("leases") << "no read lease on " << path << ": " << holder.refusal();
    EXPECT_EQ(row.act(path), "");
    EXPECT_TRUE(holder.letGo()) << "the holder was not asked to let go, or could not";
    EXPECT_EQ(contentOf(path), row.content);
  }
  EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"asked by the tools", "replaced"}));
}

// Ctrl-C ends a tool waiting for a lease holder to let go of its output,
// though the tool holds its signals back around the making of its file
// (InterruptCleanup.h), and nothing is made. The tools' writer runs in a
// child that took the signals over as the tools do; the holder never lets
// go, so the wait would last the system's break time.
TEST(UserFiles, CtrlCEndsAWaitForALeaseHolderWithNothingMade)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.writeFile("out.state", "old");
  zantest::LeaseHolder holder(path, zantest::LeaseHolder::kNever);
  if (!holder.refusal().empty())
    ZAN_SKIP_LACKING("leases") << "no read lease on " << path << ": " << holder.refusal();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zan::takeOverInterrupts();
    ::_exit(zan::replaceWholeFile(path, {'n', 'e', 'w'}, zan::EStar::kFileName).empty() ? 0 : 1);
  }
  EXPECT_EQ(zantest::ctrlCWhileWaiting(child, holder), "");
  EXPECT_EQ(contentOf(path), "old");
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"out.state"});
}

// Root gives the new file the replaced one's owner and group; where the
// system refuses the pair (EPERM, EINVAL), the owner alone, then the group
// alone, each kept where the system gives it; where the group is not kept,
// its bits go and the file is written, as for a user who may not give a file
// away. Any other failure (a network file system's EIO), also of one alone,
// fails the replacement, which leaves the file as it was and nothing beside
// it. The program's own fchown answers (OwnerChangeRefused.h).
TEST(FileReplacement, AnOwnerThatCannotBeGivenBackFailsTheReplacement)
{
  if (::geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a file to another user";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string failed = "Unable to give the new file '%' the owner and group of the one it replaces (error 5).";
  struct Case
  {
    const char* what;
    std::vector<int> errors; // fchown's answers in turn (0: the system's change)
    std::string line;        // empty: replaced
    std::string state;
  };
  const Case cases[] = {
      {"every change fails", {EIO}, failed, "65534:65534 0640 old"},
      {"every change refused", {EPERM}, "", "0:0 0600 new"},
      {"the group refused, the owner given alone", {EINVAL, 0, EINVAL}, "", "65534:0 0600 new"},
      {"the owner refused, the group given alone", {EPERM, EPERM, 0}, "", "0:65534 0640 new"},
      {"the pair refused, the group alone fails", {EINVAL, 0, EIO}, failed, "65534:65534 0640 old"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sub = folder.path() + "/" + std::to_string(row++);
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    const std::string file = sub + "/f";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    zantest::refuseOwnerChanges(c.errors);
    zan::CError* report = replaceWith(file, "new");
    const int refused = zantest::ownerChangesRefused();
    zantest::allowOwnerChanges();
    EXPECT_GT(refused, 0) << "the program's fchown was never reached";
    EXPECT_EQ(zan::CError::systemError(report), c.line.empty() ? 0 : EIO);
    std::string line = c.line;
    if (!line.empty())
      line.replace(line.find('%'), 1, file);
    EXPECT_EQ(zan::takeFirstLine(report), line);
    EXPECT_EQ(stateOf(file), c.state);
    EXPECT_EQ(entriesOf(sub), std::vector<std::string>{"f"});
  }
}

// Which owners and groups may be given is the system's answer: root
// without /proc (a chroot, a mount namespace with /proc covered) gives the
// new file nobody's ids, and another user's of group nogroup, as it gives
// any, and the mode stays. The /proc of a mount namespace of a child's own is
// an empty tmpfs.
TEST(FileReplacement, RootGivesNobodysIdsBackWithoutProc)
{
  if (::geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a file to another user";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const struct
  {
    const char* name;
    uid_t owner;
  } files[] = {{"nobodys", 65534}, {"users", 1234}};
  for (const auto& f : files) {
    const std::string path = folder.writeFile(f.name, "old");
    ASSERT_EQ(::chown(path.c_str(), f.owner, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  }
  const std::string answer = zantest::answerInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      return std::string("lacking: ") + std::strerror(errno);
    std::string lines;
    for (const auto& f : files)
      lines += zan::takeFirstLine(replaceWith(folder.path() + "/" + f.name, "new")) + "\n";
    return lines;
  });
  if (answer.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a mount namespace") << "no /proc of the test's own: " << answer.substr(9);
  EXPECT_EQ(answer, "\n\n");
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(stateOf(folder.path() + "/" + f.name), fileState(f.owner, 65534, 0640, "new"));
  }
  EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"nobodys", "users"}));
}

// What check answers in a child process in a user namespace of its own whose
// uid and gid maps are map ("inside outside count" lines), written from a
// process outside it as a privileged user's tool writes them (a process
// maps only itself in its own); "lacking: …" where either cannot be made.
std::string answerInUserNamespace(const std::string& map, const std::function<std::string()>& check)
{
  return zantest::answerInChild([&] {
    int unshared[2] = {-1, -1};
    if (::pipe2(unshared, O_CLOEXEC) != 0)
      return std::string("lacking: no pipe");
    const std::string self = "/proc/" + std::to_string(::getpid());
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::close(unshared[1]);
      char byte = 0;
      bool written = ::read(unshared[0], &byte, 1) == 1;
      for (const char* file : {"/uid_map", "/gid_map"}) {
        const int fd = written ? ::open((self + file).c_str(), O_WRONLY | O_CLOEXEC) : -1;
        written = fd >= 0 && ::write(fd, map.data(), map.size()) == ssize_t(map.size());
        if (fd >= 0)
          ::close(fd);
      }
      ::_exit(written ? 0 : 1);
    }
    ::close(unshared[0]);
    const bool inside = writer > 0 && ::unshare(CLONE_NEWUSER) == 0;
    const int error = errno;
    if (inside && ::write(unshared[1], "u", 1) != 1)
      return std::string("lacking: no pipe");
    ::close(unshared[1]);
    int status = 0;
    if (writer > 0)
      ::waitpid(writer, &status, 0);
    if (!inside)
      return std::string("lacking: ") + std::strerror(error);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::string("lacking: the maps were not written");
    return check();
  });
}

// Where the system refuses the owner and group as a pair, each is given
// alone: root in a user namespace that maps every id but the overflow id
// (0-65533) gives a 1234:65534 file others may write its owner, not its
// group, whose bits go.
TEST(FileReplacement, AnOwnerIsGivenWhereOnlyItsGroupIsRefused)
{
  if (::geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a file to another user";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.writeFile("f", "old");
  ASSERT_EQ(::chown(file.c_str(), 1234, 65534), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0646), 0);
  const std::string answer =
      answerInUserNamespace("0 0 65534", [&file] { return zan::takeFirstLine(replaceWith(file, "new")); });
  if (answer.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a user namespace") << answer.substr(9);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(stateOf(file), fileState(1234, 0, 0606, "new"));
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"f"});
}

// Root in a user namespace that maps only itself may not write a file of
// an owner outside it, and is refused as cp is: the file is not taken over
// and stays as it was, and the tools say why.
TEST(FileReplacement, AFileOfAnOwnerOutsideTheUserNamespaceIsRefused)
{
  if (::geteuid() != 0)
    ZAN_SKIP_LACKING("root") << "only root gives a file to another user";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string file = folder.path() + "/f";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), 1234, 1234), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string answer = zantest::answerInChild([&file] {
    if (::unshare(CLONE_NEWUSER) != 0)
      return std::string("lacking: ") + std::strerror(errno);
    // As `unshare --map-root-user` maps it: root alone.
    for (const auto& [path, text] : {std::pair{"/proc/self/setgroups", "deny"},
                                     {"/proc/self/uid_map", "0 0 1"},
                                     {"/proc/self/gid_map", "0 0 1"}}) {
      std::ofstream map(path);
      if (!(map << text << std::flush))
        return std::string("lacking: ") + path + " not written";
    }
    zan::CError* report = replaceWith(file, "new");
    const int error = zan::CError::systemError(report);
    return zan::refusedOutput(file, {}, zan::EStar::kFileName) + "\n" + zan::takeFirstLine(report) + "\n" +
           std::strerror(error);
  });
  if (answer.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a user namespace") << answer.substr(9);
  EXPECT_EQ(answer, "Permission denied\nUnable to replace file '" + file + "': it may not be written (error 13).\n" +
                        std::strerror(EACCES));
  EXPECT_EQ(stateOf(file), fileState(1234, 1234, 0640, "old"));
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"f"});
}

// Another user may make the temporary names of earlier versions
// ("OUT.tmp-<pid>-<n>") for every process number ahead of a writer: the
// check and the write take names he cannot know, so the output is written
// and his files stay.
TEST(UserFiles, AnOutputIsWrittenThoughItsGuessableTemporaryNamesAreTaken)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string out = folder.path() + "/out.state";
  const std::string pid = std::to_string(::getpid());
  constexpr int kTaken = 1000;
  for (int n = 0; n < kTaken; ++n)
    folder.writeFile("out.state.tmp-" + pid + "-" + std::to_string(n), "");
  EXPECT_EQ(zan::unwritableReason(out, zan::EStar::kFileName), "");
  EXPECT_EQ(zan::replaceWholeFile(out, {'n', 'e', 'w'}, zan::EStar::kFileName), "");
  EXPECT_EQ(contentOf(out), "new");
  EXPECT_EQ(entriesOf(folder.path()).size(), size_t(kTaken + 1));
}

// A file on a read-only file system is refused with the system's reason,
// root's own too: the question is the writers' own open for writing. The
// test's folder is bound read-only in a mount namespace of a child's own.
TEST(FileReplacement, AFileOnAReadOnlyFileSystemIsRefusedWithItsReason)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.writeFile("out.wav", "old");
  const std::string answer = zantest::answerInChild([&] {
    const std::string at = folder.path();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("lacking: ") + std::strerror(errno);
    zan::CError* report = replaceWith(file, "new");
    return zan::refusedOutput(file, {}, zan::EStar::kFileName) + "\n" +
           zan::unwritableReason(file, zan::EStar::kFileName) + "\n" +
           std::strerror(zan::CError::systemError(report)) + "\n" + zan::takeFirstLine(report);
  });
  if (answer.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a mount namespace") << answer.substr(9);
  const std::string reason = std::strerror(EROFS);
  EXPECT_EQ(answer, reason + "\n" + reason + "\n" + reason + "\nUnable to replace file '" + file +
                        "': it may not be written (error 30).");
  EXPECT_EQ(contentOf(file), "old");
}

// With fs.protected_regular, root may not open another user's file in a
// sticky folder by name to create or rewrite it (at 1 where anyone may
// write the folder, at 2 also where only its group may): the replacement
// never does, so root replaces it there, as cp does, and it stays that
// user's with its mode.
TEST(FileReplacement, RootReplacesAnotherUsersFileInAStickyFolder)
{
  const std::string setting = zantest::bytesOf("/proc/sys/fs/protected_regular");
  const int level = setting.empty() ? 0 : setting[0] - '0';
  const std::string lacking = zantest::lackingNames({{::geteuid() != 0, "root"}, {level < 1, "protected regular files"}});
  if (!lacking.empty())
    ZAN_SKIP_LACKING(lacking) << "fs.protected_regular reads '" << setting.substr(0, setting.find('\n')) << "'";
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::vector<mode_t> folders = {01777};
  if (level >= 2)
    folders.push_back(01770);
  for (const mode_t folderMode : folders) {
    SCOPED_TRACE(folderMode == 01777 ? "a folder anyone may write" : "a folder only its group may write");
    const std::string sticky = folder.path() + "/" + std::to_string(folderMode);
    ASSERT_TRUE(std::filesystem::create_directory(sticky));
    ASSERT_EQ(::chmod(sticky.c_str(), folderMode), 0);
    const std::string file = sticky + "/out";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(zan::unwritableReason(file, zan::EStar::kFileName), "");
    EXPECT_EQ(zan::takeFirstLine(replaceWith(file, "new")), "");
    EXPECT_EQ(stateOf(file), fileState(65534, 65534, 0640, "new"));
    EXPECT_EQ(entriesOf(sticky), std::vector<std::string>{"out"});
  }
}

// A loop of symbolic links, or a chain longer than the system follows, is
// refused before anything is made, as opening it fails: the rename would
// replace the last link reached with a file. The links stay as they were.
TEST(FileReplacement, ALoopOfLinksOrAChainTooLongIsRefused)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string base = folder.path();
  folder.writeFile("end", "old");
  zantest::makeLinkLoop(base, "loop");
  std::filesystem::create_symlink("self", base + "/self");
  zantest::makeLinkChain(base, "chain", 41, "end");
  zantest::makeLinkChain(base, "forty", 40, "end");
  const std::vector<std::string> made = entriesOf(base);
  for (const char* name : {"loop", "loop-back", "self", "chain"}) {
    SCOPED_TRACE(name);
    const std::string path = base + "/" + name;
    EXPECT_EQ(zan::takeFirstLine(replaceWith(path, "new")),
              "'" + path + "' leads through too many levels of symbolic links (error 40).");
    EXPECT_EQ(entriesOf(base), made);
    EXPECT_EQ(contentOf(base + "/end"), "old");
  }
  // The system's own limit is 40: a chain of 40 is written through.
  ASSERT_EQ(replaceWith(base + "/forty", "new"), nullptr);
  EXPECT_EQ(contentOf(base + "/end"), "new");
  EXPECT_EQ(entriesOf(base), made);
}

// A name of length bytes, ASCII but for character where one is given: it
// ends at byte 226 of the temporary name's stem (dot bytes, then the name),
// the first a cut leaves out, so the cut lies across it; in a name too short
// for that, it ends the name.
std::string longName(size_t length, const std::string& character, size_t dot)
{
  if (character.empty())
    return std::string(length, 'a');
  const size_t at = std::min(227 - character.size() - dot, length - character.size());
  return std::string(at, 'a') + character + std::string(length - at - character.size(), 'b');
}

// Every name the system takes (up to 255 bytes) is written, as cp writes
// it, whatever its characters: each writer's temporary name, hidden or
// not, is cut to fit, and the folder ends with exactly the name given and
// nothing beside it. A name of 256 bytes is refused, naming the target.
TEST(FileReplacement, ANameOfUpTo255BytesIsWrittenAtExactlyThatName)
{
  zantest::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const auto fill = [](zan::CFileWriter& file) { return file.write("new", 3); };
  const std::vector<double> silence(16, 0.0);
  const double* channels[] = {silence.data()};
  struct Writer
  {
    const char* what;
    size_t dot; // the temporary name starts with "."
    std::string content; // what the file starts with
    std::function<zan::CError*(const zan::CString&)> write;
  };
  const Writer writers[] = {
      {"replaceWhole", 0, "new",
       [&](const zan::CString& path) { return zan::CFileReplacement::replaceWhole(path, fill); }},
      {"a hidden temporary file", 1, "new",
       [&](const zan::CString& path) {
         zan::CFileReplacement replacement;
         if (zan::CError* e = replacement.begin(path, true))
           return e;
         return replacement.write(fill);
       }},
      {"the wave file writer", 0, "RIFF",
       [&](const zan::CString& path) {
         zan::CWaveFile wave;
         wave.setFormat(44100, 1, 16, 16, false);
         zan::CError* report = wave.createFile(path);
         if (!report)
           report = wave.writeSamples(channels, 16);
         return report ? report : wave.finishFile();
       }},
  };
  const std::string characters[] = {"", "\u00df", "\u8a9e", "\U0001f39b"};
  int row = 0;
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    for (const std::string& character : characters)
      for (const size_t length : {200, 226, 227, 228, 229, 244, 245, 255, 256}) {
        const std::string name = longName(length, character, writer.dot);
        SCOPED_TRACE(std::to_string(length) + " bytes, " +
                     (character.empty() ? "ASCII" : std::to_string(character.size()) + "-byte character at " +
                                                        std::to_string(name.find(character))));
        const std::string sub = folder.path() + "/" + std::to_string(row++);
        ASSERT_TRUE(std::filesystem::create_directory(sub));
        const std::string path = sub + "/" + name;
        zan::CString given;
        given.assignUtf8(path.c_str());
        zan::CError* report = writer.write(given);
        if (length > 255) {
          EXPECT_EQ(zan::CError::systemError(report), ENAMETOOLONG);
          EXPECT_EQ(zan::takeFirstLine(report), "Unable to open file '" + path + "' for rewriting (error 36).");
          EXPECT_EQ(entriesOf(sub), std::vector<std::string>());
          continue;
        }
        EXPECT_EQ(zan::takeFirstLine(report), "");
        EXPECT_EQ(entriesOf(sub), std::vector<std::string>{name});
        EXPECT_EQ(contentOf(path).substr(0, writer.content.size()), writer.content);
      }
  }
}

} // namespace
