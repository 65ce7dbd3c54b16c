#pragma once
// "audio:modFilterIIR": a cascade of biquad sections that a generator of the
// definition's "gen-array" designs. Slot 0 holds the filter type (the
// generator's index); every other slot's value is handed to the generator
// under its parameter name. Value changes glide through the blocks' 25 ms
// fade; a type change restarts the sections from silence.
//
// Graph thread. Sections are regenerated in prepare only, and only when a
// value changed.

#include "Sources/Audio/Filters/AudioFilterGen.h"
#include "Sources/Audio/Graph/AudioProcessDefBase.h"
#include "Sources/Audio/Graph/AudioProcessTerminal.h"

namespace zan {

class CAudioFilterGenArray;

class CModFilterIIRModule : public CAudioModule
{
public:
  CModFilterIIRModule() = default;
  ~CModFilterIIRModule() override;

  void init() override;
  void reset() override;
  void prepare() override;
  void process() override;
  void bindParams() override;

  int32_t typeIndex() const { return mTypeIndex; }
  const CAudioFilterGen* generator() const { return mGenerator; }
  int32_t sectionCount() const { return mStates.count(); }
  const CFilterPoints& points() const { return mPoints; }

private:
  struct CBandState
  {
    void* buffer;
    CKELDABlockSet set;
  };

  void setUp();
  void clear();
  void update();
  void regenerate();
  bool boundValues() const;
  // b0 b1 b2 a1 a2 of point i in a pooled buffer, or null.
  double* coefficientBuffer(int32_t i) const;
  CAudioBufferPoolSet* blockContext() const;

  const CAudioParamStorage* mType = nullptr;
  uint8_t mTypeChanged = 0;
  uint8_t mSetUpPending = 1;
  CFilterNameMap mNames;
  CAudioFilterGenArray* mGenArray = nullptr;
  CArray<const CAudioParamStorage*, 8> mBindings;
  uint8_t mValuesChanged = 0;
  uint8_t mFirstUpdate = 1;
  // Processed since the last reset or initial preparation: value changes
  // glide; before that they are set at once.
  bool mSounding = false;
  int32_t mTypeIndex = 0;
  CAudioFilterGen* mGenerator = nullptr;
  CArray<double, 8> mValues;
  CArray<CBandState, 1> mStates;
  CFilterPoints mPoints;
};

class CModFilterIIR : public CAudioProcessTerminal<CModFilterIIRModule>
{
};

class CModFilterIIRDef : public CAudioProcessDefBase
{
public:
  static CObject* createObject();
  CAudioProcessBase* newProcess() override;
};

} // namespace zan
