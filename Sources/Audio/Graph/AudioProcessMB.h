#pragma once
// The multiband process of a definition with "is-multiband": the input is
// split into frequency bands by band-splitting processes made from other
// definitions ("multiband-lp", optional "multiband-hp" and "multiband-pre"),
// each band runs its own instance of the definition's process, and the bands'
// modules deliver the output together. Band count and crossovers come from
// two parameters; bands come and go at run time.
//
// Threads: init on the creating thread; bands change in prepare, on the
// thread that runs the blocks, after a layout change or a change of either
// parameter. Nothing locks.

#include "Sources/Audio/Graph/AudioProcessBase.h"
#include "Sources/Core/Runtime/Array.h"

#include <cstdint>

namespace zan {

class CAudioParamStorage;

class CAudioProcessMB : public CAudioProcessBase
{
public:
  struct CBand
  {
    ~CBand();
    uint32_t index = 0;
    // Per port number: connected, and its pre, low-pass and high-pass
    // processes (null where none).
    CArray<uint8_t> connected;
    CArray<CAudioProcessBase*> pre;
    CArray<CAudioProcessBase*> lowPass;
    CArray<CAudioProcessBase*> highPass;
    CAudioProcessBase* module = nullptr;
  };

  CAudioProcessMB();
  // Deletes the bands' processes without disconnecting them.
  ~CAudioProcessMB() override;

  [[nodiscard]] CError* init() override;
  void reset() override;
  void prepare() override;
  void process() override;
  void disconnect() override;

  int32_t bandCount() const { return mBands.count(); }
  CBand& band(int32_t i) { return mBands[i]; }
  const CArray<CAudioProcessBase*>& runList() const { return mRunList; }
  const CArray<int32_t>& passThroughPorts() const { return mPassPorts; }

private:
  void syncBandPorts(CBand& band, bool last);
  void setBandCount(int32_t n);
  void buildRunList();
  void connectBandPort(CBand& band, int32_t port, bool last);
  void disconnectBandPort(CBand& band, int32_t port, bool last);
  void createBandProcess(CAudioProcessDefBase* def, CAudioProcessBase*& out, const CString& name, int32_t band);
  void addBand(bool last);
  void removeLastBand();
  bool isPassThrough(int32_t port) const;
  // The previous band's high-pass process of port, or null.
  CAudioProcessBase* previousHighPass(const CBand& band, int32_t port);

  const CAudioParamStorage* mFreqValue = nullptr;
  uint32_t mFreqMask = 0;
  const CAudioParamStorage* mCountValue = nullptr;
  uint32_t mCountMask = 0;
  CAudioProcessDefBase* mPreDef = nullptr;
  CAudioProcessDefBase* mLowPassDef = nullptr;
  CAudioProcessDefBase* mHighPassDef = nullptr;
  CString mLowPassName;
  CString mHighPassName;
  CString mPreName;
  CString mModuleName;
  CArray<int32_t> mPassPorts;
  CArray<uint8_t> mPortFlags;
  COwnedArray<CBand> mBands;
  CArray<CAudioProcessBase*> mRunList;
};

} // namespace zan
