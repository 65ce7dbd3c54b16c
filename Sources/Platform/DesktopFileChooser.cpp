#include "Sources/Platform/DesktopFileChooser.h"

#include "Sources/Platform/ProgramStart.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zan {

namespace {

// Where the chooser starts: the folder, then the proposed name. A folder that
// would read as an option (a damaged remembered folder) is made relative.
std::string startPath(const CFileChooserRequest& request, bool withName)
{
  std::string folder = request.startFolder.empty() ? std::string(".") : request.startFolder;
  if (folder[0] == '-')
    folder = "./" + folder;
  if (folder.back() != '/')
    folder += '/';
  return withName ? folder + request.fileName : folder;
}

void zenityArguments(const CFileChooserRequest& request, std::vector<std::string>& command)
{
  command.push_back("--file-selection");
  if (request.mode == CFileChooserRequest::kSave)
    command.push_back("--save");
  if (request.mode == CFileChooserRequest::kFolder)
    command.push_back("--directory");
  if (request.mode == CFileChooserRequest::kOpen && request.multiSelect) {
    command.push_back("--multiple");
    command.push_back("--separator=\n");
  }
  command.push_back("--filename=" + startPath(request, request.mode != CFileChooserRequest::kFolder));
  if (request.mode == CFileChooserRequest::kFolder)
    return;
  for (const auto& [extension, description] : request.fileTypes) {
    // "|" would end the filter's name.
    std::string name = description.empty() ? "*." + extension : description + " (*." + extension + ")";
    for (char& c : name)
      if (c == '|')
        c = ' ';
    command.push_back("--file-filter=" + name + " | *." + extension);
  }
}

void kdialogArguments(const CFileChooserRequest& request, std::vector<std::string>& command)
{
  if (request.mode == CFileChooserRequest::kFolder) {
    command.push_back("--getexistingdirectory");
    command.push_back(startPath(request, false));
    return;
  }
  if (request.mode == CFileChooserRequest::kSave) {
    command.push_back("--getsavefilename");
  } else {
    if (request.multiSelect) {
      command.push_back("--multiple");
      command.push_back("--separate-output");
    }
    command.push_back("--getopenfilename");
  }
  command.push_back(startPath(request, true));
  // One "patterns|name" line per type.
  std::string filter;
  for (const auto& [extension, description] : request.fileTypes) {
    if (!filter.empty())
      filter += '\n';
    std::string name = description.empty() ? "*." + extension : description;
    for (char& c : name)
      if (c == '\n')
        c = ' ';
    filter += "*." + extension + "|" + name;
  }
  if (!filter.empty())
    command.push_back(filter);
}

} // namespace

bool CDesktopFileChooser::commandFor(const CFileChooserRequest& request, std::vector<std::string>& command)
{
  command.clear();
  std::string program;
  if (findProgramOnPath("zenity", program)) {
    command.push_back(program);
    zenityArguments(request, command);
    return true;
  }
  if (findProgramOnPath("kdialog", program)) {
    command.push_back(program);
    kdialogArguments(request, command);
    return true;
  }
  return false;
}

bool CDesktopFileChooser::start(uint32_t id, const CFileChooserRequest& request, CAnswerCall answer, void* context,
                                std::string& failure)
{
  std::vector<std::string> command;
  if (!commandFor(request, command)) {
    // Short lines: the editor's message window does not wrap them.
    failure = "Loading and saving files needs a file chooser,\n"
              "and neither zenity nor kdialog is installed.\n"
              "Install the package zenity (GNOME) or kdialog (KDE),\n"
              "e.g. sudo apt install zenity.";
    return false;
  }
  CMainLoop* loop = mLoop ? mLoop : CMainLoop::current();
  if (!loop || !loop->isValid()) {
    failure = "No main loop to watch the file chooser '" + command[0] + "'.";
    return false;
  }

  // Only the read end is non-blocking: the child's output stays an ordinary
  // blocking pipe. Both ends close on exec, so no other child inherits them;
  // the dup onto standard output is the child's own copy.
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure = "Unable to make a pipe for the file chooser (error " + std::to_string(errno) + ").";
    return false;
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  pid_t pid = 0;
  const int spawned = spawnProgram(command, fds[1], pid);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    failure = "Unable to start the file chooser '" + command[0] + "' (error " + std::to_string(spawned) + ").";
    return false;
  }

  if (mTimer == 0) {
    if (loop->addTimer(mTimer, &onTimer, this, 0, kPollNs, kPollNs) != 0) {
      // Nothing would ever look at the child: end it now.
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      close(fds[0]);
      failure = "Unable to watch the file chooser '" + command[0] + "'.";
      return false;
    }
    mLoop = loop;
    loop->addCloseHook(&onLoopClosed, this);
  }
  mChildren.push_back(CChild{id, pid, fds[0], request.multiSelect && request.mode == CFileChooserRequest::kOpen,
                             false, command[0], std::string(), answer, context});
  return true;
}

