#pragma once
// A world for the preset objects of an editor: the parameter interface
// world with its two registries ("plugin.param-registry", id "tbqz", and
// "plugin.sub-registry"), whose base writes each registry message it runs
// as one line:
//   "listen <registry>", "unlisten", "program <i>", "factory <i>",
//   "activate <name> g<group>", "default <name>", "reset", "ab", "copy",
//   "rename <i> <name>", "undo-pos <p>"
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
  zan::CError* onRenamePreset() override
  {
    zan::CString name;
    uint32_t a = 0, b = 0;
    peek([&] {
      EXPECT_EQ(firstLine(msgReader.readValue(a)), "");
      EXPECT_EQ(firstLine(msgReader.readValue(b)), "");
      EXPECT_EQ(firstLine(msgReader.readString(name)), "");
    });
    messages.push_back("rename " + std::to_string(b) + " " + text(name));
    return GestureBase::onRenamePreset();
  }
  zan::CError* onSetUndoHistoryPos() override
  {
    uint32_t p = 0;
    peek([&] { EXPECT_EQ(firstLine(msgReader.readValue(p)), ""); });
    messages.push_back("undo-pos " + std::to_string(int32_t(p)));
    return GestureBase::onSetUndoHistoryPos();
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

  // Made with its attributes, then init and initAttrs: its children come
  // next, then finish runs initChilds.
  zan::CObject* open(zan::CObject* parent, const char* name, const char* type, const Attrs& attrs)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, type, name, false)), "");
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(child->init()), "") << name;
    EXPECT_EQ(firstLine(child->initAttrs()), "") << name;
    return child;
  }

  // Runs a base message "update-undo-history" (position, titles) on the
  // editor's client, as the connector would deliver it.
  void deliverHistory(uint32_t position, const std::vector<const char*>& titles)
  {
    zan::CParamInterfaceClient* client = editors[0].client;
    zan::CWriteSeqBuffer w;
    EXPECT_EQ(firstLine(w.writeString("update-undo-history")), "");
    EXPECT_EQ(firstLine(w.writeValue(position)), "");
    EXPECT_EQ(firstLine(w.writeValue(uint32_t(titles.size()))), "");
    for (const char* t : titles)
      EXPECT_EQ(firstLine(w.writeString(t)), "");
    zan::CByteBuffer block = bufferOf(w);
    client->msgReader.setBlock(block.data(), int32_t(block.size()));
    zan::CString name;
    EXPECT_EQ(firstLine(client->msgReader.readString(name)), "");
    EXPECT_EQ(firstLine(client->runEvent(name)), "");
  }

  RegistryLogBase* log = nullptr;
  zan::CObject* editor = nullptr;
};

} // namespace zantest
