/*
 * Builds and keeps the CSpectrum displays for a main slot, an extra slot, import slots that show
 * spectra other instances publish through export slots, and static slots whose spectra come from
 * UI parameter text. UI parameters are registered by name and routed by onUIParamChange into
 * updateColors, updateImportSlots or updateStaticSlots. Each of these rewrites slot settings and
 * then creates, reconfigures or releases displays through updateSlotViews. Label lists named by
 * attributes mirror the visible import and loaded static slots. Events such as "freeze" fan out to
 * the live displays, and other classes store live or reference spectra into the static data
 * parameter and read displays back.
 */
#include "Sources/UI/Analysis/SpectrumContainer.h"

#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Analysis/DynListAudioExportSlots.h"
#include "Sources/UI/Analysis/Spectrum.h"
#include "Sources/UI/Analysis/SpectrumReference.h"
#include "Sources/UI/Interface/VizExchange.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Palette/ColorSwatch.h"

#include <algorithm>

namespace zan {

namespace {

// Wraps a member handler with no arguments as a plain event callback, adding the object's full
// name to any error it passes on.
template <CError* (CSpectrumContainer::*Handler)()>
CError* containerPlainHandler(CObject* object)
{
  if (CError* e = (static_cast<CSpectrumContainer*>(object)->*Handler)())
    return ZAN_ERROR_PASS(e, object->getFullName());
  return nullptr;
}

// Rounds component 0 of the element half away from zero, so 2.5 gives 3 and -2.5 gives -3; group
// -1 is the default the callers use.
int32_t containerRoundedValue(CUIParam* param, int32_t element, int32_t group = -1)
{
  return int32_t(roundHalfAwayToInt64(param->getValue(element, group)[0]));
}

// Returns the element's value text by value, so it can go straight into parsing or an attribute.
CString elementText(CUIParam* param, int32_t element)
{
  CString text;
  param->getValueText(element, text, 0, -1, 0);
  return text;
}

} // namespace

// performRegisterUIParam stores each parameter at the index of its name here. updateStaticSlots
// walks from the static colour entry through the static shift entry, so those five names must stay
// contiguous in this order.
const char* const CSpectrumContainer::kParamNames[kParamCount] = {
    "ui-param-import-slots", "ui-param-import-color", "ui-param-spec-underlay-group", "ui-param-static-color",
    "ui-param-static-data",  "ui-param-static-enable", "ui-param-static-name",        "ui-param-static-shift"};

CSpectrumContainer::CSpectrumContainer() = default;
CSpectrumContainer::~CSpectrumContainer() = default;

CObject* CSpectrumContainer::createObject()
{
  return createInPool<CSpectrumContainer>();
}

// "specimport-list-ready" and "specstatic-list-ready" are the handler names setUpList listens
// with. "update-slot-names" is where init routes the exchange's "export-slot-names-changed".
void CSpectrumContainer::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CEventMap& events = record->events;
  events.bindWithParams("freeze", [](CObject* object, CAttrList& parameters) -> CError* {
    if (CError* e = static_cast<CSpectrumContainer*>(object)->onFreeze(parameters))
      return ZAN_ERROR_PASS(e, object->getFullName());
    return nullptr;
  });
  events.bindPlain("specimport-list-ready", &containerPlainHandler<&CSpectrumContainer::onSpecimportListReady>);
  events.bindPlain("specstatic-list-ready", &containerPlainHandler<&CSpectrumContainer::onSpecstaticListReady>);
  events.bindPlain("update-slot-names", &containerPlainHandler<&CSpectrumContainer::onUpdateSlotNames>);
}

// Binds list to the path in attribute. When the path is set but no view is there yet, the handler
// runs on that view's "view-ready". An empty path leaves nothing to wait for.
void CSpectrumContainer::setUpList(CTarget<CObject*>& list, const char* attribute, const char* handler)
{
  list.init(this, gEmptyString, gEmptyString, nullptr, attribute);
  const CString path = getAttrString(attribute);
  // A list view made after the container tells when it is there.
  if (!path.isEmpty() && !list.find())
    listenObject(makeFullName(path), "view-ready", handler);
}

