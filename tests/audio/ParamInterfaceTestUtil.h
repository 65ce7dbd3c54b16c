#pragma once
// The parameter interface over a registry world: the instance "plugin" gets
// a base connector and a base ("param-interface", test type recording its
// edit gestures), and editors below the event bridge "ui" get a client
// connector and a client. Everything lives in one tree, so the connector's
// path is found from the root; the loop runs on a virtual clock.
//
// The recording listeners write what reaches them as short lines:
//   "info 1" / "info 0"                   onParamInfo (flag)
//   "set <group> <first> v,v,..."          onParamChange
//   "ready"                               onRegistryReady
//   "names <mode> <id> <index> a|b|..."    onRegistryNames
//   "preset <tag> <name>" / "bank <tag> <count>"

#include "Sources/Audio/Interface/ParamInterfaceBase.h"
#include "Sources/Audio/Interface/ParamInterfaceClient.h"
#include "Sources/Audio/Params/AudioParamInfo.h"
#include "Sources/Core/Objects/TemplateBody.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/TimerQueued.h"
#include "Sources/Other/Interface/ParamInterfaceConnectorUni.h"
#include "Sources/Platform/MainLoop.h"
#include "tests/audio/ParamRegistryTestUtil.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace zantest {

inline std::string formatValues(const zan::CAudioParamValueSet& s)
{
  const int32_t n = s.count * (s.layout.dataType == zan::kParamFloat ? s.layout.elementSize : 1);
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%g", i ? "," : "", s.values[i]);
    out += b;
  }
  return out;
}

class RecordingParamListener : public zan::CParamInterfaceParamListener
{
public:
  zan::CError* onParamInfo(zan::CInputStream& stream) override
  {
    uint32_t flag = 0;
    if (zan::CError* e = stream.readValue(flag))
      return ZAN_ERROR_PASS(e, zan::gEmptyString);
    info.reset();
    if (flag)
      if (zan::CError* e = zan::CAudioParamInfo::loadNew(info, stream))
        return ZAN_ERROR_PASS(e, zan::gEmptyString);
    seen.push_back(flag ? "info 1" : "info 0");
    return nullptr;
  }
  void onParamChange(const zan::CAudioParamValueSet& s) override
  {
    seen.push_back("set " + std::to_string(s.group) + " " + std::to_string(s.first) + " " + formatValues(s));
  }

  zan::COwnedPtr<zan::CAudioParamInfo> info;
  std::vector<std::string> seen;
};

class RecordingRegistryListener : public zan::CParamInterfaceRegistryListener
{
public:
  void onRegistryReady() override { seen.push_back("ready"); }
  void onRegistryNames(bool factory, const zan::CString& id, const zan::CStringArray& names, uint32_t index) override
  {
    std::string line = "names " + std::to_string(factory ? 1 : 0) + " " + text(id) + " " + std::to_string(index) + " ";
    for (int32_t i = 0; i < names.count(); ++i)
      line += (i ? "|" : "") + text(names[i]);
    seen.push_back(line);
  }
  zan::CError* onPresetData(uint32_t tag, zan::CAudioPreset& preset) override
  {
    seen.push_back("preset " + std::to_string(tag) + " " + text(preset.getName()));
    return nullptr;
  }
  zan::CError* onBankData(uint32_t tag, zan::CAudioPresetBank& bank) override
  {
    seen.push_back("bank " + std::to_string(tag) + " " + std::to_string(bank.getPresetCount()));
    return nullptr;
  }

  std::vector<std::string> seen;
};

