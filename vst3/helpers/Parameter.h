#pragma once
// A controller's parameter: its published record, a normalised value and
// the conversions between value and text; and the container that owns a
// controller's parameters and finds them by id.
//
// Threads: the record and the texts on the host's main thread; setNormalized
// also on the audio thread (automation applied inside process), so the
// value is atomic and a change calls only changed(), which takes no lock.

#include "vst3/EditController.h"
#include "vst3/helpers/FObject.h"
#include "vst3/helpers/IPtr.h"

#include <atomic>
#include <map>
#include <vector>

namespace Steinberg {
namespace Vst {

class Parameter : public FObject
{
public:
  ZAN_VST3_OBJECT(Parameter, FObject)

  Parameter();
  // Starts at the record's default value.
  explicit Parameter(const ParameterInfo& info);

  const ParameterInfo& getInfo() const { return info; }
  ParameterInfo& getInfo() { return info; }

  // Clamps to 0..1; only a different value is stored, and then changed()
  // runs. True in every case.
  virtual bool setNormalized(ParamValue value);
  virtual ParamValue getNormalized() const { return valueNormalized.load(std::memory_order_relaxed); }

  // The plain value of normalised with the precision's decimals.
  virtual void toString(ParamValue normalized, String128 string) const;
  // A decimal plain value; false for any other text.
  virtual bool fromString(const TChar* string, ParamValue& normalized) const;
  // Plain and normalised values are the same for this class.
  virtual ParamValue toPlain(ParamValue normalized) const { return normalized; }
  virtual ParamValue toNormalized(ParamValue plain) const { return plain; }

  int32 getPrecision() const { return precision; }
  void setPrecision(int32 digits) { precision = digits; }

protected:
  ParameterInfo info;
  std::atomic<ParamValue> valueNormalized{0.0};
  int32 precision = 4;
};

// Owns one reference to each parameter. Host main thread, except the
// look-ups, which also serve the audio thread and neither lock nor allocate.
class ParameterContainer
{
public:
  ParameterContainer() = default;
  ParameterContainer(const ParameterContainer&) = delete;
  ParameterContainer& operator=(const ParameterContainer&) = delete;

  // Takes over the caller's reference. An id that is taken already refuses
  // the parameter (releasing it) and answers null.
  Parameter* addParameter(Parameter* parameter);
  // A plain Parameter of the record.
  Parameter* addParameter(const ParameterInfo& info);

  int32 getParameterCount() const { return int32(mParameters.size()); }
  Parameter* getParameterByIndex(int32 index) const;
  // Null for an id without a parameter.
  Parameter* getParameter(ParamID id) const;
  void removeAll();

private:
  std::vector<IPtr<Parameter>> mParameters;
  std::map<ParamID, size_t> mIndexById;
};

} // namespace Vst
} // namespace Steinberg
