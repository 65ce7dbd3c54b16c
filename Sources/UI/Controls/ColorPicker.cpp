/*
 * Implements the colour editor's controller, which ties a palette colour to its views. initChilds
 * resolves each referenced view from a path attribute, subscribes to the child events under the
 * picker's own event names and loads the selected list entry. loadColor copies that colour's
 * features and values into the sliders, check box, read-out and selector positions. Slider,
 * check-box and drag events only raise flags. The update timer's tick then writes each flagged
 * property into the colour inside one palette change, and the tone-write guard stops the reload
 * that write causes from moving the selectors. Pointer handlers turn presses and drags on the
 * square and strip into selector moves.
 */
#include "Sources/UI/Controls/ColorPicker.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Other/Raster/Color.h"
#include "Sources/UI/Controls/Button.h"
#include "Sources/UI/Controls/ColorFill.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/Picture.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/EventParams.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Text/ReadOut.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Window/UpdateTimer.h"

#include <cmath>
#include <string>

namespace zan {

namespace {

// A channel in 0..1 becomes a byte, rounding halves away from zero: 0.5 gives floor(128.0) = 128,
// and -0.5 gives -floor(128.0) = -128.
int32_t roundByte(double c)
{
  return int32_t(c >= 0 ? std::floor(c * 255.0 + 0.5) : -std::floor(0.5 - c * 255.0));
}

} // namespace

CColorPicker::CColorPicker() = default;

// Targets drop their subscriptions as they go, in reverse order of the fields.
CColorPicker::~CColorPicker() = default;

CObject* CColorPicker::createObject()
{
  return createZeroedInPool<CColorPicker>();
}

void CColorPicker::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  // Alphabetical, as the names are listed.
  record->events.bindPlain("brightness-update", &controlPlainStub<CColorPicker, &CColorPicker::onBrightnessUpdate>);
  record->events.bindPlain("color-index-update", &controlPlainStub<CColorPicker, &CColorPicker::onColorIndexUpdate>);
  record->events.bindPlain("color-readout-changed",
                           &controlPlainStub<CColorPicker, &CColorPicker::onColorReadoutChanged>);
  record->events.bindPlain("contrast-update", &controlPlainStub<CColorPicker, &CColorPicker::onContrastUpdate>);
  record->events.bindPlain("enabled-update", &controlPlainStub<CColorPicker, &CColorPicker::onEnabledUpdate>);
  record->events.bindPlain("opacity-update", &controlPlainStub<CColorPicker, &CColorPicker::onOpacityUpdate>);
  record->events.bindPlain("palette-updated-from-param",
                           &controlPlainStub<CColorPicker, &CColorPicker::onPaletteUpdatedFromParam>);
  record->events.bindPlain("update-timer", &controlPlainStub<CColorPicker, &CColorPicker::onUpdateTimer>);
}

// Life cycle ------------------------------------------------------------------------------

CError* CColorPicker::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mToneWriteGuard = false;
  mSquareDrag = false;
  mStripDrag = false;
  // All five flags start raised. A successful first load clears only contrast, opacity and tone,
  // so the first tick still writes brightness and enabled from the controls; if the load finds no
  // entry, every flag stays raised.
  for (bool& flag : mFlags)
    flag = true;
  return nullptr;
}

