#pragma once
// The layout record of one view: its place in the area tree, its placement
// settings, and one solver variable per layout quantity (x, y, size,
// borders, compact size, limits, the box its parent offers, scroll state).
//
// Ownership: each view owns its area (a pool block) and destroys it; an
// area never destroys its children's areas. A root area (no parent) creates
// the window's solver, the shared scale record and the two scale variables,
// and must be destroyed after every other area of its tree.
// Thread: the UI thread only, like the solver. Nothing here reports an
// error.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Layout/LayoutRect.h"
#include "Sources/UI/Layout/ViewAreaExpr.h"
#include "Sources/UI/Layout/ViewAreaScale.h"
#include "Sources/UI/Layout/ViewAreaSolver.h"
#include "Sources/UI/Layout/ViewAreaUpdateHandler.h"

#include <cstdint>

namespace zan {

class CViewArea : public CZanMemAllocator
{
public:
  // Layout quantities; borders run bottom, left, right, top. Areas without
  // scroll support have the first 25.
  enum Quantity : int32_t
  {
    kX,
    kY,
    kWidth,
    kHeight,
    kInnerBottom,
    kInnerLeft,
    kInnerRight,
    kInnerTop,
    kOuterBottom,
    kOuterLeft,
    kOuterRight,
    kOuterTop,
    kFlowChildCount, // visible children placed inline, full or docked
    kCompactWidth,
    kCompactHeight,
    kMinWidth,
    kMinHeight,
    kMaxWidth,
    kMaxHeight,
    kPlacementX, // the box the parent's placement pass gives the area
    kPlacementY,
    kPlacementWidth,
    kPlacementHeight,
    kAvailableWidth, // what the balanced, full and fraction sizes divide
    kAvailableHeight,
    kOffsetX, // scroll areas only from here on
    kOffsetY,
    kRatioX,
    kRatioY,
    kScrollerWidth,
    kScrollerHeight,
    kPlainQuantityCount = kOffsetX,
    kQuantityCount = kScrollerHeight + 1
  };

  // The "placement" keywords, in their order.
  enum Placement : int32_t
  {
    kPlaceNone,
    kPlaceInline,
    kPlaceFull, // root areas are created with it
    kPlaceTop,
    kPlaceBottom,
    kPlaceLeft,
    kPlaceRight,
    kPlaceOverlay,
    kPlaceWindowOverlay,
    kPlaceMatch,
    kPlaceScrollerH,
    kPlaceScrollerV,
    kPlaceScrollerP
  };

  // Which formula a size, min or max quantity holds (min and max use
  // fixed, fraction and, for min, balanced and compact).
  enum SizeMode : uint32_t
  {
    kModeNone,
    kModeBalanced,
    kModeCompact,
    kModeCompactFraction,
    kModeFull,
    kModeFixed,
    kModeFraction
  };

  enum Axis : int32_t
  {
    kHorizontal,
    kVertical
  };

  // The quantities a size formula reads along one axis; height twins of the
  // width formulas differ only by this table.
  struct CAxisQuantities
  {
    Quantity size, available, outerStart, outerEnd, compact, innerStart, innerEnd, scroller, min, max;
    Quantity position, placementStart, placementSize, offset, ratio; // offset and ratio: scroll areas
  };
  static const CAxisQuantities& axisQuantities(Axis axis);

  // A row of inline children (first to last child index, inclusive) and the
  // four solver variables the area owns for it.
  struct CInlineRow
  {
    int32_t first;
    int32_t last;
    uint32_t length;
    uint32_t fixedLength;
    uint32_t thickness;
    uint32_t fixedThickness;
  };

  // parent null: a root area, with its own solver and scale record. A child
  // joins the end of its parent's children.
  CViewArea(CViewAreaUpdateHandler* owner, CViewArea* parent, bool scrollSupport);
  CViewArea(const CViewArea&) = delete;
  CViewArea& operator=(const CViewArea&) = delete;
  virtual ~CViewArea();

  // Tree ----------------------------------------------------------------------

