#pragma once
// What an object holding level meter listeners implements: the settings
// the listeners read (band filter, combo modes, show-all-channels) and the
// calls through which their levels reach it. The owner collects its
// listener children with initListeners once its children are initialised;
// a listener's position among them is its owner index.
//
// Main thread only.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"

#include <cstdint>

namespace zan {

class CLevelMeterListener;
class CObject;
class CString;

class CLevelMeterListenerOwner : public CCheckedObject
{
public:
  enum ComboMode : uint32_t { kComboSum = 0, kComboMax = 1, kComboMin = 2, kComboAvg = 3, kComboRms = 4 };

  CLevelMeterListenerOwner() = default;
  virtual ~CLevelMeterListenerOwner() = default;

  [[nodiscard]] virtual CError* onLevelsUpdated() { return nullptr; }
  // band or channel -1: all of them.
  virtual void onBandLevels(int32_t /*listenerIndex*/, int32_t /*band*/, double /*stamp*/) {}
  virtual void onChannelLevels(int32_t /*listenerIndex*/, int32_t /*channel*/, double /*stamp*/) {}
  virtual void onRawLevels(int32_t /*listenerIndex*/, int32_t /*channel*/, double /*stamp*/, double /*level*/,
                           double /*peak*/)
  {
  }
  virtual bool isInverted() { return false; }
  virtual bool isMultibandDisplay() { return false; }
  virtual bool isRawData() { return false; }
  virtual bool isAlwaysShowAllChannels() { return showAllChannels; }
  virtual bool isZerobase() { return false; }
  virtual void onChannelsChanged(int32_t /*listenerIndex*/) {}
  virtual void onGroupsChanged() {}

  // Reads the combo modes of owner ("combo-mode", "combo-mode-peak") and,
  // with "use-channel-routing", its channel lists; then attaches every
  // listener child in child order.
  [[nodiscard]] CError* initListeners(CObject* owner);
  // "sum" 0, "max" 1, "min" 2, "avg" 3, "rms" 4; -1 for any other text.
  static int32_t parseComboMode(const CString& text);

  // Below 0: every band; else only this band, kept as band 0.
  int32_t bandFilter = -1;
  bool showAllChannels = false;
  CArray<CLevelMeterListener*, 8> listeners;
  uint32_t comboMode = kComboSum;
  uint32_t peakComboMode = kComboSum;
};

} // namespace zan