CError* CColorPicker::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Pairs each target with the picker attribute that holds its path.
  struct Ref
  {
    CTargetBase* target;
    const char* attr;
  };
  const Ref refs[] = {{&mColorFill, "color-fill"},
                      {&mColorList, "color-list"},
                      {&mColorListView, "color-list-object"},
                      {&mReadout, "color-readout"},
                      {&mGrad, "grad"},
                      {&mGradSelector, "grad-selector"},
                      {&mSpectrum, "spectrum"},
                      {&mSpectrumSelector, "spectrum-selector"},
                      {&mUpdateTimer, "update-timer"},
                      {&mBrightnessParam, "brightness-param"},
                      {&mContrastParam, "contrast-param"},
                      {&mEnabledCheckbox, "enabled-checkbox"},
                      {&mOpacityParam, "opacity-param"},
                      {&mGroupBrightness, "edit-group-brightness"},
                      {&mGroupContrast, "edit-group-contrast"},
                      {&mGroupEnabled, "edit-group-enabled"},
                      {&mGroupOpacity, "edit-group-opacity"},
                      {&mGroupTone, "edit-group-tone"}};
  for (const Ref& r : refs) {
    // The path comes from this picker's attribute r.attr; every reference is marked required.
    r.target->init(this, gEmptyString, gEmptyString, this, CString(r.attr));
    r.target->required = 1;
  }
  // Done before any colour loads, so the selectors and the fill have a place even when the load
  // finds no entry.
  setGradPosition(0.0, 0.0);
  setSpecPosition(0.0, 0.0);
  // Each child event is renamed to one of the picker's own events bound in initObjectClass.
  mColorListView.listen(CString("selected-paragraph-changed"), CString("color-index-update"));
  mBrightnessParam.listen(CString("value-changed"), CString("brightness-update"));
  mReadout.listen(CString("text-changed"), CString("color-readout-changed"));
  mContrastParam.listen(CString("value-changed"), CString("contrast-update"));
  mEnabledCheckbox.listen(CString("state-changed"), CString("enabled-update"));
  mOpacityParam.listen(CString("value-changed"), CString("opacity-update"));
  mUpdateTimer.listen(CString("tick"), CString("update-timer"));
  // The first load goes through the same handler as a change of list selection.
  if (CError* e = runEvent(CString("color-index-update")))
    return ZAN_ERROR_PASS(e, getFullName());
  // A palette change from its parameter reloads the current colour, like a new selection.
  listenObject(CString("ui.palette"), CString("palette-updated-from-param"), CString("palette-updated-from-param"));
  return nullptr;
}

// Positions -------------------------------------------------------------------------------

void CColorPicker::setGradPosition(double x, double y)
{
  // The pixel point at the current scale becomes saturation and value; the selector's borders come
  // from the model, not the raw point, and are scaled by the drawing scale.
  squarePointToModel(x, y, uiScale(), mSaturation, mValue);
  double left = 0.0;
  double top = 0.0;
  squareSelectorBorders(mSaturation, mValue, left, top);
  if (CPicture* selector = mGradSelector.getChecked())
    if (CViewArea* a = selector->area()) {
      a->setOuterBorderLeft(left * uiScale());
      a->setOuterBorderTop(top * uiScale());
    }
}

// The strip is vertical, so x is ignored and the hue comes from y alone.
void CColorPicker::setSpecPosition(double, double y)
{
  const double h = stripPointToHue(y, uiScale());
  // The hue colour is kept in mHueColor for the tone text and copied into the fill as rounded
  // bytes.
  CColor::fromHue(h, mHueColor.r, mHueColor.g, mHueColor.b);
  if (CColorFill* fill = mColorFill.getChecked()) {
    fill->fillColor().setCurved(roundByte(mHueColor.r), roundByte(mHueColor.g), roundByte(mHueColor.b), 0.5, 1.0,
                                0.0);
    fill->invalidate();
  }
  if (CPicture* selector = mSpectrumSelector.getChecked())
    if (CViewArea* a = selector->area())
      a->setOuterBorderTop(stripSelectorTop(h) * uiScale());
}

// Loading a colour --------------------------------------------------------------------------