  CViewAreaUpdateHandler* owner() const { return mOwner; }
  CViewArea* parent() const { return mParent; }
  CViewArea* root() const { return mRoot; }
  bool isRoot() const { return mParent == nullptr; }
  const CArray<CViewArea*, 8>& children() const { return mChildren; }
  CViewAreaSolver* solver() const { return mSolver; }
  CViewAreaScale* scaleRecord() const { return mScale; }

  // Quantities ----------------------------------------------------------------

  bool hasScrollSupport() const { return mScrollSupport != 0; }
  int32_t quantityCount() const { return mScrollSupport ? kQuantityCount : kPlainQuantityCount; }
  uint32_t quantityVariable(int32_t k) const { return mQuantityVars[k]; }
  CViewAreaSolver::CVariable* quantityRecord(int32_t k) const { return mQuantityRecords[k]; }
  double value(int32_t k) const { return mQuantityRecords[k]->value; }

  uint32_t drawingScaleVariable() const { return mDrawingScaleVar; }
  uint32_t pixelScaleVariable() const { return mPixelScaleVar; }
  double drawingScale() const { return mDrawingScaleRecord->value; }
  double pixelScale() const { return mPixelScaleRecord->value; }

  // A plain 0 for a value of 0, infinity or NaN; else the expression
  // c × drawing scale (rounded when asked), c = value, or value divided by
  // the current drawing scale with divideByScale. Either way the quantity
  // follows later scale changes.
  void setQuantity(int32_t k, bool round, bool divideByScale, double value);
  // Sets the two scale variables of the tree; the window renderer calls it
  // on the root after writing the scale record.
  void setPixelScale(double drawingScale, double pixelScale);

  // Settings ------------------------------------------------------------------

  int32_t placementKind() const { return mPlacement; }
  int32_t alignmentH() const { return mAlignment[kHorizontal]; }
  int32_t alignmentV() const { return mAlignment[kVertical]; }
  int32_t inlineAlignmentH() const { return mInlineAlignment[kHorizontal]; }
  int32_t inlineAlignmentV() const { return mInlineAlignment[kVertical]; }
  bool isInlineVertical() const { return mInlineVertical != 0; }
  bool isNewInlineRow() const { return mNewInlineRow != 0; }
  bool hasScrollerPlacement() const { return mScrollerPlacement != 0; }
  bool needsRedraw() const { return mNeedsRedraw != 0; }
  // Flags the area for redraw and files it as changed: the next layout pass
  // places and redraws it.
  void requestRedraw()
  {
    mNeedsRedraw = 1;
    mSolver->markChanged(this);
  }
  // Whether the area waits in any list of a running layout pass.
  bool isInRunningPass() const
  {
    for (CViewAreaList* marker : mRunMarkers)
      if (marker)
        return true;
    return false;
  }
  int32_t unclipLevel() const { return mUnclipLevel; }
  SizeMode sizeMode(Axis axis) const { return mSizeMode[axis]; }
  SizeMode minMode(Axis axis) const { return mMinMode[axis]; }
  SizeMode maxMode(Axis axis) const { return mMaxMode[axis]; }
  bool hasAutoCompactSize(Axis axis) const { return mAutoCompact[axis] != 0; }
  double minRatioX() const { return mMinRatio[kHorizontal]; }
  double minRatioY() const { return mMinRatio[kVertical]; }
  CViewArea* matchTarget() const { return mMatchTarget; }
  // Areas whose match target this area is.
  const CArray<CViewArea*, 2>& matchFollowers() const { return mMatchFollowers; }
  const CLayoutRect& clipRect() const { return mClip; }
  const CLayoutRect& totalRect() const { return mTotal; }

  bool hasOpaqueBorder() const { return mOpaqueBorderOn != 0; }
  // Shrinks rect by the opaque border at the current drawing scale.
  void getOpaqueRect(CLayoutRect& rect) const;

  // The stored spread at the current drawing scale.
  double getSpreadBottom() const { return mSpread[kBottom] * drawingScale(); }
  double getSpreadLeft() const { return mSpread[kLeft] * drawingScale(); }
  double getSpreadRight() const { return mSpread[kRight] * drawingScale(); }
  double getSpreadTop() const { return mSpread[kTop] * drawingScale(); }

  // Visibility ----------------------------------------------------------------

