/*
 * Parses the attributes of link, link-state and bypass-state definitions into fields that the
 * accessors then read. Each init runs CObject::init first and passes its error on. It then reads
 * its attributes and returns either a new error that names the object and the faulty value, or
 * null. splitEnd splits a "name/port" end into its two parts, and parseRange with parseBound turns
 * range text into integer bounds counted in steps.
 */
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"

#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

namespace {

// "name" or "name/port" (port 0 without '/'); false with the failing part
// named in *badPort when the port is not a number of at least 0, or when the
// name is empty.
bool splitEnd(const CString& text, CString& name, int32_t& port, bool* badPort)
{
  // With no '/', find gives a negative index and the port stays 0. For example, "eq/2" gives name
  // "eq" and port 2, while "/2" has a valid port but an empty name, so it fails with *badPort
  // false and init reports it as a name error.
  const int32_t slash = text.find(CString("/"));
  port = 0;
  if (slash >= 0)
    port = text.substr(slash + 1).toInt(-1);
  if (port < 0) {
    *badPort = true;
    return false;
  }
  // The name is the text before the slash, or the whole text when there is no slash.
  name = slash >= 0 ? text.substr(0, uint32_t(slash)) : text;
  *badPort = false;
  return !name.isEmpty();
}

// A bound in units of step: "*" is open; else a number divided by step.
bool parseBound(const CString& piece, double step, int32_t& bound, bool& open)
{
  const CString t = piece.trim();
  if (t == "*") {
    open = true;
    return true;
  }
  bool ok = false;
  const double x = parseDouble(t, &ok);
  if (!ok)
    return false;
  // For example, with step 0.5 the text "1.25" gives 2.5 units, which rounds away from zero to 3.
  const double units = roundHalfAway(x / step);
  // Written as a negated test so that a NaN quotient also fails, since every NaN comparison is
  // false. A value outside int32_t would make the cast below undefined.
  if (!(units >= double(INT32_MIN) && units <= double(INT32_MAX)))
    return false;
  open = false;
  bound = int32_t(units);
  return true;
}

} // namespace

CObject* CAudioProcessLinkDef::createObject()
{
  return createInPool<CAudioProcessLinkDef>();
}

CError* CAudioProcessLinkDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString& src = getAttrString("src");
  if (src.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcessLinkDef_init_NoSrc No 'src' attribute defined.");
  const CString& dst = getAttrString("dst");
  if (dst.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcessLinkDef_init_NoDst No 'dst' attribute defined.");
  bool badPort = false;
  if (!splitEnd(src, mSourceName, mSourcePort, &badPort)) {
    if (badPort)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CAudioProcessLinkDef_init_SrcPortError Invalid port in the 'src' attribute value '%1' specified.",
                           src);
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessLinkDef_init_SrcNameError Invalid process in the 'src' attribute value '%1' specified.",
                         src);
  }
  if (!splitEnd(dst, mDestinationName, mDestinationPort, &badPort)) {
    if (badPort)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CAudioProcessLinkDef_init_DstPortError Invalid port in the 'dst' attribute value '%1' specified.",
                           dst);
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessLinkDef_init_DstNameError Invalid process in the 'dst' attribute value '%1' specified.",
                         dst);
  }
  const CString& state = getAttrString("state-id");
  // An empty or non-numeric value keeps the current id, which is -1 on a first init, through the
  // fallback argument.
  mStateId = state.toInt(mStateId);
  // -1 is the only negative id allowed; it means the link is in force in every state.
  if (mStateId < -1)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcessLinkDef_init_StateError Invalid state identifier '%1' specified.",
                         state);
  CStringArray pieces;
  getAttrString("bypass-state-id").split(pieces, ' ', true, true);
  // Cleared so that a repeated init does not append the ids a second time.
  mBypassStateIds.clear();
  for (int32_t i = 0; i < pieces.count(); ++i) {
    bool ok = false;
    const int32_t id = pieces[i].toInt(-1, &ok);
    // Pieces that are not numbers of at least 0 are dropped silently rather than reported.
    if (ok && id >= 0)
      mBypassStateIds.add(id);
  }
  return nullptr;
}

CObject* CAudioProcessLinkStateDef::createObject()
{
  return createInPool<CAudioProcessLinkStateDef>();
}

CError* CAudioProcessLinkStateDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  // Keeps a pointer to the string that getAttrString returns, so paramName reads it in place
  // without copying.
  mParam = &getAttrString("param");
  if (mParam->isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcessLinkStateDef_init Invalid parameter name specified.");
  return nullptr;
}

CObject* CAudioProcessBypassStateDef::createObject()
{
  return createInPool<CAudioProcessBypassStateDef>();
}

bool CAudioProcessBypassStateDef::parseRange(const CString& text, CAudioProcessRange& range)
{
  // On failure only the defined flag is touched; the other fields of range are replaced only on
  // success.
  range.defined = false;
  const int32_t n = text.length();
  // "[0;1]" has 5 units, the shortest text with a bracket at each end and two one-character
  // bounds.
  if (n < 5)
    return false;
  const int32_t first = text.unitAt(0);
  const int32_t last = text.unitAt(n - 1);
  if ((first != '[' && first != '(') || (last != ']' && last != ')'))
    return false;
  CStringArray pieces;
  text.substr(1, uint32_t(n - 2)).split(pieces, ';', true, true);
  if (pieces.count() != 2 && pieces.count() != 3)
    return false;
  // The default step gives "[0;1]" the bounds 0 and 100.
  double step = 0.01;
  if (pieces.count() == 3) {
    bool ok = false;
    step = parseDouble(pieces[2].trim(), &ok);
    // The bounds are divided by the step.
    if (!ok || !(step > 0.0) || !std::isfinite(step))
      return false;
  }
  CAudioProcessRange r;
  r.step = step;
  // The bracket type sets inclusivity separately for each end. For example, "(0;*]" gives an
  // exclusive closed low bound of 0 and an open high bound.
  r.lowInclusive = first == '[';
  r.highInclusive = last == ']';
  if (!parseBound(pieces[0], step, r.low, r.lowOpen) || !parseBound(pieces[1], step, r.high, r.highOpen))
    return false;
  // Equal bounds are allowed, and the order is checked only when both ends are closed, so "[1;0]"
  // fails while "[5;*]" passes.
  if (!r.lowOpen && !r.highOpen && r.low > r.high)
    return false;
  r.defined = true;
  range = r;
  return true;
}

CError* CAudioProcessBypassStateDef::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mId = getAttrInt("id");
  mParam = &getAttrString("param");
  if (mParam->isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CAudioProcessBypassStateDef_init_InvalidParam Invalid parameter name specified.");
  // A range takes the place of the single value; mValue is read only when the range attribute is
  // empty.
  const CString& range = getAttrString("range");
  if (range.isEmpty())
    mValue = getAttrDouble("value");
  else if (!parseRange(range, mRange))
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessBypassStateDef_init_InvalidRange Invalid 'range' attribute value '%1' specified.",
                         range);
  const CString& andRange = getAttrString("and-range");
  if (andRange.isEmpty())
    mAndValue = getAttrDouble("and-value");
  else if (!parseRange(andRange, mAndRange))
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessBypassStateDef_init_InvalidAndRange Invalid 'and-range' attribute value '%1' specified.",
                         andRange);
  // Not checked, because an empty second parameter means there is no second test.
  mAndParam = &getAttrString("and-param");
  mInverted = getAttrBool("is-inverted");
  return nullptr;
}

} // namespace zan
