// The class records and starting state of the interface types and the
// audio-side types as the product's type tables register them: which names
// each record holds, which handler a shared name reaches, and the values a
// new object starts with.

#include "Sources/Audio/Converters/AudioParamConverterEnum.h"
#include "Sources/Audio/Converters/AudioParamConverterReal.h"
#include "Sources/Audio/Graph/AudioProcessLinkDef.h"
#include "Sources/Audio/Params/AudioEnv.h"
#include "tests/audio/AudioClientTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using Strings = std::vector<std::string>;

// Returns the event keys in the order the record's event map yields them, so comparing against a
// sorted list checks both which names are present and the order the record keeps them in.
Strings eventNames(const zan::CObjectClass* record)
{
  Strings out;
  for (const auto& node : record->events)
    out.push_back(zantest::text(node.key));
  return out;
}

// Same walk as eventNames over the attribute handlers; an empty result means the type registers no
// attribute of its own.
Strings attrNames(const zan::CObjectClass* record)
{
  Strings out;
  for (const auto& node : record->attrHandlers)
    out.push_back(zantest::text(node.key));
  return out;
}

// EXPECT_NE only records a failure and lets the test continue, so a type missing from the registry
// yields null here and the callers assert on that before using it.
const zan::CObjectClass* classRecordOf(const char* type)
{
  const zan::CCreator* creator = zan::CCreatorRegistry::find(type);
  EXPECT_NE(creator, nullptr) << type;
  return creator ? creator->record : nullptr;
}

// Sorted, as the records keep them.
const Strings kBaseMessages = {
    "activate-default-preset", "activate-factory-preset", "activate-preset", "change-param", "create-undo-data",
    "exchange-shadow-preset", "listen-param", "listen-registry", "release-child-bridged", "remove-undo-data",
    "rename-preset", "request-bank", "request-preset", "request-undo-history", "reset-param",
    "set-current-program", "set-default-preset", "set-undo-history-pos", "submit-undo-data", "unlisten-param",
    "unlisten-registry", "update-shadow-preset"};
// Names the audio base record holds on top of kBaseMessages; merged joins the two lists, giving 22
// + 9 = 31 sorted names for "audio:interface-base".
const Strings kAudioBaseMessages = {"import-channel-labels", "listen-viz", "request-export-slot-names",
                                    "request-group-count", "request-internal-channel-count",
                                    "request-io-channel-counts", "request-sample-rate", "request-viz-data",
                                    "unlisten-viz"};
// Names that travel toward the client; "import-channel-labels" and "release-child-bridged" appear
// here and also among the base names.
const Strings kClientMessages = {"clear-client", "export-slot-names", "import-channel-labels",
                                 "registry-data", "release-child-bridged", "start-viz", "stop-viz",
                                 "update-group-count", "update-internal-channel-count", "update-io-channel-counts",
                                 "update-param", "update-param-info", "update-registry", "update-sample-rate",
                                 "update-undo-history", "viz-data"};

