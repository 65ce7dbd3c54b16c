#pragma once
// A parameter filter keeps destination parameters computed from source
// parameters: attached, it runs after every change of a source, inside that
// change and on its thread, and writes the destinations like any change.
//
// Locks: every lock of a source takes the collector's filter mutex first,
// so the caller of a run (holding the triggering source) holds it and no
// other thread holds any source. A run joins the caller's lock for every
// source, locks the destinations in list order and releases them in
// reverse. The collector's update counter delays listeners' host
// notifications until the last release.

#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CAudioParamFilterDef;

// One parameter as a run sees it, under its lock (a source other than the
// triggering one under the caller's, through the filter mutex).
struct CAudioParamFilterRecord
{
  CAudioParam* param;
  const CAudioParamInfo* info;
  const CAudioParamStorage* values;
  CAudioParamLock* lock;
};

class CAudioParamFilter : public CCheckedObject
{
public:
  static constexpr int32_t kMaxParams = 9;

  CAudioParamFilter() = default;
  // An attached filter leaves its sources' filter lists first.
  virtual ~CAudioParamFilter();
  CAudioParamFilter(const CAudioParamFilter&) = delete;
  CAudioParamFilter& operator=(const CAudioParamFilter&) = delete;

  // Full names, already mapped by the owning process; each is resolved
  // through the collector's remappings (the slot is made when new). The
  // counts are checked first; nothing is resolved when one fails.
  [[nodiscard]] virtual CError* init(CAudioParamFilterDef* def, CAudioParamCollector* collector,
                                     const CStringArray& sources, const CStringArray& destinations);
  // The fewest names the computation needs.
  virtual int32_t getSrcParamCount() const = 0;
  virtual int32_t getDstParamCount() const = 0;

  // Registers with every source, which runs the filter at once for its
  // present values and after every later change.
  void attach();
  // Called by a source after a change, with that source held by caller.
  // Computes nothing while a source or destination has no layout.
  void run(CAudioParamLock* caller, const CAudioParamValueSet& set, CAudioParamChangeContext* context);

  // The reading rule for sources: 1.0 before a layout, element 0 of group g
  // when it has one, else base value 0.
  static double sourceValue(const CAudioParamFilterRecord& source, int32_t group);

  CAudioParamFilterDef* getDef() const { return mDef; }
  CAudioParamCollector* getCollector() const { return mCollector; }
  int32_t sourceCount() const { return mSourceCount; }
  int32_t destinationCount() const { return mDestinationCount; }
  CAudioParam* source(int32_t i) const { return mSources[i]; }
  CAudioParam* destination(int32_t i) const { return mDestinations[i]; }

protected:
  // The computation: reads the sources, writes every destination with
  // setValues under its record's lock and context. This one serves filters
  // of one value per element: each element of the triggering set (stretched
  // to the longest source group when it truncates) is computed by
  // computeElement, and every destination gets the set's copy in its own
  // layout.
  virtual void apply(const CAudioParamFilterRecord* sources, const CAudioParamFilterRecord* destinations,
                     const CAudioParamValueSet& set, CAudioParamChangeContext* context);
  // Values of element e of group g for the first m destinations (out holds
  // kMaxParams); returns m. The others keep their present values.
  virtual int32_t computeElement(const CAudioParamFilterRecord* sources, int32_t group, int32_t element,
                                 double* out);

  // setValues of one destination: values[0 .. count) into group from
  // element 0, truncating, in the destination's own layout.
  static void write(const CAudioParamFilterRecord& destination, uint32_t group, const void* changer,
                    const double* values, int32_t count, CAudioParamChangeContext* context);

private:
  // Element e of group g as it stands: the group's own, else the base
  // values' (element 0 past their end), 0.0 before a layout.
  static double currentValue(const CAudioParamStorage& values, int32_t group, int32_t element);

  bool mAttached = false;
  CAudioParamFilterDef* mDef = nullptr;
  CAudioParamCollector* mCollector = nullptr;
  CAudioParam* mSources[kMaxParams] = {};
  CAudioParam* mDestinations[kMaxParams] = {};
  int32_t mSourceCount = 0;
  int32_t mDestinationCount = 0;
};

} // namespace zan