  bool isVisible() const { return mVisible != 0; }
  bool isEffectivelyVisible() const { return mEffectivelyVisible != 0; }
  // Ignored on a root area.
  void setVisible(bool visible);
  // Effective visibility follows the own flag while the parent is
  // effectively visible; a change runs down the subtree and files the parent.
  void updateVisibility();

  // Layout loop support -------------------------------------------------------

  const CArray<CInlineRow, 1>& inlineRows() const { return mInlineRows; }
  // Frees the four variables of every row and empties the list.
  void freeInlineRows();

  // The detached list (child-layout, content-size or changed) in which the
  // area waits while the layout loop works through it; null otherwise.
  CViewAreaList* runMarker(CViewAreaSolver::EList which) const { return mRunMarkers[which]; }
  void setRunMarker(CViewAreaSolver::EList which, CViewAreaList* list) { mRunMarkers[which] = list; }
  // Leaves the detached changed list and clears the marker.
  void leaveChangedRun();

  // Five console lines: compact size, x/y/width/height, borders, placement.
  void dumpDebug(const CString& indent) const;

  // Layout update loop (LayoutUpdate.cpp) ---------------------------------------

  // Settles the whole tree: rebuilds child layouts, places changed areas and
  // has changed contents measured, until nothing is filed. Failures come
  // from the owners; what is still filed then waits for the next update.
  // After kMaxLayoutCycles cycles it writes one console line and returns
  // success, leaving what is filed for the next update.
  [[nodiscard]] CError* updateLayout();
  [[nodiscard]] CError* processLayoutQueues();
  static constexpr int32_t kMaxLayoutCycles = 1000;
  // Places area (of this tree): total and clip rectangles from its
  // quantities, spread and ancestors, handed to its owner when they changed
  // or a redraw was asked for; then the area is filed for redraw, and its
  // visible descendants for placement when its rectangles moved. A hidden
  // area gets zero rectangles and is not filed.
  [[nodiscard]] CError* propagatePlacement(CViewArea* area);
  // Clips rect by this area's ancestors: level > 0 passes over that many;
  // ancestorPlaced is set when a waiting ancestor had to be placed first.
  [[nodiscard]] CError* clipToAncestors(CLayoutRect& rect, int32_t level, bool& ancestorPlaced);
  // The same for unclip level -1: only ancestors with scroll support clip.
  [[nodiscard]] CError* clipToScrollAncestors(CLayoutRect& rect, bool& ancestorPlaced);

  // Child layout rebuild (ViewAreaRebuild.cpp) -------------------------------------
  //
  // Rewrites every expression that places the children: rows, automatic
  // compact sizes, flow child count, the box term lists, then the docked,
  // inline and overlay passes. Run by the layout loop; the steps are public
  // for tests and tools and are meant to run in rebuildChildLayout's order.

  void rebuildChildLayout();
  // Groups the visible inline children into rows; a row ends only before a
  // child marked new-inline-row (visible or not).
  void rebuildInlineRows();
  void buildInlineRow(int32_t first, int32_t last);
  void buildAutoCompactWidth() { buildAutoCompactSize(kHorizontal); }
  void buildAutoCompactHeight() { buildAutoCompactSize(kVertical); }
  // Empties expr, then the sum of the rows' fixed thicknesses (the largest
  // of their fixed lengths), or the constant 0; false without rows.
  bool buildRowsSum(CViewAreaExpr& expr);
  bool buildRowsMax(CViewAreaExpr& expr);
  // [constant n, max of N].
  void appendMaxOfN(CViewAreaExpr& expr, int32_t n);
  // Visible children placed inline, full or docked, as a plain value.
  void updateFlowChildCount();
  // The box offered to the children: inside the inner border with inner,
  // else the whole area; for a scroll area the scrolled content box.
  void buildChildTermLists(bool inner);
  // Every child's position and placement quantities become plain values,
  // and every child is filed as changed.
  void clearChildExpressions();
  // Capacity n rows; the rows present are kept.
  void reserveInlineRows(int32_t n) { mInlineRows.reserve(n); }

  // Full, top, bottom, left and right children take their outer sizes out
  // of the box in child order (ViewAreaDocked.cpp).
  void layoutDockedChildren();
  // Rows of inline children in the box the docked ones left
  // (ViewAreaInline.cpp).
  void layoutInlineChildren();
  void alignInlineRowBlock();
  // Overlays, window overlays, matches and scrollers (ViewAreaOverlay.cpp).
  void layoutOverlayChildren();

