#pragma once
// The test host's attribute list: named integers, floats, UTF-16 strings
// and byte blocks. One thread at a time (the call that hands it over).

#include "vst3/AttributeList.h"
#include "vst3/helpers/FObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zan {

class CHostAttributeList : public Steinberg::FObject, public Steinberg::Vst::IAttributeList
{
public:
  ZAN_VST3_OBJECT(CHostAttributeList, FObject)
  ZAN_VST3_REFCOUNT

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;

  // Each get answers kResultFalse for a missing id or a value of another kind.
  Steinberg::tresult PLUGIN_API setInt(Steinberg::Vst::AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(Steinberg::Vst::AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(Steinberg::Vst::AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(Steinberg::Vst::AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(Steinberg::Vst::AttrID id, const Steinberg::Vst::TChar* string) override;
  // A string longer than the room is cut to it, zero included.
  Steinberg::tresult PLUGIN_API getString(Steinberg::Vst::AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(Steinberg::Vst::AttrID id, const void* data,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API getBinary(Steinberg::Vst::AttrID id, const void*& data,
                                          Steinberg::uint32& sizeInBytes) override;

private:
  enum class EKind
  {
    kInt,
    kFloat,
    kString,
    kBinary,
  };
  struct CValue
  {
    EKind kind = EKind::kInt;
    int64_t integer = 0;
    double number = 0;
    std::u16string text;
    std::vector<uint8_t> bytes;
  };

  const CValue* find(Steinberg::Vst::AttrID id, EKind kind) const;

  std::map<std::string, CValue> mValues;
};

} // namespace zan