CError* CSpectrumContainer::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mColorSwatch.init(this, gEmptyString, gEmptyString, nullptr, "color-swatch");
  mColorSwatch.required = 1;
  mColorSwatch.find(); // a missing swatch is logged now
  // A negative count leaves the import slots empty; updateImportSlots grows them later to the
  // parameter's element count.
  const int32_t importCount = getAttrInt("import-slot-count");
  if (importCount >= 0)
    mImportSlots.resize(size_t(importCount));
  mUseUnderlay = getAttrBool("use-underlay");

  mExchange.init(this, "ui.viz-exchange", gEmptyString, nullptr, gEmptyString);
  mExchange.required = 1;
  mExchange.listen("export-slot-names-changed", "update-slot-names");

  // The main slot is always enabled. The extra slot is enabled only when "group-selector-extra"
  // names a group, and it shares the main slot's viz name.
  mMainSlot.isEnabled = true;
  mMainSlot.vizName = getAttrString("viz-name-extra");
  const CString& extraGroup = getAttrString("group-selector-extra");
  if (!extraGroup.isEmpty()) {
    mExtraSlot.groupSelector = extraGroup;
    mExtraSlot.isEnabled = true;
    mExtraSlot.vizName = mMainSlot.vizName;
  }

  // A negative maximum gives no static slots. Marking a slot static makes createSpectrum add
  // "is-static" and an empty viz name, and keeps updateSlotViews from making a secondary display.
  mStaticSlots.resize(size_t(std::max(getAttrInt("static-spectrum-count-max"), 0)));
  for (CSpectrumSlot& slot : mStaticSlots)
    slot.isStatic = true;

  setUpList(mImportList, "export-specimport-list", "specimport-list-ready");
  setUpList(mStaticList, "export-specstatic-list", "specstatic-list-ready");
  return nullptr;
}

// Builds the main, extra and import displays once the children exist. Static displays appear only
// when updateStaticSlots runs.
CError* CSpectrumContainer::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateViews())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Displays -------------------------------------------------------------------------------

