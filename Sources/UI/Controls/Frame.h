#pragma once
// "ui:frame-base" (panels) and "ui:shadow" (drop shadows): a resizable frame
// of nine images of the view's image set (four corners, four edges, a
// centre texture) or, without borders, a flat rectangle in the colour of
// image 5's first layer. The top edge can leave a gap for a caption view
// ("path-caption") whose title is centred in it. The base of the buttons,
// the draggable windows, the status line and the preset manager's panels;
// they use updateFrameAreas and updateFrameImageCoords as they are.
//
// The piece grid: columns 0 (left), 1 (middle), 2 (right) and 3 (the right
// half of a split top edge); rows 0 (top), 1 (middle), 2 (bottom); cell
// index column x 3 + row. Image numbers count from the view's image-set
// range:
//
//            column 0   column 1   column 2   column 3
//   row 0       6          3          7          3 (split only)
//   row 1       1          8          2          -
//   row 2       4          0          5          -
//
// Attributes are read once, in init. The frame draws only its pieces; its
// children draw themselves.
// Ownership: the view owns its piece records and clip slots.
// Threads: main thread, except draw (tile workers, several at once for one
// view), which only reads the fields prepare left.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CColor;

class CFrame : public CView
{
public:
  static constexpr int32_t kCells = 12;
  static constexpr int32_t kCenterCell = 4;   // column 1, row 1
  static constexpr int32_t kTopRightHalf = 9; // column 3, row 0

  CFrame();
  ~CFrame() override;

  static CObject* createObject();
  // The view's names and "caption-changed".
  static void initObjectClass(CObjectClass* record);

  // 1.0 while the fill prepare found is opaque (above 0.99), else 0.0; the
  // paint then skips what lies wholly under the frame.
  double getContentOpacity() override;
  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  bool prepare() override;
  void draw(CSector* context) override;

  [[nodiscard]] virtual CError* onCaptionChanged();
  // The piece rectangles into the cells' clip slots; clears pieces valid
  // first and sets it when the top-left cell has an area.
  virtual void updateFrameAreas();
  // Where each drawn piece's image stands in its cell.
  virtual void updateFrameImageCoords();

  // The image a cell draws, and whether it repeats across x and y.
  static int32_t cellImage(int32_t cell);
  static bool cellTilesX(int32_t cell);
  static bool cellTilesY(int32_t cell);

  // State read by derived classes and tests.
  int32_t cellClipSlot(int32_t cell) const { return mCellSlots[cell]; }
  int32_t cellX(int32_t cell) const { return mCellPos[cell][0]; }
  int32_t cellY(int32_t cell) const { return mCellPos[cell][1]; }
  const CViewImageList& cellImageList(int32_t cell) const { return mCellImages[cell]; }
  bool hasBorders() const { return mHasBorders; }
  bool hasCenter() const { return mHasCenter; }
  bool hasCornersOnly() const { return mCornersOnly; }
  bool arePiecesValid() const { return mPiecesValid; }
  bool needsLayout() const { return mNeedsLayout; }
  bool isOpaque() const { return mOpaque; }
  const CColor* fillColor() const { return mFillColor; }
  uint32_t fillShade() const { return mFillShade; }

protected:
  // Whether draw blits the cell (pieces valid aside).
  bool isCellDrawn(int32_t cell) const;

private:
  // The colour and shade of image 5's first layer; false when there is none.
  bool takeFillColor();

  CTarget<CView*> mCaption;
  const CColor* mFillColor = nullptr;
  uint32_t mFillShade = 0;
  CViewImageList mCellImages[kCells];
  int32_t mCellSlots[kCells] = {};
  int32_t mCellPos[kCells][2] = {};
  bool mHasBorders = true;
  bool mHasCenter = true;
  bool mCornersOnly = false;
  bool mFixedFrame = false;
  bool mPiecesValid = false;
  bool mIgnoreColorOpacity = false;
  bool mTexturedBackground = false;
  bool mNeedsLayout = true;
  int32_t mTextureOffsetX = 0; // layout units
  bool mOpaque = false;
};

} // namespace zan
