#pragma once
// A world for the UI parameter tests: the audio client world with three
// plug-in parameters (a linear 0..10 one of 3 elements in 2 groups, a
// single-group one, a discrete one), a base that records what the client
// sends, owners of UI parameters in direct and declared mode, and a probe
// that records events. The editor lives in "ui" as the product's does: its
// client is "ui.interface-client" ("^interface-client" from objects in "ui").
//
// The base's record, one line per message:
//   "create #n 'title'[ merge m]"        create-undo-data
//   "change #n g<group> <first>+<count>[ replace] v,v,..." change-param
//   "submit #n 'title'" / "remove #n"   submit- / remove-undo-data
//   "reset #n g<group> e<element>[ first]" reset-param
// where #n numbers the undo entries in the order they were created ("#-"
// for none).

#include "Sources/Audio/Interface/AudioInterfaceBase.h"
#include "Sources/UI/Logic/ParamBridge.h"
#include "Sources/UI/Logic/UIParam.h"
#include "Sources/UI/Logic/UIParamUpdateHandler.h"
#include "Sources/UI/Views/ViewBase.h"
#include "tests/audio/AudioClientTestUtil.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uiparamtest {

using zantest::firstLine;
using zantest::text;

inline std::vector<std::string>& baseLog()
{
  static std::vector<std::string> log;
  return log;
}

// The lines recorded so far; the record starts again empty.
inline std::vector<std::string> takeLines(std::vector<std::string>& lines)
{
  std::vector<std::string> out;
  out.swap(lines);
  return out;
}

inline std::vector<std::string> takeBaseLog()
{
  return takeLines(baseLog());
}

// The audio interface base, recording each client message before it runs.
struct RecordingBase : zan::CAudioInterfaceBase
{
  static zan::CObject* createObject() { return createInPool<RecordingBase>(); }

  zan::CError* onCreateUndoData() override
  {
    uint32_t id = 0, merge = 0, mergeId = 0;
    zan::CString title;
    peek([&] {
      read(id);
      EXPECT_EQ(firstLine(msgReader.readString(title)), "");
      read(merge);
      read(mergeId);
    });
    undoIds.push_back(id);
    std::string line = "create " + undoName(id) + " '" + text(title) + "'";
    if (merge)
      line += " merge " + (mergeId == kNone ? std::string("-") : std::to_string(mergeId));
    baseLog().push_back(line);
    return CAudioInterfaceBase::onCreateUndoData();
  }
  zan::CError* onSubmitUndoData() override
  {
    uint32_t id = 0;
    zan::CString title;
    peek([&] {
      read(id);
      EXPECT_EQ(firstLine(msgReader.readString(title)), "");
    });
    baseLog().push_back("submit " + undoName(id) + " '" + text(title) + "'");
    return CAudioInterfaceBase::onSubmitUndoData();
  }
  zan::CError* onRemoveUndoData() override
  {
    uint32_t id = 0;
    peek([&] { read(id); });
    baseLog().push_back("remove " + undoName(id));
    return CAudioInterfaceBase::onRemoveUndoData();
  }
  zan::CError* onChangeParam() override
  {
    uint32_t listenId = 0, undoId = 0;
    zan::CAudioParamValueHolder holder;
    zan::CAudioParamValueSet set;
    peek([&] {
      read(listenId);
      read(undoId);
      EXPECT_EQ(firstLine(zan::CAudioParamStorage::loadValueSet(holder, msgReader, set, this)), "");
    });
    std::string line = "change " + undoName(undoId) + " g" + std::to_string(set.group) + " " +
                       std::to_string(set.first) + "+" + std::to_string(set.count);
    if (set.truncate)
      line += " replace";
    line += " " + zantest::formatValues(set);
    baseLog().push_back(line);
    return CAudioInterfaceBase::onChangeParam();
  }
  zan::CError* onResetParam() override
  {
    uint32_t listenId = 0, group = 0, element = 0, undoId = 0, flag = 0;
    peek([&] {
      read(listenId);
      read(group);
      read(element);
      read(undoId);
      read(flag);
    });
    baseLog().push_back("reset " + undoName(undoId) + " g" + std::to_string(int32_t(group)) + " e" +
                        std::to_string(int32_t(element)) + (flag ? " first" : ""));
    return CAudioInterfaceBase::onResetParam();
  }