CError* CSpectrumContainer::createSpectrum(CSpectrumSlot& slot, bool isSecondary, CSpectrum*& made)
{
  // Mirrors the slot's settings, which updateSlotViews later pushes to an existing display the
  // same way.
  CAttrList attributes;
  attributes.findOrInsert("is-hidden")->value.setInt(slot.isVisible ? 0 : 1);
  attributes.findOrInsert("color-index")->value.setInt(slot.colorIndex);
  attributes.findOrInsert("is-filled")->value.setInt(slot.isFilled ? 1 : 0);
  attributes.findOrInsert("is-imported")->value.setInt(slot.isImported ? 1 : 0);
  attributes.findOrInsert("export-slot")->value.setInt(slot.exportSlot);
  // Export group -1 is passed for every display the container makes.
  attributes.findOrInsert("export-group")->value.setInt(-1);
  attributes.findOrInsert("gain-shift")->value.setDouble(slot.gainShift);
  // The instance's own spectra above imported ones.
  attributes.findOrInsert("z-index")->value.setText(slot.exportSlot < 0 ? "100 ^" : "1 ^");
  if (!slot.groupSelector.isEmpty())
    attributes.findOrInsert("group-selector")->value.setString(slot.groupSelector);
  // A secondary display gets the slot's viz name; a static one gets an empty viz name instead.
  if (isSecondary) {
    attributes.findOrInsert("is-secondary")->value.setInt(1);
    attributes.findOrInsert("viz-name")->value.setString(slot.vizName);
  }
  if (slot.isStatic) {
    attributes.findOrInsert("is-static")->value.setInt(1);
    attributes.findOrInsert("viz-name")->value.setText("");
  }
  // Applied after the template's own attributes, so one template serves
  // live, secondary and static displays.
  CError* e = createChild(made, getAttrString("spectrum-tag"), "spectrum", true, &attributes, nullptr);
  // made can be set even when creation returned an error, so the scheme is cleared before the
  // error is checked.
  if (made)
    made->scheme = nullptr; // read by init only; the list ends here
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CSpectrumContainer::updateSlotViews(CSpectrumSlot& slot)
{
  // A display built for another export slot, or one whose slot is now disabled, is released
  // through the bridge, and both pointers are cleared. An enabled slot then falls through to
  // creation below.
  if (slot.builtForSlot != slot.exportSlot || !slot.isEnabled) {
    for (CSpectrum** display : {&slot.primary, &slot.secondary})
      if (*display) {
        (*display)->releaseBridged();
        *display = nullptr;
      }
    if (!slot.isEnabled)
      return nullptr;
  }
  // Existing displays only get the slot's settings pushed. The first failing attribute stops the
  // update and returns its error.
  if (slot.primary) {
    for (CSpectrum* display : {slot.primary, slot.secondary}) {
      if (!display)
        continue;
      CError* e = display->setAttrInt("is-hidden", slot.isVisible ? 0 : 1, true);
      if (!e)
        e = display->setAttrInt("color-index", slot.colorIndex, true);
      if (!e)
        e = display->setAttrInt("is-filled", slot.isFilled ? 1 : 0, true);
      if (!e)
        e = display->setAttrInt("is-imported", slot.isImported ? 1 : 0, true);
      if (!e)
        e = display->setAttrDouble("gain-shift", slot.gainShift, true);
      if (e)
        return ZAN_ERROR_PASS(e, getFullName());
    }
    return nullptr;
  }
  // The secondary display is made only for a live slot with a viz name.
  if (CError* e = createSpectrum(slot, false, slot.primary))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!slot.vizName.isEmpty() && !slot.isStatic)
    if (CError* e = createSpectrum(slot, true, slot.secondary))
      return ZAN_ERROR_PASS(e, getFullName());
  // Recorded only after both creations succeed, so a slot whose build failed is torn down and
  // rebuilt on a later call when its export slot differs.
  slot.builtForSlot = slot.exportSlot;
  return nullptr;
}

// Extra slot, then main, then imports; static slots are handled by updateStaticSlots. The first
// error stops the rest.
CError* CSpectrumContainer::updateViews()
{
  if (CError* e = updateSlotViews(mExtraSlot))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateSlotViews(mMainSlot))
    return ZAN_ERROR_PASS(e, getFullName());
  for (CSpectrumSlot& slot : mImportSlots)
    if (CError* e = updateSlotViews(slot))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// UI parameters --------------------------------------------------------------------------

void CSpectrumContainer::performRegisterUIParam(CUIParam* param)
{
  // A name that matches none of kParamNames is ignored. A later parameter with the same name
  // replaces the earlier one.
  const CString name = param->getName();
  for (int32_t i = 0; i < kParamCount; ++i)
    if (name == kParamNames[i])
      mParams[i] = param;
}

