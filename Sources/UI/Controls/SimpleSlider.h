#pragma once
// "ui:simple-slider": a horizontal or vertical slider, a track of three
// images (start, middle, end) and a thumb at the position of the normalised
// value of element 0 of its UI parameter. It edits only through its child
// controller ".ui-param-controller": grabbing the thumb (a hit box of 0.8 x
// the thumb image, centred on it) starts a shift drag at twice the drag
// precision, a double click on the thumb resets, the wheel steps. After a
// drag the pointer is put back on the spot of the thumb where it was
// grabbed. A press on the track does nothing.
//
// Images, counted from the view's "image-set-range", each drawn at its
// centre: 0 thumb, 1 pushed thumb (while the drag runs), 2-4 track start,
// middle and end, 5 thumb shadow (hidden while dragging and by
// "ui-style-shadow-hidden"). Colours: "CSSliderBar" (its "Hover" state over
// the thumb), "CSSliderBarPit", "Shadow".
//
// Ownership: the controller, the UI parameter and the multi-change display
// belong to the object tree; the slider owns its prepared images.
// Threads: main thread, except draw (tile workers, read-only).

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/View.h"

#include <cstdint>

namespace zan {

class CGlobalSettings;
class CMultiChangeDisplay;
class CUIParamController;

class CSimpleSlider : public CView, public CUIParamUpdateHandler
{
public:
  // The thumb's hit box, as a fraction of the thumb image either side.
  static constexpr double kHitBox = 0.4;

  CSimpleSlider();
  ~CSimpleSlider() override;

  static CObject* createObject();
  // The view's names, then "ui-style-shadow-hidden".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* init() override;
  // Finds the controller (required) and binds the multi-change display.
  [[nodiscard]] CError* initChilds() override;

  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  [[nodiscard]] CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  [[nodiscard]] virtual CError* attrUiStyleShadowHidden(CAttrValue& value);

  [[nodiscard]] CError* onMouseExit() override;
  [[nodiscard]] CError* onMouseMove(CAttrList& parameters) override;
  [[nodiscard]] CError* onMousePress(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseRelease(CAttrList& parameters) override;
  [[nodiscard]] CError* onMouseWheel(CAttrList& parameters) override;

  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;
  bool prepare() override;
  void draw(CSector* context) override;
  // The thumb's size in layout units.
  [[nodiscard]] CError* updateCompactSize() override;

  // (x, y) in view coordinates (window pixels from the view's corner).
  bool isOverThumb(double x, double y);

  double value() const { return mValue; }
  bool isHovered() const { return mHover; }
  // The thumb centre, window pixels; its coordinate along the axis is set
  // by prepare.
  int32_t thumbX() const { return mThumb[0]; }
  int32_t thumbY() const { return mThumb[1]; }
  double thumbWidth() const { return mThumbSize[0]; }
  double thumbHeight() const { return mThumbSize[1]; }
  double travel() const { return mTravel; }
  CUIParamController* controller() const { return mController; }

private:
  // The thumb's coordinate along the axis for the current value.
  void placeThumb();
  const CColor* paletteColor(const char* name, bool hover);
  bool isDragging() const;

  double mGrab[2] = {0.0, 0.0};
  int32_t mThumb[2] = {0, 0};
  int32_t mOrigin[2] = {0, 0};
  double mThumbSize[2] = {0.0, 0.0};
  double mTravel = 0.0;
  int32_t mPieces[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  int32_t mPieceSlots[3] = {1, 1, 1};
  // Track start, middle, end, shadow, thumb, pushed thumb.
  CViewImageList mImages[6];
  CTarget<CGlobalSettings*> mGlobalSettings;
  bool mHover = false;
  bool mShadowHidden = false;
  bool mVertical = false;
  CTarget<CMultiChangeDisplay*> mMultiChangeDisplay;
  double mValue = 0.0;
  CUIParamController* mController = nullptr; // a child, owned by the tree
};

} // namespace zan
