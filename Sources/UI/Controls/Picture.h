#pragma once
// "ui:picture": the first image of the view's image-set range, placed in the
// view's area (or in a cropped part of it, a clip slot of its own) by a
// horizontal and a vertical alignment, optionally repeated across it in x
// or y. Its compact size is the image's size in layout units, so "compact"
// makes the view exactly as large as its image at every scale. With
// "pic-alignment-target" it draws its image where that view would draw its
// own first image (the knob labels centre their background on the knob so).
// Settings are read once, in init.
//
// Ownership: the view owns its prepared image record; the image set
// belongs to its resource object.
// Threads: main thread, except draw (tile workers, read-only).

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CPicture : public CView
{
public:
  CPicture();
  ~CPicture() override;

  static CObject* createObject();

  [[nodiscard]] CError* init() override;
  // Sets the crop slot and the image position.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  // Always true: a dirty picture draws in every frame.
  bool prepare() override;
  void draw(CSector* context) override;
  // The image's size in layout units, 0 x 0 without an image.
  [[nodiscard]] CError* updateCompactSize() override;

  int32_t imageX() const { return mImageX; }
  int32_t imageY() const { return mImageY; }
  int32_t imageClipSlot() const { return mClipSlot; }
  bool hasCrop() const { return mHasCrop; }

private:
  int32_t mImageX = 0; // window pixels
  int32_t mImageY = 0;
  CTarget<CView*> mAlignTarget;
  int32_t mAlignH = 0;
  int32_t mAlignV = 0;
  // Device pixels.
  double mCropBottom = 0.0;
  double mCropLeft = 0.0;
  double mCropRight = 0.0;
  double mCropTop = 0.0;
  CViewImageList mImage;
  bool mHasCrop = false;
  bool mTileX = false;
  bool mTileY = false;
  int32_t mClipSlot = 1;
};

} // namespace zan
