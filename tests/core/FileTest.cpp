// Files over POSIX descriptors, including the lock shared with another
// process (a forked child), and the open of regular files only, which a
// FIFO or a lease holder cannot hold for ever.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "tests/LackingSkip.h"
#include "tests/core/FileSystemFixtures.h"
#include "tests/core/HangAlarm.h"
#include "tests/core/LeaseHolder.h"
#include "tests/core/LockingChild.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/StreamTestUtil.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zan::CFileReader;
using zan::CFileWriter;
using zan::CString;
using zantest::LockingChild;
using zantest::lockableElsewhere;
using zantest::takeLines;
using zantest::takeMessage;

namespace {

// Each test gets its own TempFolder, and the helpers below make files in it by name and read their
// bytes and positions back.
class FileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // path(name) builds dir + "/" + name, so an empty dir would turn "x" into "/x" at the root;
    // the test stops before any name is built.
    dir = temp.path();
    ASSERT_FALSE(dir.empty());
  }

  std::string path(const char* name) { return dir + "/" + name; }
  std::string make(const char* name, const std::string& content)
  {
    const std::string p = path(name);
    // Binary mode writes the bytes unchanged, zero bytes included, as in the length-prefixed
    // content below. The temporary stream closes, and so flushes, at the end of this statement,
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string contentOf(const std::string& p)
  {
    std::ifstream in(p, std::ios::binary);
    // Reads to the end of the file through stream iterators, keeping zero bytes such as those in
    // the four-byte length that writeString stores.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static uint64_t positionOf(zan::CFileBase& file)
  {
    // A failing getPosition marks the test failed without stopping it, and 0 is returned then.
    uint64_t position = 0;
    EXPECT_EQ(file.getPosition(position), nullptr);
    return position;
  }

  zantest::TempFolder temp;
  std::string dir;
};

TEST_F(FileTest, ReadsExactlyOrReportsTheShortRead)
{
  // The file holds 14 bytes. Skipping 2 and reading 3 gives "234" and leaves the position at 5.
  // From position 10 only "abcd", 4 bytes, remain.
  const std::string p = make("fourteen.bin", "0123456789abcd");
  CFileReader reader;
  ASSERT_EQ(reader.open(CString(p.c_str()), false), nullptr);
  uint64_t size = 0;
  ASSERT_EQ(reader.getSize(size), nullptr);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(positionOf(reader), 0u);

  char out[16] = {};
  ASSERT_EQ(reader.skip(2), nullptr);
  ASSERT_EQ(reader.read(out, 3), nullptr);
  EXPECT_EQ(std::string(out, 3), "234");
  // Counts of 0 or below read nothing and succeed.
  EXPECT_EQ(reader.read(out, 0), nullptr);
  EXPECT_EQ(reader.read(out, -4), nullptr);
  EXPECT_EQ(positionOf(reader), 5u);

  ASSERT_EQ(reader.setPosition(10), nullptr);
  // Asking for 10 bytes where 4 remain is an error of two lines: the message with both counts,
  // then the place in FileReader.cpp that raised it.
  const std::vector<std::string> lines = takeLines(reader.read(out, 10));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unable to read from file '" + p + "' (required 10 bytes, read 4 bytes).");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/FileReader.cpp( "), std::string::npos);

  // readAvailable treats count as a request and sets it to what was read: 4 bytes here, then 0 at
  // the end of the file. A negative count is left as it was.
  ASSERT_EQ(reader.setPosition(10), nullptr);
  int32_t count = 10;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(out, 4), "abcd");
  count = 10;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, 0);
  count = -1;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(count, -1);
}

