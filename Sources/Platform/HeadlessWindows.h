#pragma once
// The window system without a display: every surface keeps a framebuffer
// fed by its presenter, one fake 1440 x 900 screen serves by default, tests
// inject raw X11 records and read a record of frames, warps and cursor
// calls. Redraw requests merge per surface until the loop round ends (a call
// posted to the thread's main loop, or endRound by hand). Main thread only.

#include "Sources/Platform/NativeWindow.h"
#include "Sources/Platform/X11Input.h"

#include <memory>

namespace zan {

class CHeadlessWindows;

class CHeadlessSurface : public CNativeSurface, private CBitmapPresenter
{
public:
  uint64_t id() const override { return mId; }
  CNativeWindowKind kind() const override { return mKind; }
  bool isEmbedded() const override { return mParentId != 0; }
  CNativeRect frame() const override { return mFrame; }
  void setFrame(const CNativeRect& frame) override;
  void setVisible(bool visible) override { mVisible = visible; }
  void minimize() override { ++mMinimizeCount; }
  void setTitle(const std::string& title) override { mTitle = title; }
  double backingScale() const override { return mScale; }
  CBitmapPresenter& presenter() override { return *this; }
  void requestRedraw(const CPresentRect& rect) override;
  void setDontNeedDestroyZanWindow() override { mNeedDestroy = false; }

  // Tests: what the backend would read from the display.
  void inject(const CX11Record& record);
  void setBackingScale(double scale);
  uint64_t parentId() const { return mParentId; }
  bool isVisible() const { return mVisible; }
  // How often minimize was called.
  int32_t minimizeCount() const { return mMinimizeCount; }
  const std::string& title() const { return mTitle; }
  // The framebuffer: 4 bytes a pixel (red, green, blue, unused), one pixel a
  // point, rows top-down; sized with the frame.
  const std::vector<uint8_t>& framebuffer() const { return mPixels; }
  int32_t fbWidth() const { return mFbWidth; }
  int32_t fbHeight() const { return mFbHeight; }
  // The red, green, blue of the pixel at (x, y) as 0xRRGGBB.
  uint32_t pixel(int32_t x, int32_t y) const;
  int32_t presentCount() const { return mPresentCount; }

private:
  friend class CHeadlessWindows;
  CHeadlessSurface(CHeadlessWindows& owner, uint64_t id, uint64_t parentId, CNativeWindowKind kind,
                   const CNativeRect& frame, CWindowEventSink* sink);
  void present(const CPresentedBitmap& bitmap, const CPresentRect& source, const CPresentRect& destination) override;
  void resizeFramebuffer();
  void send(const CWindowEvent& event);
  void flushRedraw();

  CHeadlessWindows& mOwner;
  uint64_t mId;
  uint64_t mParentId;
  CNativeWindowKind mKind;
  CNativeRect mFrame;
  CWindowEventSink* mSink;
  CX11InputTranslator mTranslator;
  double mScale = 1.0;
  bool mVisible = false;
  std::string mTitle;
  bool mNeedDestroy = true;
  CRedrawRequests mRedraws;
  std::vector<uint8_t> mPixels;
  int32_t mFbWidth = 0;
  int32_t mFbHeight = 0;
  int32_t mPresentCount = 0;
  int32_t mMinimizeCount = 0;
};

class CHeadlessWindows : public CWindowSystem
{
public:
  CHeadlessWindows();
  ~CHeadlessWindows() override;

  // Null when parentId is no known parent window.
  CNativeSurface* createContentView(uint64_t parentId, const CNativeRect& frame, CWindowEventSink* sink) override;
  CNativeSurface* createWindow(CNativeWindowKind kind, const CNativeRect& frame, CWindowEventSink* sink) override;
  void destroySurface(CNativeSurface* surface) override;
  std::vector<CNativeScreen> screens() override { return mScreens; }
  void warpPointer(double x, double y) override;
  void setCursor(int32_t shape) override { cursorCalls.push_back(shape); }

  // A host window content views may be put under; returns its id.
  uint64_t addParentWindow();
  void setScreens(const std::vector<CNativeScreen>& screens) { mScreens = screens; }
  // Sends the merged "paint" of every surface with a waiting redraw.
  void endRound();
  // A destruction from outside: "close-window" unless declined, then gone.
  void destroyFromOutside(CNativeSurface* surface);
  // Forgets every surface, parent and record.
  void reset();

  CHeadlessSurface* surface(uint64_t id) const;
  const std::vector<std::unique_ptr<CHeadlessSurface>>& surfaces() const { return mSurfaces; }

  struct CFrameRecord
  {
    uint64_t id;
    CNativeRect frame;
  };
  std::vector<CFrameRecord> frameCalls;
  std::vector<CNativeRect> warps; // x, y of each warp; sizes 0
  std::vector<int32_t> cursorCalls;

private:
  friend class CHeadlessSurface;
  void scheduleRound();
  static void runRound(void* context, uint64_t value);

  std::vector<std::unique_ptr<CHeadlessSurface>> mSurfaces;
  std::vector<uint64_t> mParents;
  std::vector<CNativeScreen> mScreens;
  uint64_t mNextId = 1;
  bool mRoundPosted = false;
};

CHeadlessWindows& headlessWindows();

} // namespace zan