// The changed range is ignored, so a change to any element reruns the whole update for that
// parameter. A parameter that was never registered matches no index and changes nothing.
CError* CSpectrumContainer::onUIParamChange(CUIParam* param, int32_t, int32_t)
{
  if (!param)
    return nullptr;
  int32_t index = -1;
  for (int32_t i = 0; i < kParamCount && index < 0; ++i)
    if (mParams[i] == param)
      index = i;
  CError* e = nullptr;
  switch (index) {
  case kImportColorParam:
  case kUnderlayGroupParam:
    e = updateColors();
    break;
  case kImportSlotsParam:
    e = updateImportSlots();
    break;
  case kStaticColorParam:
  case kStaticDataParam:
  case kStaticEnableParam:
  case kStaticNameParam:
  case kStaticShiftParam:
    e = updateStaticSlots();
    break;
  default:
    break;
  }
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// The main slot takes element 0 of the colour parameter. Without underlay the extra slot takes
// element 1; with underlay it needs the underlay group parameter, and its absence is an error.
CError* CSpectrumContainer::updateColors()
{
  CUIParam* colors = mParams[kImportColorParam];
  if (!colors)
    return nullptr;
  mMainSlot.colorIndex = containerRoundedValue(colors, 0);
  if (!mUseUnderlay) {
    mExtraSlot.colorIndex = containerRoundedValue(colors, 1);
  } else {
    CUIParam* underlay = mParams[kUnderlayGroupParam];
    if (!underlay)
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CSpectrumContainer_updateParamState_NoUnderlayGroup Unable to find "
                                          "underlay group UI parameter.");
    // The extra slot takes the main colour of the chosen group.
    const int32_t g = containerRoundedValue(underlay, 0);
    // The underlay value is a 1-based group: 3 reads element 0 of group 2, while 0 or less gives
    // colour index 0.
    mExtraSlot.colorIndex = g > 0 ? containerRoundedValue(colors, 0, g - 1) : 0;
  }
  if (CError* e = updateImportList())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = updateViews())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Reads the import slots parameter without a check; onUpdateSlotNames checks for it, and
