#pragma once
// "ui:ui-param": the invisible child through which a control or logic
// object (its parent, a CUIParamUpdateHandler) reads and writes one value
// source:
//   - bridged: elements of a plug-in parameter through a CParamBridge
//     ("bridge"); element e here is element e + "element" there, in the
//     group given by "group-selector" (a number, or a CParamGroupSelector
//     whose "group-change" it follows);
//   - a shared attribute ("shared-attribute"), written through the shared
//     attribute, read back as the own attribute "shared-attribute-value";
//   - a simple attribute ("is-simple-attr"): the own "shared-attribute-value",
//     a number between "simple-min-value" and "simple-max-value".
// Every possible change of the value reaches the parent through
// handleUIParam; activity changes through the handler's reports.
//
// Element and group arguments are the UI parameter's own: "element" is
// added, and a group below 0 means the current group. Setters return
// nothing: failures go to the console. A setter's change comes back
// through the bridge before the setter returns, so the parent's change
// operation may run inside its own setter call.
//
// Main thread, inside the editor's object tree. Bridge, group selector,
// shared attribute and handler are not owned.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/UI/Logic/ParamBridge.h"

#include <cstdint>

namespace zan {

class CParamGroupSelector;
class CSharedAttribute;
class CUIParamUpdateHandler;

class CUIParam : public CObject
{
public:
  CUIParam() = default;
  ~CUIParam() override = default;

  static CObject* createObject();
  // CObject's names, then "bridge", "element", "shared-attribute-value",
  // "group-change" and "param-change".
  static void initObjectClass(CObjectClass* record);

  // Reads the flags and bounds, finds the parent's handler (a parent that
  // is none fails), binds the source and links to the handler.
  [[nodiscard]] CError* init() override;
  // Follows the bridge's "param-change", delivers one change of everything
  // and raises "ui-param-ready".
  [[nodiscard]] CError* initChilds() override;

  // Handlers. "bridge" rebinds at run time (during loading init binds it).
  [[nodiscard]] virtual CError* attrBridge(CAttrValue& value);
  [[nodiscard]] virtual CError* attrElement(CAttrValue& value);
  [[nodiscard]] virtual CError* attrSharedAttributeValue(CAttrValue& value);
  [[nodiscard]] virtual CError* onGroupChange(CAttrList& parameters);
  [[nodiscard]] virtual CError* onParamChange(CAttrList& parameters);

  // Recomputes the activity and reports a flip to the handler. Shared and
  // simple attributes are always active; a bridged parameter while its
  // bridge holds a description and "element" is not negative.
  bool isActive();

  // Reading. Value, text, data, range and count readers give zeros, empty
  // texts and null while inactive; defaults and conversions need only a
  // bridge. mode is the converter's display mode (kDisplayFull, …).
  CParamValue getValue(int32_t element, int32_t group = -1);
  CParamValue getNormValue(int32_t element, int32_t group = -1);
  void getValueText(int32_t element, CString& out, int32_t mode, int32_t group = -1, int32_t component = 0);
  const CByteBuffer* getValueData(int32_t element, int32_t component);
  double getMinValue(int32_t component);
  double getMaxValue(int32_t component);
  int32_t getElementCount(int32_t group = -1);
  int32_t getComponentCount();
  double getDefaultNormValue(int32_t element, int32_t component);
  double getDefaultValue(int32_t element, int32_t component);
  void getDefaultValueText(CString& out, int32_t element, int32_t component, int32_t mode);
  double displayToNorm(int32_t component, double value);
  double normToDisplay(int32_t component, double value);

  // Edit gestures: the first setter inside the outermost gesture opens the
  // undo entry (none with skipUndo: an undo group holds it), the outermost
  // endEdit submits it unless cancelled. groups name the groups edited, for
  // the entry's title; null for the current one.
  void beginEdit(bool mergeable, int32_t mergeId, const CArray<int32_t>* groups, bool skipUndo);
  void endEdit(bool cancel);

