#include "Sources/Platform/X11/X11Presenter.h"

#include "Sources/Platform/X11/X11Display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace zan {

namespace {

void readMask(unsigned long mask, int& shift, int& bits)
{
  shift = 0;
  bits = 0;
  if (mask == 0)
    return;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  while ((mask & 1) != 0) {
    mask >>= 1;
    ++bits;
  }
}

// An 8-bit channel in a field of bits bits at shift.
inline unsigned long channel(uint8_t v, int shift, int bits)
{
  const unsigned long scaled = bits >= 8 ? (unsigned long)(v) << (bits - 8) : (unsigned long)(v) >> (8 - bits);
  return scaled << shift;
}

} // namespace

CX11Presenter::CX11Presenter(Display* display, Window window, Visual* visual, int depth, bool allowSharedMemory)
  : mDisplay(display), mWindow(window), mVisual(visual), mDepth(depth), mShmRefused(!allowSharedMemory)
{
  readMask(visual->red_mask, mShift[0], mBits[0]);
  readMask(visual->green_mask, mShift[1], mBits[1]);
  readMask(visual->blue_mask, mShift[2], mBits[2]);
  CX11Trap trap(mDisplay);
  mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
}

CX11Presenter::~CX11Presenter()
{
  release();
}

void CX11Presenter::release()
{
  Display* live = CX11Display::get();
  CX11Trap trap(live);
  if (mImage != nullptr) {
    if (mShm) {
      if (live != nullptr)
        XShmDetach(mDisplay, &mSegment);
      shmdt(mSegment.shmaddr);
      mImage->data = nullptr;
    }
    XDestroyImage(mImage); // frees the pixels of a plain image
    mImage = nullptr;
  }
  mShm = false;
  if (mGc != nullptr) {
    // On a dead connection Xlib only frees its record of the GC.
    XFreeGC(mDisplay, mGc);
    mGc = nullptr;
  }
  mWidth = mHeight = 0;
}

bool CX11Presenter::makeImage(int32_t width, int32_t height)
{
  Display* live = CX11Display::get();
  if (live == nullptr || width <= 0 || height <= 0)
    return false;
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  if (!mShmRefused && CX11Display::isLocal() && XShmQueryVersion(mDisplay, &major, &minor, &pixmaps)) {
    XImage* image = XShmCreateImage(mDisplay, mVisual, unsigned(mDepth), ZPixmap, nullptr, &mSegment, unsigned(width),
                                    unsigned(height));
    if (image != nullptr) {
      mSegment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
      void* at = mSegment.shmid >= 0 ? shmat(mSegment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      bool attached = false;
      if (at != reinterpret_cast<void*>(-1)) {
        mSegment.shmaddr = image->data = static_cast<char*>(at);
        mSegment.readOnly = False;
        CX11Trap trap(mDisplay);
        attached = XShmAttach(mDisplay, &mSegment) && !trap.failed();
      }
      // Marked for removal at once: it goes when both sides have detached,
      // even if we never get to.
      if (mSegment.shmid >= 0)
        shmctl(mSegment.shmid, IPC_RMID, nullptr);
      if (attached) {
        mImage = image;
        mShm = true;
        return true;
      }
      if (at != reinterpret_cast<void*>(-1))
        shmdt(at);
      image->data = nullptr;
      XDestroyImage(image);
      mShmRefused = true;
    }
  }
  const int pad = 32;
  XImage* image = XCreateImage(mDisplay, mVisual, unsigned(mDepth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), pad, 0);
  if (image == nullptr)
    return false;
  image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(height)));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  mImage = image;
  mShm = false;
  return true;
}

void CX11Presenter::resize(int32_t width, int32_t height)
{
  if (width == mWidth && height == mHeight && mImage != nullptr)
    return;
  GC gc = mGc;
  mGc = nullptr; // keep the GC across the image change
  release();
  mGc = gc;
  if (makeImage(width, height)) {
    mWidth = width;
    mHeight = height;
  }
}

void CX11Presenter::writePixels(const CPresentedBitmap& bitmap, const CPresentRect& source,
                                const CPresentRect& destination)
{
  const bool fast = mImage->bits_per_pixel == 32 && mImage->byte_order == LSBFirst;
  mapNearestPixels(bitmap, source, destination, mWidth, mHeight, [&](int32_t x, int32_t y, const uint8_t* p) {
    const unsigned long value =
      channel(p[0], mShift[0], mBits[0]) | channel(p[1], mShift[1], mBits[1]) | channel(p[2], mShift[2], mBits[2]);
    if (fast) {
      const uint32_t v = uint32_t(value);
      std::memcpy(mImage->data + size_t(y) * size_t(mImage->bytes_per_line) + size_t(x) * 4, &v, 4);
    } else {
      XPutPixel(mImage, x, y, value);
    }
  });
}

void CX11Presenter::present(const CPresentedBitmap& bitmap, const CPresentRect& source,
                            const CPresentRect& destination)
{
  if (CX11Display::get() == nullptr || mImage == nullptr || mGc == nullptr)
    return;
  if (destination.width <= 0 || destination.height <= 0 || source.width <= 0 || source.height <= 0)
    return;
  writePixels(bitmap, source, destination);
  const int32_t x0 = std::max(destination.x, 0);
  const int32_t y0 = std::max(destination.y, 0);
  const int32_t x1 = std::min(destination.x + destination.width, mWidth);
  const int32_t y1 = std::min(destination.y + destination.height, mHeight);
  if (x1 <= x0 || y1 <= y0)
    return;
  // The trap's sync also means the server has read a shared image before
  // the next frame writes into it.
  CX11Trap trap(mDisplay);
  if (mShm)
    XShmPutImage(mDisplay, mWindow, mGc, mImage, x0, y0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), False);
  else
    XPutImage(mDisplay, mWindow, mGc, mImage, x0, y0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
  ++mPuts;
}

} // namespace zan
