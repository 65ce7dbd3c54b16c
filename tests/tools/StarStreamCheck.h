#pragma once
// "*" as a render tool's output and input: the standard stream, used as the
// file the writer and reader seek in; and an input that is no file. Shared
// by the tests of both tools.

#include "tests/LackingSkip.h"
#include "tests/core/ProgramRun.h"
#include "tests/tools/InterruptCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zantest {

// The words that render input into output.
using RenderWords = std::function<std::vector<std::string>(const std::string& output, const std::string& input)>;

// A pipe as either stream is refused with one line and answer 2 before
// anything is written or read: nothing reaches the output pipe, the input
// pipe still holds every byte (it must be under 64 KiB), no output is made.
// The standard output opened onto the input is refused; regular files as
// both streams give the bytes named files give; a terminal, as either
// stream or as both, is named as one. tool is the name
// the tool's lines start with; folder is the test's own.
inline void expectStarIsAStreamOnlyAsAFile(const std::string& program, const std::string& tool,
                                           const RenderWords& words, const std::string& in, const std::string& folder)
{
  const std::string named = folder + "/named.wav";
  const ProgramRun reference = runProgram(program, words(named, in));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string expected = bytesOf(named);
  const std::string input = bytesOf(in);
  ASSERT_LT(input.size(), 65536u);

  ProgramStreams outPipe;
  outPipe.outputPipe = true;
  const ProgramRun toPipe = runProgram(program, words("*", in), outPipe);
  EXPECT_EQ(toPipe.status, 2);
  EXPECT_EQ(toPipe.err, tool + ": the standard output is a pipe: * needs a file\n");
  EXPECT_EQ(toPipe.out.size(), 0u);

  const std::string unmade = folder + "/from-pipe.wav";
  ProgramStreams inPipe;
  inPipe.input = pipeHolding(input);
  ASSERT_GE(inPipe.input, 0);
  const ProgramRun fromPipe = runProgram(program, words(unmade, "*"), inPipe);
  EXPECT_EQ(fromPipe.status, 2);
  EXPECT_EQ(fromPipe.err, tool + ": the standard input is a pipe: * needs a file\n");
  EXPECT_EQ(readAll(inPipe.input), input);
  ::close(inPipe.input);
  EXPECT_NE(::access(unmade.c_str(), F_OK), 0);

  // The standard output opened onto the input (">> in.wav"): refused as a
  // named output would be.
  ProgramStreams ontoInput;
  ontoInput.output = ::open(in.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const ProgramRun appended = runProgram(program, words("*", in), ontoInput);
  ::close(ontoInput.output);
  EXPECT_EQ(appended.status, 2);
  EXPECT_EQ(appended.err,
            tool + ": cannot write *: it is the input " + in + " itself, which the output would replace\n");
  EXPECT_EQ(bytesOf(in), input);

  const std::string starred = folder + "/starred.wav";
  ProgramStreams files;
  files.input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  files.output = ::open(starred.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const ProgramRun fromFile = runProgram(program, words("*", "*"), files);
  ::close(files.input);
  ::close(files.output);
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_TRUE(bytesOf(starred) == expected) << bytesOf(starred).size() << " bytes against " << expected.size();

  // A terminal, as both streams (a command typed at it) or as either, is
  // named as a terminal; the same regular file as both streams, or as the
  // output and the standard input, is the input the output would replace.
  // Nothing is read or written.
  PseudoTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  const int inputFile = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int ontoInputFile = ::open(in.c_str(), O_WRONLY | O_CLOEXEC);
  const std::string notWritten = folder + "/not-written.wav";
  const int emptyFile = ::open(notWritten.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(inputFile, 0);
  ASSERT_GE(ontoInputFile, 0);
  ASSERT_GE(emptyFile, 0);
  struct TerminalCase
  {
    const char* what;
    int input;
    int output;
    std::string outputWord;
    std::string says; // after "<tool>: "
  };
  const std::string isInput = "it is the input * itself, which the output would replace\n";
  const TerminalCase terminals[] = {
      {"the terminal as both streams", terminal.terminal, terminal.terminal, "*",
       "the standard output is a terminal: * needs a file\n"},
      {"the standard output alone a terminal", inputFile, terminal.terminal, "*",
       "the standard output is a terminal: * needs a file\n"},
      {"the standard input alone a terminal", terminal.terminal, emptyFile, "*",
       "the standard input is a terminal: * needs a file\n"},
      {"one file as both streams", inputFile, ontoInputFile, "*", "cannot write *: " + isInput},
      {"the output named, the standard input its file", inputFile, -1, in, "cannot write " + in + ": " + isInput},
  };
  for (const TerminalCase& c : terminals) {
    SCOPED_TRACE(c.what);
    ProgramStreams given;
    given.input = c.input;
    given.output = c.output;
    const ProgramRun run = runBounded(program, words(c.outputWord, "*"), given);
    EXPECT_EQ(run.status, 2) << "137: still waiting after 60 s";
    EXPECT_EQ(run.err, tool + ": " + c.says);
    EXPECT_TRUE(bytesOf(in) == input) << "the input changed";
    EXPECT_EQ(bytesOf(notWritten), "");
  }
  ::close(inputFile);
  ::close(ontoInputFile);
  ::close(emptyFile);

  // A file as the stream, but not one the render can use whole: the writer
  // puts the header's sizes at the start of its file last, the reader reads
  // its file from the start. Refused with one line and answer 2 before
  // anything is written; the stream's file keeps its bytes.
  struct StreamCase
  {
    const char* what;
    bool output;         // the stream is the standard output, else the input
    std::string content; // its file's bytes
    int flags;           // how the stream's file is open
    off_t at;            // the stream's offset
    std::string says;    // after "<tool>: "
  };
  const std::string empty = ": * needs an empty file (>)\n";
  const StreamCase streams[] = {
      {">> onto an empty file", true, "", O_WRONLY | O_APPEND, 0, "the standard output appends (>>)" + empty},
      {">> onto a file", true, "earlier bytes", O_WRONLY | O_APPEND, 0, "the standard output appends (>>)" + empty},
      {"( printf junk; tool ) > f", true, "junk", O_WRONLY, 4,
       "the standard output is at byte 4 of its file" + empty},
      {"1<> onto a longer file", true, std::string(1000, 'x'), O_RDWR, 0,
       "the standard output's file holds 1000 bytes already" + empty},
      {"1< an empty file", true, "", O_RDONLY, 0, "the standard output is open for reading only" + empty},
      {"the input read from byte 10", false, input, O_RDONLY, 10,
       "the standard input is at byte 10 of its file: * reads a file from its start\n"},
      {"the input open for writing only", false, input, O_WRONLY, 0,
       "the standard input is open for writing only: * needs a file to read\n"},
  };
  for (const StreamCase& c : streams) {
    SCOPED_TRACE(c.what);
    const std::string file = folder + "/stream.wav";
    const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, c.content.data(), c.content.size()), ssize_t(c.content.size()));
    ::close(made);
    const int stream = ::open(file.c_str(), c.flags | O_CLOEXEC);
    ASSERT_GE(stream, 0);
    ASSERT_EQ(::lseek(stream, c.at, SEEK_SET), c.at);
    ProgramStreams given;
    (c.output ? given.output : given.input) = stream;
    const ProgramRun run = runProgram(program, c.output ? words("*", in) : words(unmade, "*"), given);
    ::close(stream);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, tool + ": " + c.says);
    EXPECT_TRUE(bytesOf(file) == c.content) << "the stream's file changed: " << bytesOf(file).size() << " bytes";
    EXPECT_NE(::access(unmade.c_str(), F_OK), 0);
  }
}

