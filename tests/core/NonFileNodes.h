#pragma once
// Nodes that are no regular file, made where a file is read: a FIFO with no
// writer and a link to a pipe held open with nothing in it (a blocking open
// or read of either waits for ever), a socket, a link to a character device
// and a folder. The pipe is this process's, named through /proc/<pid>/fd so
// that a program the test runs reaches it too; it stays open as long as the
// object.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zantest {

enum class ENode
{
  kFifo,
  kLinkToHeldPipe,
  kSocket,
  kLinkToDevice,
  kFolder,
};

struct NodeKind
{
  ENode node;
  const char* what;
  const char* named; // as the readers name what they refused
};

inline const std::vector<NodeKind>& nonFileNodes()
{
  static const std::vector<NodeKind> kinds = {
      {ENode::kFifo, "a FIFO", "a FIFO"},
      {ENode::kLinkToHeldPipe, "a link to a pipe held open with no data", "a FIFO"},
      {ENode::kSocket, "a socket", "a socket"},
      {ENode::kLinkToDevice, "a link to a character device", "a device"},
      {ENode::kFolder, "a folder", "a folder"},
  };
  return kinds;
}

inline const NodeKind& kindOf(ENode node)
{
  for (const NodeKind& kind : nonFileNodes())
    if (kind.node == node)
      return kind;
  return nonFileNodes().front();
}

class NodeMaker
{
public:
  NodeMaker()
  {
    if (::pipe2(mPipe, O_CLOEXEC) != 0)
      mPipe[0] = mPipe[1] = -1;
  }
  ~NodeMaker()
  {
    for (int end : mPipe)
      if (end >= 0)
        ::close(end);
  }
  NodeMaker(const NodeMaker&) = delete;
  NodeMaker& operator=(const NodeMaker&) = delete;

  // Makes the node at path, whose folder exists; "" or what failed.
  std::string make(ENode node, const std::string& path) const
  {
    int made = -1;
    switch (node) {
    case ENode::kFifo:
      made = ::mkfifo(path.c_str(), 0600);
      break;
    case ENode::kLinkToHeldPipe:
      if (mPipe[0] < 0)
        return "no pipe";
      made = ::symlink(("/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(mPipe[0])).c_str(),
                       path.c_str());
      break;
    case ENode::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path)
        return "a socket path too long: " + path;
      std::memcpy(address.sun_path, path.c_str(), path.size());
      const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // The node stays once the socket is closed.
      made = socket < 0 ? -1 : ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
      const int error = errno;
      if (socket >= 0)
        ::close(socket);
      errno = error;
      break;
    }
    case ENode::kLinkToDevice:
      made = ::symlink("/dev/null", path.c_str());
      break;
    case ENode::kFolder:
      made = ::mkdir(path.c_str(), 0700);
      break;
    }
    return made == 0 ? std::string() : path + ": " + std::strerror(errno);
  }

private:
  int mPipe[2] = {-1, -1};
};

// A writer that comes to a FIFO late: after delay it writes bytes into it
// once a reader has it open, and gives up (wrote() false) where none opens it
// within bound, so a reader that refused the FIFO fails its case instead of
// leaving the writer waiting for ever.
class LateFifoWriter
{
public:
  LateFifoWriter(const std::string& fifo, const std::string& bytes, std::chrono::milliseconds delay,
                 std::chrono::seconds bound = std::chrono::seconds(60))
      : mThread([this, fifo, bytes, delay, bound] {
          std::this_thread::sleep_for(delay);
          const auto end = std::chrono::steady_clock::now() + bound;
          int fd = -1;
          while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
                 std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (fd < 0)
            return;
          mWrote = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
          ::close(fd);
        })
  {
  }
  ~LateFifoWriter() { wrote(); }
  LateFifoWriter(const LateFifoWriter&) = delete;
  LateFifoWriter& operator=(const LateFifoWriter&) = delete;

  // Waits for the writer.
  bool wrote()
  {
    if (mThread.joinable())
      mThread.join();
    return mWrote;
  }

private:
  bool mWrote = false;
  std::thread mThread;
};

} // namespace zantest
