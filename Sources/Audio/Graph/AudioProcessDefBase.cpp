/*
 * Collects a definition's parameter children and attributes, and builds processes from
 * definitions. initChilds sorts the parameter-related children, including those one level inside a
 * plain "core:object" group, into parallel arrays of objects and name suffixes. createParams later
 * puts a process's full name in front of each suffix. init reads the process attributes, and
 * createProcess picks the process class, configures it, registers what it needs, binds it and
 * initialises it.
 */
#include "Sources/Audio/Graph/AudioProcessDefBase.h"

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Audio/Graph/AudioProcessMB.h"
#include "Sources/Audio/Graph/AudioProcessStack.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamAllocDef.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamDef.h"
#include "Sources/Audio/Params/AudioParamFilterDef.h"
#include "Sources/Audio/Params/AudioParamRemapDef.h"
#include "Sources/Audio/Params/AudioParamSharedStorage.h"

namespace zan {

CError* CAudioProcessDefBaseInit::initChilds()
{
  if (CError* e = CObject::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  // Suffixes start with a dot, so full name plus suffix gives the parameter name: a child "gain"
  // under process "a.b" becomes "a.b.gain".
  const CString dot(".");
  for (CObject* child : children) {
    if (auto* alloc = dynamic_cast<CAudioParamAllocDef*>(child)) {
      mAllocs.findOrAdd(alloc->index())->value = alloc;
    } else if (auto* remap = dynamic_cast<CAudioParamRemapDef*>(child)) {
      mRemaps.add(remap);
    } else if (auto* shared = dynamic_cast<CAudioParamSharedStorage*>(child)) {
      mShared.add(shared);
      mSharedSuffixes.add(dot + shared->paramName());
    } else if (auto* filter = dynamic_cast<CAudioParamFilterDef*>(child)) {
      mFilters.add(filter);
      // A top-level filter has an empty suffix; a filter inside a group gets the group's suffix,
      // with no name after it.
      mFilterSuffixes.add(gEmptyString);
    } else if (auto* param = dynamic_cast<CAudioParamDef*>(child)) {
      mParams.add(param);
      mParamSuffixes.add(dot + param->getName());
    } else if (child->tag == "core:object") {
      const CString group = dot + child->getName();
      for (CObject* grandchild : child->children) {
        if (auto* s = dynamic_cast<CAudioParamSharedStorage*>(grandchild)) {
          mShared.add(s);
          mSharedSuffixes.add(group + dot + s->paramName());
        } else if (auto* p = dynamic_cast<CAudioParamDef*>(grandchild)) {
          mParams.add(p);
          mParamSuffixes.add(group + dot + p->getName());
        } else if (auto* f = dynamic_cast<CAudioParamFilterDef*>(grandchild)) {
          mFilters.add(f);
          mFilterSuffixes.add(group);
        }
      }
    }
  }
  return nullptr;
}

// Worked through for fullName "a.b.c": "^^gain" gives "a.gain", "^" gives "a.b", ".x" gives
// "a.b.c.x", "/X.p" gives "X.p" and an empty path gives "a.b.c". Once no dot is left, the next '^'
// empties the start.
CString CAudioProcessDefBaseInit::resolveParamName(const CString& path, const CString& fullName)
{
  if (path.length() > 0 && path.unitAt(0) == '/')
    return path.substr(1);
  CString start = fullName;
  const CString dot(".");
  int32_t i = 0;
  for (; i < path.length() && path.unitAt(i) == '^'; ++i) {
    const int32_t cut = start.findLast(dot);
    start = cut < 0 ? CString() : start.substr(0, uint32_t(cut));
  }
  if (i >= path.length())
    return start;
  const CString rest = path.substr(i);
  if (rest.unitAt(0) == '.')
    return start + rest;
  return start + dot + rest;
}

// Compared against the stored suffix, so a grouped parameter is found as "group.name" and a
// top-level one by its bare name; the first match in child order wins.
CAudioParamDef* CAudioProcessDefBaseInit::findParamDef(const CString& name) const
{
  const CString suffix = CString(".") + name;
  for (int32_t i = 0; i < mParams.count(); ++i)
    if (mParamSuffixes[i] == suffix)
      return mParams[i];
  return nullptr;
}

void CAudioProcessDefBaseInit::createParams(const CString& fullName, CAudioParamCollector* collector)
{
  // Made where no block of this graph runs meanwhile, or by the thread that
  // runs them: the audio side is written at once.
  CAudioParamChangeContext context;
  context.applyNow = true;
  for (int32_t i = 0; i < mParams.count(); ++i) {
    const CAudioParamInfo& info = mParams[i]->getInfo();
    // Non-global parameters and names that the collector remaps are skipped; shared storages below
    // are registered for every entry.
    if (!info.isGlobal())
      continue;
    const CString name = fullName + mParamSuffixes[i];
    if (collector->isParamRemapped(name))
      continue;
    collector->findParam(name)->setInfo(&info, nullptr, &context);
  }
  for (int32_t i = 0; i < mShared.count(); ++i)
    collector->addSharedParam(fullName + mSharedSuffixes[i], mShared[i]->store(), mShared[i]->dataName());
}

CError* CAudioProcessDefBase::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mSmoothUpdate = getAttrBool("is-smooth-update");
  mMultiband = getAttrBool("is-multiband");
  mMultibandPtPorts = getAttrString("multiband-pt-ports");
  // These keep a pointer to the string that getAttrString returns by reference, not a copy.
  mMultibandFreqParam = &getAttrString("multiband-freq-param");
  mMultibandCountParam = &getAttrString("multiband-count-param");
  mMultibandPre = getAttrString("multiband-pre");
  mMultibandLp = getAttrString("multiband-lp");
  mMultibandHp = getAttrString("multiband-hp");
  mStacked = getAttrBool("is-stacked");
  mStackParam = &getAttrString("stack-param");
  mStackIndexShift = getAttrInt("stack-index-shift");
  mChannelStack = getAttrBool("is-channel-stack");
  mTerminalWhole = getAttrBool("is-terminal-whole");
  mPrototype = getAttrBool("is-prototype");
  mOutOfOrder = getAttrBool("is-outoforder");
  mBypassStateId = getAttrInt("bypass-state-id");
  mCompInput = getAttrBool("is-comp-input");
  const CString& combo = getAttrString("input-combo-mode");
  // Any other combo text, including an absent attribute, selects sum.
  mComboMode = combo == "avg" ? kComboAvg : combo == "max" ? kComboMax : kComboSum;
  if (mStackIndexShift < 0)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CAudioProcessDefBase_init_InvalidStackIndexShift Invalid stack index shift value '%1' specified.",
                         CString::fromInt(mStackIndexShift));
  return nullptr;
}

