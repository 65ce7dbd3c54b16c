#pragma once
// "audio:ext-param": one host parameter, a single number in 0..1 bound to one
// element of one group of a collector parameter. Conversions use the
// converter of the parameter's element 0. Changes of the element that this
// object did not make are posted to the host bridge and delivered when the
// outermost update ends.
//
// Threads: every operation holds the bound parameter's lock for its
// duration (the wrapper calls setNormalized from the host's audio thread
// inside processing and from its main thread); onUpdate runs inside the
// changer's lock. The kept normalised value is written only under that lock.
//
// "audio:ext-param-list": the host parameters in child order; the position
// is the host index.

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/UpdateNotifier.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioExtParamHostBridge;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamConverter;
class CAudioParamInfo;

class CAudioExtParam : public CObject, public CUpdateListener
{
public:
  static constexpr int32_t kMaxNameUnits = 7;

  CAudioExtParam() = default;
  ~CAudioExtParam() override;

  static CObject* createObject();

  [[nodiscard]] CError* init() override;
  void detachListeners() override;
  void onUpdate(const CUpdate* update) override;

  // The wrapper's: host index and bridge, before the first change.
  void setHost(uint32_t index, CAudioExtParamHostBridge* bridge);

  // The host sets the element: n clamped into 0..1 is kept and its plain
  // value written, missing elements before it filled from the base values.
  // A NaN is ignored. Not reported back to the host.
  void setNormalized(double n);
  double getNormalized();
  // The element's default as a normalised value; 0.5 without description.
  double getDefaultNormalized();
  CString getUnitLabel();
  // The host's short display text of n (clamped); empty without
  // description.
  CString normalizedToText(double n);
  // The normalised value of typed text. Text the converter does not
  // recognise gives the element's default and *recognised false, so the
  // host can keep its value instead. 0.5 without description.
  double textToNormalized(const CString& text, bool* recognised = nullptr);
  // The text of the kept value.
  CString getText();

  int32_t getGroup() const { return mGroup; }
  int32_t getElementIndex() const { return mElement; }
  const CString& getExtName() const { return mExtName; }
  CAudioParam* getParam() const { return mParam; }
  uint32_t getHostIndex() const { return mHostIndex; }

private:
  // Under the parameter's lock; the converter of element 0, or null while
  // the parameter has no description.
  const CAudioParamConverter* converter() const;
  double defaultNormalizedLocked() const;
  CString textLocked(double n) const;
  // The kept value from the element's current value, posted to the host
  // when post is set and a bridge is.
  void refresh(bool post);
  // The element's current value, as the bound parameter reads it.
  double readPlain() const;

  int32_t mGroup = 0;
  int32_t mElement = 0;
  CString mExtName;
  CAudioParamCollector* mCollector = nullptr;
  CAudioParam* mParam = nullptr;
  uint32_t mHostIndex = 0;
  CAudioExtParamHostBridge* mHostBridge = nullptr;
  double mNormalized = 0.0;
  // The element's value when this object last read or wrote it.
  double mPlain = 0.0;
};

class CAudioExtParamList : public CObject
{
public:
  static CObject* createObject();

  [[nodiscard]] CError* onChildAdded(CObject* child) override;
  void removeChild(CObject* child) override;

  int32_t count() const { return mParams.count(); }
  CAudioExtParam* at(int32_t index) const { return mParams[index]; }

private:
  CArray<CAudioExtParam*, 8> mParams;
};

} // namespace zan
