#pragma once
// The file chooser of the desktop: "zenity", else "kdialog", found on PATH
// and started by spawnProgram with an argument vector, never through a shell,
// so a proposed name holding quotes, ';' or "$(...)" stays one literal
// argument. The child writes the chosen paths, one a line, to a pipe that a
// main-loop timer reads without blocking while it checks the child with
// waitpid(WNOHANG): exit 0 is an answer, 1 a cancel, anything else a failure
// (reported as a cancel with a console line). Every child is reaped; those
// still open at shutdown are ended. Main thread only.

#include "Sources/Platform/FileChooser.h"
#include "Sources/Platform/MainLoop.h"

#include <sys/types.h>

namespace zan {

class CDesktopFileChooser : public CFileChooser
{
public:
  // How often a running chooser is looked at.
  static constexpr int64_t kPollNs = 50 * 1000000LL;
  // Output kept from one chooser; the rest is read and dropped.
  static constexpr size_t kMaxAnswerBytes = 1 << 20;

  CDesktopFileChooser() = default;
  ~CDesktopFileChooser() override { shutdown(); }
  CDesktopFileChooser(const CDesktopFileChooser&) = delete;
  CDesktopFileChooser& operator=(const CDesktopFileChooser&) = delete;

  bool start(uint32_t id, const CFileChooserRequest& request, CAnswerCall answer, void* context,
             std::string& failure) override;
  // Asks each running chooser to end (SIGTERM), kills those that do not
  // within a second and reaps them all.
  void shutdown() override;

  // The program (a path found on PATH) and the arguments that ask it for
  // request; false when neither chooser is installed.
  static bool commandFor(const CFileChooserRequest& request, std::vector<std::string>& command);
  int32_t runningCount() const { return int32_t(mChildren.size()); }

private:
  struct CChild
  {
    uint32_t id;
    pid_t pid;
    int fd; // the read end of the child's standard output; -1 once closed
    bool multiSelect;
    bool overflow; // more than kMaxAnswerBytes came
    std::string program;
    std::string output;
    CAnswerCall answer;
    void* context;
  };

  static void onTimer(void* context, uint64_t value);
  static void onLoopClosed(void* context);
  // Reads what the child has written so far.
  static void drain(CChild& child);
  static CFileChooserAnswer answerOf(const CChild& child, int status);
  void poll();
  void stopPolling();

  std::vector<CChild> mChildren;
  CMainLoop* mLoop = nullptr; // the loop holding the poll timer
  CMainLoop::CTimerId mTimer = 0;
};

} // namespace zan
