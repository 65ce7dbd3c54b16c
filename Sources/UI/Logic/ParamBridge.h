#pragma once
// "ui:param-bridge": the editor's mirror of one plug-in parameter. It
// listens to the parameter ("param") at the interface client
// ("interface-client"), keeps its description and a copy of its values for
// every group, converts between plain, normalised, display and text values
// with the parameter's converters, and sends changes and resets under undo
// entries. Every update it receives or makes is raised as "param-change"
// ("group", "element-offset", "element-count", "is-replacing"), which the
// UI parameters follow.
//
// A setter converts and clamps, sends "change-param", applies the same set
// to the mirror and raises "param-change", then lets the client connector
// deliver the audio side's queued answers: the whole exchange happens
// inside the call, so listeners of "param-change" run re-entrantly.
//
// Groups: a single-group parameter reads and writes group 0 whatever is
// asked; setters do nothing for a negative group. Elements: a negative
// element, or a component not below the element size, reads as zeros (an
// empty text, an empty buffer) and is never sent; a run whose last element
// passes kMaxElement is refused with a console line.
//
// Main thread only. The bridge owns its description and mirror; the client
// is found through its reference at each use, and without it nothing is
// sent.

#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamStorage.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/Target.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/OwnedPtr.h"

#include <cstdint>

namespace zan {

class CAudioInterfaceClient;
class CAudioParamConverter;

// The value record of one parameter element: up to four components, all
// zero when not filled.
struct CParamValue
{
  static constexpr int32_t kComponents = 4;
  double v[kComponents] = {0.0, 0.0, 0.0, 0.0};

  double& operator[](int32_t c) { return v[c]; }
  double operator[](int32_t c) const { return v[c]; }
};

// What getValueData hands out where a parameter has no raw item; empty from
// start-up to tear-down.
extern CByteBuffer gParamBridgeNoData;
void clearParamBridgeNoData();

class CParamBridge : public CObject, public CParamInterfaceParamListener
{
public:
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;
  // The last element a setter may reach: elements before a run's first are
  // filled in, so a run's end sizes memory on both sides.
  static constexpr int32_t kMaxElement = 4095;

  CParamBridge() = default;
  ~CParamBridge() override = default;

  static CObject* createObject();
  // CObject's names, then "param" and "reset".
  static void initObjectClass(CObjectClass* record);

  // Sets up the reference to the interface client.
  [[nodiscard]] CError* init() override;
  // Stops listening and removes an open undo entry (when the client
  // resolves), then the object model's detach.
  void detachListeners() override;

  // Attribute "param": stops a running listen (dropping the description)
  // and listens to the named parameter.
  [[nodiscard]] virtual CError* attrParam(CAttrValue& value);
  // Event "reset": resetParam with the event's parameters.
  [[nodiscard]] virtual CError* onReset(CAttrList& parameters);
  // The client's deliveries.
  [[nodiscard]] CError* onParamInfo(CInputStream& stream) override;
  void onParamChange(const CAudioParamValueSet& values) override;

  // Writing. Failures are printed; nothing is returned.
  void setValues(int32_t group, int32_t first, int32_t count, const double* values, bool replacing, bool applyLocally);
  void setPlainValues(int32_t group, int32_t element, const CParamValue& values);
  void setNormValues(int32_t group, int32_t element, const CParamValue& values);
  void setNormValuesRun(int32_t group, int32_t first, int32_t count, const CParamValue* records, bool replacing);
  void setValueText(int32_t group, int32_t element, int32_t component, const CString& text);
  void setValueData(int32_t group, int32_t element, int32_t component, const CByteBuffer& data);
  // Opens the undo entry the following changes are sent under (an entry
  // still open is removed first); with skip only the changed flag clears.
  void commitChange(int32_t group, bool mergeable, int32_t mergeId, const CArray<int32_t>* groups, bool skip);
  void submitUndo();
  // Takes an entry opened elsewhere (an undo group), or forgets it with -1.
  void setUndoId(int32_t undoId);
  // group -1: all groups.
  void resetParam(int32_t group, int32_t element, int32_t undoId, bool createUndo, bool useFirstElement);
  // Sends the source group's values as a replacing change of the target
  // group; the mirror follows with the audio side's answer.
  void copyGroup(int32_t source, int32_t target, int32_t undoId);

