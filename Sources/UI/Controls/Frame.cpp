/*
 * Lays out and draws a nine-piece frame, or, without borders and corners, a flat fill. init reads
 * the attributes once and reserves one clip slot per cell. Area updates and caption title changes
 * only set mNeedsLayout. The next prepare then reruns updateFrameAreas and updateFrameImageCoords,
 * takes the fill colour and prepares each drawn cell's images. draw, possibly on several workers,
 * fills and blits from the slots, positions and colour that prepare left. A caption view splits
 * the top edge into cells 3 and 9 around its width.
 */
#include "Sources/UI/Controls/Frame.h"

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Views/ViewColors.h"

#include <algorithm>

namespace zan {

namespace {

// By cell (column x 3 + row): the image, and -1 for the two cells of
// column 3 that never draw.
constexpr int32_t kCellImages[CFrame::kCells] = {6, 1, 4, 3, 8, 0, 7, 2, 5, 3, -1, -1};

// Rows per column; a cell index is column x kRows + row.
constexpr int32_t kRows = 3;

// The corners: (0, 0), (0, 2), (2, 0), (2, 2).
bool isCorner(int32_t cell)
{
  return cell == 0 || cell == 2 || cell == 6 || cell == 8;
}

} // namespace

CFrame::CFrame() = default;

CFrame::~CFrame() = default;

CObject* CFrame::createObject()
{
  return createInPool<CFrame>();
}

void CFrame::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  record->events.bindPlain("caption-changed", &controlPlainStub<CFrame, &CFrame::onCaptionChanged>);
}

int32_t CFrame::cellImage(int32_t cell)
{
  // Out-of-range cells answer -1, like the cells that never draw.
  return cell >= 0 && cell < kCells ? kCellImages[cell] : -1;
}

bool CFrame::cellTilesX(int32_t cell)
{
  // Repeats across x: the top edge (3), the centre, the bottom edge (5) and the split top edge's
  // right half.
  return cell == 3 || cell == kCenterCell || cell == 5 || cell == kTopRightHalf;
}

bool CFrame::cellTilesY(int32_t cell)
{
  // Repeats down y: the left edge (1), the centre and the right edge (7).
  return cell == 1 || cell == kCenterCell || cell == 7;
}

double CFrame::getContentOpacity()
{
  return mOpaque ? 1.0 : 0.0;
}

CError* CFrame::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mCaption.init(this, gEmptyString, gEmptyString, nullptr, "path-caption");
  mCaption.listen("title-changed", "caption-changed");
  mHasBorders = getAttrBool("has-borders");
  mHasCenter = getAttrBool("has-center");
  mCornersOnly = getAttrBool("has-corners-only");
  mFixedFrame = getAttrBool("is-fixed-frame");
  mIgnoreColorOpacity = getAttrBool("is-ignore-color-opacity");
  mTexturedBackground = getAttrBool("is-textured-background");
  mTextureOffsetX = getAttrInt("textured-background-offset-x");
  // Slots are reserved only when pieces can draw; otherwise mCellSlots stays zero and the flat
  // fill uses slot 1.
  if (mHasBorders || mCornersOnly)
    for (int32_t& slot : mCellSlots)
      slot = addClipArea();
  const CString& second = getAttrString("second-layer-color");
  // Slot 1 is named after the second-layer colour with a leading "/", and slot 0's name is
  // cleared.
  if (!second.isEmpty())
    if (CViewColors* record = colors()) {
      record->setSlotName(0, gEmptyString);
      record->setSlotName(1, CString("/") + second);
    }
  return nullptr;
}

CError* CFrame::handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip)
{
  if (CError* e = CView::handleViewAreaUpdate(total, clip))
    return ZAN_ERROR_PASS(e, getFullName());
  // Layout waits for the next prepare, so several updates cost one layout.
  mNeedsLayout = true;
  return nullptr;
}

CError* CFrame::onCaptionChanged()
{
  mNeedsLayout = true;
  invalidate();
  return nullptr;
}

// Layout ---------------------------------------------------------------------------------

