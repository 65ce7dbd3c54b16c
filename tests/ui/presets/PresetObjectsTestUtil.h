#pragma once
// A world for the preset objects of an editor: the parameter interface
// world with its two registries ("plugin.param-registry", id "tbqz", and
// "plugin.sub-registry"), whose base writes each registry message it runs
// as one line:
//   "listen <registry>", "unlisten", "program <i>", "factory <i>",
//   "activate <name> g<group>", "default <name>", "reset", "ab", "copy"
// The editor's client is "ui.editor0.interface-client"; objects made below
// the editor reach it as "^interface-client".

#include "Sources/Audio/Params/AudioPreset.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "tests/audio/ParamInterfaceTestUtil.h"

#include <string>
#include <vector>

namespace zantest {

struct RegistryLogBase : GestureBase
{
  static zan::CObject* createObject() { return zan::CObject::createInPool<RegistryLogBase>(); }

  zan::CError* onListenRegistry() override
  {
    zan::CString name;
    peek([&] { EXPECT_EQ(firstLine(msgReader.readString(name)), ""); });
    messages.push_back("listen " + text(name));
    return GestureBase::onListenRegistry();
  }
  zan::CError* onUnlistenRegistry() override
  {
    messages.push_back("unlisten");
    return GestureBase::onUnlistenRegistry();
  }
  zan::CError* onSetCurrentProgram() override
  {
    messages.push_back("program " + secondField());
    return GestureBase::onSetCurrentProgram();
  }
  zan::CError* onActivateFactoryPreset() override
  {
    messages.push_back("factory " + secondField());
    return GestureBase::onActivateFactoryPreset();
  }
  zan::CError* onActivatePreset() override
  {
    std::string group = secondField();
    messages.push_back("activate " + presetAfter(2) + " g" + group);
    return GestureBase::onActivatePreset();
  }
  zan::CError* onSetDefaultPreset() override
  {
    messages.push_back("default " + presetAfter(1));
    return GestureBase::onSetDefaultPreset();
  }
  zan::CError* onActivateDefaultPreset() override
  {
    messages.push_back("reset");
    return GestureBase::onActivateDefaultPreset();
  }
  zan::CError* onExchangeShadowPreset() override
  {
    messages.push_back("ab");
    return GestureBase::onExchangeShadowPreset();
  }
  zan::CError* onUpdateShadowPreset() override
  {
    messages.push_back("copy");
    return GestureBase::onUpdateShadowPreset();
  }

  std::vector<std::string> take()
  {
    std::vector<std::string> out;
    out.swap(messages);
    return out;
  }

  std::vector<std::string> messages;

private:
  template <class F>
  void peek(F readFields)
  {
    uint64_t at = 0;
    EXPECT_EQ(firstLine(msgReader.getPosition(at)), "");
    readFields();
    EXPECT_EQ(firstLine(msgReader.setPosition(at)), "");
  }
  // The second u32 field as a signed number.
  std::string secondField()
  {
    uint32_t a = 0, b = 0;
    peek([&] {
      EXPECT_EQ(firstLine(msgReader.readValue(a)), "");
      EXPECT_EQ(firstLine(msgReader.readValue(b)), "");
    });
    return std::to_string(int32_t(b));
  }
  // The name of the preset record after skip u32 fields.
  std::string presetAfter(int skip)
  {
    zan::CAudioPreset preset;
    peek([&] {
      uint32_t v = 0;
      for (int i = 0; i < skip; ++i)
        EXPECT_EQ(firstLine(msgReader.readValue(v)), "");
      EXPECT_EQ(firstLine(preset.load(msgReader)), "");
    });
    return text(preset.getName());
  }
};

class PresetObjectsWorld : public ParamInterfaceWorld
{
protected:
  void SetUp() override
  {
    ParamInterfaceWorld::SetUp();
    param("plugin.modMain.time", "1", Stored::kStorable);
    makeRegistries();
    editor = openEditor().top;
    tick();
    log->take();
  }

  void makeBase() override
  {
    static const zan::CCreatorEntry table[] = {
        {"test:registry-log-base", &RegistryLogBase::createObject, &zan::CParamInterfaceBase::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    log = dynamic_cast<RegistryLogBase*>(makeIn(plugin, "param-interface", "test:registry-log-base", baseAttrs()));
    ASSERT_NE(log, nullptr);
    base = log;
  }

  // The item "default-preset" holding a preset of that name, or bytes as given.
  static void storeDefault(const zan::CByteBuffer& bytes)
  {
    zan::gAppDataLocal->writeData(zan::CString("default-preset"), bytes, nullptr, zan::kAppDataPresetId);
  }
  static zan::CByteBuffer presetBytes(const zan::CAudioPreset& p)
  {
    zan::CWriteSeqBuffer out;
    EXPECT_EQ(firstLine(p.save(out)), "");
    return bufferOf(out);
  }

  RegistryLogBase* log = nullptr;
  zan::CObject* editor = nullptr;
};

} // namespace zantest
