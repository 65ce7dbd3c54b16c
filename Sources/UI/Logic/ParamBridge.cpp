#include "Sources/UI/Logic/ParamBridge.h"

#include "Sources/Audio/Interface/AudioInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamConverter.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/Other/Interface/ParamInterfaceConnector.h"
#include "Sources/UI/Logic/EventParams.h"

#include <cstdio>

namespace zan {

CByteBuffer gParamBridgeNoData;

void clearParamBridgeNoData()
{
  gParamBridgeNoData.setSize(0);
}

namespace {

double clampNormalized(double v)
{
  if (!(v > 0.0))
    return 0.0;
  return v > 1.0 ? 1.0 : v;
}

[[nodiscard]] CError* bindParam(CObject* object, CAttrValue& value)
{
  if (CError* e = static_cast<CParamBridge*>(object)->attrParam(value))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

[[nodiscard]] CError* bindReset(CObject* object, CAttrList& parameters)
{
  if (CError* e = static_cast<CParamBridge*>(object)->onReset(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

CObject* CParamBridge::createObject()
{
  return createInPool<CParamBridge>();
}

void CParamBridge::initObjectClass(CObjectClass* record)
{
  CObject::initObjectClass(record);
  record->attrHandlers.bind("param", &bindParam);
  record->events.bindWithParams("reset", &bindReset);
}

CError* CParamBridge::init()
{
  if (CError* e = CObject::init())
    return ZAN_ERROR_PASS(e, getFullName());
  mInterfaceClient.init(this, gEmptyString, gEmptyString, nullptr, "interface-client");
  return nullptr;
}

void CParamBridge::detachListeners()
{
  if (CAudioInterfaceClient* c = mInterfaceClient.find()) {
    if (mListenId != kNoId)
      c->unlistenParam(mListenId);
    if (mUndoId != kNoId)
      c->removeUndoData(mUndoId);
  }
  mListenId = kNoId;
  mUndoId = kNoId;
  CObject::detachListeners();
}

CAudioInterfaceClient* CParamBridge::client()
{
  return mInterfaceClient.getChecked();
}

void CParamBridge::pullAnswers(CAudioInterfaceClient* c)
{
  if (CParamInterfaceClientConnector* connector = c->getClientConnector())
    CError::printAndDestroy(connector->pullBaseData());
}

// Listening -----------------------------------------------------------------------

CError* CParamBridge::attrParam(CAttrValue& value)
{
  const CString name = value.getString();
  if (mListenId != kNoId) {
    if (CAudioInterfaceClient* c = client())
      c->unlistenParam(mListenId);
    mListenId = kNoId;
    mInfo.reset();
  }
  if (name.isEmpty())
    return nullptr;
  if (CAudioInterfaceClient* c = client())
    mListenId = c->listenParam(name, this);
  return nullptr;
}

CError* CParamBridge::onParamInfo(CInputStream& stream)
{
  uint32_t present = 0;
  if (CError* e = stream.readValue(present))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!present) {
    mInfo.reset();
    mMirror.clear();
    return nullptr;
  }
  if (CError* e = CAudioParamInfo::loadNew(mInfo, stream))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

void CParamBridge::onParamChange(const CAudioParamValueSet& values)
{
  if (!mInfo || values.layout != mInfo->getLayout())
    return;
  mMirror.applyValues(values);
  CAttrList parameters;
  parameters.findOrInsert("group")->value.setInt(int32_t(values.group));
  parameters.findOrInsert("element-offset")->value.setInt(int32_t(values.first));
  parameters.findOrInsert("element-count")->value.setInt(values.count);
  parameters.findOrInsert("is-replacing")->value.setBool(values.truncate);
  CError::printAndDestroy(runEventBridged("param-change", parameters, false));
}

// Reading -------------------------------------------------------------------------

int32_t CParamBridge::getElementSize() const
{
  return mInfo ? mInfo->getElementSize() : 0;
}

int32_t CParamBridge::componentCount() const
{
  const int32_t size = getElementSize();
  return size < CParamValue::kComponents ? size : CParamValue::kComponents;
}

const CAudioParamConverter* CParamBridge::converter(int32_t component) const
{
  if (!mInfo || component < 0 || component >= mInfo->getConverterCount())
    return nullptr;
  return mInfo->getConverter(component);
}

const double* CParamBridge::readElement(int32_t group, int32_t element) const
{
  if (element < 0 || !mMirror.isInitialised())
    return nullptr;
  const int64_t size = mMirror.getLayout().elementSize;
  if (group >= 0 && group < mMirror.getGroupCount() && element < mMirror.getElementCount(group))
    return mMirror.getGroupValues(group) + element * size;
  const CArray<double>& base = mMirror.getBaseValues();
  const int64_t baseElements = size > 0 ? base.count() / size : 0;
  if (element < baseElements)
    return &base[int32_t(element * size)];
  return baseElements > 0 ? &base[0] : nullptr;
}

int32_t CParamBridge::getElementCount(int32_t group) const
{
  const int32_t g = mapGroup(group);
  if (!mInfo || g < 0 || !mMirror.isInitialised() || g >= mMirror.getGroupCount())
    return 0;
  return mMirror.getElementCount(g);
}

int32_t CParamBridge::getValues(int32_t group, int32_t element, CParamValue& out) const
{
  out = CParamValue();
  const double* stored = readElement(mapGroup(group), element);
  if (!stored)
    return 0;
  const int32_t n = componentCount();
  const int32_t held = mMirror.getLayout().elementSize;
  for (int32_t c = 0; c < n && c < held; ++c)
    out[c] = stored[c];
  return n;
}

int32_t CParamBridge::getNormValues(int32_t group, int32_t element, CParamValue& out) const
{
  const int32_t n = getValues(group, element, out);
  for (int32_t c = 0; c < n; ++c)
    out[c] = plainToNorm(c, out[c]);
  return n;
}

void CParamBridge::formatValue(int32_t group, int32_t element, int32_t component, CString& out, int32_t mode) const
{
  out = CString();
  if (component < 0 || component >= componentCount() || element < 0)
    return;
  CParamValue values;
  if (getValues(group, element, values) == 0)
    return;
  const CAudioParamConverter* c = converter(component);
  if (c)
    out = c->formatText(*mInfo, component, &mMirror.getItems(), uint32_t(mode > 0 ? mode : 0), values[component]);
}

const CByteBuffer& CParamBridge::getValueData(int32_t group, int32_t element, int32_t component) const
{
  if (component < 0 || component >= componentCount())
    return gParamBridgeNoData;
  CParamValue values;
  if (getValues(group, element, values) == 0)
    return gParamBridgeNoData;
  const int64_t id = roundHalfAwayToInt64(values[component]);
  if (id < 0 || id > int64_t(UINT32_MAX))
    return gParamBridgeNoData;
  return mMirror.getItems().getRaw(uint32_t(id));
}

double CParamBridge::getDefaultNormValue(int32_t element, int32_t component) const
{
  if (!mInfo)
    return 0.5;
  return plainToNorm(component, getDefaultValue(element, component));
}

double CParamBridge::getDefaultValue(int32_t element, int32_t component) const
{
  if (!mInfo || component < 0 || component >= componentCount())
    return 0.0;
  const CArray<double>& base = mMirror.getBaseValues();
  const int64_t size = mMirror.isInitialised() ? mMirror.getLayout().elementSize : 0;
  if (element < 0 || size <= component)
    return 0.0;
  const int64_t at = int64_t(element) * size + component;
  return at < base.count() ? base[int32_t(at)] : 0.0;
}

double CParamBridge::convert(int32_t component, double value, CConversion conversion) const
{
  const CAudioParamConverter* c = converter(component);
  return c ? (c->*conversion)(*mInfo, component, value) : 0.0;
}

double CParamBridge::normToPlain(int32_t component, double value) const
{
  return convert(component, value, &CAudioParamConverter::normalisedToValue);
}

double CParamBridge::plainToNorm(int32_t component, double value) const
{
  return convert(component, value, &CAudioParamConverter::valueToNormalised);
}

double CParamBridge::normToDisplay(int32_t component, double value) const
{
  return convert(component, value, &CAudioParamConverter::normalisedToDisplay);
}

double CParamBridge::displayToNorm(int32_t component, double value) const
{
  return convert(component, value, &CAudioParamConverter::displayToNormalised);
}

void CParamBridge::plainToText(CString& out, int32_t component, int32_t mode, double value) const
{
  const CAudioParamConverter* c = converter(component);
  out = c ? c->formatText(*mInfo, component, &mMirror.getItems(), uint32_t(mode > 0 ? mode : 0), value) : CString();
}

void CParamBridge::normToText(CString& out, int32_t component, int32_t mode, double value) const
{
  plainToText(out, component, mode, normToPlain(component, value));
}

double CParamBridge::parsePlain(const CString& text, int32_t component, bool* ok) const
{
  const CAudioParamConverter* c = converter(component);
  if (!c) {
    if (ok)
      *ok = false;
    return 0.0;
  }
  return c->parseText(*mInfo, component, text, ok);
}

// Writing -------------------------------------------------------------------------

double CParamBridge::clampPlain(int32_t component, double v) const
{
  if (component >= mInfo->getRangeCount())
    return v;
  double lo = mInfo->getMinValue(component);
  double hi = mInfo->getMaxValue(component);
  if (hi < lo) {
    const double t = lo;
    lo = hi;
    hi = t;
  }
  if (!(v >= lo))
    return lo;
  return v > hi ? hi : v;
}

bool CParamBridge::runFits(int32_t first, int32_t count) const
{
  if (int64_t(first) + count - 1 <= kMaxElement)
    return true;
  char line[256];
  snprintf(line, sizeof line, "Parameter change refused: elements %d to %lld pass element %d", int(first),
           static_cast<long long>(int64_t(first) + count - 1), int(kMaxElement));
  writeConsole(line, true);
  return false;
}

bool CParamBridge::changesMirror(int32_t g, int32_t first, int32_t count, const double* values, bool replacing) const
{
  const CAudioParamLayout& layout = mInfo->getLayout();
  // String and raw values are ids of fresh items: never equal to the mirror's.
  if (layout.dataType != kParamFloat || !mMirror.isInitialised() || mMirror.getLayout() != layout ||
      g >= mMirror.getGroupCount())
    return true;
  const int32_t have = mMirror.getElementCount(g);
  if (int64_t(first) + count > have || (replacing && int64_t(first) + count < have))
    return true;
  const int64_t size = layout.elementSize;
  const double* stored = mMirror.getGroupValues(g) + first * size;
  for (int64_t i = 0; i < count * size; ++i)
    if (!(values[i] == stored[i]))
      return true;
  return false;
}

void CParamBridge::setValues(int32_t group, int32_t first, int32_t count, const double* values, bool replacing,
                             bool applyLocally)
{
  if (!mInfo)
    return;
  const int32_t g = mapGroup(group);
  if (g < 0 || first < 0 || count < 0)
    return;
  if (!runFits(first, count))
    return;
  CAudioInterfaceClient* c = client();
  if (!c)
    return;
  mChanged = 1;
  const CAudioParamLayout layout = mInfo->getLayout();
  const int32_t size = layout.elementSize;
  const int32_t have = mMirror.isInitialised() && g < mMirror.getGroupCount() ? mMirror.getElementCount(g) : 0;
  const int32_t start = first <= have ? first : have;
  const int32_t total = count + (first - start);
  CArray<double> all;
  all.reserve(total * size);
  // The audio side never receives a hole: elements up to the first carry
  // the base values.
  for (int32_t e = start; e < first; ++e) {
    const double* base = readElement(-1, e);
    for (int32_t k = 0; k < size; ++k)
      all.add(base && k < mMirror.getLayout().elementSize ? base[k] : 0.0);
  }
  const bool numbers = layout.dataType == kParamFloat;
  for (int32_t i = 0; i < count * size; ++i)
    all.add(numbers ? clampPlain(i % size, values[i]) : values[i]);
  if (!mValueChanged && changesMirror(g, start, total, all.data(), replacing))
    mValueChanged = 1;

  CAudioParamValueSet set;
  set.group = uint32_t(g);
  set.first = uint32_t(start);
  set.count = total;
  set.truncate = replacing;
  set.changer = this;
  set.layout = layout;
  set.values = all.data();
  set.items = &mMirror.getItems();
  c->changeParam(mListenId, set, mUndoId);
  if (applyLocally)
    onParamChange(set);
  pullAnswers(c);
}

void CParamBridge::setPlainValues(int32_t group, int32_t element, const CParamValue& values)
{
  if (!mInfo || element < 0)
    return;
  const int32_t size = mInfo->getElementSize();
  CArray<double> one;
  one.reserve(size);
  // Components past the record (never in this product) keep their values.
  const double* current = readElement(mapGroup(group), element);
  for (int32_t c = 0; c < size; ++c)
    one.add(c < CParamValue::kComponents ? values[c]
                                         : (current && c < mMirror.getLayout().elementSize ? current[c] : 0.0));
  setValues(group, element, 1, one.data(), false, true);
}

void CParamBridge::setNormValues(int32_t group, int32_t element, const CParamValue& values)
{
  if (!mInfo)
    return;
  CParamValue plain;
  for (int32_t c = 0; c < componentCount(); ++c)
    plain[c] = normToPlain(c, clampNormalized(values[c]));
  setPlainValues(group, element, plain);
}

void CParamBridge::setNormValuesRun(int32_t group, int32_t first, int32_t count, const CParamValue* records,
                                    bool replacing)
{
  if (!mInfo || count < 0 || (count > 0 && !records))
    return;
  const int32_t size = mInfo->getElementSize();
  if (first < 0 || !runFits(first, count))
    return;
  CArray<double> all;
  all.reserve(count * size);
  for (int32_t i = 0; i < count; ++i)
    for (int32_t c = 0; c < size; ++c)
      all.add(c < CParamValue::kComponents ? normToPlain(c, clampNormalized(records[i][c])) : 0.0);
  setValues(group, first, count, all.data(), replacing, true);
}

void CParamBridge::sendComponent(int32_t group, int32_t element, int32_t component, double value)
{
  const int32_t size = mInfo->getElementSize();
  CArray<double> one;
  one.reserve(size);
  const double* current = readElement(mapGroup(group), element);
  for (int32_t c = 0; c < size; ++c)
    one.add(c == component ? value : (current && c < mMirror.getLayout().elementSize ? current[c] : 0.0));
  setValues(group, element, 1, one.data(), false, true);
}

void CParamBridge::setValueText(int32_t group, int32_t element, int32_t component, const CString& text)
{
  if (!mInfo || mapGroup(group) < 0 || element < 0 || component < 0 || component >= componentCount())
    return;
  const uint32_t type = mInfo->getDataType();
  if (type == kParamString) {
    // The item only travels in the set: the mirror keeps its own copy of it.
    const uint32_t id = mMirror.items().addString(text);
    sendComponent(group, element, component, double(id));
    mMirror.items().remove(id);
    return;
  }
  if (type != kParamFloat)
    return;
  bool ok = false;
  const double value = parsePlain(text, component, &ok);
  if (ok)
    sendComponent(group, element, component, value);
}

void CParamBridge::setValueData(int32_t group, int32_t element, int32_t component, const CByteBuffer& data)
{
  if (!mInfo || mInfo->getDataType() != kParamRaw || mapGroup(group) < 0 || element < 0 || component < 0 ||
      component >= componentCount())
    return;
  const uint32_t id = mMirror.items().addRaw(data);
  sendComponent(group, element, component, double(id));
  mMirror.items().remove(id);
}

// Undo ----------------------------------------------------------------------------

void CParamBridge::commitChange(int32_t group, bool mergeable, int32_t mergeId, const CArray<int32_t>* groups, bool skip)
{
  if (!mInfo)
    return;
  if (skip) {
    mChanged = 0;
    mValueChanged = 0;
    return;
  }
  CAudioInterfaceClient* c = client();
  if (!c)
    return;
  if (mUndoId != kNoId)
    c->removeUndoData(mUndoId);
  mUndoId = kNoId;
  CString title = mInfo->getVisualName();
  title.append(" change");
  if (!isSingleGroup()) {
    title.append(" (");
    if (!groups || groups->isEmpty()) {
      title.append(c->getGroupName(group));
    } else {
      for (int32_t i = 0; i < groups->count(); ++i) {
        if (i > 0)
          title.append(", ");
        title.append(c->getGroupName((*groups)[i]));
      }
    }
    title.append(")");
  }
  mUndoId = c->createUndoData(title, mergeable ? 1 : 0, uint32_t(mergeId));
  mChanged = 0;
  mValueChanged = 0;
}

void CParamBridge::submitUndo()
{
  if (mUndoId == kNoId)
    return;
  if (CAudioInterfaceClient* c = client())
    c->submitUndoData(mUndoId, CString());
  mUndoId = kNoId;
}

void CParamBridge::setUndoId(int32_t undoId)
{
  const uint32_t id = uint32_t(undoId);
  if (id == mUndoId)
    return;
  if (id == kNoId) {
    mUndoId = kNoId;
    return;
  }
  if (!mInfo)
    return;
  if (mUndoId != kNoId)
    if (CAudioInterfaceClient* c = client())
      c->removeUndoData(mUndoId);
  mUndoId = id;
  mChanged = 0;
  mValueChanged = 0;
}

void CParamBridge::resetParam(int32_t group, int32_t element, int32_t undoId, bool createUndo, bool useFirstElement)
{
  if (!mInfo)
    return;
  const int32_t g = group == -1 ? -1 : mapGroup(group);
  CAudioInterfaceClient* c = client();
  if (!c)
    return;
  const uint8_t first = useFirstElement ? 1 : 0;
  if (undoId != -1) {
    c->resetParam(mListenId, uint32_t(g), uint32_t(element), uint32_t(undoId), first);
    return;
  }
  if (!createUndo) {
    c->resetParam(mListenId, uint32_t(g), uint32_t(element), kNoId, first);
    return;
  }
  const bool openHere = mUndoId == kNoId;
  if (openHere) {
    CString title = mInfo->getVisualName();
    title.append(" reset");
    if (!isSingleGroup() && g != -1) {
      title.append(" (");
      title.append(c->getGroupName(g));
      title.append(")");
    }
    mUndoId = c->createUndoData(title, 0, kNoId);
  } else {
    mChanged = 1;
    mValueChanged = 1;
  }
  c->resetParam(mListenId, uint32_t(g), uint32_t(element), mUndoId, first);
  if (openHere) {
    c->submitUndoData(mUndoId, CString());
    mUndoId = kNoId;
  }
}

void CParamBridge::copyGroup(int32_t source, int32_t target, int32_t undoId)
{
  if (!mInfo || isSingleGroup() || target < 0)
    return;
  CAudioInterfaceClient* c = client();
  if (!c)
    return;
  CAudioParamValueSet set;
  set.group = uint32_t(target);
  set.first = 0;
  set.truncate = true;
  set.changer = this;
  set.layout = mInfo->getLayout();
  set.items = &mMirror.getItems();
  const bool held = mMirror.isInitialised() && mMirror.getLayout() == set.layout && source >= 0 &&
                    source < mMirror.getGroupCount();
  set.count = held ? mMirror.getElementCount(source) : 0;
  set.values = held ? mMirror.getGroupValues(source) : nullptr;
  c->changeParam(mListenId, set, uint32_t(undoId));
}

CError* CParamBridge::onReset(CAttrList& parameters)
{
  if (!mInfo)
    return nullptr;
  resetParam(eventInt(parameters, "group", 0), eventInt(parameters, "element", 0),
             eventInt(parameters, "undo-id", -1), eventBool(parameters, "do-create-undo"),
             eventBool(parameters, "use-first-element"));
  return nullptr;
}

} // namespace zan