// The tool with given words, run in folder by sh's script (its $1 the
// folder, then the program and the words) under launcher, killed after 60 s.
inline ProgramRun runClosingStreams(const std::vector<std::string>& launcher, const std::string& script,
                                    const std::string& folder, const std::string& program,
                                    const std::vector<std::string>& given)
{
  std::vector<std::string> words = launcher;
  words.insert(words.end(), {"/bin/sh", "-c", script, "sh", folder, program});
  words.insert(words.end(), given.begin(), given.end());
  return runBounded(words.front(), std::vector<std::string>(words.begin() + 1, words.end()));
}

// The script's start that runs the tool in its folder ($1).
inline const std::string kExecInFolder = "cd \"$1\" && shift && exec \"$@\" ";

// What standard descriptor fd of the tool holds while it renders with that
// stream closed by closing, in a folder of its own under folder: the
// target of /proc/PID/fd/fd once the render writes, "" where the
// descriptor is not open, or a line saying why it could not be looked at.
inline std::string closedStreamWhileRendering(const RenderInto& endless, const std::string& closing, int fd,
                                              const std::string& folder)
{
  const std::string own = folder + "/held" + std::to_string(fd);
  if (::mkdir(own.c_str(), 0700) != 0)
    return "cannot make " + own;
  std::vector<std::string> words = {"/bin/sh", "-c", "exec \"$@\" " + closing, "sh"};
  const std::vector<std::string> render = endless(own + "/out.wav");
  words.insert(words.end(), render.begin(), render.end());
  const pid_t child = startRender(words, own, RenderStart());
  if (child <= 0)
    return "the render did not start";
  int status = 0;
  if (!waitUntilWriting(child, own, status))
    return "the render wrote nothing within 60 s (" + describeStatus(status) + ")";
  std::error_code closed;
  const std::string held =
      std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd), closed).string();
  waitUntil(child, std::chrono::steady_clock::now(), status);
  return held;
}