  // The box term lists as the last step left them.
  const CViewAreaExpr& boxLeft() const { return mBoxLeft; }
  const CViewAreaExpr& boxTop() const { return mBoxTop; }
  const CViewAreaExpr& boxWidth() const { return mBoxWidth; }
  const CViewAreaExpr& boxHeight() const { return mBoxHeight; }

  // Setters of the layout attributes ---------------------------------------------

  // The parent is filed for layout when the value changes.
  void setAlignmentH(int32_t a) { setAlignment(kHorizontal, a); }
  void setAlignmentV(int32_t a) { setAlignment(kVertical, a); }
  // The area itself is filed for layout every time.
  void setInlineAlignmentH(int32_t a);
  void setInlineAlignmentV(int32_t a);
  void setInlineVertical(bool vertical);
  // The parent is filed for layout every time.
  void setNewInlineRow(bool newRow);
  // Unscaled values.
  void setOpaqueBorder(bool on, double left, double top, double right, double bottom);
  // Ignored on a root area. Scroller kinds under a parent without scroll
  // support are refused with a console line and become inline.
  void setPlacement(int32_t kind);
  // Values at the current drawing scale; each files the area as changed.
  void setSpreadBottom(double v) { setSpread(kBottom, v); }
  void setSpreadLeft(double v) { setSpread(kLeft, v); }
  void setSpreadRight(double v) { setSpread(kRight, v); }
  void setSpreadTop(double v) { setSpread(kTop, v); }
  void setUnclipLevel(int32_t level);
  // Kept within 0.0001 to 1; the ratio itself is not evaluated again.
  void setMinRatioX(double v) { setMinRatio(kHorizontal, v); }
  void setMinRatioY(double v) { setMinRatio(kVertical, v); }

  // Unscaled: they follow the drawing scale as given.
  void setInnerBorderBottom(double v) { setQuantity(kInnerBottom, true, false, v); }
  void setInnerBorderLeft(double v) { setQuantity(kInnerLeft, true, false, v); }
  void setInnerBorderRight(double v) { setQuantity(kInnerRight, true, false, v); }
  void setInnerBorderTop(double v) { setQuantity(kInnerTop, true, false, v); }
  // The remaining sizes are in pixels at the current drawing scale.
  void setOuterBorderBottom(double v) { setQuantity(kOuterBottom, true, true, v); }
  void setOuterBorderLeft(double v) { setQuantity(kOuterLeft, true, true, v); }
  void setOuterBorderRight(double v) { setQuantity(kOuterRight, true, true, v); }
  void setOuterBorderTop(double v) { setQuantity(kOuterTop, true, true, v); }
  // An explicit compact size ends the automatic one.
  void setCompactWidth(double v) { setCompactSize(kHorizontal, v); }
  void setCompactHeight(double v) { setCompactSize(kVertical, v); }
  // Scroll areas only; elsewhere they do nothing.
  void setScrollerWidth(double v) { setScrollQuantity(kScrollerWidth, v); }
  void setScrollerHeight(double v) { setScrollQuantity(kScrollerHeight, v); }
  void setOffsetX(double v) { setOffset(kOffsetX, v); }
  void setOffsetY(double v) { setOffset(kOffsetY, v); }
  void setRatioX(double v) { setRatio(kHorizontal, v); }
  void setRatioY(double v) { setRatio(kVertical, v); }

  void setMaxWidth(double v) { setMaxSize(kHorizontal, v); }
  void setMaxHeight(double v) { setMaxSize(kVertical, v); }
  void setMaxWidthFraction(double f) { setLimitFraction(kHorizontal, false, f); }
  void setMaxHeightFraction(double f) { setLimitFraction(kVertical, false, f); }
  void setMinWidth(double v) { setMinSize(kHorizontal, v); }
  void setMinHeight(double v) { setMinSize(kVertical, v); }
  void setMinWidthBalanced() { setMinBalanced(kHorizontal); }
  void setMinHeightBalanced() { setMinBalanced(kVertical); }
  void setMinWidthCompact() { setMinCompact(kHorizontal); }
  void setMinHeightCompact() { setMinCompact(kVertical); }
  void setMinWidthFraction(double f) { setLimitFraction(kHorizontal, true, f); }
  void setMinHeightFraction(double f) { setLimitFraction(kVertical, true, f); }

