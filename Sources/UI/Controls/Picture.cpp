#include "Sources/UI/Controls/Picture.h"

#include "Sources/UI/Layout/ViewArea.h"

namespace zan {

CPicture::CPicture() = default;
CPicture::~CPicture() = default;

CObject* CPicture::createObject()
{
  return createZeroedInPool<CPicture>();
}

CError* CPicture::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& h = getAttrString("pic-alignment-h");
  mAlignH = h == "center" ? 0 : (h == "right" ? 1 : -1);
  const CString& v = getAttrString("pic-alignment-v");
  mAlignV = v == "center" ? 0 : (v == "bottom" ? 1 : -1);
  mAlignTarget.init(this, gEmptyString, gEmptyString, nullptr, "pic-alignment-target");
  mCropLeft = mCropTop = mCropRight = mCropBottom = 0.0;
  // Only "0" means no crop: an absent or empty crop still aligns in a
  // slot of its own, equal to the area.
  const CString& crop = getAttrString("crop");
  mHasCrop = crop != "0";
  mTileX = getAttrBool("is-tiling-x");
  mTileY = getAttrBool("is-tiling-y");
  if (mHasCrop) {
    parseBorder(crop, BorderScale::kScaled, BorderRound::kNone, mCropLeft, mCropTop, mCropRight, mCropBottom);
    mClipSlot = addClipArea();
  } else {
    mClipSlot = 1;
  }
  return nullptr;
}

CError* CPicture::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  if (mHasCrop) {
    const CLayoutRect& r = area()->totalRect();
    setClipArea(mClipSlot, CLayoutRect{mCropLeft, mCropTop, r.width - mCropLeft - mCropRight,
                                       r.height - mCropTop - mCropBottom});
  }
  CView* aligning = mAlignTarget.find();
  if (!aligning)
    aligning = this;
  // A picture placed by another view's image takes that image's scale too;
  // a whole picture in a smaller view is drawn shrunk to fit it.
  if (aligning != this)
    setImageFit(aligning->imageFit());
  else if (!mHasCrop && !mTileX && !mTileY)
    fitImageToArea(0, true);
  // A target without a slot of that number has no place to give.
  if (mClipSlot < aligning->clipSlotCount())
    aligning->getAlignedImageCoords(0, true, mAlignH, mAlignV, mClipSlot, mImageX, mImageY);
  return nullptr;
}

bool CPicture::prepare()
{
  drawImageSet(mImage, 0, true, false, nullptr, 1.0);
  return true;
}

void CPicture::draw(CSector* context)
{
  drawImage(context, mImage, mImageX, mImageY, mClipSlot, mTileX, mTileY);
}

CError* CPicture::updateCompactSize()
{
  double width = 0.0;
  double height = 0.0;
  getImageSize(0, true, width, height, false);
  if (CError* e = setAttrDouble("compact-width", width, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setAttrDouble("compact-height", height, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
