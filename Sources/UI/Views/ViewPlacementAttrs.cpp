// The 32 layout attribute handlers of the placement layer and their text
// syntaxes (borders, sizes, placement keywords).

#include "Sources/UI/Views/ViewBasePlacement.h"

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Other/Raster/Opacity.h"
#include "Sources/UI/Views/ViewConsoleLine.h"

#include <cstring>

namespace zan {

namespace {

using CAxis = CViewArea::Axis;

// The whole text as a number; 0 for the empty text or anything else.
double numberText(const CString& text)
{
  if (text.isEmpty())
    return 0.0;
  bool ok = false;
  // The text is parsed in its own width, wide or narrow.
  const double v = text.isWide() ? parseDouble(text.wide(), &ok) : parseDouble(text.narrow(), &ok);
  return ok ? v : 0.0;
}

bool isPercentText(const CString& text)
{
  // True for any text that ends in '%', including "%" alone.
  return text.matchWildcard("*%");
}

// "50%" is 0.5; "%" alone is 0.
double percentValue(const CString& text)
{
  // Drops the final unit and scales by 0.01. Example: "12.5%" gives 0.125.
  return numberText(text.substr(0, uint32_t(text.length() - 1))) * 0.01;
}

// The value's double, or fallback when it has none.
double readNumber(CAttrValue& value, double fallback)
{
  const double v = value.getDouble();
  // The double is used only when the value carries the kDouble flag after getDouble; otherwise the
  // fallback is returned.
  return (value.getFlags() & (1u << CAttrValue::kDouble)) ? v : fallback;
}

double clampPlacementFraction(double v)
{
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// -1, 0, 1 for the near, centre and far keyword; false for any other text.
bool placementAlignment(const CString& text, const char* nearWord, const char* farWord, int32_t& out)
{
  if (text == nearWord)
    out = -1;
  else if (text == "center")
    out = 0;
  else if (text == farWord)
    out = 1;
  else
    return false;
  return true;
}

// attrPlacement turns word k into kind k + 1 ("inline" 1, "match" 9, "scroller-p" 12), so
// reordering this list changes the kinds.
const char* const kPlacementWords[] = {"inline",  "full",           "top",   "bottom",     "left",       "right",
                                       "overlay", "window-overlay", "match", "scroller-h", "scroller-v", "scroller-p"};

int32_t sideOf(int32_t unit)
{
  switch (unit) {
  // The letters select sides in the order of parseBorder's sides array (left, top, right, bottom),
  // in either case.
  case 'L': case 'l': return 0;
  case 'T': case 't': return 1;
  case 'R': case 'r': return 2;
  case 'B': case 'b': return 3;
  default: return -1;
  }
}

bool isBorderNumberUnit(int32_t unit)
{
  // These are the characters allowed in a border number after its prefix and one optional '+'.
  return (unit >= '0' && unit <= '9') || unit == '-' || unit == '.';
}

// Handler stubs: each calls the view's operation and adds a location line.
template <CError* (CViewBasePlacement::*M)(CAttrValue&)>
CError* placementAttrStub(CObject* object, CAttrValue& value)
{
  // The cast is unchecked, so the object must be a CViewBasePlacement.
  if (CError* e = (static_cast<CViewBasePlacement*>(object)->*M)(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Pairs an attribute name with its stub. initObjectClass binds every row.
struct CAttrRow
{
  const char* name;
  CAttrHandler handler;
};

const CAttrRow kAttrRows[] = {
    {"alignment-h", &placementAttrStub<&CViewBasePlacement::attrAlignmentH>},
    {"alignment-v", &placementAttrStub<&CViewBasePlacement::attrAlignmentV>},
    {"compact-width", &placementAttrStub<&CViewBasePlacement::attrCompactWidth>},
    {"compact-height", &placementAttrStub<&CViewBasePlacement::attrCompactHeight>},
    {"draw-opacity", &placementAttrStub<&CViewBasePlacement::attrDrawOpacity>},
    {"inline-alignment-h", &placementAttrStub<&CViewBasePlacement::attrInlineAlignmentH>},
    {"inline-alignment-v", &placementAttrStub<&CViewBasePlacement::attrInlineAlignmentV>},
    {"inner-border", &placementAttrStub<&CViewBasePlacement::attrInnerBorder>},
    {"is-disabled", &placementAttrStub<&CViewBasePlacement::attrIsDisabled>},
    {"is-hidden", &placementAttrStub<&CViewBasePlacement::attrIsHidden>},
    {"is-inline-vertical", &placementAttrStub<&CViewBasePlacement::attrIsInlineVertical>},
    {"is-new-inline-row", &placementAttrStub<&CViewBasePlacement::attrIsNewInlineRow>},
    {"is-visible", &placementAttrStub<&CViewBasePlacement::attrIsVisible>},
    {"max-width", &placementAttrStub<&CViewBasePlacement::attrMaxWidth>},
    {"max-height", &placementAttrStub<&CViewBasePlacement::attrMaxHeight>},
    {"min-ratio-x", &placementAttrStub<&CViewBasePlacement::attrMinRatioX>},
    {"min-ratio-y", &placementAttrStub<&CViewBasePlacement::attrMinRatioY>},
    {"min-width", &placementAttrStub<&CViewBasePlacement::attrMinWidth>},
    {"min-height", &placementAttrStub<&CViewBasePlacement::attrMinHeight>},
    {"offset-x", &placementAttrStub<&CViewBasePlacement::attrOffsetX>},
    {"offset-y", &placementAttrStub<&CViewBasePlacement::attrOffsetY>},
    {"opacity", &placementAttrStub<&CViewBasePlacement::attrOpacity>},
    {"opaque-border", &placementAttrStub<&CViewBasePlacement::attrOpaqueBorder>},
    {"outer-border", &placementAttrStub<&CViewBasePlacement::attrOuterBorder>},
    {"placement", &placementAttrStub<&CViewBasePlacement::attrPlacement>},
    {"ratio-x", &placementAttrStub<&CViewBasePlacement::attrRatioX>},
    {"ratio-y", &placementAttrStub<&CViewBasePlacement::attrRatioY>},
    {"scroller-width", &placementAttrStub<&CViewBasePlacement::attrScrollerWidth>},
    {"scroller-height", &placementAttrStub<&CViewBasePlacement::attrScrollerHeight>},
    {"spread", &placementAttrStub<&CViewBasePlacement::attrSpread>},
    {"width", &placementAttrStub<&CViewBasePlacement::attrWidth>},
    {"height", &placementAttrStub<&CViewBasePlacement::attrHeight>},
};

// Adding or removing a row requires changing this count.
static_assert(sizeof kAttrRows / sizeof kAttrRows[0] == 32, "the 32 layout attributes");

} // namespace

void CViewBasePlacement::initObjectClass(CObjectClass* record)
{
  // The base CObject setup runs first, then the layout rows are bound on the same record.
  CObject::initObjectClass(record);
  for (const CAttrRow& row : kAttrRows)
    record->attrHandlers.bind(row.name, row.handler);
}

// Border syntax -------------------------------------------------------------------

void CViewBasePlacement::parseBorder(const CString& text, BorderScale scale, BorderRound round, double& left,
                                     double& top, double& right, double& bottom)
{
  // Each space-separated token is an optional prefix of side letters L, T, R, B and '*', then an
  // optional '+', then a number. A token with no letters sets all four sides. A '*' adds to a side
  // instead of replacing it. Example: "4 L8 *TB2" gives left 8, top 6, right 4, bottom 6.
  double* sides[4] = {&left, &top, &right, &bottom};
  // All four outputs are zeroed first, so every side is set even when parsing stops early.
  left = top = right = bottom = 0.0;
  CStringArray tokens;
  text.split(tokens, ' ', true, true);
  for (int32_t t = 0; t < tokens.count(); ++t) {
    const CString& token = tokens[t];
    bool selected[4] = {false, false, false, false};
    bool anySide = false;
    bool addMode = false;
    int32_t i = 0;
    for (; i < token.length(); ++i) {
      const int32_t unit = token.unitAt(i);
      const int32_t side = sideOf(unit);
      if (side >= 0) {
        selected[side] = anySide = true;
      } else if (unit == '*') {
        addMode = true;
      } else {
        break;
      }
    }
    // A token made only of letters and '*', such as "LT", sets nothing.
    if (i == token.length())
      continue;
    if (token.unitAt(i) == '+')
      ++i;
    const CString number = token.substr(i);
    for (int32_t k = 0; k < number.length(); ++k)
      if (!isBorderNumberUnit(number.unitAt(k))) {
        writeViewConsoleLine(getFullName(), "Invalid border syntax: '%s' (2)", text.getNarrow().narrow());
        return;
      }
    double value = numberText(number);
    // Scaling happens before rounding. Example: 1.5 at scale 1.5 gives 2.25, which rounds to 2.
    if (scale == BorderScale::kScaled)
      value *= drawingScale();
    if (round == BorderRound::kRounded)
      value = roundHalfAway(value);
    for (int32_t s = 0; s < 4; ++s)
      if (selected[s] || !anySide)
        *sides[s] = addMode ? *sides[s] + value : value;
  }
}

// Handlers ------------------------------------------------------------------------------

CError* CViewBasePlacement::attrAlignmentH(CAttrValue& value)
{
  // "left" gives -1, "center" 0 and "right" 1. Any other text returns an error and leaves the area
  // unchanged.
  int32_t a = 0;
  if (!placementAlignment(value.getString(), "left", "right", a))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrAlignmentH_InvalidAlignmentH Invalid alignment-h '%1'.",
                         value.getString());
  mArea->setAlignmentH(a);
  return nullptr;
}

CError* CViewBasePlacement::attrAlignmentV(CAttrValue& value)
{
  int32_t a = 0;
  if (!placementAlignment(value.getString(), "top", "bottom", a))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrAlignmentV_InvalidAlignmentV Invalid alignment-v '%1'.",
                         value.getString());
  mArea->setAlignmentV(a);
  return nullptr;
}

CError* CViewBasePlacement::attrCompactWidth(CAttrValue& value)
{
  const CString& text = value.getString();
  // "auto" leaves the compact width as it is. Any other text is read as a number in unscaled
  // units, 0 when it is not a number.
  if (text != "auto")
    mArea->setCompactWidth(numberText(text) * drawingScale());
  return nullptr;
}

CError* CViewBasePlacement::attrCompactHeight(CAttrValue& value)
{
  const CString& text = value.getString();
  if (text != "auto")
    mArea->setCompactHeight(numberText(text) * drawingScale());
  return nullptr;
}

CError* CViewBasePlacement::attrDrawOpacity(CAttrValue& value)
{
  // A value that is not a number gives full draw opacity, 1.0. The result is clamped to 0 to 1.
  setDrawOpacity(clampPlacementFraction(readNumber(value, 1.0)));
  return nullptr;
}

CError* CViewBasePlacement::attrInlineAlignmentH(CAttrValue& value)
{
  int32_t a = 0;
  if (!placementAlignment(value.getString(), "left", "right", a))
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CViewBasePlacement_attrInlineAlignmentH_InvalidAlignment Invalid inline-alignment-h '%1'.",
                         value.getString());
  mArea->setInlineAlignmentH(a);
  return nullptr;
}

CError* CViewBasePlacement::attrInlineAlignmentV(CAttrValue& value)
{
  int32_t a = 0;
  if (!placementAlignment(value.getString(), "top", "bottom", a))
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CViewBasePlacement_attrInlineAlignmentV_InvalidAlignment Invalid inline-alignment-v '%1'.",
                         value.getString());
  mArea->setInlineAlignmentV(a);
  return nullptr;
}

CError* CViewBasePlacement::attrInnerBorder(CAttrValue& value)
{
  double l, t, r, b;
  // The inner border is neither scaled nor rounded, unlike the outer border.
  parseBorder(value.getString(), BorderScale::kNone, BorderRound::kNone, l, t, r, b);
  mArea->setInnerBorderLeft(l);
  mArea->setInnerBorderTop(t);
  mArea->setInnerBorderRight(r);
  mArea->setInnerBorderBottom(b);
  return nullptr;
}

CError* CViewBasePlacement::attrIsDisabled(CAttrValue& value)
{
  if (CError* e = setDisabled(value.getBool()))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::attrIsHidden(CAttrValue& value)
{
  const bool hide = value.getBool();
  // Nothing happens when the visibility already matches, so repeated values cause no repaint or
  // hover refresh.
  if (mArea->isVisible() == !hide)
    return nullptr;
  // A dynamic view is repainted over the tiles' static cache anyway.
  if (hide && !mDynamic)
    mRootView->updateSectorPlacement(mArea->totalRect(), this);
  mArea->setVisible(!hide);
  // With is-weak-hide set, the hover state is not refreshed.
  if (getAttrBool("is-weak-hide"))
    return nullptr;
  if (CError* e = refreshHover())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::attrIsInlineVertical(CAttrValue& value)
{
  mArea->setInlineVertical(value.getBool());
  return nullptr;
}

CError* CViewBasePlacement::attrIsNewInlineRow(CAttrValue& value)
{
  mArea->setNewInlineRow(value.getBool());
  return nullptr;
}

// Goes through setAttrInt on is-hidden, so the hiding work is done by attrIsHidden.
CError* CViewBasePlacement::attrIsVisible(CAttrValue& value)
{
  // An unreadable value hides the view.
  if (CError* e = setAttrInt("is-hidden", value.getBool() ? 0 : 1, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::attrMaxWidth(CAttrValue& value)
{
  setLimitText(false, CViewArea::kHorizontal, value.getString());
  return nullptr;
}

CError* CViewBasePlacement::attrMaxHeight(CAttrValue& value)
{
  setLimitText(false, CViewArea::kVertical, value.getString());
  return nullptr;
}

CError* CViewBasePlacement::attrMinRatioX(CAttrValue& value)
{
  // A value that is not a number gives 0.0001.
  mArea->setMinRatioX(readNumber(value, 0.0001));
  return nullptr;
}

CError* CViewBasePlacement::attrMinRatioY(CAttrValue& value)
{
  mArea->setMinRatioY(readNumber(value, 0.0001));
  return nullptr;
}

CError* CViewBasePlacement::attrMinWidth(CAttrValue& value)
{
  setLimitText(true, CViewArea::kHorizontal, value.getString());
  return nullptr;
}

CError* CViewBasePlacement::attrMinHeight(CAttrValue& value)
{
  setLimitText(true, CViewArea::kVertical, value.getString());
  return nullptr;
}

// min-*: "balanced", "compact", a percentage or a number; max-*: the last two.
void CViewBasePlacement::setLimitText(bool min, CViewArea::Axis axis, const CString& text)
{
  // Examples: a min-width of "50%" sets a fraction of 0.5, and a max-height of "120" sets 120
  // times drawingScale. Any other text is read as a number, 0 when it is not one.
  const bool width = axis == CViewArea::kHorizontal;
  if (min && text == "balanced") {
    width ? mArea->setMinWidthBalanced() : mArea->setMinHeightBalanced();
  } else if (min && text == "compact") {
    width ? mArea->setMinWidthCompact() : mArea->setMinHeightCompact();
  } else if (isPercentText(text)) {
    const double f = percentValue(text);
    if (min)
      width ? mArea->setMinWidthFraction(f) : mArea->setMinHeightFraction(f);
    else
      width ? mArea->setMaxWidthFraction(f) : mArea->setMaxHeightFraction(f);
  } else {
    const double v = numberText(text) * drawingScale();
    if (min)
      width ? mArea->setMinWidth(v) : mArea->setMinHeight(v);
    else
      width ? mArea->setMaxWidth(v) : mArea->setMaxHeight(v);
  }
}

CError* CViewBasePlacement::attrOffsetX(CAttrValue& value)
{
  // Offsets are not multiplied by drawingScale, unlike the sizes.
  mArea->setOffsetX(readNumber(value, 0.0));
  return nullptr;
}

CError* CViewBasePlacement::attrOffsetY(CAttrValue& value)
{
  mArea->setOffsetY(readNumber(value, 0.0));
  return nullptr;
}

CError* CViewBasePlacement::attrOpacity(CAttrValue& value)
{
  const CString& text = value.getString();
  // "40%" and "0.4" both give 0.4. Text that is not a number gives 0. The result is clamped to 0
  // to 1.
  setOpacity(clampPlacementFraction(isPercentText(text) ? percentValue(text) : numberText(text)));
  return nullptr;
}

CError* CViewBasePlacement::attrOpaqueBorder(CAttrValue& value)
{
  const CString& text = value.getString();
  // Empty text turns the opaque border off. Any other text turns it on, even when it parses to
  // zeros.
  if (text.isEmpty()) {
    mArea->setOpaqueBorder(false, 0.0, 0.0, 0.0, 0.0);
    return nullptr;
  }
  double l, t, r, b;
  parseBorder(text, BorderScale::kNone, BorderRound::kNone, l, t, r, b);
  mArea->setOpaqueBorder(true, l, t, r, b);
  return nullptr;
}

CError* CViewBasePlacement::attrOuterBorder(CAttrValue& value)
{
  double l, t, r, b;
  // The outer border is scaled and rounded half away from zero.
  parseBorder(value.getString(), BorderScale::kScaled, BorderRound::kRounded, l, t, r, b);
  mArea->setOuterBorderRight(r);
  mArea->setOuterBorderBottom(b);
  mArea->setOuterBorderLeft(l);
  mArea->setOuterBorderTop(t);
  return nullptr;
}

CError* CViewBasePlacement::attrPlacement(CAttrValue& value)
{
  // Without a parent view the placement is ignored, and no error is returned.
  if (!mParentView)
    return nullptr;
  const CString& text = value.getString();
  int32_t kind = CViewArea::kPlaceNone;
  for (int32_t k = 0; k < int32_t(sizeof kPlacementWords / sizeof kPlacementWords[0]); ++k)
    if (text == kPlacementWords[k])
      kind = k + 1;
  if (kind == CViewArea::kPlaceNone)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrPlacement_InvalidPlacement Invalid placement '%1'.",
                         text);
  // "match" needs placement-match to find a view whose area the area accepts as a target.
  // Otherwise an error is returned and the placement is left unchanged.
  if (kind == CViewArea::kPlaceMatch) {
    const CString path = getAttrString("placement-match");
    CViewBasePlacement* target = asView(findObject(path));
    // A target of another tree is refused by the area as well.
    if (!target || !target->mArea || !mArea->setMatchTarget(target->mArea))
      return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrPlacement_InvalidMatch Invalid match '%1'.", path);
  }
  mArea->setPlacement(kind);
  return nullptr;
}

CError* CViewBasePlacement::attrRatioX(CAttrValue& value)
{
  const double v = readNumber(value, 1.0);
  // A ratio below the current minimum is raised to that minimum. A value that is not a number
  // gives 1.0.
  mArea->setRatioX(v > mArea->minRatioX() ? v : mArea->minRatioX());
  return nullptr;
}

CError* CViewBasePlacement::attrRatioY(CAttrValue& value)
{
  const double v = readNumber(value, 1.0);
  mArea->setRatioY(v > mArea->minRatioY() ? v : mArea->minRatioY());
  return nullptr;
}

CError* CViewBasePlacement::attrScrollerWidth(CAttrValue& value)
{
  // Scroller sizes are multiplied by drawingScale. A value that is not a number gives 0.
  mArea->setScrollerWidth(readNumber(value, 0.0) * drawingScale());
  return nullptr;
}

CError* CViewBasePlacement::attrScrollerHeight(CAttrValue& value)
{
  mArea->setScrollerHeight(readNumber(value, 0.0) * drawingScale());
  return nullptr;
}

CError* CViewBasePlacement::attrSpread(CAttrValue& value)
{
  double l, t, r, b;
  // The spread is scaled but not rounded.
  parseBorder(value.getString(), BorderScale::kScaled, BorderRound::kNone, l, t, r, b);
  mArea->setSpreadLeft(l);
  mArea->setSpreadRight(r);
  mArea->setSpreadTop(t);
  mArea->setSpreadBottom(b);
  return nullptr;
}

CError* CViewBasePlacement::attrWidth(CAttrValue& value)
{
  return setSizeText(CViewArea::kHorizontal, value);
}

CError* CViewBasePlacement::attrHeight(CAttrValue& value)
{
  return setSizeText(CViewArea::kVertical, value);
}

// Width and height syntax ----------------------------------------------------------------

CError* CViewBasePlacement::setPlacementText(const char* placement)
{
  // Goes through setAttribute, so attrPlacement runs and the stored attribute matches the area.
  if (CError* e = setAttribute("placement", placement, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Accepts "full-simple", "compact", "compact N%", "balanced", "N%" or a number. Example: "compact
// 40%" sets a compact fraction of 0.4. The size is ignored while the placement is match.
CError* CViewBasePlacement::setSizeText(CViewArea::Axis axis, CAttrValue& value)
{
  if (mArea->placementKind() == CViewArea::kPlaceMatch)
    return nullptr;
  const bool width = axis == CViewArea::kHorizontal;
  // A copy: changing "placement" below may run handlers that set attributes.
  const CString text = value.getString();
  if (text.isEmpty())
    return width ? ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrWidth_EmptyWidth Width cannot be empty.")
                 : ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrHeight_EmptyHeight Height cannot be empty.");
  // The forms that fill the parent turn an inline view into a docked one.
  const char* const dockedPlacement = width ? "top" : "left";
  // The first unit picks the case. Text starting with f, c or b that is not one of the keywords
  // falls through to the error, so "b12" fails while "12" sets a fixed size.
  switch (text.unitAt(0)) {
  case 'f':
    if (text != "full-simple")
      break;
    // An inline view is docked before its size is set: "top" for a width, "left" for a height.
    if (getAttrString("placement") == "inline")
      if (CError* e = setPlacementText(dockedPlacement))
        return ZAN_ERROR_PASS(e, getFullName());
    if (width)
      mArea->setWidthFull();
    else
      mArea->setHeightFull();
    return nullptr;
  case 'c': {
    if (text == "compact") {
      if (width)
        mArea->setWidthCompact();
      else
        mArea->setHeightCompact();
      return nullptr;
    }
    if (!text.matchWildcard("compact *%"))
      break;
    if (getAttrString("placement") == "inline")
      if (CError* e = setPlacementText(dockedPlacement))
        return ZAN_ERROR_PASS(e, getFullName());
    CStringArray pieces;
    text.split(pieces, ' ', false, true);
    if (pieces.count() != 2)
      return width ? ZAN_ERROR_NEW(getFullName(),
                                   "@zanstr_CViewBasePlacement_attrWidth_BadCompactWidth Invalid compact width syntax '%1'.", text)
                   : ZAN_ERROR_NEW(getFullName(),
                                   "@zanstr_CViewBasePlacement_attrWidth_BadCompactHeight Invalid compact height syntax '%1'.",
                                   text);
    // pieces[1] holds the percentage, for example "40%".
    if (width)
      mArea->setWidthCompactFraction(percentValue(pieces[1]));
    else
      mArea->setHeightCompactFraction(percentValue(pieces[1]));
    return nullptr;
  }
  case 'b':
    if (text != "balanced")
      break;
    if (width)
      mArea->setWidthBalanced();
    else
      mArea->setHeightBalanced();
    return nullptr;
  default:
    if (isPercentText(text)) {
      if (width)
        mArea->setWidthFraction(percentValue(text));
      else
        mArea->setHeightFraction(percentValue(text));
    } else if (width) {
      // Fixed sizes are unscaled numbers multiplied by drawingScale, 0 when the text is not a
      // number.
      mArea->setFixedWidth(numberText(text) * drawingScale());
    } else {
      mArea->setFixedHeight(numberText(text) * drawingScale());
    }
    return nullptr;
  }
  return width ? ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrWidth_BadWidth Invalid width syntax '%1'.", text)
               : ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBasePlacement_attrHeight_BadHeight Invalid height syntax '%1'.",
                               text);
}

} // namespace zan
