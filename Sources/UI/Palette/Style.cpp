/*
 * Turns three palette feature colours and three boolean settings into the drawing attributes that
 * views read, then redraws every window of the shared window list after each change. Each
 * attribute handler and the palette-updated event run update, which reads all six switches again,
 * sets the derived attributes through setDerived and then invalidates views. A feature colour
 * counts as on while its brightness is positive; when the colour cannot be found, FlatPanels
 * counts as on and the other two as off. init binds the targets that update and redrawWindows look
 * up.
 */
#include "Sources/UI/Palette/Style.h"

#include "Sources/UI/Palette/DynamicColor.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Views/ViewBasePlacement.h"
#include "Sources/UI/Window/WindowSharedData.h"

namespace zan {

namespace {

// Adapts a CStyle member handler to the plain handler signature the class record binds; the object
// is cast to CStyle without a check.
template <CError* (CStyle::*Handler)(CAttrValue&)>
[[nodiscard]] CError* styleBindHandler(CObject* object, CAttrValue& value)
{
  if (CError* e = (static_cast<CStyle*>(object)->*Handler)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A missing colour yields whenMissing rather than off, so each switch picks its own default.
bool switchOf(CTarget<CDynamicColor*>& target, bool whenMissing)
{
  const CDynamicColor* color = target.find();
  return color ? color->isPositiveBrightness() : whenMissing;
}

} // namespace

CObject* CStyle::createObject()
{
  return createInPool<CStyle>();
}

void CStyle::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  auto& h = record->attrHandlers;
  h.bind("ui-flat-panels", &styleBindHandler<&CStyle::attrUiFlatPanels>);
  h.bind("ui-shadows", &styleBindHandler<&CStyle::attrUiShadows>);
  h.bind("ui-spotlight", &styleBindHandler<&CStyle::attrUiSpotlight>);
  h.bind("ui-textures", &styleBindHandler<&CStyle::attrUiTextures>);
  // init routes the palette target's "dynamic-palette-updated" to this event, so any palette
  // change recomputes the style.
  record->events.bindPlain("palette-updated", [](CObject* object) -> CError* {
    if (CError* e = static_cast<CStyle*>(object)->onPaletteUpdated())
      return ZAN_ERROR_PASS(e, gEmptyString);
    return nullptr;
  });
}

CError* CStyle::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mPalette.init(this, CString("ui.palette"), gEmptyString, nullptr, gEmptyString);
  mPalette.required = 1;
  mPalette.listen(CString("dynamic-palette-updated"), CString("palette-updated"));
  mFlatPanels.init(this, CString("ui.palette.FlatPanels"), gEmptyString, nullptr, gEmptyString);
  mLargerPanelBorder.init(this, CString("ui.palette.LargerPanelBorder"), gEmptyString, nullptr, gEmptyString);
  mMeterInnerBorder.init(this, CString("ui.palette.MeterInnerBorder"), gEmptyString, nullptr, gEmptyString);
  mWindowSharedData.init(this, CString("ui.window-shared-data"), gEmptyString, nullptr, gEmptyString);
  mWindowSharedData.required = 1;
  return nullptr;
}

CError* CStyle::update()
{
  // Example: the flat-panels colour found with brightness 0 gives false; the colour not found
  // gives true.
  const bool flat = switchOf(mFlatPanels, true);
  const bool larger = switchOf(mLargerPanelBorder, false);
  const bool meter = switchOf(mMeterInnerBorder, false);
  if (CError* e = setDerived(flat, larger, meter, getAttrBool("ui-shadows"), getAttrBool("ui-spotlight"),
                             getAttrBool("ui-textures")))
    return ZAN_ERROR_PASS(e, getFullName());
  redrawWindows();
  return nullptr;
}

// Worked texture opacity: textures off and flat gives 0.0, textures off and not flat 0.33,
// textures on and flat 0.75, textures on and not flat 1.0.
CError* CStyle::setDerived(bool flat, bool larger, bool meter, bool shadows, bool spotlight, bool textures)
{
  struct CText
  {
    const char* name;
    const char* value;
  };
  const CText before[] = {
      {"frame-spread", larger ? "0.25" : "1"},
      {"title-frame-caption-border", larger ? "B4 R0.5" : "B5.5"},
      {"title-frame-overlay-spread", larger ? "-1.75" : "-1"},
      {"meter-inner-border", meter ? "1" : "0"},
      {"meter-inner-border-spread", meter ? "3" : "2"},
      {"meter-inner-border-spread2", meter ? "5" : "4"},
  };
  for (const CText& t : before)
    if (CError* e = setAttribute(CString(t.name), CString(t.value), true))
      return e;
  // The hidden flags are the inverse of the settings: spotlight on gives is-global-light-hidden 0.
  if (CError* e = setAttrInt(CString("is-global-light-hidden"), spotlight ? 0 : 1, true))
    return e;
  if (CError* e = setAttrInt(CString("is-shadow-hidden"), shadows ? 0 : 1, true))
    return e;
  const double textureOpacity = textures ? (flat ? 0.75 : 1.0) : (flat ? 0.0 : 0.33);
  // overlay-gradient-opacity is 0 for flat panels whatever the spotlight; otherwise the spotlight
  // lowers it from 1.0 to 0.66.
  const struct
  {
    const char* name;
    double value;
  } numbers[] = {
      {"overlay-gradient-opacity", flat ? 0.0 : (spotlight ? 0.66 : 1.0)},
      {"scroller-shadow-opacity", shadows ? 0.33 : 0.0},
      {"overlay-texture-opacity", textureOpacity},
      {"overlay-texture-opacity-bg", textures ? 1.0 : 0.0},
  };
  for (const auto& n : numbers)
    if (CError* e = setAttrDouble(CString(n.name), n.value, true))
      return e;
  // Flat or textured panels use "Panel", and only the non-flat, untextured case uses
  // "RealisticPanel"; the gradient colour below depends on textures alone.
  const char* panelColor = textures || flat ? "Panel" : "RealisticPanel";
  if (CError* e = setAttribute(CString("panel-color"), CString(panelColor), true))
    return e;
  const char* gradientColor = textures ? "PanelGradient" : "RealisticPanelGradient";
  if (CError* e = setAttribute(CString("panel-gradient-color"), CString(gradientColor), true))
    return e;
  return nullptr;
}

void CStyle::redrawWindows()
{
  // Without the shared data nothing is redrawn and no error is returned.
  CWindowSharedData* shared = mWindowSharedData.find();
  if (!shared)
    return;
  for (int32_t i = 0; i < shared->windowList.count(); ++i) {
    // Window list entries are looked up by name, and a name that finds no object is skipped; only
    // a renderer whose parent is a CViewBasePlacement gets that view and its subtree invalidated.
    CObject* renderer = findObject(shared->windowList[i]);
    if (!renderer)
      continue;
    if (auto* view = dynamic_cast<CViewBasePlacement*>(renderer->parent)) {
      view->invalidate();
      view->invalidateSubtree();
    }
  }
}

// The incoming value is not read; update takes every switch from the attributes again.
CError* CStyle::attrUiFlatPanels(CAttrValue&)
{
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStyle::attrUiShadows(CAttrValue&)
{
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStyle::attrUiSpotlight(CAttrValue&)
{
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStyle::attrUiTextures(CAttrValue&)
{
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CStyle::onPaletteUpdated()
{
  if (CError* e = update())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