// A standard stream closed when the tool starts (">&-", "<&-", "2>&-") takes
// no file: "*" as a closed stream is refused with one line and answer 2,
// making nothing named *; a render between named files goes on with any
// stream closed and writes the bytes it writes with them open, and the
// closed stream's descriptor holds /dev/null while it renders (endless, a
// render that would take an hour, is killed once it writes): the bytes alone
// would be right without it, by the order in which the files are opened.
// Every run is bounded by 60 s.
inline void expectAClosedStandardStreamTakesNoFile(const std::string& program, const std::string& tool,
                                                   const RenderWords& words, const RenderInto& endless,
                                                   const std::string& in, const std::string& folder)
{
  const std::string named = folder + "/named.wav";
  const ProgramRun reference = runProgram(program, words(named, in));
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string expected = bytesOf(named);
  const std::string runs = folder + "/closed";
  ASSERT_EQ(::mkdir(runs.c_str(), 0700), 0);
  const std::string output = runs + "/out.wav";
  struct Case
  {
    const char* closing;
    int fd; // the stream closed
    bool starOut;
    bool starIn;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {">&-", 1, true, false, 2, tool + ": the standard output is closed: * needs a file\n"},
      {"<&-", 0, false, true, 2, tool + ": the standard input is closed: * needs a file\n"},
      {">&-", 1, false, false, 0, ""},
      {"2>&-", 2, false, false, 0, ""},
      {"<&-", 0, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.closing) + (c.starOut ? ", * as the output" : c.starIn ? ", * as the input" : ""));
    const ProgramRun run = runClosingStreams({}, kExecInFolder + c.closing, runs, program,
                                             words(c.starOut ? "*" : output, c.starIn ? "*" : in));
    EXPECT_EQ(run.status, c.status) << "137: still running after 60 s";
    EXPECT_EQ(run.err, c.err);
    if (c.status == 0) {
      EXPECT_TRUE(bytesOf(output) == expected) << bytesOf(output).size() << " bytes against " << expected.size();
      EXPECT_EQ(closedStreamWhileRendering(endless, c.closing, c.fd, runs), "/dev/null");
    } else {
      EXPECT_NE(::access(output.c_str(), F_OK), 0);
    }
    EXPECT_NE(::access((runs + "/*").c_str(), F_OK), 0) << "a file named * was made";
    ::unlink(output.c_str());
  }
}

// Where the tool cannot open /dev/null for a closed stream (a mount
// namespace of its own whose /dev is empty), it answers 2 with one line and
// makes nothing. Needs the right to make a mount namespace: skipped, as
// lacking it, without.
inline void expectNoDevNullForAClosedStreamIsOneLine(const std::string& program, const std::string& tool,
                                                      const RenderWords& words, const std::string& in,
                                                      const std::string& folder)
{
  const std::string output = folder + "/out.wav";
  const ProgramRun noNull = runClosingStreams({"/usr/bin/unshare", "-m"},
                                              "mount -t tmpfs tmpfs /dev || exit 77; " + kExecInFolder + "<&-",
                                              folder, program, words(output, in));
  if (noNull.status == 77 || noNull.status < 0 || noNull.err.rfind("unshare:", 0) == 0)
    ZAN_SKIP_LACKING("a mount namespace") << "no /dev of the tool's own: " << noNull.err;
  EXPECT_EQ(noNull.status, 2);
  EXPECT_EQ(noNull.err, tool + ": cannot open /dev/null as the closed standard input: No such file or directory\n");
  EXPECT_NE(::access(output.c_str(), F_OK), 0);
}

// An input that is no file is refused at once with one line and answer 2,
// before it is opened: a FIFO (whose open would wait for a writer; the run
// is bounded so that a wait fails), a pipe as a shell's <(…) names it, a
// socket, a device. The pipe keeps every byte; no output is made.
inline void expectAnInputThatIsNoFileRefused(const std::string& program, const std::string& tool,
                                             const RenderWords& words, const std::string& in,
                                             const std::string& folder)
{
  const std::string fifo = folder + "/fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = folder + "/socket.wav";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string input = bytesOf(in);
  ASSERT_LT(input.size(), 65536u);
  const std::string out = folder + "/out.wav";
  struct Case
  {
    std::string path;
    bool piped; // the standard input a pipe holding the input's bytes
    std::string kind;
  };
  const Case cases[] = {
      {fifo, false, "a FIFO"},
      {"/dev/fd/0", true, "a pipe"},
      {socketPath, false, "a socket"},
      {"/dev/null", false, "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ProgramStreams streams;
    if (c.piped) {
      streams.input = pipeHolding(input);
      ASSERT_GE(streams.input, 0);
    }
    const ProgramRun run = runBounded(program, words(out, c.path), streams);
    EXPECT_EQ(run.status, 2) << "137: still waiting after 60 s";
    EXPECT_EQ(run.err, tool + ": " + c.path + " is " + c.kind + ": the input needs a file\n");
    if (c.piped) {
      EXPECT_TRUE(readAll(streams.input) == input) << "the pipe was read";
      ::close(streams.input);
    }
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
  }
  ::close(listener);
}

} // namespace zantest