  // Reading. The value readers want a description (callers check first);
  // without one they give zeros and empty texts too.
  int32_t getElementCount(int32_t group) const;
  // Copies the element's plain values; returns the number of components.
  int32_t getValues(int32_t group, int32_t element, CParamValue& out) const;
  int32_t getNormValues(int32_t group, int32_t element, CParamValue& out) const;
  // mode: the converter's display mode (kDisplayFull, …); below 0 as full.
  void formatValue(int32_t group, int32_t element, int32_t component, CString& out, int32_t mode) const;
  // The raw item the value names; gParamBridgeNoData when there is none.
  const CByteBuffer& getValueData(int32_t group, int32_t element, int32_t component) const;
  double getDefaultNormValue(int32_t element, int32_t component) const;
  double getDefaultValue(int32_t element, int32_t component) const;
  double normToPlain(int32_t component, double value) const;
  double plainToNorm(int32_t component, double value) const;
  double normToDisplay(int32_t component, double value) const;
  double displayToNorm(int32_t component, double value) const;
  void plainToText(CString& out, int32_t component, int32_t mode, double value) const;
  void normToText(CString& out, int32_t component, int32_t mode, double value) const;
  double parsePlain(const CString& text, int32_t component, bool* ok = nullptr) const;

  const CAudioParamInfo* getInfo() const { return mInfo.get(); }
  bool hasInfo() const { return mInfo.get() != nullptr; }
  bool isSingleGroup() const { return mInfo && mInfo->getLayout().singleGroup; }
  int32_t getElementSize() const;
  // The group a request reaches: 0 for a single-group parameter.
  int32_t mapGroup(int32_t group) const { return isSingleGroup() ? 0 : group; }
  // Set by every send; cleared when an undo entry is opened or taken.
  bool isChanged() const { return mChanged != 0; }
  // The same, but set only by a send that gives a value other than the
  // mirror's (or grows or cuts a group, sends strings or raw data, or
  // resets): what the user changed, for undo titles.
  bool isValueChanged() const { return mValueChanged != 0; }
  uint32_t getListenId() const { return mListenId; }
  uint32_t getUndoId() const { return mUndoId; }
  const CAudioParamStorage& getMirror() const { return mMirror; }

private:
  // The components a record carries (element size, at most four).
  int32_t componentCount() const;
  const CAudioParamConverter* converter(int32_t component) const;
  using CConversion = double (CAudioParamConverter::*)(const CAudioParamInfo&, int32_t, double) const;
  // The component's converter applied to value; 0 without one.
  double convert(int32_t component, double value, CConversion conversion) const;
  // The stored plain values of (group, element) by the read rule: the
  // group's own, else the base values of that element, else of element 0;
  // null when none (a negative element included).
  const double* readElement(int32_t group, int32_t element) const;
  // False, with a console line, for a run whose last element passes
  // kMaxElement.
  bool runFits(int32_t first, int32_t count) const;
  // Whether count elements of values from first on in group g (replacing:
  // the group ends after them) change what the mirror holds.
  bool changesMirror(int32_t g, int32_t first, int32_t count, const double* values, bool replacing) const;
  // v within the component's range; NaN becomes the lower bound.
  double clampPlain(int32_t component, double v) const;
  CAudioInterfaceClient* client();
  // Lets the connector deliver what the audio side queued for the client.
  void pullAnswers(CAudioInterfaceClient* c);
  // Copies the element's current values, replaces one component and sends
  // the element.
  void sendComponent(int32_t group, int32_t element, int32_t component, double value);

  uint32_t mListenId = kNoId;
  uint8_t mChanged = 0;
  uint8_t mValueChanged = 0;
  COwnedPtr<CAudioParamInfo> mInfo;
  CAudioParamStorage mMirror;
  uint32_t mUndoId = kNoId;
  CTarget<CAudioInterfaceClient*> mInterfaceClient;
};

} // namespace zan
