#include "Sources/Platform/HeadlessWindows.h"

#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/PointerService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zan {

namespace {

// Systems alive: a round posted to the loop may outlive the one that posted it.
std::vector<CHeadlessWindows*> gLive;

constexpr double kFakeScreenWidth = 1440.0;
constexpr double kFakeScreenHeight = 900.0;

} // namespace

CHeadlessSurface::CHeadlessSurface(CHeadlessWindows& owner, uint64_t id, uint64_t parentId, CNativeWindowKind kind,
                                   const CNativeRect& frame, CWindowEventSink* sink)
  : mOwner(owner), mId(id), mParentId(parentId), mKind(kind), mFrame(frame), mSink(sink)
{
  if (parentId == 0 && !owner.mScreens.empty())
    mScale = owner.mScreens[0].backingScale;
  resizeFramebuffer();
}

void CHeadlessSurface::setFrame(const CNativeRect& frame)
{
  mFrame = frame;
  mOwner.frameCalls.push_back({mId, frame});
  resizeFramebuffer();
}

void CHeadlessSurface::resizeFramebuffer()
{
  const auto side = [](double v) { return v > 0.0 && v < 65536.0 ? int32_t(std::lround(v)) : 0; };
  const int32_t w = side(mFrame.width);
  const int32_t h = side(mFrame.height);
  if (w == mFbWidth && h == mFbHeight)
    return;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
  for (int32_t y = 0; y < std::min(h, mFbHeight); ++y)
    std::memcpy(&pixels[size_t(y) * size_t(w) * 4], &mPixels[size_t(y) * size_t(mFbWidth) * 4],
                size_t(std::min(w, mFbWidth)) * 4);
  mPixels.swap(pixels);
  mFbWidth = w;
  mFbHeight = h;
}

uint32_t CHeadlessSurface::pixel(int32_t x, int32_t y) const
{
  if (x < 0 || y < 0 || x >= mFbWidth || y >= mFbHeight)
    return 0;
  const uint8_t* p = &mPixels[(size_t(y) * size_t(mFbWidth) + size_t(x)) * 4];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void CHeadlessSurface::present(const CPresentedBitmap& bitmap, const CPresentRect& source,
                               const CPresentRect& destination)
{
  ++mPresentCount;
  mapNearestPixels(bitmap, source, destination, mFbWidth, mFbHeight, [&](int32_t x, int32_t y, const uint8_t* from) {
    std::memcpy(&mPixels[(size_t(y) * size_t(mFbWidth) + size_t(x)) * 4], from, 4);
  });
}

void CHeadlessSurface::requestRedraw(const CPresentRect& rect)
{
  if (mRedraws.add(rect))
    mOwner.scheduleRound();
}

void CHeadlessSurface::flushRedraw()
{
  CWindowEvent event;
  if (mRedraws.take(event))
    send(event);
}

void CHeadlessSurface::send(const CWindowEvent& event)
{
  if (mSink != nullptr)
    mSink->windowEvent(event);
}

void CHeadlessSurface::setBackingScale(double scale)
{
  mScale = scale;
  CX11Record record;
  record.type = CX11RecordType::kScaleChange;
  inject(record);
}

void CHeadlessSurface::inject(const CX11Record& record)
{
  if (record.type == CX11RecordType::kExpose) {
    requestRedraw(record.rect);
    return;
  }
  if (record.type == CX11RecordType::kDestroy) {
    mOwner.destroyFromOutside(this);
    return;
  }
  CWindowEvent event;
  if (mTranslator.translate(record, event))
    send(event);
}

CHeadlessWindows::CHeadlessWindows()
{
  gLive.push_back(this);
  reset();
}

CHeadlessWindows::~CHeadlessWindows()
{
  gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
}

void CHeadlessWindows::reset()
{
  mSurfaces.clear();
  mParents.clear();
  CNativeScreen screen;
  screen.frame = {0.0, 0.0, kFakeScreenWidth, kFakeScreenHeight};
  screen.visibleFrame = screen.frame;
  mScreens.assign(1, screen);
  frameCalls.clear();
  warps.clear();
  cursorCalls.clear();
}

uint64_t CHeadlessWindows::addParentWindow()
{
  mParents.push_back(mNextId);
  return mNextId++;
}

CNativeSurface* CHeadlessWindows::createContentView(uint64_t parentId, const CNativeRect& frame,
                                                     CWindowEventSink* sink)
{
  if (parentId == 0 || std::find(mParents.begin(), mParents.end(), parentId) == mParents.end())
    return nullptr;
  mSurfaces.emplace_back(new CHeadlessSurface(*this, mNextId++, parentId, CNativeWindowKind::kMain, frame, sink));
  mSurfaces.back()->mVisible = true;
  return mSurfaces.back().get();
}

CNativeSurface* CHeadlessWindows::createWindow(CNativeWindowKind kind, const CNativeRect& frame,
                                               CWindowEventSink* sink)
{
  mSurfaces.emplace_back(new CHeadlessSurface(*this, mNextId++, 0, kind, frame, sink));
  return mSurfaces.back().get();
}

void CHeadlessWindows::destroySurface(CNativeSurface* surface)
{
  mSurfaces.erase(std::remove_if(mSurfaces.begin(), mSurfaces.end(),
                                 [&](const std::unique_ptr<CHeadlessSurface>& s) { return s.get() == surface; }),
                  mSurfaces.end());
}

void CHeadlessWindows::destroyFromOutside(CNativeSurface* surface)
{
  CHeadlessSurface* s = this->surface(surface->id());
  if (s == nullptr)
    return;
  if (s->mNeedDestroy) {
    // Cleared first: the sink may end the surface itself while it runs.
    s->mNeedDestroy = false;
    CWindowEvent event;
    event.name = "close-window";
    const uint64_t id = s->id();
    s->send(event);
    s = this->surface(id);
  }
  if (s != nullptr)
    destroySurface(s);
}

CHeadlessSurface* CHeadlessWindows::surface(uint64_t id) const
{
  for (const auto& s : mSurfaces)
    if (s->id() == id)
      return s.get();
  return nullptr;
}

void CHeadlessWindows::warpPointer(double x, double y)
{
  warps.push_back({x, y, 0.0, 0.0});
  headlessPointer().state.x = x;
  headlessPointer().state.y = y;
}

void CHeadlessWindows::scheduleRound()
{
  if (mRoundPosted)
    return;
  CMainLoop* loop = CMainLoop::current();
  if (loop != nullptr && loop->post(&CHeadlessWindows::runRound, this, 0))
    mRoundPosted = true;
}

void CHeadlessWindows::runRound(void* context, uint64_t)
{
  auto* self = static_cast<CHeadlessWindows*>(context);
  if (std::find(gLive.begin(), gLive.end(), self) == gLive.end())
    return;
  self->endRound();
}

void CHeadlessWindows::endRound()
{
  mRoundPosted = false;
  // A sink may open or close surfaces while it paints: walk by id.
  std::vector<uint64_t> ids;
  for (const auto& s : mSurfaces)
    ids.push_back(s->id());
  for (uint64_t id : ids)
    if (CHeadlessSurface* s = surface(id))
      s->flushRedraw();
}

CHeadlessWindows& headlessWindows()
{
  static CHeadlessWindows sWindows;
  return sWindows;
}

} // namespace zan
