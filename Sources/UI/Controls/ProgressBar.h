#pragma once
// A small draggable window showing the progress of a long job that runs on
// the main thread: a "current" bar, an optional "overall" bar (fill views
// whose "width" is set in percent) and a caption. The job calls setProgress
// between its steps; that call lets the user interface run (at most ten
// window events), so the window can be moved, paused or closed meanwhile,
// and the job stops once cancelled() is set. While paused, setProgress
// stays inside, handling events, until the user resumes or every window is
// closed. Made from the run-time template "ui:progress-bar" by open; the
// template's buttons reach "progress-cancel", "progress-toggle-pause" and
// the window's "close-window". Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Controls/WinDrag.h"

namespace zan {

class CProgressBar : public CWinDrag
{
public:
  static CObject* createObject();
  // The frame's names, "progress-cancel" and "progress-toggle-pause".
  static void initObjectClass(CObjectClass* record);

  // The window as a child "progress-bar" of opener, placed at the opener's
  // window and given "title", "opener", "window-x", "window-y",
  // "do-show-overall-progress" and "do-show-pause-button".
  [[nodiscard]] static CError* open(CView* opener, CProgressBar*& made, const CString& title, bool showPauseButton,
                                    bool showOverallProgress);

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] virtual CError* cancel();
  [[nodiscard]] virtual CError* togglePause();

  // The current bar at fraction (1.0 complete), then the window events;
  // cancelled once no window is left open.
  [[nodiscard]] CError* setProgress(double fraction);
  // The overall bar only; never processes events.
  [[nodiscard]] CError* setOverallProgress(double fraction);
  [[nodiscard]] CError* setCurrentCaption(const CString& caption);
  [[nodiscard]] CError* close();

  // "12.3457%" for 0.123456789; values beyond 0..1 unchanged.
  static CString widthText(double fraction);

  bool cancelled() const { return mCancelled; }
  bool paused() const { return mPaused; }

private:
  [[nodiscard]] CError* setFill(CTarget<CView*>& fill, double fraction);
  void processEvents(bool wait);

  CTarget<CView*> mCurrentFill;
  CTarget<CView*> mOverallFill;
  bool mCancelled = false;
  bool mPaused = false;
};

} // namespace zan
