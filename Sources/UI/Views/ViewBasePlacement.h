#pragma once
// The first layer of every view: its place in the window (parent and root
// view, the layout area it owns), drawing order, visibility, the disabled
// flag, the two opacities with their products over the ancestors, and the
// redraw requests the window renderer collects. It also handles the 32
// layout attributes.
//
// Abstract: every view class builds the whole chain placement → state →
// control events → view; each layer's init runs the one below first. The
// attribute handlers need init to have run (they work on the area).
// Ownership: the view owns its area and the dirty-rectangle storage; parent
// and root views are not owned. Main thread only; no locks.

#include "Sources/Core/Objects/Object.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Layout/ViewAreaUpdateHandler.h"

#include <cstdint>

namespace zan {

class CViewBasePlacement : public CObject, public CViewAreaUpdateHandler
{
public:
  // What parseBorder does with the numbers it reads.
  enum class BorderScale : uint8_t { kNone, kScaled };
  enum class BorderRound : uint8_t { kNone, kRounded };

  CViewBasePlacement();
  ~CViewBasePlacement() override;

  [[nodiscard]] CError* init() override;

  // How opaquely the content covers the view's box (0: not at all).
  virtual double getContentOpacity();
  // Runs "mouse-exit", requests redraws and tells the subtree; nothing when
  // the flag does not change.
  [[nodiscard]] virtual CError* setDisabled(bool disabled);

  // Layout attribute handlers, in table order.
  [[nodiscard]] virtual CError* attrAlignmentH(CAttrValue& value);
  [[nodiscard]] virtual CError* attrAlignmentV(CAttrValue& value);
  [[nodiscard]] virtual CError* attrCompactWidth(CAttrValue& value);
  [[nodiscard]] virtual CError* attrCompactHeight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrDrawOpacity(CAttrValue& value);
  [[nodiscard]] virtual CError* attrInlineAlignmentH(CAttrValue& value);
  [[nodiscard]] virtual CError* attrInlineAlignmentV(CAttrValue& value);
  [[nodiscard]] virtual CError* attrInnerBorder(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsDisabled(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsHidden(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsInlineVertical(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsNewInlineRow(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsVisible(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMaxWidth(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMaxHeight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinRatioX(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinRatioY(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinWidth(CAttrValue& value);
  [[nodiscard]] virtual CError* attrMinHeight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrOffsetX(CAttrValue& value);
  [[nodiscard]] virtual CError* attrOffsetY(CAttrValue& value);
  [[nodiscard]] virtual CError* attrOpacity(CAttrValue& value);
  [[nodiscard]] virtual CError* attrOpaqueBorder(CAttrValue& value);
  [[nodiscard]] virtual CError* attrOuterBorder(CAttrValue& value);
  [[nodiscard]] virtual CError* attrPlacement(CAttrValue& value);
  [[nodiscard]] virtual CError* attrRatioX(CAttrValue& value);
  [[nodiscard]] virtual CError* attrRatioY(CAttrValue& value);
  [[nodiscard]] virtual CError* attrScrollerWidth(CAttrValue& value);
  [[nodiscard]] virtual CError* attrScrollerHeight(CAttrValue& value);
  [[nodiscard]] virtual CError* attrSpread(CAttrValue& value);
  [[nodiscard]] virtual CError* attrWidth(CAttrValue& value);
  [[nodiscard]] virtual CError* attrHeight(CAttrValue& value);

  // Called on the root view when view is hidden: the tiles under rect
  // (root-area coordinates) are queued again.
  virtual void updateSectorPlacement(const CLayoutRect& rect, CViewBasePlacement* view) = 0;
  // Called after a view is hidden: layout and pointer hover follow.
  [[nodiscard]] virtual CError* refreshHover() = 0;
  // Runs on every child view in order; overrides run this base too.
  [[nodiscard]] virtual CError* onDisabledChanged();

  // Binds the 32 layout attribute names (after CObject's names).
  static void initObjectClass(CObjectClass* record);

  // Redraw requests --------------------------------------------------------

  // The whole view; dropped while it is being prepared or not effectively
  // visible.
  void invalidate();
  // rect in the view's own coordinates; dropped while being prepared, while
  // a full redraw is pending, or when empty.
  void invalidateRect(const CLayoutRect& rect);
  // invalidate on every descendant view, depth first; not this view.
  void invalidateSubtree();
  // The renderer's side: what is pending, and forgetting it once collected.
  bool isFullRedrawPending() const { return mFullRedraw; }
  const CArray<CLayoutRect, 2>& dirtyRects() const { return mDirtyRects; }
  void clearRedrawRequests();
  // 0: prepare again; negative while the renderer prepares the view.
  int32_t preparedFrame() const { return mPreparedFrame; }
  void setPreparedFrame(int32_t frame) { mPreparedFrame = frame; }

  // Opacities ----------------------------------------------------------------

  void setOpacity(double opacity);
  void setDrawOpacity(double opacity);
  // Recompute the products; a change runs on through the subtree.
  void updateEffectiveOpacity();
  void updateEffectiveDrawOpacity();
  double opacity() const { return mOpacity; }
  double effectiveOpacity() const { return mEffectiveOpacity; }
  double drawOpacity() const { return mDrawOpacity; }
  double effectiveDrawOpacity() const { return mEffectiveDrawOpacity; }

  // Layout ---------------------------------------------------------------------

  // Settles the layout of the view's tree.
  [[nodiscard]] CError* updateLayout();

  // Reads a border text into left, top, right, bottom (all start at 0);
  // a bad token writes a console line and stops, keeping what was read.
  void parseBorder(const CString& text, BorderScale scale, BorderRound round, double& left, double& top,
                   double& right, double& bottom);

  CViewArea* area() const { return mArea; }
  CViewBasePlacement* parentView() const { return mParentView; }
  CViewBasePlacement* rootView() const { return mRootView; }
  int32_t zIndex() const { return mZIndex; }
  bool isDisabled() const { return mDisabled; }
  bool isDecorative() const { return mDecorative; }
  bool isDynamic() const { return mDynamic; }
  bool isScrollable() const { return mScrollable; }
  // The drawing scale of the window (user-interface × pixel scale).
  double drawingScale() const;

private:
  [[nodiscard]] CError* computeZIndex();
  // The opacity pairs share their arithmetic: own value, product.
  void updateProduct(double CViewBasePlacement::*own, double CViewBasePlacement::*effective);
  void setOwnOpacity(double CViewBasePlacement::*own, double CViewBasePlacement::*effective, double value);
  void setLimitText(bool min, CViewArea::Axis axis, const CString& text);
  void createArea(CViewArea* parentArea, bool scrollable);
  // A child view of this object, or null.
  static CViewBasePlacement* asView(CObject* object);
  [[nodiscard]] CError* setPlacementText(const char* placement);
  [[nodiscard]] CError* setSizeText(CViewArea::Axis axis, CAttrValue& value);

  int32_t mPreparedFrame = 0;
  CArray<CLayoutRect, 2> mDirtyRects;
  double mDrawOpacity = 1.0;
  double mEffectiveDrawOpacity = 1.0;
  bool mDecorative = false;
  bool mDisabled = false;
  bool mDynamic = false;
  bool mFullRedraw = false;
  bool mScrollable = false;
  double mOpacity = 1.0;
  double mEffectiveOpacity = 1.0;
  CViewBasePlacement* mParentView = nullptr;
  CViewBasePlacement* mRootView = nullptr;
  CViewArea* mArea = nullptr;
  int32_t mZIndex = 0;
};

} // namespace zan