  // The six size modes of width and height.
  void setWidthBalanced() { setSizeBalanced(kHorizontal); }
  void setHeightBalanced() { setSizeBalanced(kVertical); }
  void setWidthCompact() { setSizeCompact(kHorizontal); }
  void setHeightCompact() { setSizeCompact(kVertical); }
  // Child areas only: it reads the parent's compact size.
  void setWidthCompactFraction(double f) { setSizeCompactFraction(kHorizontal, f); }
  void setHeightCompactFraction(double f) { setSizeCompactFraction(kVertical, f); }
  void setWidthFull() { setSizeFull(kHorizontal); }
  void setHeightFull() { setSizeFull(kVertical); }
  // On a root area the value is also the window's width (height).
  void setFixedWidth(double v) { setSizeFixed(kHorizontal, v); }
  void setFixedHeight(double v) { setSizeFixed(kVertical, v); }
  void setWidthFraction(double f) { setSizeFraction(kHorizontal, f); }
  void setHeightFraction(double f) { setSizeFraction(kVertical, f); }

  // The area a "match" placement follows; null for none. Both sides keep
  // the link: a destroyed target clears its followers' targets and files
  // their parents for layout, a destroyed or re-targeted follower leaves its
  // old target. A target of another tree is refused (false, no target).
  bool setMatchTarget(CViewArea* target);

private:
  enum Side : int32_t
  {
    kBottom,
    kLeft,
    kRight,
    kTop
  };

  void fileParentForLayout();
  void fileSelfForLayout();

  void setAlignment(Axis axis, int32_t a);
  void setInlineAlignment(Axis axis, int32_t a);
  void setSpread(Side side, double v);
  void setMinRatio(Axis axis, double v);
  void setCompactSize(Axis axis, double v);
  void setScrollQuantity(Quantity k, double v);
  void setOffset(Quantity k, double v);
  void setRatio(Axis axis, double v);
  void setMaxSize(Axis axis, double v);
  void setMinSize(Axis axis, double v);
  void setMinBalanced(Axis axis);
  void setMinCompact(Axis axis);
  void setLimitFraction(Axis axis, bool min, double f);
  void setSizeBalanced(Axis axis);
  void setSizeCompact(Axis axis);
  void setSizeCompactFraction(Axis axis, double f);
  void setSizeFull(Axis axis);
  void setSizeFixed(Axis axis, double v);
  void setSizeFraction(Axis axis, double f);

  // Word builders of the size formulas.
  void addQuantity(CViewAreaExpr& e, int32_t k) const { e.variable(mQuantityVars[k]); }
  // Quantity k, then an opcode that combines it with what comes before.
  void addTerm(CViewAreaExpr& e, int32_t k, EViewAreaOp op) const { e.variable(mQuantityVars[k]).op(op); }
  void addNumber(CViewAreaExpr& e, double v) { e.constant(uint32_t(mSolver->internConstant(v))); }
  void addBalancedShare(CViewAreaExpr& e, Axis axis) const;
  void addFractionOfAvailable(CViewAreaExpr& e, Axis axis, double f);
  void addOuterSubtracted(CViewAreaExpr& e, Axis axis) const;
  void addCompactCore(CViewAreaExpr& e, Axis axis) const;
  void addClamp(CViewAreaExpr& e, Axis axis) const;
  void addSnapToPoints(CViewAreaExpr& e) const;
  void setQuantityExpression(int32_t k, const CViewAreaExpr& e) { mSolver->setExpression(mQuantityVars[k], e); }