CError* CAudioProcessDefBase::createProcess(CAudioProcessDefBase* def, CAudioProcessBase*& out, const CString& name,
                                            CAudioProcessContext* context, int32_t group, int32_t element,
                                            CAudioBufferPool* pool, bool stackCopy, bool bandCopy)
{
  CAudioProcessBase* process;
  // Multiband is checked first: a def that is both multiband and stacked makes CAudioProcessMB at
  // the top, a band copy of it makes CAudioProcessStack, and a copy that is both gets the def's
  // own class.
  if (def->isMultiband() && !bandCopy)
    process = new CAudioProcessMB;
  else if (def->isStacked() && !stackCopy)
    process = new CAudioProcessStack;
  else
    process = def->newProcess();
  if (!process)
    return ZAN_ERROR_NEW(def->getFullName(), "@zanstr_CAudioProcessDefBase_createProcess_NoProcess Unable to create process '%1'.",
                         name);
  // The element is shifted by the def's stack-index-shift, so with a shift of 2, element 0 is
  // configured as 2.
  process->configure(name, def, context, group, stackCopy, element + def->stackIndexShift(), pool);
  if (!stackCopy && !bandCopy) {
    process->registerRemaps();
    def->createParams(name, context->collector);
    for (int32_t i = 0; i < def->filterCount(); ++i) {
      // A failing filter deletes the new process and leaves out untouched.
      if (CError* e = process->attachParamFilter(def->filter(i), def->filterSuffix(i))) {
        delete process;
        return ZAN_ERROR_PASS(e, def->getFullName());
      }
    }
  }
  process->bindParams();
  // The old process is deleted only after the new one is bound; an init error returns with out
  // already holding the new process.
  delete out;
  out = process;
  if (CError* e = process->init())
    return ZAN_ERROR_PASS(e, def->getFullName());
  return nullptr;
}

} // namespace zan