  std::string undoName(uint32_t id) const
  {
    if (id == kNone)
      return "#-";
    for (size_t i = 0; i < undoIds.size(); ++i)
      if (undoIds[i] == id)
        return "#" + std::to_string(i + 1);
    return "#?";
  }

  std::vector<uint32_t> undoIds;

private:
  template <class F>
  void peek(F readFields)
  {
    uint64_t at = 0;
    EXPECT_EQ(firstLine(msgReader.getPosition(at)), "");
    readFields();
    EXPECT_EQ(firstLine(msgReader.setPosition(at)), "");
  }
  void read(uint32_t& v) { EXPECT_EQ(firstLine(msgReader.readValue(v)), ""); }
};

inline std::string paramText(zan::CAttrList& p, const char* key)
{
  auto* node = p.find(key);
  return node ? text(node->value.getString()) : "-";
}

inline std::vector<std::string>& eventLog()
{
  static std::vector<std::string> log;
  return log;
}

inline std::vector<std::string> takeEventLog()
{
  return takeLines(eventLog());
}

// Records the events it follows: "param-change g first count replacing",
// "group-change index", and the bare names of the others.
struct EventLog : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<EventLog>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindWithParams("seen-param-change", [](zan::CObject*, zan::CAttrList& p) -> zan::CError* {
      eventLog().push_back("param-change " + paramText(p, "group") + " " + paramText(p, "element-offset") + " " +
                           paramText(p, "element-count") + " " + paramText(p, "is-replacing"));
      return nullptr;
    });
    record->events.bindWithParams("seen-group-change", [](zan::CObject*, zan::CAttrList& p) -> zan::CError* {
      eventLog().push_back("group-change " + paramText(p, "index"));
      return nullptr;
    });
    bindPlainEvents(record, std::make_index_sequence<sizeof kPlain / sizeof kPlain[0]>());
  }
  static constexpr const char* kPlain[] = {"value-changed",  "ui-param-ready", "group-selector-ready",
                                           "values-changed", "value-list-ready", "min-max-update",
                                           "min-max-ready"};
  template <size_t I>
  static zan::CError* seenPlain(zan::CObject*)
  {
    eventLog().push_back(kPlain[I]);
    return nullptr;
  }
  template <size_t... I>
  static void bindPlainEvents(zan::CObjectClass* record, std::index_sequence<I...>)
  {
    (record->events.bindPlain((std::string("seen-") + kPlain[I]).c_str(), &seenPlain<I>), ...);
  }
  void follow(zan::CObject* sender, const char* event)
  {
    listenObject(sender->getFullName(), event, (std::string("seen-") + event).c_str());
  }
};

// A direct-mode owner: records what its handler receives as
// "register <name>", "activate <name>", "deactivate <name>" and
// "change <name> <first> <count>"; onChange runs inside each change.
struct DirectOwner : zan::CObject, zan::CUIParamUpdateHandler
{
  static zan::CObject* createObject() { return createInPool<DirectOwner>(); }
  void performRegisterUIParam(zan::CUIParam* p) override
  {
    log.push_back("register " + text(p->getName()));
    params.push_back(p);
  }
  void onUIParamActivate(zan::CUIParam* p) override { log.push_back("activate " + text(p->getName())); }
  void onUIParamDeactivate(zan::CUIParam* p) override { log.push_back("deactivate " + text(p->getName())); }
  zan::CError* onUIParamChange(zan::CUIParam* p, int32_t first, int32_t count) override
  {
    log.push_back("change " + text(p->getName()) + " " + std::to_string(first) + " " + std::to_string(count));
    if (onChange)
      onChange(p, first, count);
    return nullptr;
  }
  std::vector<std::string> take() { return takeLines(log); }

  std::vector<std::string> log;
  std::vector<zan::CUIParam*> params;
  std::function<void(zan::CUIParam*, int32_t, int32_t)> onChange;
};

