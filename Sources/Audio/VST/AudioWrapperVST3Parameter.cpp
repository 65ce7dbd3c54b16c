#include "Sources/Audio/VST/AudioWrapperVST3Parameter.h"

#include "Sources/Audio/Params/AudioExtParam.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/Wrapper/AudioWrapper.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "vst3/helpers/StringConvert.h"

namespace zan {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The host's texts: each unit's low 8 bits, widened one per UTF-16 unit,
// at most 127 of them.
void copyToField(String128 field, const CString& text)
{
  char bytes[128];
  int32_t n = 0;
  for (; n < text.length() && n < 127; ++n)
    bytes[n] = char(uint8_t(text.unitAt(n)));
  bytes[n] = 0;
  copyAsciiToUtf16(field, 128, bytes);
}

ParameterInfo infoOf(CAudioExtParam* ext)
{
  ParameterInfo info{};
  info.id = ext->getHostIndex();
  copyToField(info.title, ext->getExtName());
  copyToField(info.units, ext->getParam() ? ext->getUnitLabel() : CString());
  // Only the exact name: "bypass" or "Bypass2" are ordinary parameters.
  const bool bypass = ext->getExtName() == CAudioWrapperVST3Parameter::kBypassName;
  info.stepCount = bypass ? 1 : 0;
  info.defaultNormalizedValue = ext->getNormalized();
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kCanAutomate | (bypass ? ParameterInfo::kIsBypass : 0);
  return info;
}

ParameterInfo programInfoOf(ParamID tag, uint32_t programCount)
{
  ParameterInfo info{};
  info.id = tag;
  copyAsciiToUtf16(info.title, "Program");
  info.stepCount = int32(programCount) - 1;
  info.defaultNormalizedValue = 0.0;
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
  return info;
}

} // namespace

// ---------------------------------------------------------------------------
// Host parameter

CAudioWrapperVST3Parameter::CAudioWrapperVST3Parameter(CAudioExtParam* ext) : Parameter(infoOf(ext)), mExt(ext)
{
  setQuietly(ext->getNormalized());
}

bool CAudioWrapperVST3Parameter::setNormalized(ParamValue value)
{
  // Clamped as the SDK clamps (NaN to 0) before the comparison.
  const double clamped = value > 0.0 ? (value > 1.0 ? 1.0 : value) : 0.0;
  if (float(clamped) == float(getNormalized()))
    return true;
  return Parameter::setNormalized(value);
}

void CAudioWrapperVST3Parameter::changed(int32 message)
{
  mExt->setNormalized(getNormalized());
  Parameter::changed(message);
}

void CAudioWrapperVST3Parameter::toString(ParamValue normalized, String128 string) const
{
  copyToField(string, mExt->normalizedToText(normalized));
}

bool CAudioWrapperVST3Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  if (!string)
    return false;
  CString text;
  const int32 units = utf16Length(string, 128);
  for (int32 i = 0; i < units; ++i)
    text.appendUnit(int32_t(uint16_t(string[i])));
  bool recognised = false;
  const double value = mExt->textToNormalized(text, &recognised);
  if (!recognised)
    return false;
  normalized = value;
  return true;
}

// ---------------------------------------------------------------------------
// Program parameter

CAudioWrapperVST3ProgramParameter::CAudioWrapperVST3ProgramParameter(ParamID tag, CAudioParamRegistry* registry,
                                                                     CAudioWrapper* changer)
    : mRegistry(registry), mChanger(changer)
{
  const int32_t count = registry->getProgramCount();
  mProgramCount = count > 1 ? uint32_t(count) : 1u;
  info = programInfoOf(tag, mProgramCount);
  setQuietly(toNormalized(registry->getCurrentProgram()));
}

ParamValue CAudioWrapperVST3ProgramParameter::toPlain(ParamValue normalized) const
{
  // One program: every value is program 0, and no division by zero.
  return mProgramCount > 1 ? normalized * double(mProgramCount - 1) : 0.0;
}

ParamValue CAudioWrapperVST3ProgramParameter::toNormalized(ParamValue plain) const
{
  return mProgramCount > 1 ? plain / double(mProgramCount - 1) : 0.0;
}

int32_t CAudioWrapperVST3ProgramParameter::programOf(ParamValue normalized) const
{
  const int64_t index = roundHalfAwayToInt64(toPlain(normalized));
  return index < INT32_MIN ? INT32_MIN : (index > INT32_MAX ? INT32_MAX : int32_t(index));
}

void CAudioWrapperVST3ProgramParameter::changed(int32 message)
{
  mRegistry->setCurrentProgram(programOf(getNormalized()), mChanger);
  Parameter::changed(message);
}

void CAudioWrapperVST3ProgramParameter::toString(ParamValue normalized, String128 string) const
{
  const CString name = mRegistry->getProgramName(programOf(normalized));
  const int32_t colon = name.find(CString(":"));
  copyToField(string, colon < 0 ? name : name.substr(colon + 1));
}

bool CAudioWrapperVST3ProgramParameter::fromString(const TChar*, ParamValue&) const
{
  return false;
}

} // namespace zan
