#pragma once
// "ui:view", the class of every visible element: a container that draws
// nothing of its own, and the base of every control, text view and frame.
// On top of the chain below it adds the window links (shared data,
// renderer, root view, and for a root view the render tile grid), the
// colour record, clip slots with the drawing helpers, the debug dump, and
// prepare and draw, which the window renderer calls.
//
// Ownership: a root view (one without a parent view) owns its tile grid;
// every view owns its clip slots and holds one use of its colour record
// (its own, or another view's through "shared-color"). Children are
// initialised after their parent and detached before it.
// Threads: everything on the main thread except draw and the drawing
// helpers, which tile workers run, several at once for one view, each with
// its own tile; they only read the view (the colour state they draw in
// comes from the tile, see CViewDrawState).

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Other/Raster/IntRect.h"
#include "Sources/UI/Views/SectorMap.h"
#include "Sources/UI/Views/ViewBase.h"

#include <cstdint>

namespace zan {

class CBrush;
class CColor;
class CDynamicPalette;
class CImage;
class CImageLayer;
class CImageSet;
struct CCurveInfo;
struct CPrepareJob;
class CViewColors;
class CWindowRenderer;
class CWindowSharedData;
struct CHIDInfo;

// One clip slot: integer rectangles in window pixels. Slot 0 is the view's
// visible part, slot 1 its whole box cut to slot 0 (with the opaque part),
// later slots sub-regions of derived views, cut to slot 0.
struct CViewClipSlot
{
  bool hasOpaque = false;
  CViewClipSlot* parent = nullptr;
  CIntRect opaque{0, 0, 0, 0};
  CIntRect current{0, 0, 0, 0};
  CIntRect base{0, 0, 0, 0};
};

// What drawImageSet prepares and drawImage blits: the image's size in
// window pixels and one prepared record per layer.
struct CViewImageList
{
  int32_t width = 0;
  int32_t height = 0;
  CArray<CPrepareJob*, 8> jobs;
};

// Each edge rounded to 1/128 and then to an integer, halves away from zero.
CIntRect toIntRect(const CLayoutRect& rect);
// rect cut to parent; an empty result keeps rect's origin with sizes 0.
CIntRect intersectKeepingOrigin(const CIntRect& rect, const CIntRect& parent);

class CView : public CViewBase
{
public:
  CView();
  ~CView() override;

  [[nodiscard]] CError* init() override;
  [[nodiscard]] CError* initAttrs() override;
  [[nodiscard]] CError* initChilds() override;
  void detach() override;

  static CObject* createObject();
  // The chain's names, then the view's attributes and events.
  static void initObjectClass(CObjectClass* record);

  // Placement layer --------------------------------------------------------

  void updateSectorPlacement(const CLayoutRect& rect, CViewBasePlacement* view) override;
  [[nodiscard]] CError* refreshHover() override;
  double getTime() override;
  // Clip slots, the tile grid registration, the last rectangles; then the
  // window bounds (root), "view-area-update" and the scroll ratios.
  [[nodiscard]] CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) override;

  // Operations the window renderer calls ------------------------------------

  // True: the view draws in this frame.
  virtual bool prepare();
  // Draws into the tile's target bitmap through its clip rectangle.
  virtual void draw(CSector* context);
  // True for the text view and the classes built on it: the window keeps
  // the key focus on a right press over one and clicks it again while the
  // pointer rests on it.
  virtual bool isTextView() const { return false; }

  // Attribute and event handlers ---------------------------------------------