  // Writing.
  void setValue(int32_t element, int32_t group, const CParamValue& value);
  void setNormValue(int32_t element, int32_t group, const CParamValue& value);
  void setNormValues(int32_t first, int32_t count, const CParamValue* records, bool replacing, int32_t group);
  void setValueText(int32_t element, const CString& text, int32_t component);
  void setValueData(int32_t element, int32_t component, const CByteBuffer& data);
  void resetToDefault(int32_t element, bool createUndo, bool useFirstElement, int32_t group, int32_t undoId);
  // Copies every element between the current group and another one as one
  // undo entry; nothing for the current group itself.
  void copyFromGroup(int32_t source);
  void copyToGroup(int32_t target);

  // While deferring, changes only collect their elements; the flush
  // delivers one change per run of consecutive elements, or one change of
  // everything.
  void setDeferNotifications(bool defer) { mDeferNotifications = defer ? 1 : 0; }
  bool isDeferringNotifications() const { return mDeferNotifications != 0; }
  [[nodiscard]] CError* flushPendingUpdates();

  CParamBridge* getBridge() const { return mBridge; }
  CParamGroupSelector* getGroupSelector() const { return mGroupSelector; }
  CSharedAttribute* getSharedAttribute() const { return mSharedAttribute; }
  int32_t getElementOffset() const { return mElementOffset; }
  int32_t getGroup() const { return mGroup; }
  // The last computed activity, without recomputing it.
  bool wasActive() const { return mActive != 0; }
  bool isSimpleAttr() const { return mIsSimpleAttr != 0; }

private:
  // A shared or simple attribute, and no bridge.
  bool readsAttribute() const { return !mBridge && (mSharedAttribute || mIsSimpleAttr); }
  int32_t groupOf(int32_t group) const { return group < 0 ? mGroup : group; }
  // The plug-in parameter's element; -1 (nothing) past the 32-bit range.
  int32_t shifted(int32_t element) const
  {
    const int64_t e = int64_t(element) + mElementOffset;
    return e < INT32_MIN || e > INT32_MAX ? -1 : int32_t(e);
  }
  // valueText as a number, 0 when it is none.
  double attrNumber() const;
  // One change of everything to the handler.
  [[nodiscard]] CError* deliverAll();
  // The same, or only noted while notifications are deferred.
  [[nodiscard]] CError* deliverAllOrDefer();
  [[nodiscard]] CError* reportActivity();
  void deferElement(int32_t element) { mPendingElements.findOrAdd(element); }
  // Opens the undo entry that beginEdit recorded, once a value is set.
  void commitPendingChange();
  void clearPendingChange();
  // The attribute number in 0..1 for the simple range (unchanged otherwise).
  double normaliseAttr(double v) const;
  [[nodiscard]] CError* writeNormValue(double v);
  [[nodiscard]] CError* writeAttrValue(const CString& text);
  void copyGroup(int32_t from, int32_t to);

  CParamBridge* mBridge = nullptr;
  int32_t mElementOffset = 0;
  int32_t mGroup = 0;
  CParamGroupSelector* mGroupSelector = nullptr;
  // -1 stands for every element.
  CMap<int32_t, uint8_t> mPendingElements;
  uint8_t mActive = 0;
  uint8_t mUndoOpened = 0;
  uint8_t mDeferNotifications = 0;
  uint8_t mIsSimpleAttr = 0;
  uint8_t mIsUpdateOnAnyGroup = 0;
  uint8_t mChangePending = 0;
  uint8_t mUndoMergeable = 0;
  uint8_t mUndoSkipped = 0;
  int32_t mUndoMergeId = -1;
  CArray<int32_t, 16> mEditGroups;
  CUIParamUpdateHandler* mHandler = nullptr;
  CSharedAttribute* mSharedAttribute = nullptr;
  CString mValueText;
  double mSimpleMin = 0.0;
  double mSimpleMax = 1.0;
  int32_t mEditDepth = 0;
};

} // namespace zan
