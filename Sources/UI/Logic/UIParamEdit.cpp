// The UI parameter's writers: edit gestures, setters, reset and group copy.

#include "Sources/UI/Logic/UIParam.h"

#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>

namespace zan {

// Gestures --------------------------------------------------------------------------

void CUIParam::beginEdit(bool mergeable, int32_t mergeId, const CArray<int32_t>* groups, bool skipUndo)
{
  if (mEditDepth == 0) {
    mChangePending = 1;
    mUndoMergeable = mergeable ? 1 : 0;
    mUndoMergeId = mergeId;
    mUndoSkipped = skipUndo ? 1 : 0;
    mEditGroups.clear();
    if (groups)
      for (int32_t g : *groups)
        mEditGroups.add(g);
  }
  ++mEditDepth;
}

void CUIParam::endEdit(bool cancel)
{
  if (mEditDepth <= 0)
    return;
  if (--mEditDepth > 0 || !mUndoOpened)
    return;
  if (!cancel && mBridge && isActive())
    mBridge->submitUndo();
  mUndoOpened = 0;
  clearPendingChange();
}

void CUIParam::clearPendingChange()
{
  mChangePending = 0;
  mUndoMergeable = 0;
  mUndoSkipped = 0;
  mUndoMergeId = -1;
}

void CUIParam::commitPendingChange()
{
  if (mChangePending && mBridge && isActive()) {
    mBridge->commitChange(mGroup, mUndoMergeable != 0, mUndoMergeId, &mEditGroups, mUndoSkipped != 0);
    mUndoOpened = 1;
  }
  clearPendingChange();
  mEditGroups.clear();
}

// Setters ---------------------------------------------------------------------------

void CUIParam::setValue(int32_t element, int32_t group, const CParamValue& value)
{
  commitPendingChange();
  if (!isActive())
    return;
  if (mBridge)
    mBridge->setPlainValues(groupOf(group), shifted(element), value);
  else
    CError::printAndDestroy(writeNormValue(value[0]));
}

void CUIParam::setNormValue(int32_t element, int32_t group, const CParamValue& value)
{
  commitPendingChange();
  if (!isActive())
    return;
  if (mBridge)
    mBridge->setNormValues(groupOf(group), shifted(element), value);
  else
    CError::printAndDestroy(writeNormValue(value[0]));
}

void CUIParam::setNormValues(int32_t first, int32_t count, const CParamValue* records, bool replacing, int32_t group)
{
  commitPendingChange();
  if (!isActive())
    return;
  if (mBridge)
    mBridge->setNormValuesRun(groupOf(group), shifted(first), count, records, replacing);
  else if (count >= 1 && records)
    CError::printAndDestroy(writeNormValue(records[0][0]));
}

void CUIParam::setValueText(int32_t element, const CString& text, int32_t component)
{
  commitPendingChange();
  if (!isActive())
    return;
  if (mBridge)
    mBridge->setValueText(mGroup, shifted(element), component, text);
  else
    CError::printAndDestroy(writeAttrValue(text));
}

void CUIParam::setValueData(int32_t element, int32_t component, const CByteBuffer& data)
{
  commitPendingChange();
  if (mBridge && isActive())
    mBridge->setValueData(mGroup, shifted(element), component, data);
}

void CUIParam::resetToDefault(int32_t element, bool createUndo, bool useFirstElement, int32_t group, int32_t undoId)
{
  commitPendingChange();
  if (mBridge && isActive()) {
    mBridge->resetParam(groupOf(group), shifted(element), undoId, createUndo, useFirstElement);
    return;
  }
  double v = mSharedAttribute ? mSharedAttribute->getAttrDouble("def-value") : getAttrDouble("simple-def-value");
  v = normaliseAttr(v);
  CError::printAndDestroy(writeNormValue(v));
}

CError* CUIParam::writeNormValue(double v)
{
  // Not a number, infinite, or mapped onto an infinite range: nothing to
  // write (the scaled integer below would be undefined).
  if (!std::isfinite(v))
    return nullptr;
  if (mIsSimpleAttr) {
    const double t = v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0);
    v = mSimpleMin + (mSimpleMax - mSimpleMin) * t;
    if (!std::isfinite(v))
      return nullptr;
  }
  const int64_t scaled = roundHalfAwayToInt64(v * 10000.0);
  if (CError* e = writeAttrValue(formatFixedPoint(scaled, 4)))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CUIParam::writeAttrValue(const CString& text)
{
  if (mSharedAttribute) {
    if (CError* e = mSharedAttribute->setValue(text))
      return ZAN_ERROR_PASS(e, getFullName());
    return nullptr;
  }
  if (!mIsSimpleAttr)
    return nullptr;
  if (CError* e = setAttrString("shared-attribute-value", text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  mValueText = text;
  if (CError* e = runEventBridged("value-changed", false))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

// Groups ----------------------------------------------------------------------------

void CUIParam::copyFromGroup(int32_t source)
{
  copyGroup(source, mGroup);
}

void CUIParam::copyToGroup(int32_t target)
{
  copyGroup(mGroup, target);
}

void CUIParam::copyGroup(int32_t from, int32_t to)
{
  commitPendingChange();
  const int32_t other = from == mGroup ? to : from;
  if (other == mGroup || !mBridge || !isActive())
    return;
  mBridge->commitChange(to, false, -1, nullptr, false);
  const int32_t count = mBridge->getElementCount(from);
  CArray<CParamValue> records;
  records.reserve(count);
  for (int32_t e = 0; e < count; ++e)
    mBridge->getNormValues(from, e, *records.add(CParamValue()));
  mBridge->setNormValuesRun(to, 0, count, records.data(), true);
  mBridge->submitUndo();
}

} // namespace zan