// A count that claims more than the file holds is refused before the buffer
// is sized for it; a pipe has no known end and is read as it comes.
TEST_F(FileTest, BufferCountBeyondTheFileIsRefused)
{
  // The first four bytes give the length 0xE8 0x03 0 0, which is 1000 read little-endian, yet only
  // 4 bytes follow. readBuffer must refuse it and leave the buffer empty.
  const std::string p = make("claims.bin", std::string("\xE8\x03\x00\x00" "abcd", 8));
  CFileReader reader;
  ASSERT_EQ(reader.open(CString(p.c_str()), false), nullptr);
  zan::CByteBuffer buffer;
  EXPECT_EQ(takeMessage(reader.readBuffer(buffer)), "Buffer length 1000 beyond the 4 bytes left.");
  EXPECT_EQ(buffer.size(), 0u);

  int fds[2];
  // The same form comes through a pipe: length 3, then "xyz". The write end is closed so that the
  // reader meets the end after 7 bytes.
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x03\x00\x00\x00" "xyz", 7), 7);
  close(fds[1]);
  CFileReader piped;
  // Opening through /dev/fd gives the reader its own descriptor, so the test's copy of the read
  // end can be closed at once.
  ASSERT_EQ(piped.open(CString(("/dev/fd/" + std::to_string(fds[0])).c_str()), false), nullptr);
  close(fds[0]);
  ASSERT_EQ(piped.readBuffer(buffer), nullptr);
  EXPECT_EQ(std::string(buffer.chars(), buffer.size()), "xyz");
}

