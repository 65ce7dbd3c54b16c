#pragma once
// Puts a surface's frames into its X11 window: one frame image per window,
// sized with it, in the window visual's channel order (read from its masks),
// and one put per presentation. MIT-SHM serves when the server offers it over
// a local connection and the segment attaches (trapped); otherwise
// XPutImage. Main thread only.

#include "Sources/Platform/BitmapPresenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

namespace zan {

class CX11Presenter : public CBitmapPresenter
{
public:
  // window may belong to another client; allowSharedMemory false keeps to
  // XPutImage (tests of the fallback).
  CX11Presenter(Display* display, Window window, Visual* visual, int depth, bool allowSharedMemory = true);
  ~CX11Presenter() override;
  CX11Presenter(const CX11Presenter&) = delete;
  CX11Presenter& operator=(const CX11Presenter&) = delete;

  void present(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination) override;
  // Sizes the frame image for the window (pixels); contents are kept where
  // they fit only in the sense that the next presentations redraw them.
  void resize(int32_t width, int32_t height);
  // Frees the image and the segment without touching the window (it may be gone).
  void release();

  bool usesSharedMemory() const { return mShm; }
  int32_t putCount() const { return mPuts; }

private:
  bool makeImage(int32_t width, int32_t height);
  void writePixels(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination);

  Display* mDisplay;
  Window mWindow;
  Visual* mVisual;
  int mDepth;
  GC mGc = nullptr;
  XImage* mImage = nullptr;
  XShmSegmentInfo mSegment = {};
  bool mShm = false;
  bool mShmRefused = false; // the segment failed once: XPutImage from now on
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mPuts = 0;
  // Channel shifts and widths of the visual.
  int mShift[3] = {0, 0, 0};
  int mBits[3] = {0, 0, 0};
};

} // namespace zan