void CFrame::updateFrameAreas()
{
  mPiecesValid = false;
  CViewArea* a = area();
  if (!a)
    return;
  const CLayoutRect& total = a->totalRect();
  // A fixed frame lays out over the clip rectangle and is shifted back into total-rect coordinates
  // below.
  const CLayoutRect& frame = mFixedFrame ? a->clipRect() : total;
  const double W = frame.width;
  const double H = frame.height;
  if (W < 0.1 || H < 0.1)
    return;
  double w6, h6, w5, h5, w7, h7, w4, h4;
  getImageSize(6, true, w6, h6, true);
  getImageSize(5, true, w5, h5, true);
  getImageSize(7, true, w7, h7, true);
  getImageSize(4, true, w4, h4, true);
  // Border widths come from the widest corner on each side: the left from images 6 (top-left) and
  // 4 (bottom-left).
  double L = std::max(w6, w4);
  double R = std::max(w5, w7);
  double T = std::max(h6, h7);
  double B = std::max(h5, h4);
  // Too small: both sides give up half of the shortage.
  if (L + R > W) {
    // Example: W 20, L 15, R 15 gives a shortage of 10, so L and R become 10 each and the middle
    // column is 0 wide.
    const double half = (L + R - W) / 2;
    L -= half;
    R -= half;
  }
  if (T + B > H) {
    const double half = (T + B - H) / 2;
    T -= half;
    B -= half;
  }
  const double gap = 5 * drawingScale();
  const double shiftX = mFixedFrame ? frame.x - total.x : 0.0;
  const double shiftY = mFixedFrame ? frame.y - total.y : 0.0;
  const double widths[3] = {L, W - L - R, R};
  const double heights[3] = {T, H - T - B, B};
  const double xs[3] = {0, L, W - R};
  const double ys[3] = {0, T, H - B};
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < kRows; ++r) {
      CLayoutRect rect{0, 0, 0, 0};
      // Pieces thinner than 0.1 stay empty, so draw clips them away.
      if (widths[c] > 0.1 && heights[r] > 0.1)
        rect = CLayoutRect{xs[c], ys[r], widths[c], heights[r]};
      // Only the top-left piece decides validity; an empty one leaves prepare and draw doing
      // nothing.
      if (c == 0 && r == 0 && !rect.isEmpty())
        mPiecesValid = true;
      rect.x += shiftX;
      rect.y += shiftY;
      // The top edge splits around the caption. Example: width 200, caption 60, gap 5 gives half =
      // 100 - 30 - 5 = 65. The left part covers 0..65, and the right part starts at 135 and is 65
      // wide, leaving a gap of 5 on each side of the caption.
      if (c == 1 && r == 0) {
        CLayoutRect right{0, 0, 0, 0};
        CView* caption = mCaption.find();
        if (caption && !caption->getAttrString("title").isEmpty() && caption->area() && !rect.isEmpty()) {
          const double captionWidth = caption->area()->totalRect().width;
          const double half = std::max(0.0, rect.width / 2 - captionWidth / 2 - gap);
          right = CLayoutRect{rect.x + half + 2 * gap + captionWidth, rect.y, half, rect.height};
          rect.width = half;
        }
        // Without a caption title the right half is empty, so cell 9 draws nothing.
        setClipArea(mCellSlots[kTopRightHalf], right);
      }
      setClipArea(mCellSlots[c * kRows + r], rect);
    }
}

bool CFrame::isCellDrawn(int32_t cell) const
{
  // Cells 10 and 11 (column 3, rows 1 and 2) have no piece.
  if (cell == 10 || cell == 11)
    return false;
  // The centre is drawn as an image only when textured; otherwise it is filled with the colour.
  if (cell == kCenterCell && !mTexturedBackground)
    return false;
  return !mCornersOnly || isCorner(cell);
}

void CFrame::updateFrameImageCoords()
{
  // The texture offset is rounded to whole pixels once, at the drawing scale.
  const double offset = double(roundHalfAwayToInt64(mTextureOffsetX * drawingScale()));
  for (int32_t cell = 0; cell < kCells; ++cell) {
    if (!isCellDrawn(cell))
      continue;
    const int32_t column = cell / kRows;
    const int32_t row = cell % kRows;
    // The right column and the bottom row align their images to the far edge; all other cells
    // align to the near edge.
    const int32_t alignH = column == 2 ? 1 : -1;
    const int32_t alignV = row == 2 ? 1 : -1;
    int32_t* position = mCellPos[cell];
    getAlignedImageCoords(kCellImages[cell], true, alignH, alignV, mCellSlots[cell], position[0], position[1]);
    // Only the middle column and the split top-right half take the texture offset.
    if (column == 1 || column == 3)
      position[0] += int32_t(offset);
  }
}

// Prepare and draw -----------------------------------------------------------------------

bool CFrame::takeFillColor()
{
  const CColor* color = nullptr;
  int32_t shade = 0;
  getImageFrame(5, true, color, shade);
  mFillColor = color;
  // A shade left to be derived from pixels (negative) fills with the colour
  // itself.
  mFillShade = shade >= 0 ? uint32_t(shade) : 255u;
  if (!color)
    return false;
  // Above 0.99 the frame counts as opaque for getContentOpacity.
  mOpaque = color->getOpacity() > 0.99;
  return true;
}

bool CFrame::prepare()
{
  // Reset on every prepare, so an early return leaves no stale fill for draw.
  mOpaque = false;
  mFillColor = nullptr;
  if (!mHasBorders && !mCornersOnly)
    return takeFillColor();
  if (mNeedsLayout) {
    mNeedsLayout = false;
    updateFrameAreas();
    updateFrameImageCoords();
  }
  // No valid pieces: nothing is prepared, and draw returns early on the same check.
  if (!mPiecesValid)
    return true;
  // A centre without texture is filled with image 5's colour instead of blitted.
  if (mHasCenter && !mTexturedBackground)
    takeFillColor();
  for (int32_t cell = 0; cell < kCells; ++cell)
    if (isCellDrawn(cell))
      drawImageSet(mCellImages[cell], kCellImages[cell], true, mIgnoreColorOpacity, nullptr, 1.0);
  return true;
}

void CFrame::draw(CSector* context)
{
  if (!mHasBorders && !mCornersOnly) {
    // The flat rectangle fills clip slot 1 when there are no pieces.
    if (mFillColor)
      fillRect(context, 1, mFillColor, mFillShade);
    return;
  }
  if (!mPiecesValid)
    return;
  if (mFillColor)
    fillRect(context, mCellSlots[kCenterCell], mFillColor, mFillShade);
  for (int32_t cell = 0; cell < kCells; ++cell)
    if (isCellDrawn(cell))
      drawImage(context, mCellImages[cell], mCellPos[cell][0], mCellPos[cell][1], mCellSlots[cell],
                cellTilesX(cell), cellTilesY(cell));
}

} // namespace zan