  [[nodiscard]] virtual CError* attrColor(CAttrValue& value);
  [[nodiscard]] virtual CError* attrDebugArea(CAttrValue& value);
  [[nodiscard]] virtual CError* attrImageSet(CAttrValue& value);
  [[nodiscard]] virtual CError* attrImageSetRange(CAttrValue& value);
  [[nodiscard]] virtual CError* attrIsGradientAnimated(CAttrValue& value);
  // Window, popup and error-window events (ViewWindowEvents.cpp).
  [[nodiscard]] virtual CError* onCloseWindow();
  [[nodiscard]] virtual CError* onDropFiles(CAttrList& parameters);
  [[nodiscard]] virtual CError* onDynamicPaletteUpdated();
  [[nodiscard]] virtual CError* onGradientTimer();
  // The base's uses, then the gradient's.
  [[nodiscard]] CError* onRenderTick() override;
  [[nodiscard]] virtual CError* onMinimizeWindow();
  [[nodiscard]] virtual CError* onPreCloseWindow(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPopupClosed();
  [[nodiscard]] virtual CError* onPopupCreated(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPopupToggle(CAttrList& parameters);
  [[nodiscard]] virtual CError* onPopupResult(CAttrList& parameters);
  [[nodiscard]] virtual CError* onRequestViewAreaUpdates();

  // Window events: close answers, scroller, error window ---------------------

  // Confirms or denies the close request of a "pre-close-window" event;
  // bridged: posted to the closer, for answers given later from elsewhere.
  [[nodiscard]] CError* answerCloseRequest(CAttrList& parameters, bool confirm, bool bridged);
  // "update-scroller" to the view's listeners.
  [[nodiscard]] CError* updateScroller();
  // "mouse-wheel" with parameters on the scroller bar; nothing without one.
  [[nodiscard]] CError* passMouseWheelToScroller(CAttrList& parameters);
  // The ".scroller-v.bar" view of a scrollable view, or null.
  CView* findScrollerBar();
  // Takes report; its first line goes to the error window ("popup-toggle"
  // with "win-error-message-tag"). False when the report has no text.
  bool showErrorWindow(CError* report, const CString& title, bool copyAllowed);
  // Nested "popup-result" forwards allowed before a cycle is cut.
  static constexpr int32_t kMaxPopupResultLevels = 16;

  // Window links ---------------------------------------------------------------

  // The object named by the root view's "window", or null.
  CWindowRenderer* getWindowRenderer();
  CHIDInfo* getHIDInfo();
  // Pointer position in window pixels; local: relative to the clip (useClip)
  // or total rectangle. Without an open native window (-1, -1) and false.
  bool getMousePos(double& x, double& y, bool useClip, bool local);
  void setMousePos(double x, double y);
  void setMousePosLocal(double x, double y);
  void setMousePosScreen(double x, double y);
  bool isPointerInWindow();
  double getPointerScale();
  void getWindowOrigin(double& x, double& y);
  void* getNativeWindow();
  void* const* getNativeHandles();
  CView* getMainRootView();
  void setCursorVisible(bool visible);
  // The full name of the popup the view opened last; empty when none.
  const CString& lastPopupName() const;
  // Whether a popup this view opened (locally, or under tag in the main
  // root's popup map) still exists.
  bool hasOpenPopup(const CString& tag);

  // Colours --------------------------------------------------------------------

  // Colour index of the record in its current state (Part of the text
  // views' contract); "WRONG COLOR INDEX …" when out of range.
  static const CColor* getSlotColor(CViewColors* record, int32_t index);
  CViewColors* colors() const { return mColors; }
  bool isColorShared() const { return mColorShared; }
  // Unless the record is shared: the colour state's index, added when new.
  int32_t selectColorState(const CString& name);

  // Clip slots -------------------------------------------------------------------

  int32_t addClipArea();
  // n >= 2 only; rect in view coordinates.
  void setClipArea(int32_t n, const CLayoutRect& rect);
  void clearClipArea(int32_t n);
  // The slot's current rectangle in context coordinates cut to the context
  // clip; false (out unchanged) when empty.
  static bool clipSlotToContext(const CViewClipSlot& slot, const CSector* context, CIntRect& out);
  static bool getOpaqueRectInContext(const CViewClipSlot& slot, const CSector* context, CIntRect& out);
  CViewClipSlot& clipSlot(int32_t n) { return *mClipSlots[n]; }
  int32_t clipSlotCount() const { return mClipSlots.count(); }
  // The slot update of a layout result.
  void updateClipSlots(const CLayoutRect& total, const CLayoutRect& clip);

  // Drawing (tile workers unless noted) --------------------------------------------

  // Resolves the colour record and notes the colour states drawView passes
  // to the lookups: the current look's, and during a morph the target's.
  // Main thread, before prepare.
  void prepareColorStates();
  // Draws the view into the tile: opacity through offscreen A, a look morph
  // as the cross-fade of both states through B and C, the debug mark.
  void drawView(CSector* context);
  // The colour of slot in the state the tile is drawing.
  const CColor* slotColorIn(const CSector* context, int32_t slot);
  void drawBrightenRect(CSector* context, int32_t n);
  // XORs the visible part of slot n with R 0xFF, G 0xFF, B 0x40 (fourth
  // byte 0xFF), without blending: text selections and carets.
  void xorClipArea(CSector* context, int32_t n);
  void fillRect(CSector* context, int32_t n, const CColor* color, uint32_t shade);
  void drawLine(CSector* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const CColor* color,
                uint32_t shade, double opacity);
  // Main thread (prepare): queues every layer of image n for this paint.
  void drawImageSet(CViewImageList& list, int32_t n, bool useRange, bool opacityIsFinal, const CColor* color,
                    double opacity);
  void prepareImageLayer(CPrepareJob*& job, CImageLayer* layer, const CColor* color, bool disabledText,
                         bool opacityIsFinal, double opacity);
  void drawImage(CSector* context, const CViewImageList& list, int32_t x, int32_t y, int32_t n, bool tileX,
                 bool tileY);
  bool getAlignedImageCoords(int32_t n, bool useRange, int32_t alignH, int32_t alignV, int32_t slot, int32_t& x,
                             int32_t& y);
  void getImageSize(int32_t n, bool useRange, double& width, double& height, bool scaled);
  // Shrinks image n to fit the view's area when the area is smaller than the
  // image in either direction (by more than a pixel's rounding); else draws it
  // at the drawing scale. Run after the area changed.
  void fitImageToArea(int32_t n, bool useRange);
  double imageFit() const { return mImageFit; }
  void setImageFit(double fit) { mImageFit = fit; }
  void getImageFrame(int32_t n, bool useRange, const CColor*& color, int32_t& shade);
  // Picks the curve's routine and applies the view's draw opacity.
  void drawCurve(CCurveInfo& curve, bool thin, bool graph, bool gradient, uint8_t mode, double a, double b,
                 double c);
  static void callDrawer(CSector* context, const CCurveInfo& curve);
  // Image n (shifted by the range when asked), or null.
  CImage* findImage(int32_t n, bool useRange);

  // Debug dump -------------------------------------------------------------------------

  // Console lines of object (null: this view) and its subtree as XML-like
  // elements, a view with its area's lines; extra lines (may be null) come
  // first. depth 0 adds the opening and closing lines.
  [[nodiscard]] virtual CError* dumpDebug(CObject* object, int32_t depth, const CStringArray* extra);

  // Accessors ------------------------------------------------------------------------

  CSectorMap* sectorMap() const { return mSectorMap; }
  CWindowSharedData* sharedData() const { return mShared; }
  CView* parentViewObject() const { return mParent; }
  CView* rootViewObject() const { return mRoot; }
  CImageSet* imageSet() const { return mImageSet; }
  // What the image-set attribute resolves to; set directly by tests.
  void setImageSet(CImageSet* set) { mImageSet = set; }
  bool isGradientAnimated() const { return mGradientAnimated; }
  bool isWindowDraggable() const { return mWindowDraggable; }
  bool isAutoRatioX() const { return mAutoRatioX; }
  bool isAutoRatioY() const { return mAutoRatioY; }
  bool isLocalPopupOpen() const { return mLocalPopupOpen; }
  bool areAreaUpdatesRequested() const { return mAreaUpdatesRequested; }
  double gradientStart() const { return mGradientStart; }
  bool isDrawnDisabled() const { return mDrawnDisabled; }
  void setDrawnDisabled(bool on) { mDrawnDisabled = on; }
  bool isPrepared() const { return mPrepared; }
  void setPrepared(bool on) { mPrepared = on; }
  const CLayoutRect& lastClipRect() const { return mLastClip; }
  const CLayoutRect& lastTotalRect() const { return mLastTotal; }

private:
  void destroyClipSlots();
  // Image size of layer 0 at the window's drawing scale.
  void scaledImageSize(const CImage* image, int32_t& width, int32_t& height);
  void destroySectorMap();

  CWindowSharedData* mShared = nullptr;
  CSectorMap* mSectorMap = nullptr;
  CArray<CViewClipSlot*, 8> mClipSlots;
  CViewColors* mColors = nullptr;
  double mGradientStart = 0.0;
  // Image layers are drawn at the drawing scale times this.
  double mImageFit = 1.0;
  CImageSet* mImageSet = nullptr;
  bool mAutoRatioX = false;
  bool mAutoRatioY = false;
  bool mColorShared = false;
  bool mDrawnDisabled = false;
  bool mGradientAnimated = false;
  bool mLocalPopupOpen = false;
  bool mPrepared = false;
  bool mAreaUpdatesRequested = false;
  bool mWindowDraggable = false;
  CLayoutRect mLastClip;
  CLayoutRect mLastTotal;
  CMap<CString, CString> mPopups; // window tag -> window path
  CView* mParent = nullptr;
  CString* mLocalPopupPath = nullptr;
  CView* mRoot = nullptr;
  int32_t mColorStateCurrent = 0;
  int32_t mColorStateTarget = 0;
};

} // namespace zan
