/*
 * Fixture helpers that drive the wrapper effect by parameter name. StateWorld makes initialised
 * effects, keeps each in a list and releases them all in TearDown. Reads and writes find a
 * parameter through the effect's collector and touch only group 0, under a parameter lock held for
 * the whole call. Writes pass one value set; texts go as ids of strings added to a parameter data
 * list. States are saved to and loaded from memory streams, and the undo history comes from the
 * interface base.
 */
#pragma once
// The effect over the state fixture (tests/audio/resources/
// WrapperStateFixture.xml): routing on, the io-params parameters with a
// default layout for two channels, storable parameters under a master
// registry. Parameters are read and written by name, group 0; states go
// through the test host's memory stream.

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/Audio/Params/AudioParam.h"
#include "Sources/Audio/Params/AudioParamCollector.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Audio/Params/AudioParamRegistry.h"
#include "Sources/Audio/VST/AudioWrapperVST3.h"
#include "Sources/Core/Runtime/Rounding.h"
#include "tests/audio/WrapperTestUtil.h"
#include "tools/vst3host/MemoryStream.h"
#include "vst3/helpers/IPtr.h"

#include <string>
#include <vector>

namespace zantest {

// Each code unit is cast to one char, so only text whose units fit in a char comes out unchanged.
inline std::string narrow(const zan::CString& text)
{
  std::string out;
  for (int32_t i = 0; i < text.length(); ++i)
    out += char(text.unitAt(i));
  return out;
}

class StateWorld : public WrapperWorld
{
protected:
  using Bytes = std::vector<uint8_t>;

  void TearDown() override
  {
    // The effects are released before the base teardown puts back project attributes and stored
    // items.
    for (zan::CAudioWrapperVST3* effect : effects)
      effect->release();
    effects.clear();
    WrapperWorld::TearDown();
  }

  // A new effect, initialised; released after the test.
  zan::CAudioWrapperVST3* makeEffect()
  {
    auto* effect = static_cast<zan::CAudioWrapperVST3*>(
        static_cast<Steinberg::Vst::IAudioProcessor*>(zan::CAudioWrapperVST3::createInstance(nullptr)));
    // Kept before initialize is checked, so an effect whose initialisation fails is still released
    // at teardown.
    effects.push_back(effect);
    EXPECT_EQ(effect->initialize(nullptr), Steinberg::kResultOk);
    return effect;
  }

  static zan::CAudioParam* param(zan::CAudioWrapperVST3* effect, const char* name)
  {
    // The helpers below use this result directly, so the name must be one the fixture defines.
    return effect->processContext.collector->findParam(zan::CString(name));
  }

  // Group 0 as numbers or texts.
  static std::vector<double> numbers(zan::CAudioWrapperVST3* effect, const char* name)
  {
    zan::CAudioParam* p = param(effect, name);
    zan::CAudioParamLock lock(p, nullptr);
    const zan::CAudioParamStorage& values = p->getValues();
    std::vector<double> out;
    // A parameter whose storage has no group reads as an empty list rather than reading group 0.
    if (values.getGroupCount() > 0)
      for (int32_t i = 0; i < values.getElementCount(0); ++i)
        out.push_back(values.getGroupValues(0)[i]);
    return out;
  }
  static std::vector<std::string> texts(zan::CAudioWrapperVST3* effect, const char* name)
  {
    zan::CAudioParam* p = param(effect, name);
    zan::CAudioParamLock lock(p, nullptr);
    std::vector<std::string> out;
    const zan::CAudioParamStorage& values = p->getValues();
    if (values.getGroupCount() > 0)
      for (int32_t i = 0; i < values.getElementCount(0); ++i)
        out.push_back(narrow(p->getString(0, i)));
    return out;
  }

  // One value set of group 0 from element 0 (the whole group).
  static void setNumbers(zan::CAudioWrapperVST3* effect, const char* name, const std::vector<double>& values)
  {
    zan::CAudioParam* p = param(effect, name);
    zan::CAudioParamLock lock(p, nullptr);
    zan::CAudioParamValueSet set;
    set.count = int32_t(values.size());
    set.truncate = true;
    set.layout = p->getInfo()->getLayout();
    set.values = values.data();
    zan::CAudioParamChangeContext context;
    p->setValues(set, &lock, &context);
  }
  static void setTexts(zan::CAudioWrapperVST3* effect, const char* name, const std::vector<std::string>& values)
  {
    zan::CAudioParam* p = param(effect, name);
    zan::CAudioParamLock lock(p, nullptr);
    zan::CAudioParamData items;
    std::vector<double> ids;
    for (const std::string& text : values)
      ids.push_back(double(items.addString(zan::CString(text.c_str()))));
    zan::CAudioParamValueSet set;
    set.count = int32_t(values.size());
    set.truncate = true;
    set.layout = p->getInfo()->getLayout();
    set.values = ids.data();
    set.items = &items;
    zan::CAudioParamChangeContext context;
    p->setValues(set, &lock, &context);
  }

  // The undo history's labels (after "Undo history start") and position.
  static std::vector<std::string> history(zan::CAudioWrapperVST3* effect, int32_t* position = nullptr)
  {
    zan::CStringArray names;
    int32_t at = 0;
    effect->interfaceBase->getHistory(names, at);
    // Without a pointer, the position is read but not returned.
    if (position)
      *position = at;
    std::vector<std::string> out;
    for (int32_t i = 1; i < names.count(); ++i)
      out.push_back(narrow(names[i]));
    return out;
  }

  static Bytes saveState(zan::CAudioWrapperVST3* effect)
  {
    Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream);
    EXPECT_EQ(effect->getState(stream.get()), Steinberg::kResultOk);
    return stream->bytes();
  }

  // Hands back setState's result unchecked, so a test can expect a refusal; saveState instead
  // expects success.
  static Steinberg::tresult loadState(zan::CAudioWrapperVST3* effect, const Bytes& bytes)
  {
    Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream(bytes));
    return effect->setState(stream.get());
  }

  // Every effect makeEffect made in this test, owned here until TearDown releases it.
  std::vector<zan::CAudioWrapperVST3*> effects;
};

} // namespace zantest