// A declared-mode owner that is a view: its init declares the paths listed
// in "declare" (comma-separated; a trailing "?" makes one optional), after
// reading "allow-absent" and "keep-when-absent" (clears disableWhenAbsent).
// Records "change <id> <first> <count>" and "active <0|1>".
struct DeclaredView : zan::CViewBase, zan::CUIParamUpdateHandler
{
  static zan::CObject* createObject() { return createInPool<DeclaredView>(); }
  zan::CError* init() override
  {
    if (zan::CError* e = zan::CViewBase::init())
      return e;
    allowAbsent = getAttrBool("allow-absent") ? 1 : 0;
    if (getAttrBool("keep-when-absent"))
      disableWhenAbsent = 0;
    trace = getAttrBool("trace") ? 1 : 0;
    zan::CStringArray names;
    getAttrString("declare").split(names, ',', true, true);
    for (int32_t i = 0; i < names.count(); ++i) {
      zan::CString name = names[i];
      const bool optional = name.length() > 0 && name.unitAt(name.length() - 1) == '?';
      if (optional)
        name = name.substr(0, uint32_t(name.length() - 1));
      registerUIParam(name, !optional);
    }
    return nullptr;
  }
  void updateSectorPlacement(const zan::CLayoutRect&, zan::CViewBasePlacement*) override {}
  zan::CError* refreshHover() override { return nullptr; }
  zan::CError* onRegisteredUIParamChange(zan::CUIParamChange& c) override
  {
    log.push_back("change " + std::to_string(c.id) + " " + std::to_string(c.first) + " " + std::to_string(c.count));
    return nullptr;
  }
  zan::CError* onUIParamActivityChange(bool now) override
  {
    log.push_back(now ? "active 1" : "active 0");
    return nullptr;
  }
  std::vector<std::string> take() { return takeLines(log); }

  std::vector<std::string> log;
};

class UIParamWorld : public zantest::AudioClientWorld
{
protected:
  void SetUp() override
  {
    AudioClientWorld::SetUp();
    addShared("audio:cvt-enum", "enum", {{"is-discrete", "true"}, {"state-names", "Low;Mid;High"}});
    mix = describedParam("plugin.modMain.mix", "Mix", "0", "10", "1,2,3;4,5,6", "shared::real", false);
    solo = describedParam("plugin.modMain.solo", "Solo", "0", "1", "0.25", "shared::real", true);
    mode = describedParam("plugin.modMain.mode", "Mode", "0", "2", "1", "shared::enum", false);
    takeBaseLog();
    eventLog().clear();
    // The editor as the product's definition makes it: its connector and
    // client at "ui.interface-client", where logic objects find it.
    makeIn(ui, "window-shared-data", "ui:window-shared-data", {});
    makeIn(ui, "interface-client-connector", "other:param-interface-client-connector-uni",
           {{"timer-tag", "timer-tag"}, {"base-connector", "plugin.interface-base-connector"}, {"fps", "40"}});
    editor.top = ui;
    editor.client = dynamic_cast<zan::CAudioInterfaceClient*>(
        makeIn(ui, "interface-client", "audio:interface-client", {{"client-connector", "^interface-client-connector"}}));
    ASSERT_NE(editor.client, nullptr);
    events = static_cast<EventLog*>(add(editor.top, "events", "test:event-log"));
    pull();
  }

  void TearDown() override
  {
    // The editor goes before the instance and the stores, last made first.
    while (ui && !ui->children.isEmpty())
      zan::CObject::destroyObject(ui->children[ui->children.count() - 1]);
    AudioClientWorld::TearDown();
    takeBaseLog();
    eventLog().clear();
  }

