/*
 * Implements the state layer. Event stubs route "set-state", "unset-state", "timer" and
 * "render-tick" to member handlers. init creates a state data block only when the view has a
 * colour state, an image-set range or "has-view-states"; without it, every state call does
 * nothing. Switching states by name leads to applyStates. applyStates merges the base attributes
 * with each active state's attributes and sends each result to a value morph, the look cross-fade
 * or a direct attribute write. onTimer steps the morphs on the renderer's ticks, and once all
 * rest, "state-ready" runs and the tick subscription ends.
 */
#include "Sources/UI/Views/ViewBaseState.h"

#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Views/ViewState.h"

#include <cmath>

namespace zan {

namespace {

// addViewState writes "duration" and "morph-duration" itself, so a state that lists any of these
// names in "state-attrs" is rejected with an error.
const char* const kReservedStateAttrs[] = {"full-name", "state-attrs", "state-name", "duration", "morph-duration"};

// Adapts a member handler that takes parameters to the plain event-function signature; the object
// is cast to CViewBaseState unchecked and errors are passed on with empty context.
template <CError* (CViewBaseState::*M)(CAttrList&)>
CError* paramEventStub(CObject* object, CAttrList& parameters)
{
  if (CError* e = (static_cast<CViewBaseState*>(object)->*M)(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// Same adapter for the parameterless "timer" event; renderTickStub below does the same for
// "render-tick".
CError* timerStub(CObject* object)
{
  if (CError* e = static_cast<CViewBaseState*>(object)->onTimer())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* renderTickStub(CObject* object)
{
  if (CError* e = static_cast<CViewBaseState*>(object)->onRenderTick())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

// A text ending in "%" loses it and says so.
bool takePercent(CString& text)
{
  // For example, "50%" becomes "50" and returns true, while "50" stays as it is and returns false.
  if (!text.matchWildcard("*%"))
    return false;
  text = text.substr(0, uint32_t(text.length() - 1));
  return true;
}

double parsedOrZero(const CString& text)
{
  bool ok = false;
  const double v = text.isWide() ? parseDouble(text.wide(), &ok) : parseDouble(text.narrow(), &ok);
  // A failed parse gives 0, so an empty or non-numeric attribute morphs from or to zero.
  return ok ? v : 0.0;
}

// value × 10000 as an integer, halves away from zero, saturated so that any
// parsed text stays defined.
int64_t percentUnits(double value)
{
  const double scaled = value * 10000.0;
  // Example: 12.34567 scales to 123456.7, which rounds to 123457; -0.00005 scales to -0.5, and
  // -floor(1.0) gives -1.
  const double r = scaled < 0 ? -std::floor(0.5 - scaled) : std::floor(scaled + 0.5);
  // Only NaN fails r == r.
  if (!(r == r))
    return 0;
  // ±9e18 lies inside the int64 range (about 9.22e18), so the cast below is defined.
  if (r >= 9.0e18)
    return int64_t(9.0e18);
  if (r <= -9.0e18)
    return -int64_t(9.0e18);
  return int64_t(r);
}

} // namespace

CViewBaseState::CViewBaseState() = default;

CViewBaseState::~CViewBaseState()
{
  // The state data block belongs to this view alone.
  delete mStateData;
}

void CViewBaseState::initObjectClass(CObjectClass* record)
{
  // The base class's bindings come first, so these names are added after the placement layer's.
  CViewBasePlacement::initObjectClass(record);
  record->events.bindPlain("render-tick", &renderTickStub);
  record->events.bindWithParams("set-state", &paramEventStub<&CViewBaseState::onSetState>);
  record->events.bindPlain("timer", &timerStub);
  record->events.bindWithParams("unset-state", &paramEventStub<&CViewBaseState::onUnsetState>);
}

double CViewBaseState::getTime()
{
  // The base clock stands still at 0; a subclass overriding getTime is what moves the morphs
  // forward.
  return 0.0;
}

CError* CViewBaseState::init()
{
  if (CError* e = CViewBasePlacement::init())
    return ZAN_ERROR_PASS(e, getFullName());
  const CString colorState = getAttrString("color-state");
  const CString imageSetRange = getAttrString("image-set-range");
  // Views with none of these keep mStateData null, so setState, unsetState and applyStates return
  // at once.
  if (colorState.isEmpty() && imageSetRange.isEmpty() && !getAttrBool("has-view-states"))
    return nullptr;
  CViewStateData* d = createStateData();
  d->baseLook.colorState = colorState;
  d->baseLook.imageSetRange = imageSetRange;
  // All four looks start with equal names, so stepLookMorph sees no fade in flight.
  d->currentLook = d->baseLook;
  d->targetLook = d->baseLook;
  d->nextLook = d->baseLook;
  return nullptr;
}

CError* CViewBaseState::initChilds()
{
  if (CError* e = CViewBasePlacement::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // applyStates is a no-op before this point, so states set or attached earlier take effect here.
  if (CError* e = applyStates(false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CViewStateData* CViewBaseState::createStateData()
{
  // Idempotent: later calls return the same block.
  if (!mStateData)
    mStateData = new CViewStateData();
  return mStateData;
}

CError* CViewBaseState::onSetState(CAttrList& parameters)
{
  auto* node = parameters.find("state");
  // A missing "state" parameter yields an empty text, which switchStates ignores.
  const CString names = node ? node->value.getString() : gEmptyString;
  if (CError* e = setState(names, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::onUnsetState(CAttrList& parameters)
{
  auto* node = parameters.find("state");
  const CString names = node ? node->value.getString() : gEmptyString;
  if (CError* e = unsetState(names, false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// States ------------------------------------------------------------------------

bool CViewBaseState::isStateActive(const CString& name) const
{
  return mStateData && mStateData->activeStates.contains(name);
}

bool CViewBaseState::isMorphRunning() const
{
  return mStateData && (mStateData->lookMorphRunning || mStateData->valueMorphsRunning);
}

CError* CViewBaseState::setState(const CString& names, bool immediate)
{
  return switchStates(names, true, immediate);
}

CError* CViewBaseState::unsetState(const CString& names, bool immediate)
{
  return switchStates(names, false, immediate);
}

CError* CViewBaseState::switchStates(const CString& names, bool on, bool immediate)
{
  // Empty names skip applyStates entirely, so nothing is recomputed.
  if (!mStateData || names.isEmpty())
    return nullptr;
  CStringArray pieces;
  // "pressed hover" switches both names, then one applyStates below covers them together.
  names.split(pieces, ' ', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i)
    if (on)
      mStateData->activeStates.add(pieces[i]);
    else
      mStateData->activeStates.removeKey(pieces[i]);
  if (CError* e = applyStates(immediate))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::toggleState(const CString& name, bool immediate)
{
  CError* e = isStateActive(name) ? unsetState(name, immediate) : setState(name, immediate);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::addViewState(CViewState* state, CAttrList& out)
{
  // Cleared first, so out holds only this state's entries even when an error returns part-way
  // through.
  out.clear();
  const CString list = state->getAttrString("state-attrs");
  if (list.isEmpty())
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CViewBaseState_addViewState_NoStateAttrs The state-attrs attribute is empty in %1",
                         state->getFullName());
  CStringArray pieces;
  list.split(pieces, ' ', false, true);
  // Both durations are always present, which lets applyStates use find() on them without a null
  // check.
  out.findOrInsert("duration")->value.setDouble(state->getAttrDouble("duration"));
  out.findOrInsert("morph-duration")->value.setDouble(state->getAttrDouble("morph-duration"));
  for (int32_t i = 0; i < pieces.count(); ++i) {
    const CString& name = pieces[i];
    // An error returns with the names before it already in out.
    for (const char* reserved : kReservedStateAttrs)
      if (name == reserved)
        return ZAN_ERROR_NEW(getFullName(),
                             "@zanstr_CViewBaseState_addViewState_ReservedStateName Reserved attribute name specified in "
                             "state-attrs in %1",
                             state->getFullName());
    // An empty name (two blanks in a row) is never set as an attribute.
    if (!name.isEmpty())
      out.findOrInsert(name)->value.setText(state->getAttrString(name));
  }
  return nullptr;
}

CError* CViewBaseState::attachViewState(const CString& name, CViewState* state)
{
  CViewStateData* d = createStateData();
  // The definition is registered before addViewState validates it, so it stays in the table even
  // when that call fails.
  d->definitions.findOrAdd(name)->value = state;
  CAttrList list;
  // The base values are read from the view now, including its own "duration" and "morph-duration",
  // which applyStates falls back to when no active state has a definition.
  if (CError* e = addViewState(state, list))
    return ZAN_ERROR_PASS(e, getFullName());
  // The view's own values, before any state is active.
  for (auto& node : list)
    if (node.key != "state-name")
      d->baseAttributes.findOrInsert(node.key)->value.setText(getAttrString(node.key));
  return nullptr;
}

void CViewBaseState::detachViewState(const CString& name)
{
  if (mStateData)
    mStateData->definitions.removeKey(name);
}

CError* CViewBaseState::applyStates(bool immediate)
{
  CViewStateData* d = mStateData;
  // Returns until children are initialised; initChilds then applies everything at once.
  if (!d || initState < kChildsDone)
    return nullptr;
  CAttrList merged;
  // Starting from the base values means a state switched off reverts its attributes to them.
  merged.copyNodes(d->baseAttributes);
  double duration = 0.0;
  double morphDuration = 0.0;
  if (auto* node = d->baseAttributes.find("duration"))
    duration = node->value.getDouble();
  if (auto* node = d->baseAttributes.find("morph-duration"))
    morphDuration = node->value.getDouble();

  CString names;
  // States are merged in the container's iteration order, so for the same attribute the later
  // active state overrides the earlier one.
  for (auto& active : d->activeStates) {
    if (!names.isEmpty())
      names.appendChar(' ');
    names.append(active.key);
    // An active name without a definition still counts in look.names but contributes no
    // attributes.
    auto* definition = d->definitions.find(active.key);
    if (!definition)
      continue;
    CAttrList list;
    if (CError* e = addViewState(definition->value, list))
      return ZAN_ERROR_PASS(e, getFullName());
    // The last active state with a definition wins, also with 0.
    duration = list.find("duration")->value.getDouble();
    morphDuration = list.find("morph-duration")->value.getDouble();
    for (auto& entry : list) {
      if (entry.key == "duration" || entry.key == "morph-duration")
        continue;
      CAttrValue& target = merged.findOrInsert(entry.key)->value;
      // A colour state is appended: base "Btn" plus "Hover" gives "BtnHover". A leading "/"
      // replaces instead: "/Alt" gives "Alt".
      if (entry.key == "color-state") {
        const CString v = entry.value.getString();
        if (!v.isEmpty() && v.unitAt(0) == '/')
          target.setText(v.substr(1));
        else
          target.setText(target.getString() + v);
      } else {
        target.copyFrom(entry.value);
      }
    }
  }
  if (immediate)
    duration = morphDuration = 0.0;

  // Starting from the current look keeps any field that no merged attribute sets.
  CViewStateLook look = d->currentLook;
  look.names = names;
  bool lookChanged = false;
  // Every merged name is dispatched, including base ones, so each call restarts the opacity, width
  // and height morphs it covers.
  for (auto& entry : merged) {
    const CString& name = entry.key;
    const CString text = entry.value.getString();
    CError* e = nullptr;
    if (name == "color-state") {
      look.colorState = text;
      lookChanged = true;
    } else if (name == "image-set-range") {
      look.imageSetRange = text;
      lookChanged = true;
    } else if (name == "opacity") {
      e = startValueMorph(d->opacityMorph, name, text, duration);
    } else if (name == "width") {
      e = startValueMorph(d->widthMorph, name, text, duration);
    } else if (name == "height") {
      e = startValueMorph(d->heightMorph, name, text, duration);
    } else {
      // Any other attribute is written at once, with no animation.
      e = setAttribute(name, text, true);
    }
    if (e)
      return ZAN_ERROR_PASS(e, getFullName());
  }
  // The cross-fade starts only when "color-state" or "image-set-range" is among the merged names.
  if (lookChanged)
    if (CError* e = startLookMorph(look, morphDuration))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Morphs ------------------------------------------------------------------------------

double CViewBaseState::ease(double start, double end)
{
  // An empty or reversed span counts as finished.
  if (end - start <= 0.0)
    return 1.0;
  double p = (getTime() - start) / (end - start);
  p = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
  // Maps p in [0,1] onto a sine curve: 0 gives 0, 0.5 gives 0.5 and 1 gives 1.
  return (std::sin(p * M_PI - M_PI / 2) + 1.0) / 2.0;
}

void CViewBaseState::useRender(uint32_t use, bool on)
{
  const uint32_t uses = on ? (mRenderUses | use) : (mRenderUses & ~use);
  // For example, switching the gradient on while morphs already use ticks gives 0b011: the
  // subscription is not touched.
  if (uses == mRenderUses)
    return;
  // The first use subscribes to the root's window renderer and keeps its name for the later
  // unlisten. Without a root, the function returns before mRenderUses changes, so the use stays
  // off.
  if (mRenderUses == 0) {
    CViewBasePlacement* root = rootView();
    if (!root)
      return;
    mRenderSender = root->makeFullName(root->getAttrString("window"));
    listenObject(mRenderSender, "render", "render-tick");
  } else if (uses == 0) {
    // Only the last use switching off ends the subscription.
    unlistenObject(mRenderSender, "render");
  }
  mRenderUses = uses;
}

CError* CViewBaseState::onRenderTick()
{
  // Ticks drive the morphs only while they hold the kRenderMorphs use.
  if (usesRender(kRenderMorphs))
    if (CError* e = onTimer())
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::morphStarted(bool stillRunning)
{
  // A morph still moving needs ticks; one that finished on its first step runs "state-ready" right
  // away.
  if (stillRunning) {
    useRender(kRenderMorphs, true);
    return nullptr;
  }
  if (CError* e = runCommand("state-ready", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::startValueMorph(CViewValueMorph& morph, const CString& name, const CString& target,
                                        double duration)
{
  CViewStateData* d = createStateData();
  // Reading the time once gives the start and end the same base instant.
  const double now = getTime();
  morph.name = name;
  morph.done = false;
  morph.startTime = now;
  morph.endTime = now + duration;
  // Example: "50%" to "100%" morphs 50 to 100 as a percentage, while "20" to "50%" jumps straight
  // to 50%.
  CString startText = getAttrString(name);
  CString targetText = target;
  morph.startIsPercent = takePercent(startText);
  morph.targetIsPercent = takePercent(targetText);
  morph.startValue = parsedOrZero(startText);
  morph.targetValue = parsedOrZero(targetText);
  if (morph.startIsPercent != morph.targetIsPercent) {
    // No animation between a percentage and a number: the target is
    // written at once (a finished record is never stepped again).
    morph.startValue = morph.targetValue;
    morph.startIsPercent = morph.targetIsPercent;
    morph.endTime = now;
    if (CError* e = stepValueMorph(morph))
      return ZAN_ERROR_PASS(e, getFullName());
    morph.done = true;
  }
  // The flag is set here, then stepValueMorphs clears it and recomputes it from all three morphs,
  // so morphStarted learns whether any of them is still moving.
  d->valueMorphsRunning = true;
  if (CError* e = stepValueMorphs())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = morphStarted(d->valueMorphsRunning))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::stepValueMorphs()
{
  CViewStateData* d = mStateData;
  if (!d)
    return nullptr;
  // Cleared first; each morph still before its end time sets it again.
  d->valueMorphsRunning = false;
  for (CViewValueMorph* morph : {&d->opacityMorph, &d->widthMorph, &d->heightMorph})
    if (CError* e = stepValueMorph(*morph))
      return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::stepValueMorph(CViewValueMorph& morph)
{
  // Finished morphs keep the last value they wrote.
  if (morph.done)
    return nullptr;
  double value = morph.startValue + ease(morph.startTime, morph.endTime) * (morph.targetValue - morph.startValue);
  // The comparison is strict, so a step at exactly the end time still counts as running.
  if (getTime() > morph.endTime) {
    value = morph.targetValue;
    morph.done = true;
  } else {
    mStateData->valueMorphsRunning = true;
  }
  morph.current = value;
  CError* e = nullptr;
  if (morph.targetIsPercent)
    e = setAttribute(morph.name, formatFixedPoint(percentUnits(value), 4) + "%", true);
  else
    e = setAttrDouble(morph.name, value, true);
  if (e)
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CViewBaseState::startLookMorph(const CViewStateLook& look, double duration)
{
  CViewStateData* d = createStateData();
  // Names alone tell whether a fade is in flight.
  if (d->currentLook.names == d->targetLook.names) {
    // A fade in flight keeps its target and timing; only nextLook changes, and stepLookMorph moves
    // on to it once the current fade completes.
    d->targetLook = look;
    d->lookMorphStart = getTime();
    d->lookMorphEnd = d->lookMorphStart + duration;
  }
  d->nextLook = look;
  d->lookMorphDuration = duration;
  d->lookMorphRunning = true;
  // The first step runs at once, and lookMorphRunning then tells morphStarted whether to subscribe
  // to ticks.
  stepLookMorph();
  if (CError* e = morphStarted(d->lookMorphRunning))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CViewBaseState::stepLookMorph()
{
  CViewStateData* d = mStateData;
  if (!d)
    return;
  // When the current and target names are equal there is nothing left to fade, so the morph stops.
  if (d->currentLook.names == d->targetLook.names) {
    d->lookMorphRunning = false;
    invalidate();
    return;
  }
  d->mix = ease(d->lookMorphStart, d->lookMorphEnd);
  // Past 0.95 the target becomes current and nextLook becomes the new target. Example: during a
  // fade from A to B with C requested, the next fade runs from B to C; if nextLook equals the
  // target, the following step ends the fade.
  if (d->mix > 0.95) {
    d->currentLook = d->targetLook;
    d->targetLook = d->nextLook;
    d->lookMorphStart = getTime();
    d->lookMorphEnd = d->lookMorphStart + d->lookMorphDuration;
    d->mix = 0.0;
  }
  // A redraw follows every step, so the view can draw with the new mix.
  invalidate();
}

CError* CViewBaseState::onTimer()
{
  CViewStateData* d = mStateData;
  if (!d)
    return nullptr;
  if (d->lookMorphRunning)
    stepLookMorph();
  if (d->valueMorphsRunning)
    if (CError* e = stepValueMorphs())
      return ZAN_ERROR_PASS(e, getFullName());
  // If any morph is still moving, the function waits for the next tick.
  if (d->lookMorphRunning || d->valueMorphsRunning)
    return nullptr;
  // A failing "state-ready" keeps the subscription: the next tick retries.
  if (CError* e = runCommand("state-ready", nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  // Only the morphs' use ends; other uses keep the subscription.
  useRender(kRenderMorphs, false);
  return nullptr;
}

} // namespace zan