// Takes a by value, appends b and sorts the result, keeping duplicates; for example {"b"} merged
// with {"a"} gives {"a", "b"}, which matches the record's ordering.
Strings merged(Strings a, const Strings& b)
{
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

using InterfaceTypesTest = zantest::AudioClientWorld;

// Each row states a type's complete attribute list and complete event list, so any extra or
// missing name fails the test.
TEST_F(InterfaceTypesTest, InterfaceRecordsHoldTheirMessagesAndNothingElse)
{
  struct Row
  {
    const char* type;
    Strings attrs;
    Strings events;
  };
  // The connector and viz-exchange rows expect only a handful of names, showing they hold none of
  // the base or client messages.
  const Row rows[] = {
      {"audio:interface-base", {}, merged(kBaseMessages, kAudioBaseMessages)},
      {"audio:interface-client", {}, kClientMessages},
      {"other:param-interface-base-connector-uni", {}, {"release-child-bridged"}},
      {"other:param-interface-client-connector-uni", {"fps"}, {"process-base-data", "release-child-bridged", "timer"}},
      {"ui:viz-exchange", {"fps"}, {"on-timer", "release-child-bridged"}},
  };
  for (const Row& row : rows) {
    const zan::CObjectClass* record = classRecordOf(row.type);
    ASSERT_NE(record, nullptr) << row.type;
    EXPECT_EQ(attrNames(record), row.attrs) << row.type;
    EXPECT_EQ(eventNames(record), row.events) << row.type;
    // Messages and the timer events are plain: their payload is read from the end.
    for (const auto& node : record->events)
      if (zantest::text(node.key) != "release-child-bridged") {
        // "release-child-bridged" is the only event allowed a different form, so it is skipped by
        // this check.
        EXPECT_EQ(node.value.form, 0u) << row.type << " " << zantest::text(node.key);
      }
  }
  // These two counts check the lists themselves, so a name dropped from both a list and a record
  // is still caught.
  EXPECT_EQ(kBaseMessages.size(), 22u);
  EXPECT_EQ(kClientMessages.size(), 16u);

  // "registry-data" reaches the parameter interface client's handler, as in
  // a record that only that class filled.
  zan::CObjectClass* plain = zan::CObjectClass::allocate();
  // The plain record is filled only by CParamInterfaceClient::initObjectClass, so an equal handler
  // pointer shows the client type reaches that class's handler for this name.
  zan::CParamInterfaceClient::initObjectClass(plain);
  const zan::CObjectClass* client = classRecordOf("audio:interface-client");
  EXPECT_EQ(client->events.find("registry-data")->value.plain, plain->events.find("registry-data")->value.plain);
  // The same name leads to different handlers in the client record and the base record, which is
  // what lets an import pass from one side to the other.
  EXPECT_NE(client->events.find("import-channel-labels")->value.plain,
            classRecordOf("audio:interface-base")->events.find("import-channel-labels")->value.plain);
}

TEST_F(InterfaceTypesTest, NamesOfTheOtherDirectionAreUnknownEvents)
{
  zantest::AudioEditor editor = openAudioEditor();
  zan::CWriteSeqBuffer change;
  // The change-param message is built with payload {1, 0} and delivered to the editor's client,
  // which only knows client-direction names.
  message(change, "change-param", {1, 0});
  EXPECT_EQ(deliver(editor.client, change), "Unknown event 'change-param'.");
  // A client-direction name sent through run fails with the matching unknown-event text.
  EXPECT_EQ(run("update-sample-rate", {1, 0, 0}), "Unknown event 'update-sample-rate'.");

  // "import-channel-labels" at the client asks the base, whose own handler
  // reaches the provider: one import each way.
  zantest::FakeProvider provider;
  // With a provider attached, each import that reaches it is recorded in provider.calls.
  audio->setDataProvider(&provider);
  EXPECT_EQ(run("import-channel-labels"), "");
  zan::CWriteSeqBuffer import;
  message(import, "import-channel-labels");
  EXPECT_EQ(deliver(editor.client, import), "");
  // One call comes from the base's own message and one from the client's message forwarded to the
  // base.
  EXPECT_EQ(provider.calls, (Strings{"import", "import"}));
  // Detached before provider goes out of scope at the end of the test.
  audio->setDataProvider(nullptr);
}

TEST_F(InterfaceTypesTest, AudioSideTypesAnswerOnlyTheObjectModelsEvent)
{
  const char* types[] = {"audio:audio-env",
                         "audio:cctable",
                         "audio:cvt-bw",
                         "audio:cvt-enum",
                         "audio:cvt-freq",
                         "audio:cvt-gain",
                         "audio:cvt-percent",
                         "audio:cvt-real",
                         "audio:cvt-text",
                         "audio:cvt-time",
                         "audio:ext-param",
                         "audio:ext-param-list",
                         "audio:fltgen-array",
                         "audio:fltgen-array-item",
                         "audio:fltgen-bypass",
                         "audio:fltgen-magnus",
                         "audio:fltgen-rbj",
                         "audio:param",
                         "audio:param-alloc",
                         "audio:param-collector",
                         "audio:param-filter-bypass-group-solo",
                         "audio:param-filter-mb",
                         "audio:param-registry",
                         "audio:param-remap",
                         "audio:param-shared-storage",
                         "audio:process-bypass-state",
                         "audio:process-def",
                         "audio:process-link",
                         "audio:viz-collector"};
  // Each type is created and destroyed first, showing its creator works, before its record is
  // checked.
  for (const char* type : types) {
    const zan::CCreator* creator = zan::CCreatorRegistry::find(type);
    ASSERT_NE(creator, nullptr) << type;
    zan::CObject* object = creator->create();
    ASSERT_NE(object, nullptr) << type;
    zan::CObject::destroyObject(object);
    const bool isEnum = std::string(type) == "audio:cvt-enum";
    // Only the enum converter registers attributes; every type listed here has
    // "release-child-bridged" as its single event.
    EXPECT_EQ(attrNames(creator->record), isEnum ? (Strings{"is-boolean", "state-names"}) : Strings{}) << type;
    EXPECT_EQ(eventNames(creator->record), Strings{"release-child-bridged"}) << type;
  }
}

TEST_F(InterfaceTypesTest, AudioSideObjectsStartAsDocumented)
{
  zan::CObject* holder = add(root, "defs");
  // Made straight from the creator, outside the object tree, so it is destroyed by hand below.
  auto* env = dynamic_cast<zan::CAudioEnv*>(zan::CCreatorRegistry::find("audio:audio-env")->create());
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->sampleRate, 44100.0);
  EXPECT_EQ(env->latency, 0u);
  EXPECT_EQ(env->vizRate, 30.0);
  EXPECT_EQ(env->requestedVizRate, 30.0);
  EXPECT_FALSE(env->processingActive);
  zan::CObject::destroyObject(env);

  auto* link = dynamic_cast<zan::CAudioProcessLinkDef*>(
      makeIn(holder, "link", "audio:process-link", {{"src", "A"}, {"dst", "B"}}));
  ASSERT_NE(link, nullptr);
  // A link that has only src and dst set starts with state id -1 and an empty list of bypass state
  // ids.
  EXPECT_EQ(link->stateId(), -1);
  EXPECT_EQ(link->bypassStateIds().count(), 0);

  auto* cvt = dynamic_cast<zan::CAudioParamConverterEnum*>(makeIn(holder, "eq-type", "audio:cvt-enum", {}));
  ASSERT_NE(cvt, nullptr);
  set(cvt, "state-names", "Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass;Hi-pass;Band-reject");
  // State names are split on ';'. A part with '|' gives a long name and a short name, as
  // "Lo-shelf|Lo-shlf" does. A part without one keeps its long name but shortened to 7 characters,
  // so "Band-reject" becomes "Band-re" while the 7-letter "Peaking" stays whole.
  Strings names, shortNames;
  for (int32_t i = 0; i < cvt->getStateNames().count(); ++i)
    names.push_back(zantest::text(cvt->getStateNames()[i]));
  for (int32_t i = 0; i < cvt->getShortNames().count(); ++i)
    shortNames.push_back(zantest::text(cvt->getShortNames()[i]));
  EXPECT_EQ(names, (Strings{"Off", "Peaking", "Lo-shelf", "Hi-shelf", "Lo-pass", "Hi-pass", "Band-reject"}));
  EXPECT_EQ(shortNames, (Strings{"Off", "Peaking", "Lo-shlf", "Hi-shlf", "Lo-pass", "Hi-pass", "Band-re"}));

  // Converters read "label" once; a later value is stored and changes nothing.
  auto* real = dynamic_cast<zan::CAudioParamConverterReal*>(makeIn(holder, "hz", "audio:cvt-real", {{"label", "Hz"}}));
  ASSERT_NE(real, nullptr);
  set(real, "label", "dB");
  EXPECT_EQ(zantest::text(real->getLabel()), "Hz");
  // The attribute string holds the new value while getLabel still returns the value read when the
  // converter was created.
  EXPECT_EQ(zantest::text(real->getAttrString("label")), "dB");
}

} // namespace