// onUIParamChange reaches this only with that registered parameter.
CError* CSpectrumContainer::updateImportSlots()
{
  CUIParam* slots = mParams[kImportSlotsParam];
  // Every slot is disabled first. The list only grows, so slots beyond the element count stay
  // disabled but keep their settings.
  for (CSpectrumSlot& slot : mImportSlots) {
    slot.isEnabled = false;
    slot.vizName = mMainSlot.vizName;
  }
  const int32_t n = std::max(slots->getElementCount(), 0);
  if (size_t(n) > mImportSlots.size()) {
    const size_t first = mImportSlots.size();
    mImportSlots.resize(size_t(n));
    for (size_t i = first; i < mImportSlots.size(); ++i)
      mImportSlots[i].vizName = mMainSlot.vizName;
  }
  CVizExchange* exchange = mExchange.find();
  for (int32_t i = 0; i < n; ++i) {
    CSpectrumSlot& slot = mImportSlots[size_t(i)];
    // Values are 1-based export slots: 3 imports export slot 2, and 0 disables the slot.
    const int32_t v = containerRoundedValue(slots, i);
    slot.exportSlot = v - 1;
    slot.isEnabled = v > 0;
    slot.isImported = true;
    CString name;
    int32_t colour = -1;
    int32_t fill = -1;
    CDynListAudioExportSlots::getSlotNameOptions(exchange, v - 1, name, &colour, &fill);
    // Colour and fill are overwritten only when the exchange reports them, a colour of 0 or more
    // and a fill other than -1; otherwise earlier values stay.
    if (colour >= 0)
      slot.colorIndex = colour;
    if (fill != -1)
      slot.isFilled = fill != 0;
  }
  // updateColors also rebuilds the import labels and pushes everything to the displays.
  if (CError* e = updateColors())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Empty text when there is no swatch or the index has no entry.
CString CSpectrumContainer::colorText(int32_t index)
{
  CColorSwatch* swatch = mColorSwatch.find();
  const auto* node = swatch ? swatch->entries().find(index) : nullptr;
  return node ? node->value : CString();
}

CError* CSpectrumContainer::updateImportList()
{
  CObject* list = mImportList.find();
  if (!list || !mParams[kImportSlotsParam] || !mParams[kImportColorParam])
    return nullptr;
  // Released through the bridge: the list may be drawing them right now.
  const CArray<CObject*> old = list->children;
  // Old labels are hidden before release, so they disappear at once even if the release is
  // deferred.
  for (CObject* label : old) {
    if (CError* e = label->setAttrInt("is-hidden", 1, true))
      return ZAN_ERROR_PASS(e, getFullName());
    label->releaseBridged();
  }
  CVizExchange* exchange = mExchange.find();
  const CString& tag = getAttrString("export-label-tag");
  for (const CSpectrumSlot& slot : mImportSlots) {
    // One label per enabled, visible import slot, in slot order.
    if (!slot.isEnabled || !slot.isVisible)
      continue;
    CString name;
    int32_t colour = -1;
    int32_t fill = -1;
    CDynListAudioExportSlots::getSlotNameOptions(exchange, slot.exportSlot, name, &colour, &fill);
    CAttrList attributes;
    attributes.findOrInsert("title")->value.setString(name);
    attributes.findOrInsert("color")->value.setString(colour >= 0 ? colorText(colour) : CString());
    // Filled unless the exchange reports fill 0, so an unknown fill of -1 shows as filled.
    attributes.findOrInsert("is-filled")->value.setInt(fill == 0 ? 0 : 1);
    CObject* label = nullptr;
    if (CError* e = list->createChild(label, tag, "label", true, nullptr, &attributes))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CSpectrumContainer::updateStaticSlots()
{
  // Does nothing until all five static parameters are registered.
  for (int32_t i = kStaticColorParam; i <= kStaticShiftParam; ++i)
    if (!mParams[i])
      return nullptr;
  CUIParam* data = mParams[kStaticDataParam];
  CObject* list = mStaticList.find();
  std::vector<CString> titles;
  std::vector<CString> colours;
  for (size_t i = 0; i < mStaticSlots.size(); ++i) {
    CSpectrumSlot& slot = mStaticSlots[i];
    const int32_t element = int32_t(i);
    slot.isEnabled = true;
    // Enabled means shown: a value of 0.5 or more makes the slot visible.
    slot.isVisible = mParams[kStaticEnableParam]->getValue(element)[0] >= 0.5;
    slot.colorIndex = containerRoundedValue(mParams[kStaticColorParam], element);
    bool ok = false;
    // Shift text that does not parse gives 0.0. For example "-6" shifts by -6, while "abc" gives
    // no shift.
    const double shift = parseDouble(elementText(mParams[kStaticShiftParam], element), &ok);
    slot.gainShift = ok ? shift : 0.0;
    if (CError* e = updateSlotViews(slot))
      return ZAN_ERROR_PASS(e, getFullName());
    if (!slot.primary)
      continue;
    if (CError* e = slot.primary->loadFromParam(data, uint32_t(element)))
      return ZAN_ERROR_PASS(e, getFullName());
    const CSpectrumCurve& curve = slot.primary->curve();
    // Counts as loaded only with exactly one enabled channel. A text that does not read leaves the
    // curve as it was, so an earlier load still counts.
    const bool isLoaded = curve.getChannelCount() == 1 && curve.channelEnabled[0];
    if (list && isLoaded && slot.isVisible) {
      titles.push_back(elementText(mParams[kStaticNameParam], element));
      // The colour is read back from the display, so the label matches what is drawn.
      colours.push_back(colorText(slot.primary->getAttrInt("color-index")));
    }
  }
  if (!list)
    return nullptr;
  // Surplus labels are destroyed from the front and missing ones appended, then all are rewritten
  // in order. Label k therefore belongs to the k-th loaded visible slot, not to static slot k.
  while (size_t(list->children.count()) > titles.size())
    destroyObject(list->children[0]);
  const CString& tag = getAttrString("export-label-tag");
  while (size_t(list->children.count()) < titles.size()) {
    CObject* label = nullptr;
    if (CError* e = list->createChild(label, tag, "label", true, nullptr, nullptr))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  for (size_t k = 0; k < titles.size(); ++k) {
    CObject* label = list->children[int32_t(k)];
    if (CError* e = label->setAttribute("title", titles[k], true))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = label->setAttribute("color", colours[k], true))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

// Events ---------------------------------------------------------------------------------

CError* CSpectrumContainer::runOnDisplays(const CString& event, CAttrList& parameters)
{
  // Main, extra and import displays; static ones do not take part. The first error stops the rest.
  std::vector<CSpectrumSlot*> slots = {&mMainSlot, &mExtraSlot};
  for (CSpectrumSlot& slot : mImportSlots)
    slots.push_back(&slot);
  for (CSpectrumSlot* slot : slots)
    for (CSpectrum* display : {slot->primary, slot->secondary})
      if (display)
        if (CError* e = display->runEvent(event, parameters))
          return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Passes the same parameters to each display's own "freeze" handler.
CError* CSpectrumContainer::onFreeze(CAttrList& parameters)
{
  return runOnDisplays(CString("freeze"), parameters);
}

CError* CSpectrumContainer::onSpecimportListReady()
{
  return updateImportList();
}

CError* CSpectrumContainer::onSpecstaticListReady()
{
  return updateStaticSlots();
}

CError* CSpectrumContainer::onUpdateSlotNames()
{
  // Ignored until the import slots parameter is registered, since updateImportSlots reads it
  // unchecked.
  if (!mParams[kImportSlotsParam])
    return nullptr;
  return updateImportSlots();
}

// Offered to other classes ---------------------------------------------------------------

void CSpectrumContainer::resetLiveSpectra()
{
  // Only the live main and extra slots, and only while enabled; imported and static displays keep
  // their data.
  for (CSpectrumSlot* slot : {&mMainSlot, &mExtraSlot})
    if (slot->isEnabled)
      for (CSpectrum* display : {slot->primary, slot->secondary})
        if (display)
          display->resetChannels();
}

CSpectrum* CSpectrumContainer::getStaticSpectrum(int32_t i) const
{
  // Null for an index out of range or a slot whose display is not built yet.
  if (i < 0 || size_t(i) >= mStaticSlots.size())
    return nullptr;
  return mStaticSlots[size_t(i)].primary;
}

bool CSpectrumContainer::hasLiveData(int32_t which) const
{
  // 0 selects the main slot's primary display, and any other value its secondary.
  CSpectrum* display = which == 0 ? mMainSlot.primary : mMainSlot.secondary;
  return display && display->hasData();
}

void CSpectrumContainer::enableStatic(uint32_t element)
{
  // 1.0 is what updateStaticSlots reads as visible, set for group -1.
  if (CUIParam* enable = mParams[kStaticEnableParam])
    enable->setValue(int32_t(element), -1, CParamValue{{1.0}});
}

CError* CSpectrumContainer::storeLiveSpectrum(uint32_t element, int32_t which)
{
  CSpectrum* display = which == 0 ? mMainSlot.primary : mMainSlot.secondary;
  CUIParam* data = mParams[kStaticDataParam];
  // Stores nothing when either the display or the data parameter is missing. The element is
  // enabled only after the store returns no error.
  if (!display || !data)
    return nullptr;
  if (CError* e = display->storeToParam(data, element))
    return ZAN_ERROR_PASS(e, getFullName());
  enableStatic(element);
  return nullptr;
}

CError* CSpectrumContainer::storeReferenceSpectrum(uint32_t element, int32_t shape)
{
  if (!mParams[kStaticDataParam])
    return nullptr;
  CByteBuffer bytes;
  bool isMade = false;
  // When makeDataSet reports nothing made, the parameter is left untouched and not enabled.
  if (CError* e = CSpectrumReference::makeDataSet(shape, bytes, isMade))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!isMade)
    return nullptr;
  mParams[kStaticDataParam]->setValueData(int32_t(element), 0, bytes);
  enableStatic(element);
  return nullptr;
}

// kReplacing gives the extra slot's display only while that slot is enabled. Unknown values give
// null.
CControlSurfaceSpectrum* CSpectrumContainer::getSpectrum(int32_t which)
{
  switch (which) {
  case kFirst:
    return mMainSlot.primary;
  case kSecond:
    return mMainSlot.secondary;
  case kReplacing:
    return mExtraSlot.isEnabled ? mExtraSlot.primary : nullptr;
  default:
    return nullptr;
  }
}

} // namespace zan