// The base as the audio interface base extends it, its gestures recorded
// as "begin <param> <group> <element>" and "end ...".
struct GestureBase : zan::CParamInterfaceBase
{
  static zan::CObject* createObject() { return zan::CObject::createInPool<GestureBase>(); }
  void beginParamEdit(zan::CAudioParam* p, uint32_t group, uint32_t element) override
  {
    gestures.push_back(line("begin", p, group, element));
  }
  void endParamEdit(zan::CAudioParam* p, uint32_t group, uint32_t element) override
  {
    gestures.push_back(line("end", p, group, element));
  }
  static std::string line(const char* what, zan::CAudioParam* p, uint32_t group, uint32_t element)
  {
    return std::string(what) + " " + text(p->getName()) + " " + std::to_string(group) + " " + std::to_string(element);
  }
  // The order in which subscriptions and items end.
  zan::CError* onRemoveUndoData() override
  {
    log.push_back("remove-undo-data");
    return zan::CParamInterfaceBase::onRemoveUndoData();
  }
  zan::CError* onUnlistenParam() override
  {
    log.push_back("unlisten-param");
    return zan::CParamInterfaceBase::onUnlistenParam();
  }
  zan::CError* onUnlistenRegistry() override
  {
    log.push_back("unlisten-registry");
    return zan::CParamInterfaceBase::onUnlistenRegistry();
  }
  // The size of each "change-param" block as it arrives.
  zan::CError* onChangeParam() override
  {
    uint64_t size = 0;
    if (zan::CError* e = msgReader.getSize(size))
      return e;
    changeSizes.push_back(size);
    return zan::CParamInterfaceBase::onChangeParam();
  }

  std::vector<std::string> gestures;
  std::vector<std::string> log;
  std::vector<uint64_t> changeSizes;
};

struct PlainClient : zan::CParamInterfaceClient
{
  static zan::CObject* createObject() { return zan::CObject::createInPool<PlainClient>(); }
};

// The loader's stored node, reduced to its type.
struct TimerTemplateBody : zan::CTemplateBody
{
  zan::CString type{"core:timer"};
  const zan::CString& getTypeString() const override { return type; }
  zan::CError* readAttributes(zan::CObject*) override { return nullptr; }
  zan::CError* readChildren(zan::CObject*) override { return nullptr; }
};

struct ParamEditor
{
  zan::CObject* top = nullptr;
  zan::CParamInterfaceClientConnectorUni* connector = nullptr;
  PlainClient* client = nullptr;
};

class ParamInterfaceWorld : public RegistryWorld
{
protected:
  ParamInterfaceWorld() : loop(&clock) {}

