#pragma once
// The drag tracker that controls editing values by dragging embed: between
// press and release the owner asks getDragDelta on every pointer move and
// gets, per drag point, the movement since the last call in window pixels,
// scaled by a precision and kept inside optional limits. It can hide the
// pointer and pin it to the drag start, wrap it around the screen, centre
// it on a rectangle and put it back where the drag began. A follower copies
// its master's movement; a master that stops or goes away detaches its
// followers, which then move by 0.
//
// The pointer comes from the window's input-state record, where the tracker
// listens during a drag so that moves made by the program are not counted.
// Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/UI/Layout/LayoutRect.h"
#include "Sources/UI/Window/HIDInfo.h"

#include <cstdint>

namespace zan {

class CError;
class CGlobalSettings;
class CView;

// One dragged point; the owner reads the fields and may set the factors
// and the held values.
struct CDragPoint : public CZanMemAllocator
{
  double deltaX = 0.0; // movement of the last update, after factors and limits
  double deltaY = 0.0;
  double factorX = 1.0;
  double factorY = 1.0;
  double x = 0.0; // accumulated position, inside the limits
  double y = 0.0;
  double sumX = 0.0; // accumulated movement, never limited
  double sumY = 0.0;
  double totalX = 0.0; // like the sum, but reset to the held value while held
  double totalY = 0.0;
  double heldX = 0.0;
  double heldY = 0.0;
  double heldTotalX = 0.0;
  double heldTotalY = 0.0;
};

class CDragInfo : public CHIDInfoUpdateHandler
{
public:
  enum Limit : int32_t { kMinX, kMinY, kMaxX, kMaxY };

  CDragInfo();
  ~CDragInfo() override;
  CDragInfo(const CDragInfo&) = delete;
  CDragInfo& operator=(const CDragInfo&) = delete;

  // The program moved the pointer: measure from where it is now.
  void onHIDInfoUpdate() override;

  // Always succeeds. master: the tracker to follow, or null.
  [[nodiscard]] CError* startDrag(CView* view, CDragInfo* master, bool vertical, bool hidePointer,
                                  bool returnPointerAtEnd);
  // Deltas of every point since the last call; fine uses the settings'
  // shift-key precision. Nothing while no drag runs.
  void getDragDelta(bool fine, bool usePointerScale);
  // Ends the drag; shows the pointer and, when asked, puts it back at the start.
  void stopDrag();
  // Hides the pointer (once, when asked) and moves it back to the start.
  void lockPointer();
  void wrapAroundPointer();
  // The dragged view moved by (dx, dy) window pixels: the pointer returns
  // to the same spot of it.
  void moveStart(double dx, double dy)
  {
    mStart[0] += dx;
    mStart[1] += dy;
  }
  // rect in view coordinates; its centre becomes the drag start.
  void centerPointerOnRect(const CLayoutRect& rect);
  // From the drag start to the pointer, window pixels; 0 without a view.
  double getDragDistance();
  // The pointer in window pixels.
  void getPointerPos(double& x, double& y);
  // Soft limits on the drag axis.
  void setBoundsAxis(double minimum, double maximum);
  // A hard one-sided limit at the first point's position on the drag axis.
  void setSingleBound();
  // Hard limits keeping inner overlapping outer.
  void setBounds(const CLayoutRect& outer, const CLayoutRect& inner);
  CDragPoint* addPoint();

  CDragPoint* point(int32_t i) const { return mPoints[i]; }
  int32_t pointCount() const { return mPoints.count(); }
  bool isActive() const { return mActive; }
  CDragInfo* master() const { return mMaster; }
  bool hasLimit(Limit which) const { return mHasLimit[which]; }
  double limit(Limit which) const { return mLimit[which]; }
  bool isPointerHidden() const { return mPointerHidden; }
  double startX() const { return mStart[0]; }
  double startY() const { return mStart[1]; }

  double speed = 1.0; // kept for the owner
  bool holdX = false;
  bool holdY = false;

private:
  void applyLimits(CDragPoint& point);
  void clearLimits();
  void freePoints();
  // Tablet mode and the fine factor; without the settings object tablet
  // mode is off and the factor 1.
  bool isTabletMode();
  double finePrecision();
  void hidePointerOnce();
  // The one show that answers hidePointerOnce.
  void showPointerIfHidden();
  void detachFromMaster();
  void releaseFollowers();

  bool mHasLimit[4] = {false, false, false, false};
  double mLimit[4] = {0.0, 0.0, 0.0, 0.0};
  CArray<CDragPoint*, 8> mPoints; // owned
  CTarget<CGlobalSettings*> mGlobalSettings;
  bool mSoftLimits = false;
  bool mPointerHidden = false;
  bool mReturnPointerAtEnd = false;
  bool mActive = false;
  bool mVertical = false;
  bool mHidePointer = false;
  bool mMasterGone = false; // the master stopped or went away mid-drag
  double mLast[2] = {0.0, 0.0};
  CDragInfo* mMaster = nullptr;       // not owned
  CArray<CDragInfo*, 4> mFollowers;   // not owned; detached when this drag ends
  double mStart[2] = {0.0, 0.0};
  CView* mView = nullptr; // not owned
};

} // namespace zan