TEST_F(FileTest, PathsAndOpening)
{
  const std::string p = make("slashes.txt", "x");
  // Every '/' becomes '\\'. The reader must take the backslashes as separators and report the path
  // with '/', equal to p.
  std::string backslashed = p;
  for (char& c : backslashed)
    if (c == '/')
      c = '\\';
  CFileReader reader;
  ASSERT_EQ(reader.open(CString(backslashed.c_str()), false), nullptr);
  EXPECT_EQ(std::string(reader.path().narrow()), p);

  // Not writable: a missing file is an error; writable: it is created empty.
  const std::string missing = path("missing.bin");
  EXPECT_EQ(takeMessage(reader.open(CString(missing.c_str()), false)),
            "Unable to open file '" + missing + "' for reading (error 2).");
  EXPECT_EQ(std::string(reader.path().narrow()), missing);
  EXPECT_EQ(reader.descriptor(), -1);
  // With umask 022 the created file is expected at mode 0644, whatever mask the runner had; the
  // previous mask is put back right after.
  const mode_t previous = umask(022);
  ASSERT_EQ(reader.open(CString(missing.c_str()), true), nullptr);
  umask(previous);
  struct stat info{};
  ASSERT_EQ(stat(missing.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(info.st_size, 0);
  ASSERT_EQ(reader.close(), nullptr);
  // close clears the path, and closing a closed file again is no error.
  EXPECT_TRUE(reader.path().isEmpty());
  EXPECT_EQ(reader.close(), nullptr); // closing twice

  CFileWriter writer;
  // The folder "no" does not exist, so both writer opens fail with error 2. The flag picks the
  // word in the message: true gives "appending", false "rewriting".
  const std::string nowhere = dir + "/no/such/dir.txt";
  EXPECT_EQ(takeMessage(writer.open(CString(nowhere.c_str()), true)),
            "Unable to open file '" + nowhere + "' for appending (error 2).");
  EXPECT_EQ(takeMessage(writer.open(CString(nowhere.c_str()), false)),
            "Unable to open file '" + nowhere + "' for rewriting (error 2).");
}

TEST_F(FileTest, StandardStreams)
{
  // Closing them closes the process's descriptors: keep copies to put back.
  const int savedIn = dup(0);
  // Copies of descriptors 0 and 2 let the test put stdin and stderr back after the files close
  // them, so later tests do not find them closed.
  const int savedErr = dup(2);
  {
    CFileReader in;
    // "*" names standard input for a reader and standard output for a writer; "*e" names standard
    // error.
    ASSERT_EQ(in.open(CString("*"), false), nullptr);
    EXPECT_EQ(std::string(in.path().narrow()), "stdin");
    EXPECT_EQ(in.descriptor(), 0);
    CFileWriter err;
    ASSERT_EQ(err.open(CString("*e"), false), nullptr);
    EXPECT_EQ(std::string(err.path().narrow()), "stderr");
    EXPECT_EQ(err.descriptor(), 2);
    ASSERT_EQ(err.close(), nullptr);
    // F_GETFD gives -1 only on a closed descriptor, which shows that close reached descriptor 2
    // itself.
    EXPECT_EQ(fcntl(2, F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(0, F_GETFD), -1); // closed by the destructor
  // The saved copies go back onto 0 and 2, and are then closed so that no extra descriptors stay
  // open.
  dup2(savedIn, 0);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedErr);

  CFileWriter out;
  ASSERT_EQ(out.open(CString("*"), false), nullptr);
  EXPECT_EQ(std::string(out.path().narrow()), "stdout");
  EXPECT_EQ(out.descriptor(), 1);
  // Descriptor 1 is copied before close so that stdout can be restored the same way.
  const int savedOut = dup(1);
  ASSERT_EQ(out.close(), nullptr);
  dup2(savedOut, 1);
  close(savedOut);
}

TEST_F(FileTest, AppendingAndRewriting)
{
  const std::string p = make("log.txt", "old");
  {
    CFileWriter writer;
    ASSERT_EQ(writer.open(CString(p.c_str()), true), nullptr);
    // Appending keeps "old" and adds "+new". A write of zero bytes succeeds and adds nothing.
    ASSERT_EQ(writer.write("+new", 4), nullptr);
    ASSERT_EQ(writer.write("ignored", 0), nullptr);
    ASSERT_EQ(writer.flush(), nullptr);
  }
  EXPECT_EQ(contentOf(p), "old+new");
  {
    CFileWriter writer;
    // Opening with false rewrites the file from empty. writeString stores a four-byte length, 1 in
    // little-endian order, before the character, so the file ends up 5 bytes long.
    ASSERT_EQ(writer.open(CString(p.c_str()), false), nullptr);
    ASSERT_EQ(writer.writeString(CString("s")), nullptr);
  }
  EXPECT_EQ(contentOf(p), std::string("\x01\x00\x00\x00s", 5));
}

TEST_F(FileTest, ClosedFilesReportTheSystemError)
{
  CFileReader reader;
  CFileWriter writer;
  uint64_t value = 0;
  char byte = 0;
  int32_t count = 1;
  // On a file that was never opened, every call fails with error 9 (EBADF) and an empty name in
  // its message. readAvailable leaves count at the 1 it asked for.
  EXPECT_EQ(takeMessage(reader.getPosition(value)), "Unable to get file's '' position (error 9).");
  EXPECT_EQ(takeMessage(reader.setPosition(7)), "Unable to set file's '' position to 7 (error 9).");
  EXPECT_EQ(takeMessage(reader.getSize(value)), "Unable to get file's '' size (error 9).");
  EXPECT_EQ(takeMessage(reader.skip(3)), "Unable to increment file's '' position by 3 (error 9).");
  EXPECT_EQ(takeMessage(reader.read(&byte, 1)), "Error reading from file '', required 1 bytes (error 9).");
  EXPECT_EQ(takeMessage(reader.readAvailable(&byte, count)), "Error reading from file '', required 1 bytes (error 9).");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(takeMessage(writer.write(&byte, 1)), "Unable to write to file '' (error 9).");
  EXPECT_EQ(takeMessage(writer.flush()), "Unable to flush data to file '' (error 9).");
}

TEST_F(FileTest, TruncateAndInherit)
{
  const std::string p = make("cut.txt", "0123456789");
  CFileReader readOnly;
  ASSERT_EQ(readOnly.open(CString(p.c_str()), false), nullptr);
  // A file opened read-only can be neither truncated nor handed to a writer. After the refused
  // inherit, both objects keep their descriptors unchanged.
  EXPECT_EQ(takeMessage(readOnly.truncate()), "Unable to truncate file '" + p + "' - file is not writable.");

  CFileWriter heir;
  EXPECT_EQ(takeMessage(heir.inherit(readOnly)), "Unable to inherit file '" + p + "' - file is not writable.");
  EXPECT_NE(readOnly.descriptor(), -1);
  EXPECT_EQ(heir.descriptor(), -1);
  CFileReader closed;
  // Inheriting from a file that was never opened is refused with its own message, which names no
  // file.
  EXPECT_EQ(takeMessage(heir.inherit(closed)), "Unable to inherit file - file not open.");

  CFileReader writable;
  ASSERT_EQ(writable.open(CString(p.c_str()), true), nullptr);
  // truncate cuts at the current position: at 6, "0123456789" becomes "012345".
  ASSERT_EQ(writable.setPosition(6), nullptr);
  ASSERT_EQ(writable.truncate(), nullptr);
  EXPECT_EQ(contentOf(p), "012345");

  ASSERT_EQ(writable.setPosition(3), nullptr);
  const int descriptor = writable.descriptor();
  // inherit moves the descriptor and path into heir and leaves writable closed with no path. heir
  // reports position 0 although writable stood at 3, and its write of "AB" lands at the start,
  // giving "AB2345".
  ASSERT_EQ(heir.inherit(writable), nullptr);
  EXPECT_EQ(heir.descriptor(), descriptor);
  EXPECT_EQ(std::string(heir.path().narrow()), p);
  EXPECT_EQ(positionOf(heir), 0u);
  EXPECT_EQ(writable.descriptor(), -1);
  EXPECT_TRUE(writable.path().isEmpty());
  ASSERT_EQ(heir.write("AB", 2), nullptr);
  EXPECT_EQ(contentOf(p), "AB2345");
}

TEST_F(FileTest, LockHeldByAnotherProcess)
{
  // The file is opened writable and set to position 100, so that the checks below can show that no
  // lock call moves the position.
  const std::string p = make("locked.bin", std::string(200, 'L'));
  CFileReader file;
  ASSERT_EQ(file.open(CString(p.c_str()), true), nullptr);
  ASSERT_EQ(file.setPosition(100), nullptr);

  LockingChild child;
  // While the child holds its lock on p, each attempt here returns no error but sets acquired to
  // false.
  ASSERT_TRUE(child.start(p, 100));

  bool acquired = true;
  ASSERT_EQ(file.tryLock(acquired), nullptr);
  EXPECT_FALSE(acquired);
  EXPECT_EQ(positionOf(file), 100u);
  acquired = true;
  // A wait of 0 makes lock a single attempt, the same as tryLock.
  ASSERT_EQ(file.lock(acquired, 0, 10), nullptr);
  EXPECT_FALSE(acquired);

  const auto start = std::chrono::steady_clock::now();
  // With a wait of 1500 the lock times out. The timeout is reported as an error naming 1.500
  // seconds, with a second line from FileBase.cpp, and the measured wait must be at least 1.5 s
  // and under 10.
  const std::vector<std::string> lines = takeLines(file.lock(acquired, 1500, 10));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Lock wait timeout after 1.500 seconds.");
  EXPECT_NE(lines[1].find("Sources/Core/Streams/FileBase.cpp( "), std::string::npos);
  EXPECT_FALSE(acquired);
  EXPECT_GE(waited, 1.5);
  EXPECT_LT(waited, 10.0);
  EXPECT_FALSE(file.isLocked());

  // Without a time-out the lock waits for the child to let go.
  child.letGo();
  const auto waitStart = std::chrono::steady_clock::now();
  // A wait of -1 has no limit. The call must return only after the child lets go, at least 0.05 s
  // later here, with the lock taken.
  ASSERT_EQ(file.lock(acquired, -1, 5), nullptr);
  const double waitedForChild =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
  EXPECT_TRUE(acquired);
  EXPECT_TRUE(file.isLocked());
  EXPECT_GE(waitedForChild, 0.05);
  // The child must finish with 0, and the position is still 100 after locking.
  EXPECT_EQ(child.finish(), 0);
  EXPECT_EQ(positionOf(file), 100u);

  // While this file holds the lock, no other lock on p succeeds. close must let go of it, after
  // which another lock does succeed.
  EXPECT_FALSE(lockableElsewhere(p));
  ASSERT_EQ(file.close(), nullptr); // unlocks first
  EXPECT_FALSE(file.isLocked());
  EXPECT_TRUE(lockableElsewhere(p));
}

TEST_F(FileTest, DestroyedLockedFileLetsGo)
{
  const std::string p = make("scoped.bin", "z");
  {
    CFileWriter writer;
    ASSERT_EQ(writer.open(CString(p.c_str()), true), nullptr);
    bool acquired = false;
    // The writer takes the lock inside a scope. Leaving the scope destroys the writer, and the
    // lock must then be free for others.
    ASSERT_EQ(writer.lock(acquired, 1000, 1), nullptr);
    ASSERT_TRUE(acquired);
    EXPECT_FALSE(lockableElsewhere(p));
  }
  EXPECT_TRUE(lockableElsewhere(p));
}

// Anything but a regular file is refused at once, before a byte is read,
// naming what it is; a name that cannot be opened keeps the system's error.
TEST_F(FileTest, ARegularOpenRefusesWhatIsNoFileAtOnce)
{
  const zantest::HangAlarm alarm(10, "FileTest.ARegularOpenRefusesWhatIsNoFileAtOnce");
  zantest::NodeMaker maker;
  // Each kind of node is made fresh at the same name. The previous one is removed first so that
  // the name is free.
  for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
    SCOPED_TRACE(kind.what);
    const std::string p = path("node");
    std::filesystem::remove(p);
    ASSERT_EQ(maker.make(kind.node, p), "");
    CFileReader reader;
    const char* refused = nullptr;
    // The message and the refused pointer must both give the same kind text, and the reader must
    // keep no descriptor.
    EXPECT_EQ(takeMessage(reader.openRegular(CString(p.c_str()), &refused)),
              "Unable to read '" + p + "': it is " + kind.named + ", not a file.");
    EXPECT_STREQ(refused, kind.named);
    EXPECT_EQ(reader.descriptor(), -1);
  }
  const std::string missing = path("missing");
  CFileReader reader;
  const char* refused = nullptr;
  // A missing name is not a refused kind: refused stays null, and the report carries the system's
  // ENOENT in open's own wording.
  zan::CError* report = reader.openRegular(CString(missing.c_str()), &refused);
  EXPECT_EQ(zan::CError::systemError(report), ENOENT);
  EXPECT_EQ(takeMessage(report), "Unable to open file '" + missing + "' for reading (error 2).");
  EXPECT_EQ(refused, nullptr);
}

// A session leader without a terminal would take the first one it opens for
// its own, and with it the terminal's hang-ups and Ctrl-C: neither open
// makes one so, the refused one nor the one a user's name asks for. The
// child leads a session of its own and opens a pseudo-terminal.
TEST_F(FileTest, NeitherOpenMakesATerminalTheProcesssOwn)
{
  // Runs in a child so that setsid and the pseudo-terminal leave the test process's own session
  // and terminal untouched.
  const std::string answer = zantest::answerInChild([] {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // setsid makes the child lead a new session with no controlling terminal, the state in which
    // an open could take a terminal for its own. Any failure here makes the test skip rather than
    // fail.
    if (::setsid() < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
      return std::string("lacking: ") + std::strerror(errno);
    const char* const name = ::ptsname(master);
    const CString terminal(name);
    std::string said = std::string(name) + "\n";
    for (const bool regular : {true, false}) {
      CFileReader reader;
      // Both opens are tried in turn. Afterwards, opening /dev/tty succeeds only if the process
      // has a controlling terminal, so success would show that the open made the pseudo-terminal
      // the process's own.
      zan::CError* report = regular ? reader.openRegular(terminal) : reader.open(terminal, false);
      said += (regular ? "regular: " : "open: ") + (report ? takeMessage(report) : std::string("opened"));
      const int own = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
      said += own >= 0 ? ", now the process's terminal\n" : "\n";
      if (own >= 0)
        ::close(own);
    }
    return said;
  });
  // The answer begins with the terminal's name, then one line per open. Neither line may carry the
  // remark about the process's terminal; the regular open is refused as a device and the plain
  // open succeeds.
  if (answer.rfind("lacking: ", 0) == 0)
    ZAN_SKIP_LACKING("a pseudo-terminal") << answer.substr(9);
  const std::string name = answer.substr(0, answer.find('\n'));
  EXPECT_EQ(answer, name + "\nregular: Unable to read '" + name + "': it is a device, not a file.\nopen: opened\n");
}

// A file, also behind a link, is read as open reads it, with a descriptor
// that blocks again and no program the process starts inherits.
TEST_F(FileTest, ARegularOpenReadsAFileThroughADescriptorLikeOpens)
{
  const std::string p = make("file.bin", "bytes");
  // The link holds p's absolute path, and openRegular must follow it to the same bytes.
  std::filesystem::create_symlink(p, path("link"));
  for (const std::string& name : {p, path("link")}) {
    SCOPED_TRACE(name);
    CFileReader reader;
    ASSERT_EQ(reader.openRegular(CString(name.c_str())), nullptr);
    // Masking with O_NONBLOCK | O_ACCMODE must leave only O_RDONLY, so the descriptor is read-only
    // and blocking. F_GETFD equal to FD_CLOEXEC means close-on-exec is set.
    EXPECT_EQ(fcntl(reader.descriptor(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
    EXPECT_EQ(fcntl(reader.descriptor(), F_GETFD), FD_CLOEXEC);
    char out[8] = {};
    int32_t count = sizeof out;
    ASSERT_EQ(reader.readAvailable(out, count), nullptr);
    EXPECT_EQ(std::string(out, size_t(count)), "bytes");
  }
  // The plain open must also set close-on-exec, whether the file is opened read-only or writable.
  for (bool writable : {false, true}) {
    CFileReader reader;
    ASSERT_EQ(reader.open(CString(p.c_str()), writable), nullptr);
    EXPECT_EQ(fcntl(reader.descriptor(), F_GETFD), FD_CLOEXEC) << "writable " << writable;
  }
}

// What a user names may be a FIFO: open waits for its writer, as ever.
TEST_F(FileTest, AnOpenWaitsForAFifosWriter)
{
  const zantest::HangAlarm alarm(10, "FileTest.AnOpenWaitsForAFifosWriter");
  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer until LateFifoWriter opens it, so open must wait for that writer rather
  // than fail.
  zantest::LateFifoWriter writer(fifo, "late", std::chrono::milliseconds(200), std::chrono::seconds(2));
  CFileReader reader;
  zan::CError* opened = reader.open(CString(fifo.c_str()), false);
  std::string text;
  char out[8];
  // Reads in chunks of up to 8 bytes until readAvailable gives 0, the end once the writer is done.
  // An error stops the loop. If open failed, nothing is read and its message is checked below.
  for (int32_t count = sizeof out; !opened && count > 0; text.append(out, size_t(count))) {
    count = sizeof out;
    if (zan::CError* e = reader.readAvailable(out, count)) {
      ADD_FAILURE() << takeMessage(e);
      break;
    }
  }
  EXPECT_TRUE(writer.wrote());
  // takeMessage of a null report is checked as "", so a failed open shows its message in the
  // failure output.
  EXPECT_EQ(takeMessage(opened), "");
  EXPECT_EQ(text, "late");
}

// The regular open does not take the lease break's EWOULDBLOCK for an
// answer: it waits until the holder lets go.
TEST_F(FileTest, ARegularOpenWaitsForALeaseToBeBroken)
{
  const zantest::HangAlarm alarm(20, "FileTest.ARegularOpenWaitsForALeaseToBeBroken");
  const std::string p = make("leased.bin", "held");
  zantest::LeaseHolder holder(p, std::chrono::milliseconds(300), zantest::LeaseHolder::EKind::kWrite);
  // When leases cannot be taken here, the holder reports why, and the test is skipped as lacking.
  if (!holder.refusal().empty())
    ZAN_SKIP_LACKING("file leases") << "F_SETLEASE: " << holder.refusal();
  CFileReader reader;
  // openRegular must return without error even though the lease break first answers EWOULDBLOCK.
  // By then the holder must have been asked to let go and have done so, and the read gives the
  // file's bytes.
  ASSERT_EQ(takeMessage(reader.openRegular(CString(p.c_str()))), "");
  EXPECT_TRUE(holder.asked(std::chrono::milliseconds(0)));
  EXPECT_TRUE(holder.letGo());
  char out[8] = {};
  int32_t count = sizeof out;
  ASSERT_EQ(reader.readAvailable(out, count), nullptr);
  EXPECT_EQ(std::string(out, size_t(count)), "held");
}

} // namespace