  // Rebuild and placement passes; called on the child they place unless
  // said otherwise.
  void buildAutoCompactSize(Axis axis); // on the parent
  // core (the size, or with compactCore compact + inner borders), add when
  // addCore, + outer start + outer end.
  void addOuterTerms(CViewAreaExpr& e, Axis axis, bool compactCore, bool addCore) const;
  // The outer size: size + outer start + outer end.
  void addOuterSize(CViewAreaExpr& e, Axis axis) const { addOuterTerms(e, axis, false, false); }
  // + nothing (alignment < 0), half of (space − outer size) (0), or all of it.
  void addAlignmentShift(CViewAreaExpr& e, int32_t alignment, uint32_t spaceVar, Axis axis) const;
  // The six placement quantities.
  void offerBox(const CViewAreaExpr& left, const CViewAreaExpr& top, const CViewAreaExpr& width,
                const CViewAreaExpr& height, const CViewAreaExpr& availableWidth,
                const CViewAreaExpr& availableHeight);
  CViewAreaExpr& boxStart(Axis axis) { return axis == kHorizontal ? mBoxLeft : mBoxTop; }
  CViewAreaExpr& boxSize(Axis axis) { return axis == kHorizontal ? mBoxWidth : mBoxHeight; }

  // Layout loop.
  enum CycleEnd
  {
    kCycleDone,
    kCycleAfterChanged, // the changed list filled again while areas were placed
    kCycleAfterContent  // contents were measured
  };
  [[nodiscard]] CError* runLayoutCycle(CycleEnd& end);
  // Both rectangles of one computation; on the area being placed.
  [[nodiscard]] CError* computePlacement(CLayoutRect& clip, CLayoutRect& total, bool& ancestorPlaced);
  void fileSubtreeChanged(const CViewArea& area);
  // Places the parent first when it still waits in a detached changed list.
  [[nodiscard]] CError* placeWaitingParent(bool& ancestorPlaced);
  // One clipping step by the parent's rectangles.
  void clipByParent(CLayoutRect& rect) const;
  [[nodiscard]] CError* clipWalk(CLayoutRect& rect, int32_t level, bool scrollOnly, bool& ancestorPlaced);
  void detachMatchLinks();

  CArray<CViewArea*, 8> mChildren;
  // The box the area offers its children, as term lists.
  CViewAreaExpr mBoxLeft;
  CViewAreaExpr mBoxTop;
  CViewAreaExpr mBoxWidth;
  CViewAreaExpr mBoxHeight;
  CViewAreaSolver* mSolver;
  CLayoutRect mClip;
  CArray<CInlineRow, 1> mInlineRows;
  CViewArea* mMatchTarget = nullptr;
  CArray<CViewArea*, 2> mMatchFollowers;
  SizeMode mMaxMode[2] = {kModeNone, kModeNone};
  double mMinRatio[2] = {0.0001, 0.0001};
  SizeMode mMinMode[2] = {kModeNone, kModeNone};
  CViewAreaUpdateHandler* mOwner;
  double mOpaqueBorder[4] = {}; // by Side, unscaled
  CViewArea* mParent;
  int32_t mPlacement = kPlaceNone;
  CViewArea* mRoot;
  SizeMode mSizeMode[2] = {kModeNone, kModeNone};
  double mSpread[4] = {}; // by Side, divided by the drawing scale
  CLayoutRect mTotal;
  int32_t mUnclipLevel = 0;
  uint32_t mQuantityVars[kQuantityCount] = {};
  CViewAreaSolver::CVariable* mQuantityRecords[kQuantityCount] = {};
  uint32_t mDrawingScaleVar;
  uint32_t mPixelScaleVar;
  CViewAreaSolver::CVariable* mDrawingScaleRecord;
  CViewAreaSolver::CVariable* mPixelScaleRecord;
  int32_t mAlignment[2] = {0, 0};
  int32_t mInlineAlignment[2] = {0, 0};
  uint8_t mScrollSupport;
  uint8_t mAutoCompact[2] = {1, 1};
  uint8_t mInlineVertical = 0;
  uint8_t mNewInlineRow = 0;
  uint8_t mOpaqueBorderOn = 0;
  uint8_t mScrollerPlacement = 0;
  uint8_t mNeedsRedraw = 0;
  uint8_t mVisible = 1;
  uint8_t mEffectivelyVisible = 1;
  // By solver list; the redraw slot stays null.
  CViewAreaList* mRunMarkers[CViewAreaSolver::kListCount] = {};
  CViewAreaScale* mScale;
};

} // namespace zan