void CDesktopFileChooser::drain(CChild& child)
{
  char buffer[4096];
  while (child.fd >= 0) {
    const ssize_t n = read(child.fd, buffer, sizeof buffer);
    if (n > 0) {
      const size_t room = kMaxAnswerBytes - child.output.size();
      if (size_t(n) > room)
        child.overflow = true;
      child.output.append(buffer, size_t(n) < room ? size_t(n) : room);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0) {
      close(child.fd);
      child.fd = -1;
    }
    return; // EAGAIN: nothing more for now
  }
}

CFileChooserAnswer CDesktopFileChooser::answerOf(const CChild& child, int status)
{
  CFileChooserAnswer answer;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
    return answer; // the user cancelled
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    answer.kind = CFileChooserAnswer::kFailed;
    answer.message = "The file chooser '" + child.program + "' " +
                     (WIFSIGNALED(status) ? "was ended by signal " + std::to_string(WTERMSIG(status))
                                          : "ended with status " + std::to_string(WEXITSTATUS(status))) +
                     ".";
    return answer;
  }
  if (child.overflow ||
      !parseChooserAnswer(child.output.data(), child.output.size(), child.multiSelect, answer.paths)) {
    answer.kind = CFileChooserAnswer::kCancelled;
    answer.message = "The file chooser '" + child.program + "' answered with no path list.";
    return answer;
  }
  answer.kind = CFileChooserAnswer::kChosen;
  return answer;
}

void CDesktopFileChooser::onTimer(void* context, uint64_t)
{
  static_cast<CDesktopFileChooser*>(context)->poll();
}

void CDesktopFileChooser::poll()
{
  struct CDone
  {
    uint32_t id;
    CAnswerCall call;
    void* context;
    CFileChooserAnswer answer;
  };
  // Answers go out after the list is settled: one may start the next chooser.
  std::vector<CDone> done;
  for (size_t i = 0; i < mChildren.size();) {
    CChild& child = mChildren[i];
    drain(child);
    int status = 0;
    const pid_t reaped = waitpid(child.pid, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
      ++i;
      continue;
    }
    if (reaped < 0) {
      // Someone else reaped it (the host ignores SIGCHLD): the status is lost.
      status = W_EXITCODE(255, 0);
    }
    drain(child); // what it wrote just before it ended
    if (child.fd >= 0)
      close(child.fd);
    done.push_back(CDone{child.id, child.answer, child.context, answerOf(child, status)});
    mChildren.erase(mChildren.begin() + std::ptrdiff_t(i));
  }
  if (mChildren.empty())
    stopPolling();
  for (const CDone& item : done)
    item.call(item.context, item.id, item.answer);
}

void CDesktopFileChooser::stopPolling()
{
  if (!mLoop)
    return;
  mLoop->removeTimer(mTimer);
  mLoop->removeCloseHook(&onLoopClosed, this);
  mLoop = nullptr;
  mTimer = 0;
}

void CDesktopFileChooser::onLoopClosed(void* context)
{
  // The timer went with the loop; the next start installs one on the loop
  // then current, which looks after the children still running.
  auto* self = static_cast<CDesktopFileChooser*>(context);
  self->mLoop = nullptr;
  self->mTimer = 0;
}

void CDesktopFileChooser::shutdown()
{
  stopPolling();
  for (CChild& child : mChildren)
    kill(child.pid, SIGTERM);
  // A second for them to go, then no choice.
  for (int32_t round = 0; round < 100; ++round) {
    bool running = false;
    for (CChild& child : mChildren) {
      if (child.pid <= 0)
        continue;
      const pid_t reaped = waitpid(child.pid, nullptr, WNOHANG);
      if (reaped == 0 || (reaped < 0 && errno == EINTR))
        running = true;
      else
        child.pid = 0;
    }
    if (!running)
      break;
    usleep(10000);
  }
  for (CChild& child : mChildren) {
    if (child.pid > 0) {
      kill(child.pid, SIGKILL);
      while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (child.fd >= 0)
      close(child.fd);
  }
  mChildren.clear();
}

} // namespace zan