CError* CColorPicker::setShared(CUIParam* param, double value)
{
  // A missing slider is skipped without a report.
  if (!param)
    return nullptr;
  if (CError* e = param->setAttrDouble("shared-attribute-value", value, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CColorPicker::loadColor()
{
  CTextView* listView = mColorListView.getChecked();
  CValueList* list = mColorList.getChecked();
  // A missing list view, layout or selection gives index -1, hence an empty entry; that splits to
  // fewer than two pieces and the load changes nothing.
  const int32_t i = listView && listView->layout() ? listView->layout()->SelectedParagraph : -1;
  CString entry;
  if (list && i >= 0 && i < list->items.count())
    entry = list->items[i];
  CStringArray pieces;
  // An entry must split into exactly two pieces on ';'; e.g. "A;B" names the palette colour at
  // "ui.palette.B".
  entry.split(pieces, ';', false, true);
  if (pieces.count() != 2)
    return nullptr;

  CString path("ui.palette.");
  path.append(pieces[1]);
  // The colour target is re-pointed on each load; a path that does not resolve leaves the views as
  // they were.
  mColor.init(this, path, gEmptyString, this, gEmptyString);
  mColor.required = 1;
  CDynamicColor* color = mColor.getChecked();
  if (!color)
    return nullptr;
  const bool b = color->hasFeature(CDynamicColor::kFeatureBrightness);
  const bool c = color->hasFeature(CDynamicColor::kFeatureContrast);
  const bool en = color->hasFeature(CDynamicColor::kFeatureToggle);
  const bool o = color->hasFeature(CDynamicColor::kFeatureOpacity);
  const bool t = color->hasFeature(CDynamicColor::kFeatureTone);

  if (CReadOut* readout = mReadout.getChecked())
    if (CError* e = readout->setAttribute(CString("title"), color->getAttrString("tone"), true))
      return ZAN_ERROR_PASS(e, getFullName());
  const double brightness = color->getAttrDouble("brightness");
  // The slider position comes from the colour's brightness within its editable minimum and
  // maximum.
  if (CError* e = setShared(mBrightnessParam.getChecked(),
                            brightnessToSlider(brightness, color->editableBrightnessMin(),
                                               color->editableBrightnessMax())))
    return ZAN_ERROR_PASS(e, getFullName());
  const int32_t enabled = color->isPositiveBrightness() ? 1 : 0;
  // Both the check box and its parent get the enabled state.
  if (CButton* box = mEnabledCheckbox.getChecked()) {
    if (CError* e = box->setAttrInt("is-active", enabled, true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CObject* parent = box->parent)
      if (CError* e = parent->setAttrInt("checked", enabled, true))
        return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = setShared(mContrastParam.getChecked(), contrastToSlider(color->getAttrDouble("contrast"))))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = setShared(mOpacityParam.getChecked(), opacityToSlider(color->getAttrDouble("opacity"))))
    return ZAN_ERROR_PASS(e, getFullName());

  struct Write
  {
    CView* view;
    const char* attr;
    int32_t value;
  };
  CView* groupBrightness = mGroupBrightness.getChecked();
  CView* groupEnabled = mGroupEnabled.getChecked();
  // Each feature shows or hides its controls; e.g. a colour without the tone feature sets the
  // square and strip to opacity 0 and hides both selectors.
  const Write writes[] = {{mGrad.getChecked(), "opacity", t},
                          {mSpectrum.getChecked(), "opacity", t},
                          {mGradSelector.getChecked(), "is-hidden", !t},
                          {mSpectrumSelector.getChecked(), "is-hidden", !t},
                          {groupBrightness, "opacity", b},
                          {mGroupContrast.getChecked(), "opacity", c},
                          {groupEnabled, "opacity", b},
                          {mGroupOpacity.getChecked(), "opacity", o},
                          {mGroupTone.getChecked(), "opacity", t},
                          // The check box stands in for the brightness slider.
                          {groupBrightness, "is-hidden", en},
                          {groupEnabled, "is-hidden", !en}};
  // Views that do not resolve are skipped; the first failing write stops the remaining ones.
  for (const Write& w : writes)
    if (w.view)
      if (CError* e = w.view->setAttrInt(w.attr, w.value, true))
        return ZAN_ERROR_PASS(e, getFullName());

  // Moves the selectors to the tone just written into the read-out.
  updateFromReadout();
  // The next tick does not write contrast, opacity or tone back from the freshly loaded controls;
  // brightness and enabled flags are left as they were.
  mFlags[kContrast] = false;
  mFlags[kOpacity] = false;
  mFlags[kTone] = false;
  return nullptr;
}

void CColorPicker::updateFromReadout()
{
  // Set while the tick writes the tone, so the reload that write causes does not move the
  // selectors the user is dragging.
  if (mToneWriteGuard)
    return;
  CReadOut* readout = mReadout.getChecked();
  CHSV hsv;
  // Without a read-out, or with a tone text that does not parse, the selectors stay where they
  // are.
  if (!readout || !hsvFromToneText(readout->getAttrString("title"), hsv))
    return;
  const double s = uiScale();
  // Hue, saturation and value become pixel points, and the two setters turn them back into the
  // model and selector borders.
  setSpecPosition(0.0, stripPointOfHue(hsv.h, s));
  double x = 0.0;
  double y = 0.0;
  squarePointOfModel(hsv.s, hsv.v, s, x, y);
  setGradPosition(x, y);
}

bool CColorPicker::toneEditable()
{
  CDynamicColor* color = mColor.find();
  return color && color->hasFeature(CDynamicColor::kFeatureTone);
}

CError* CColorPicker::updateReadout()
{
  if (!toneEditable())
    return nullptr;
  CString text;
  // The text is built from the hue colour, saturation and value as the selectors left them.
  toneFromModel(mHueColor, mSaturation, mValue, &text);
  if (CReadOut* readout = mReadout.getChecked())
    if (CError* e = readout->setAttribute(CString("title"), text, true))
      return ZAN_ERROR_PASS(e, getFullName());
  mFlags[kTone] = false;
  return nullptr;
}

// Events ------------------------------------------------------------------------------------

CError* CColorPicker::onBrightnessUpdate()
{
  // Only raises the flag; the next timer tick does the write.
  mFlags[kBrightness] = true;
  return nullptr;
}

CError* CColorPicker::onContrastUpdate()
{
  mFlags[kContrast] = true;
  return nullptr;
}

CError* CColorPicker::onEnabledUpdate()
{
  mFlags[kEnabled] = true;
  return nullptr;
}

CError* CColorPicker::onOpacityUpdate()
{
  mFlags[kOpacity] = true;
  return nullptr;
}

CError* CColorPicker::onColorIndexUpdate()
{
  // A new list selection loads that colour into the controls.
  if (CError* e = loadColor())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CColorPicker::onPaletteUpdatedFromParam()
{
  if (CError* e = loadColor())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CColorPicker::onColorReadoutChanged()
{
  // Returns before find() is used, so the colour exists below.
  if (!toneEditable())
    return nullptr;
  CReadOut* readout = mReadout.getChecked();
  if (!readout)
    return nullptr;
  // Written at once; the selectors follow at the next load.
  if (CError* e = mColor.find()->setAttribute(CString("tone"), readout->getAttrString("title"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CDynamicColor* CColorPicker::tickColor()
{
  if (CDynamicColor* color = mColor.find())
    return color;
  // The console line carries the picker's full name when it has one.
  const CString& name = getFullName();
  if (name.isEmpty())
    writeConsole("target null", true);
  else
    writeConsole((std::string("target null // ") + name.getNarrow().narrow()).c_str(), true);
  return nullptr;
}

CError* CColorPicker::onUpdateTimer()
{
  // The palette writes its parameter and tells its views once for the whole
  // tick, however many colours the writes recompute (the colours following
  // the edited one recompute with it).
  CDynamicColor* color = mColor.find();
  CDynamicPalette* palette = color ? color->palette() : nullptr;
  // Opened only when the colour resolves to one with a palette; the matching endChanges below then
  // flushes the whole tick at once.
  if (palette)
    palette->beginChanges();
  bool toneWritten = false;
  // An early return in writeFlagged leaves the later flags raised for the next tick.
  CError* failure = writeFlagged(toneWritten);
  if (palette) {
    // The reload the tone write causes comes at the end: the guard still holds.
    mToneWriteGuard = toneWritten;
    CError* e = palette->endChanges();
    // Cleared even when endChanges fails.
    mToneWriteGuard = false;
    if (e) {
      e = ZAN_ERROR_PASS(e, getFullName());
      // The first failure is the tick's report.
      if (failure) {
        // A later failure is printed and destroyed here, so only one report leaves the tick.
        CError::print(e);
        CError::destroy(e);
      } else {
        failure = e;
      }
    }
  }
  return failure;
}

CError* CColorPicker::writeFlagged(bool& toneWritten)
{
  // The read-out is refreshed from the model first, so the text written into the colour is the one
  // the selectors show.
  if (mFlags[kTone]) {
    if (CError* e = updateReadout())
      return ZAN_ERROR_PASS(e, getFullName());
    CDynamicColor* color = tickColor();
    // A missing colour ends the tick's writes with no report beyond the console line; the
    // remaining flags stay raised.
    if (!color)
      return nullptr;
    if (color->hasFeature(CDynamicColor::kFeatureTone)) {
      CReadOut* readout = mReadout.getChecked();
      const CString text = readout ? readout->getAttrString("title") : CString();
      // Guarded, so the read-out reload this write may cause does not move the selectors.
      mToneWriteGuard = true;
      CError* e = color->setAttribute(CString("tone"), text, true);
      mToneWriteGuard = false;
      toneWritten = true;
      if (e)
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (mFlags[kBrightness]) {
    CDynamicColor* color = tickColor();
    if (!color)
      return nullptr;
    // Cleared before writing, so a failed write is not retried on the next tick.
    mFlags[kBrightness] = false;
    // Colours with the toggle feature take their brightness from the check box branch instead.
    if (color->hasFeature(CDynamicColor::kFeatureBrightness) && !color->hasFeature(CDynamicColor::kFeatureToggle)) {
      CUIParam* param = mBrightnessParam.getChecked();
      // A missing slider counts as position 0.
      const double n = param ? param->getAttrDouble("shared-attribute-value") : 0.0;
      const int32_t b = sliderToBrightness(n, color->editableBrightnessMin(), color->editableBrightnessMax());
      if (CError* e = color->setAttrInt("brightness", b, true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (mFlags[kContrast]) {
    CDynamicColor* color = tickColor();
    if (!color)
      return nullptr;
    mFlags[kContrast] = false;
    if (color->hasFeature(CDynamicColor::kFeatureContrast)) {
      CUIParam* param = mContrastParam.getChecked();
      const double n = param ? param->getAttrDouble("shared-attribute-value") : 0.0;
      if (CError* e = color->setAttrDouble("contrast", sliderToContrast(n), true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (mFlags[kEnabled]) {
    CDynamicColor* color = tickColor();
    if (!color)
      return nullptr;
    mFlags[kEnabled] = false;
    if (color->hasFeature(CDynamicColor::kFeatureBrightness) && color->hasFeature(CDynamicColor::kFeatureToggle)) {
      CButton* box = mEnabledCheckbox.getChecked();
      // An active check box sets the colour's editable maximum as its brightness, an inactive one
      // the minimum.
      const char* source = box && box->isActive() ? "editable-brightness-max" : "editable-brightness-min";
      if (CError* e = color->setAttrDouble("brightness", color->getAttrDouble(source), true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  if (mFlags[kOpacity]) {
    CDynamicColor* color = tickColor();
    if (!color)
      return nullptr;
    mFlags[kOpacity] = false;
    if (color->hasFeature(CDynamicColor::kFeatureOpacity)) {
      CUIParam* param = mOpacityParam.getChecked();
      const double n = param ? param->getAttrDouble("shared-attribute-value") : 0.0;
      if (CError* e = color->setAttrDouble("opacity", sliderToOpacity(n), true))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }
  return nullptr;
}

// Pointer -----------------------------------------------------------------------------------

bool CColorPicker::pointerIn(CView* view, CAttrList& parameters, double& x, double& y)
{
  // Both stay -1 when either view has no area.
  x = -1.0;
  y = -1.0;
  CViewArea* own = area();
  CViewArea* other = view ? view->area() : nullptr;
  if (!own || !other)
    return false;
  // The event's point is relative to the picker; the view's outer area
  // includes its outer borders.
  const CLayoutRect& r = other->totalRect();
  const CLayoutRect& p = own->totalRect();
  // E.g. picker at x 100, square at x 130 and event x 40: x = 40 + 100 - 130 = 10 inside the
  // square.
  x = eventDouble(parameters, "x") + p.x - r.x;
  y = eventDouble(parameters, "y") + p.y - r.y;
  // Half-open bounds: x equal to the width is already outside.
  return x >= 0.0 && y >= 0.0 && x < r.width && y < r.height;
}

CError* CColorPicker::onMousePress(CAttrList& parameters)
{
  double x = 0.0;
  double y = 0.0;
  // The square is checked before the strip. A press on either one is taken even when the tone
  // cannot be edited, and then does not reach the base view.
  if (pointerIn(mGrad.find(), parameters, x, y)) {
    if (toneEditable()) {
      mSquareDrag = true;
      setGradPosition(x, y);
      mFlags[kTone] = true;
    }
    return nullptr;
  }
  if (pointerIn(mSpectrum.find(), parameters, x, y)) {
    if (toneEditable()) {
      mStripDrag = true;
      setSpecPosition(x, y);
      mFlags[kTone] = true;
    }
    return nullptr;
  }
  // Presses outside both areas go to the view's own handling.
  if (CError* e = CView::onMousePress(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CColorPicker::onMouseMove(CAttrList& parameters)
{
  double x = 0.0;
  double y = 0.0;
  if (mSquareDrag) {
    // The inside test is ignored, so the drag keeps following the pointer past the square's edges.
    pointerIn(mGrad.find(), parameters, x, y);
    setGradPosition(x, y);
    mFlags[kTone] = true;
    return nullptr;
  }
  if (mStripDrag) {
    if (toneEditable()) {
      pointerIn(mSpectrum.find(), parameters, x, y);
      setSpecPosition(x, y);
      mFlags[kTone] = true;
    }
    return nullptr;
  }
  if (CError* e = CView::onMouseMove(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CColorPicker::onMouseRelease(CAttrList& parameters)
{
  // A release ends both drags before the base view handles it.
  mSquareDrag = false;
  mStripDrag = false;
  if (CError* e = CView::onMouseRelease(parameters))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