  void SetUp() override
  {
    RegistryWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:param-interface-base", &GestureBase::createObject, &zan::CParamInterfaceBase::initObjectClass},
        {"test:param-interface-client", &PlainClient::createObject, &zan::CParamInterfaceClient::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    plugin = root->findChild("plugin");
    zan::CObject* c = makeBaseConnector();
    baseConnector = dynamic_cast<zan::CParamInterfaceBaseConnectorUni*>(c);
    makeBase();
    ui = add(root, "ui", "ui:ui-event-bridge");
    zan::CObject* timerTemplate = add(root, "timer-tag", "template");
    timerTemplate->templateBody.reset(
        new (zan::CMemPool::allocateOrAbort(sizeof(TimerTemplateBody))) TimerTemplateBody());
    root->templates.findOrAdd("timer-tag")->value = timerTemplate;
  }

  // The base connector below "plugin", named "interface-base-connector"; a
  // test's own registers its type here and derives from the in-process one.
  virtual zan::CObject* makeBaseConnector()
  {
    return makeIn(plugin, "interface-base-connector", "other:param-interface-base-connector-uni", {});
  }

  // The base below "plugin", as the instance's template makes it; the one
  // made last is the connector's.
  virtual void makeBase()
  {
    base = dynamic_cast<GestureBase*>(makeIn(plugin, "param-interface", "test:param-interface-base", baseAttrs()));
    ASSERT_NE(base, nullptr);
  }
  static Attrs baseAttrs()
  {
    return {{"base-connector", "^interface-base-connector"},
            {"param-collector", "^param-collector"},
            {"undo-count-max", "32"}};
  }

  // The master registry "plugin.param-registry" ("tbqz", factory programs
  // "tbqz:Default" and "tbqz:Hall" with time 10) and "plugin.sub-registry"
  // ("subr", not master), both with this base as their undo object; the
  // parameters they store must exist already.
  void makeRegistries()
  {
    param("plugin.modMain.preset-name", "Init", Stored::kStorable, zan::kParamString);
    zan::CAudioPresetBank bank;
    bank.setName("Test ROM");
    for (const char* n : {"tbqz:Default", "tbqz:Hall"})
      bank.addPresetCopy(preset(n, {{"time", 10}}));
    embedBank("TestFactory.cbf", bank);
    Attrs attrs = masterAttrs();
    for (auto& a : attrs)
      if (std::string(a.first) == "param-undo")
        a.second = "^param-interface";
    master = makeRegistry("param-registry", attrs);
    other = makeRegistry("sub-registry", {{"hierarchy", "plugin.modSub"},
                                          {"id", "subr"},
                                          {"param-collector", "^param-collector"},
                                          {"param-undo", "^param-interface"}});
    collector->bindAllParams();
    runSubBlock();
  }

  void TearDown() override
  {
    for (ParamEditor& e : editors)
      if (e.top)
        zan::CObject::destroyObject(e.top);
    editors.clear();
    loop.runPending();
    RegistryWorld::TearDown();
  }

  // Made with its attributes, then init, initAttrs and initChilds; the
  // first report expected absent.
  zan::CObject* makeIn(zan::CObject* parent, const char* name, const char* type, const Attrs& attrs)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(parent->addChild(child, type, name, false)), "");
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    EXPECT_EQ(firstLine(child->init()), "") << name;
    EXPECT_EQ(firstLine(child->initAttrs()), "") << name;
    EXPECT_EQ(firstLine(child->initChilds()), "") << name;
    return child;
  }

  // An editor below "ui": its client connector, then its client.
  ParamEditor& openEditor()
  {
    ParamEditor e;
    e.top = add(ui, ("editor" + std::to_string(editors.size())).c_str());
    e.connector = dynamic_cast<zan::CParamInterfaceClientConnectorUni*>(
        makeIn(e.top, "interface-client-connector", "other:param-interface-client-connector-uni",
               {{"timer-tag", "timer-tag"}, {"base-connector", "plugin.interface-base-connector"}, {"fps", "40"}}));
    e.client = dynamic_cast<PlainClient*>(makeIn(e.top, "interface-client", "test:param-interface-client",
                                                 {{"client-connector", "^interface-client-connector"}}));
    editors.push_back(e);
    return editors.back();
  }

  void closeEditor(ParamEditor& e)
  {
    zan::CObject::destroyObject(e.top);
    e = ParamEditor();
  }

  // Lets the update timers fire once and runs what they posted.
  void tick()
  {
    loop.runFor(30 * 1000000);
    loop.runPending();
  }

  // The blocks queued for a client, each as its name and payload bytes.
  struct Queued
  {
    std::string name;
    std::vector<uint8_t> payload;
    uint32_t size;
  };
  std::vector<Queued> takeQueued(uint32_t clientId)
  {
    std::vector<Queued> out;
    zan::CByteBuffer block;
    while (baseConnector->takeClientData(clientId, block)) {
      zan::CMemoryReader r(block.data(), int32_t(block.size()));
      zan::CString name;
      EXPECT_EQ(firstLine(r.readString(name)), "");
      uint64_t pos = 0;
      EXPECT_EQ(firstLine(r.getPosition(pos)), "");
      out.push_back({text(name), std::vector<uint8_t>(block.data() + pos, block.data() + block.size()),
                     block.size()});
    }
    return out;
  }
  static std::vector<std::string> names(const std::vector<Queued>& q)
  {
    std::vector<std::string> out;
    for (const Queued& m : q)
      out.push_back(m.name);
    return out;
  }

  // A float value set of one group.
  static zan::CAudioParamValueSet floatSet(uint32_t group, const std::vector<double>& values, int32_t elementSize = 1)
  {
    zan::CAudioParamValueSet s;
    s.group = group;
    s.count = int32_t(values.size()) / elementSize;
    s.truncate = true;
    s.layout.elementSize = elementSize;
    s.values = values.data();
    return s;
  }

  // Runs a raw client message on the base, as the connector does; the
  // base's report.
  zan::CError* runOnBase(const zan::CByteBuffer& block)
  {
    zan::CMemoryReader reader(block.data(), int32_t(block.size()));
    return baseConnector->processClientData(reader);
  }

  zan::CVirtualClock clock;
  zan::CMainLoop loop;
  zan::CObject* plugin = nullptr;
  zan::CObject* ui = nullptr;
  zan::CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
  GestureBase* base = nullptr;
  std::deque<ParamEditor> editors; // references stay valid
  zan::CAudioParamRegistry* master = nullptr;
  zan::CAudioParamRegistry* other = nullptr;
};

} // namespace zantest
