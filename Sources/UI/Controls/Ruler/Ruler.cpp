#include "Sources/UI/Controls/Ruler/Ruler.h"

#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Controls/Ruler/RulerArea.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Window/HIDInfo.h"
#include "Sources/UI/Window/UpdateTimer.h"

#include <cmath>
#include <cstdint>

namespace zan {

namespace {

// A double setting counts as changed only beyond rounding noise.
bool rulerDiffers(double a, double b)
{
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// A whole number of pixels that later arithmetic cannot overflow.
int32_t lengthOf(double value)
{
  const int64_t n = roundHalfAwayToInt64(value);
  constexpr int64_t kLimit = 1 << 24;
  return int32_t(n < -kLimit ? -kLimit : (n > kLimit ? kLimit : n));
}

} // namespace

CRuler::CRuler() = default;

CRuler::~CRuler() = default;

CObject* CRuler::createObject()
{
  return createInPool<CRuler>();
}

void CRuler::initObjectClass(CObjectClass* record)
{
  CView::initObjectClass(record);
  CAttrHandlerMap& attrs = record->attrHandlers;
  attrs.bind("font-name", &controlAttrStub<CRuler, &CRuler::attrFontName>);
  attrs.bind("label-format", &controlAttrStub<CRuler, &CRuler::attrLabelFormat>);
  attrs.bind("label-shift", &controlAttrStub<CRuler, &CRuler::attrLabelShift>);
  attrs.bind("label-size", &controlAttrStub<CRuler, &CRuler::attrLabelSize>);
  attrs.bind("min-max", &controlAttrStub<CRuler, &CRuler::attrMinMax>);
  attrs.bind("ruler-stepping", &controlAttrStub<CRuler, &CRuler::attrRulerStepping>);
  CEventMap& events = record->events;
  events.bindPlain("hover-update-timer", &controlPlainStub<CRuler, &CRuler::onHoverUpdateTimer>);
  events.bindPlain("readout-editbox-shown", &controlPlainStub<CRuler, &CRuler::onReadoutEditboxShown>);
  events.bindPlain("readout-editbox-hidden", &controlPlainStub<CRuler, &CRuler::onReadoutEditboxHidden>);
  events.bindPlain("titles-update", &controlPlainStub<CRuler, &CRuler::onTitlesUpdate>);
  events.bindPlain("update-hint", &controlPlainStub<CRuler, &CRuler::onUpdateHint>);
  events.bindPlain("update-ruler", &controlPlainStub<CRuler, &CRuler::onUpdateRuler>);
}

CError* CRuler::init()
{
  if (CError* e = CView::init())
    return ZAN_ERROR_PASS(e, getFullName());

  mScaleParamId = registerUIParam(CString(".ui-param-ruler-scale"), false);
  mSteppingParamId = registerUIParam(CString(".ui-param-ruler-stepping"), false);

  const CString update("update-ruler");
  mMinMax.init(this, gEmptyString, update, nullptr, "min-max");
  mMinMax.listen("min-max-update", update);
  mReadoutMax.init(this, gEmptyString, update, nullptr, "readout-max");
  mReadoutMaxTitle.init(this, gEmptyString, update, nullptr, "readout-max-title");
  mReadoutMaxTitle.listen("editbox-shown", "readout-editbox-shown");
  mReadoutMaxTitle.listen("editbox-hidden", "readout-editbox-hidden");
  mReadoutMin.init(this, gEmptyString, update, nullptr, "readout-min");
  mReadoutMinTitle.init(this, gEmptyString, update, nullptr, "readout-min-title");
  mReadoutMinTitle.listen("editbox-shown", "readout-editbox-shown");
  mReadoutMinTitle.listen("editbox-hidden", "readout-editbox-hidden");
  mRuledView.init(this, gEmptyString, update, nullptr, "ruled-view");
  mRuledView.listen("view-area-update", update);
  // A ruled view made later announces itself.
  const CString& ruledPath = getAttrString("ruled-view");
  if (!ruledPath.isEmpty() && !mRuledView.find())
    listenObject(makeFullName(ruledPath), "view-ready", update);
  mLabelArea.init(this, gEmptyString, gEmptyString, nullptr, "label-area-path");
  mLabelArea.required = 1;

  CStringArray lengths;
  getAttrString("hairline-lengths").split(lengths, ' ', true, true);
  if (lengths.count() != 4)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CRuler_init_InvalidHairlineLengths Invalid 'hairline-lengths' value.");
  mHairlineLengths.clear();
  for (const CString* piece : lengths) {
    bool ok = false;
    const double value = parseDouble(*piece, &ok);
    mHairlineLengths.add(ok ? lengthOf(value) : 0);
  }

  mIsSpanExternal = 0;
  mIsEditboxShown = 0;
  mIsHovered = 0;
  mIsVertical = 1;
  mIsExportChannelsToHint = getAttrBool("is-export-channels-to-hint");
  mIsHairlineInward = getAttrBool("is-hairline-inward");
  mIsLabelReadout = getAttrBool("is-label-readout");
  mIsMaxed = getAttrBool("is-maxed");
  mIsShowHairlines = getAttrBool("is-show-hairlines");
  mIsShowLabels = getAttrBool("is-show-labels");
  mIsUseInChannelLabels = getAttrBool("is-use-in-channel-labels");
  mLabelShift = getAttrDouble("label-shift");
  mLabelReadoutTag = getAttrString("label-readout-tag");
  mHoverThreshold = getAttrDouble("maxed-readout-hover-threshold");
  mReadoutOffsetInside = getAttrDouble("maxed-readout-offset-inside");
  mReadoutOffsetMax = getAttrDouble("maxed-readout-offset-max");
  mReadoutOffsetMin = getAttrDouble("maxed-readout-offset-min");
  mReadoutWidthIncr = getAttrDouble("maxed-readout-width-incr");
  mRulerSize = getAttrDouble("ruler-size");
  mScale.isHideOverlappingLabels = getAttrBool("is-hide-overlapping-labels");
  mScale.isLabelsLinear = getAttrBool("is-labels-linear");
  mScale.isWaveform = getAttrBool("is-waveform");
  mScale.labelSize = getAttrDouble("label-size");
  mScale.labelSpacing = mScale.labelSize * 1.6;
  mScale.lineCount = getAttrInt("line-count");
  const CString& align = getAttrString("label-text-align");
  mLabelTextAlign = align == "left" ? -1 : (align == "right" ? 1 : 0);
  return nullptr;
}

CError* CRuler::initChilds()
{
  if (CError* e = CView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mScale.valueList.init(this, gEmptyString, gEmptyString, nullptr, "titles");
  if (!getAttrBool("is-ignore-titles-update"))
    mScale.valueList.listen("values-changed", "titles-update");
  if (mIsMaxed) {
    mHoverTimer.init(this, gEmptyString, gEmptyString, nullptr, "hover-update-timer");
    mHoverTimer.required = 1;
    mHoverTimer.listen("tick", "hover-update-timer");
  }
  if (mIsExportChannelsToHint) {
    mHintTemplate = getAttrString("hint");
    mRoutingLabels.init(this, gEmptyString, gEmptyString, nullptr, "audio-routing-labels");
    mRoutingLabels.required = 1;
    mRoutingLabels.listen("values-changed", "update-hint");
    if (CError* e = onUpdateHint())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = runEventBridged("ruler-ready", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CRuler::detach()
{
  leaveCaptionArea();
  CView::detach();
}

void CRuler::requestLayoutUpdate()
{
  CViewArea* a = area();
  if (a && a->solver())
    a->requestRedraw();
}

bool CRuler::parseStepping(const CString& text, CArray<CRulerStepSet, 1>& sets)
{
  sets.clear();
  CStringArray entries;
  text.split(entries, ' ', true, true);
  for (const CString* entry : entries) {
    CStringArray found;
    entry->split(found, '/', true, true);
    // a/b is sub a, minor a, major b.
    CStringArray parts;
    if (found.count() == 2)
      parts.add(found[0]);
    for (const CString* part : found)
      parts.add(*part);
    if (parts.count() != 3) {
      sets.clear();
      return false;
    }
    CRulerStepSet set{};
    for (int k = 0; k < 3; ++k) {
      const CString& part = parts[k];
      bool ok = false;
      if (part.matchWildcard("*%")) {
        set.isRelative[k] = 1;
        const double number = parseDouble(part.substr(0, uint32_t(part.length() - 1)), &ok);
        set.fraction[k] = ok ? number * 0.01 : 0.0;
      } else {
        const double number = parseDouble(part, &ok);
        set.step[k] = ok ? number : 0.0;
      }
    }
    sets.add(set);
  }
  return true;
}

// Attributes ---------------------------------------------------------------------------

CError* CRuler::attrFontName(CAttrValue& value)
{
  const CString& path = value.getString();
  if (path.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CRuler_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
  auto* font = dynamic_cast<CFontObject*>(findObject(path));
  if (!font)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CRuler_attrFontName_NoFont Font '%1' not found.", path);
  if (font != mFont) {
    mFont = font;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::attrLabelFormat(CAttrValue& value)
{
  const CString& format = value.getString();
  if (format != mScale.labelFormat) {
    mScale.labelFormat = format;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::attrLabelShift(CAttrValue& value)
{
  const double shift = value.getDouble();
  if (rulerDiffers(shift, mLabelShift)) {
    mLabelShift = shift;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::attrLabelSize(CAttrValue& value)
{
  // The spacing of the step choice keeps what init derived.
  const double size = value.getDouble();
  if (rulerDiffers(size, mScale.labelSize)) {
    mScale.labelSize = size;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::attrMinMax(CAttrValue&)
{
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::attrRulerStepping(CAttrValue& value)
{
  if (!parseStepping(value.getString(), mScale.stepping))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CRuler_init_BadRulerStepping Invalid ruler-stepping format.");
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::onRegisteredUIParamChange(CUIParamChange& change)
{
  if (change.id == mScaleParamId)
    requestLayoutUpdate();
  if (change.id != mSteppingParamId || !change.param)
    return nullptr;
  CString text;
  change.param->getValueText(0, text, kDisplayFull);
  CArray<CRulerStepSet, 1> sets;
  if (parseStepping(text, sets) && sets.count() > 0) {
    mScale.stepping = sets;
    requestLayoutUpdate();
    return nullptr;
  }
  if (!parseStepping(getAttrString("ruler-stepping"), mScale.stepping))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CRuler_init_BadRulerStepping Invalid ruler-stepping format.");
  requestLayoutUpdate();
  return nullptr;
}

// Events --------------------------------------------------------------------------------

CError* CRuler::onMouseEnter()
{
  if (CError* e = CView::onMouseEnter())
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mIsMaxed && !mIsHovered) {
    mIsHovered = 1;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::onMouseExit()
{
  if (CError* e = CView::onMouseExit())
    return ZAN_ERROR_PASS(e, getFullName());
  if (!mIsMaxed && mIsHovered) {
    mIsHovered = 0;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::onHoverUpdateTimer()
{
  // The read-outs stay as they are while a button drags.
  if (CHIDInfo* input = getHIDInfo())
    if (input->leftButton || input->rightButton)
      return nullptr;
  const double t = drawingScale() * mHoverThreshold;
  double px = 0.0;
  double py = 0.0;
  getMousePos(px, py, false, false);
  auto near = [&](CView* readout) {
    if (!readout || !readout->area())
      return false;
    const CLayoutRect& r = readout->area()->clipRect();
    return r.x - t <= px && px < r.x + r.width + t && r.y - t <= py && py < r.y + r.height + t;
  };
  const bool hovered = near(mReadoutMin.find()) || near(mReadoutMax.find());
  if (hovered != (mIsHovered != 0)) {
    mIsHovered = hovered ? 1 : 0;
    requestLayoutUpdate();
  }
  return nullptr;
}

CError* CRuler::onReadoutEditboxShown()
{
  mIsEditboxShown = 1;
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::onReadoutEditboxHidden()
{
  mIsEditboxShown = 0;
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::onTitlesUpdate()
{
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::onUpdateRuler()
{
  requestLayoutUpdate();
  return nullptr;
}

CError* CRuler::onUpdateHint()
{
  CString labels;
  if (CValueList* list = mRoutingLabels.find())
    for (int32_t i = 0; i < list->titles.count(); ++i) {
      if (i > 0)
        labels.append(", ");
      labels.append(list->titles[i]);
    }
  if (labels.isEmpty())
    labels = "N/A";
  CString hint = mHintTemplate;
  const CString placeholder("%s");
  for (int32_t at = hint.find(placeholder); at >= 0; at = hint.find(placeholder, at + labels.length())) {
    hint.replace(uint32_t(at), 2, labels);
  }
  if (CError* e = setAttribute("hint", hint, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