  // The base below "plugin", recording.
  void makeBase() override
  {
    // The base is made inside the worlds' set-up, so the test types are
    // registered here.
    static const zan::CCreatorEntry table[] = {
        {"test:recording-base", &RecordingBase::createObject, &zan::CAudioInterfaceBase::initObjectClass},
        {"test:event-log", &EventLog::createObject, &EventLog::initObjectClass},
        {"test:direct-owner", &DirectOwner::createObject, &zan::CObject::initObjectClass},
        {"test:declared-view", &DeclaredView::createObject, &zan::CViewBaseCtlEvents::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    addVizEnableDefinition();
    viz = dynamic_cast<zan::CAudioVizCollector*>(makeIn(
        plugin, "viz-collector", "audio:viz-collector", {{"env", "^audio-env"}, {"param-collector", "^param-collector"}}));
    Attrs attrs = baseAttrs();
    attrs.push_back({"viz-collector", "^viz-collector"});
    recording = dynamic_cast<RecordingBase*>(makeIn(plugin, "audio-interface", "test:recording-base", attrs));
    audio = recording;
    ASSERT_NE(recording, nullptr);
  }

  // A parameter (element size 1 unless given, one converter for every
  // component) with a visual name, a range and defaults per group, bound in
  // the collector.
  zan::CAudioParam* describedParam(const char* name, const char* visual, const char* lo, const char* hi,
                                   const char* defs, const char* converter, bool singleGroup,
                                   uint32_t dataType = zan::kParamFloat, int32_t elementSize = 1)
  {
    infos.push_back(std::make_unique<zan::CAudioParamInfo>());
    zan::CAudioParamInfo& info = *infos.back();
    zan::CAudioParamLayout layout;
    layout.singleGroup = singleGroup;
    layout.dataType = dataType;
    layout.elementSize = elementSize;
    info.setLayout(layout);
    for (int32_t c = 0; c < elementSize; ++c)
      info.addConverterName(converter);
    EXPECT_EQ(firstLine(info.parseConverterNames()), "");
    EXPECT_EQ(firstLine(info.parseMinMaxValues(lo, hi)), "");
    EXPECT_EQ(firstLine(info.defaults().parseDefValues(defs, info)), "");
    info.setNames(visual, name, "");
    zan::CAudioParam* param = collector->findParam(name);
    zan::CAudioParamChangeContext context;
    context.applyNow = true;
    param->setInfo(&info, nullptr, &context);
    return param;
  }

  // Delivers what the base queued for the editor's client.
  void pull() { EXPECT_EQ(firstLine(editor.client->getClientConnector()->pullBaseData()), ""); }

  zan::CParamBridge* bridge(const char* name, const char* param, zan::CObject* parent = nullptr)
  {
    auto* made = dynamic_cast<zan::CParamBridge*>(makeIn(
        parent ? parent : editor.top, name, "ui:param-bridge", {{"interface-client", "^interface-client"}, {"param", param}}));
    pull();
    return made;
  }

  DirectOwner* directOwner(const char* name = "owner")
  {
    return static_cast<DirectOwner*>(makeIn(editor.top, name, "test:direct-owner", {}));
  }

  DeclaredView* declaredView(const char* name, const Attrs& attrs)
  {
    Attrs all = {{"is-root-view", "1"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return static_cast<DeclaredView*>(makeIn(editor.top, name, "test:declared-view", all));
  }

  zan::CUIParam* uiParam(zan::CObject* owner, const char* name, const Attrs& attrs)
  {
    return dynamic_cast<zan::CUIParam*>(makeIn(owner, name, "ui:ui-param", attrs));
  }

  // The first line of init's or a later stage's report for a UI parameter
  // made with attrs; "" when it was made.
  std::string uiParamFailure(zan::CObject* owner, const char* name, const Attrs& attrs)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(firstLine(owner->addChild(child, "ui:ui-param", name, false)), "");
    for (const auto& a : attrs)
      set(child, a.first, a.second.c_str(), false);
    std::string failure = firstLine(child->init());
    if (failure.empty())
      failure = firstLine(child->initAttrs());
    if (failure.empty())
      failure = firstLine(child->initChilds());
    return failure;
  }

  static zan::CParamValue value(double v0)
  {
    zan::CParamValue v;
    v[0] = v0;
    return v;
  }

  zantest::AudioEditor editor;
  EventLog* events = nullptr;
  RecordingBase* recording = nullptr;
  zan::CAudioParam* mix = nullptr;
  zan::CAudioParam* solo = nullptr;
  zan::CAudioParam* mode = nullptr;
};

} // namespace uiparamtest
