#pragma once
// The host's view of the instance's parameters, kept in the effect's SDK
// parameter container, which owns them.
//
// CAudioWrapperVST3Parameter shows one host parameter of the wrapper (an
// ext parameter, owned by the instance's object tree): id = its host index,
// title = its external name, units = its converter's label. A value the host
// sets goes to the ext parameter (changed); a value the framework sends to
// the host is written with setQuietly so it does not travel back.
//
// CAudioWrapperVST3ProgramParameter ("Program") is the registry's current
// program as a list: a host switch sets the program, the framework's own
// switches are written back with setQuietly. With one program every value
// is program 0.
//
// Threads: texts and program switches on the host's main thread; the value
// of a host parameter also on the audio thread (automation inside process),
// which only takes that parameter's lock.

#include "vst3/UnitInfo.h"
#include "vst3/helpers/Parameter.h"

#include <cstdint>

namespace zan {

class CAudioExtParam;
class CAudioParamRegistry;
class CAudioWrapper;

class CAudioWrapperVST3Parameter : public Steinberg::Vst::Parameter
{
public:
  ZAN_VST3_OBJECT(CAudioWrapperVST3Parameter, Steinberg::Vst::Parameter)

  static constexpr const char* kBypassName = "Bypass";

  explicit CAudioWrapperVST3Parameter(CAudioExtParam* ext);

  // As the SDK's, but a value that rounds to the same single-precision float
  // as the stored one is the stored one: hosts that keep values as floats
  // hand back what they were told rounded (Ardour does, at once and in the
  // next block), and taking that would move the element off the user's
  // value by the rounding step and tell the editor for nothing.
  bool setNormalized(Steinberg::Vst::ParamValue value) override;
  // The stored value to the ext parameter.
  void changed(Steinberg::int32 message = 0) override;
  // The converter's short display text; empty without a description.
  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
  // False, and normalized untouched, when the converter does not read the
  // text: the host keeps its value rather than getting the default.
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;

  // The framework's value for the host: stored without changed().
  void setQuietly(double normalized) { valueNormalized.store(normalized, std::memory_order_relaxed); }

  CAudioExtParam* getExtParam() const { return mExt; }

private:
  CAudioExtParam* mExt;
};

class CAudioWrapperVST3ProgramParameter : public Steinberg::Vst::Parameter
{
public:
  ZAN_VST3_OBJECT(CAudioWrapperVST3ProgramParameter, Steinberg::Vst::Parameter)

  // changer names the wrapper as the sender of the switches it makes.
  CAudioWrapperVST3ProgramParameter(Steinberg::Vst::ParamID tag, CAudioParamRegistry* registry,
                                    CAudioWrapper* changer);

  // Switches the registry to the stored value's program.
  void changed(Steinberg::int32 message = 0) override;
  // The program's name after its first ':'.
  void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
  // The host cannot type a program.
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;

  // The program of a normalised value, rounded half away from zero; not
  // clamped to the bank.
  int32_t programOf(Steinberg::Vst::ParamValue normalized) const;
  void setQuietly(double normalized) { valueNormalized.store(normalized, std::memory_order_relaxed); }
  uint32_t getProgramCount() const { return mProgramCount; }

private:
  CAudioParamRegistry* mRegistry;
  CAudioWrapper* mChanger;
  uint32_t mProgramCount;
};

} // namespace zan
