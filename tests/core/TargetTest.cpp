/*
 * Tests CTarget, a reference from an owner object to an object found either by a fixed path or by
 * a path held in one of the owner's attributes. The fixture registers a "test:view" class that
 * counts area-update requests, then makes a probe "owner" under the hub and a "ui" object under
 * the root. The tests check when the owner gets a change event, what the console shows for missing
 * targets, and how event subscriptions follow the path. They also check how unlistenAll and the
 * destructor end those subscriptions.
 */
#include "tests/core/EventTestUtil.h"

#include "Sources/Core/Objects/Target.h"

using zan::CAttrList;
using zan::CError;
using zan::CObject;
using zan::CString;
using zan::CTarget;
using zan::gEmptyString;
using zantest::firstLine;
using zantest::Probe;
using zantest::recorder;
using zantest::text;

namespace {

// Counts the area-update requests of object references.
struct View : CObject
{
  // Raised once for each run of "request-view-area-updates" on this object; tests expect one per
  // newly found target.
  int requests = 0;
  static CObject* createObject() { return createInPool<View>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    CObject::initObjectClass(record);
    // Bound on the class record, so every View answers the event; returning nullptr reports
    // success.
    record->events.bindPlain("request-view-area-updates", [](CObject* o) -> CError* {
      ++static_cast<View*>(o)->requests;
      return nullptr;
    });
  }
};

class Target : public zantest::EventWorld
{
protected:
  void SetUp() override
  {
    EventWorld::SetUp();
    static const zan::CCreatorEntry table[] = {{"test:view", &View::createObject, &View::initObjectClass},
                                               {"", nullptr, nullptr}};
    // The table ends with an empty-name entry, and SetUp stops unless the first line of the
    // registration result is empty.
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    owner = probe(hub, "owner");
    ui = add(root, "ui");
  }

  // The view sits under "ui", so its path is "ui.<name>", as "ui.global-settings" below.
  View* view(const char* name) { return static_cast<View*>(add(ui, name, "test:view")); }

  // Change events ("poke") the owner received since the last call.
  size_t changes()
  {
    size_t n = 0;
    // take() empties the recorder, so each call counts only what arrived since the previous take
    // and also drops all other recorded calls.
    for (const auto& c : recorder().take())
      n += c.proc == "poke" ? 1 : 0;
    return n;
  }

  Probe* owner = nullptr;
  CObject* ui = nullptr;
};

TEST_F(Target, AMissingAttributeGivesAnEmptyPathWithoutTheDefault)
{
  CTarget<CObject*> ref;
  // The attribute is unset and no default path is given, so the path is empty; init itself sends
  // one change event.
  ref.init(owner, "ui", "poke", nullptr, "group-selector");
  EXPECT_EQ(changes(), 1u);
  EXPECT_EQ(text(ref.getPath()), "");
  ref.required = 1;
  console.lines.clear();
  // With required set, a failed find prints the empty path, the attribute name and the owner's
  // path, and sends no change because the target stays null.
  EXPECT_EQ(ref.find(), nullptr);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"Target object not found:  (attr: group-selector)",
                                                     "Owner: hub.owner"}));
  EXPECT_EQ(changes(), 0u);

  // The attribute names the path.
  set(owner, "group-selector", "ui");
  // No new init is needed: find reads the path from the attribute, and going from null to ui is
  // one change.
  EXPECT_EQ(ref.find(), ui);
  EXPECT_EQ(changes(), 1u);
}

TEST_F(Target, ChangeEventsFollowWhatTheFixedPathFinds)
{
  View* settings = view("global-settings");
  CTarget<View*> ref;
  ref.init(owner, "ui.global-settings", "poke", nullptr, gEmptyString);
  EXPECT_EQ(changes(), 1u); // before any lookup
  EXPECT_EQ(ref.find(), settings);
  EXPECT_EQ(ref.find(), settings);
  // Only the first find changes the target, from null to settings; the second finds the same
  // object and stays silent.
  EXPECT_EQ(changes(), 1u); // two finds of the same object: one change
  CObject::destroyObject(settings);
  EXPECT_EQ(ref.find(), nullptr);
  // Losing the destroyed object is one change, and so is finding the new one through getChecked.
  EXPECT_EQ(changes(), 1u);
  View* again = view("global-settings");
  EXPECT_EQ(ref.getChecked(), again);
  EXPECT_EQ(changes(), 1u);

  // An object of another class at the path counts as not found.
  CObject::destroyObject(again);
  add(ui, "global-settings");
  // A CTarget<View*> rejects the plain object, and dropping "again" for null is one change.
  EXPECT_EQ(ref.find(), nullptr);
  EXPECT_EQ(changes(), 1u);
  CTarget<CObject*> any;
  any.init(owner, "ui.global-settings", gEmptyString, nullptr, gEmptyString);
  // With an empty change event, init and find send nothing to the owner.
  EXPECT_NE(any.find(), nullptr);
}

TEST_F(Target, TheChangeEventRunsOnTheReceiverAndItsFailureIsPrinted)
{
  Probe* receiver = probe(hub, "receiver");
  CTarget<CObject*> ref;
  ref.init(owner, "ui", "poke", receiver, gEmptyString);
  const auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  // The event runs on the given receiver, not on the owner.
  EXPECT_EQ(calls[0].listener, "hub.receiver");

  console.lines.clear();
  // An unknown event name is printed, but init still binds the path.
  ref.init(owner, "ui", "no-such-event", nullptr, gEmptyString);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[0], "Unknown event 'no-such-event'.");
  EXPECT_EQ(ref.find(), ui); // the reference keeps working
}

TEST_F(Target, SubscriptionsAreMadeByPathAndMovedByInit)
{
  CObject* a = add(ui, "a");
  CObject* b = add(ui, "b");
  CTarget<CObject*> ref;
  // Without an owner the listen is only stored, and the owner's listenMap stays empty.
  ref.listen("changed", "ping"); // unbound: only recorded
  EXPECT_EQ(owner->listenMap.count(), 0u);
  set(owner, "source", "ui.a");
  // The fixed path is empty, so "source" gives "ui.a", and init subscribes every stored event
  // there.
  ref.init(owner, gEmptyString, gEmptyString, nullptr, "source");
  EXPECT_EQ(raise(a, "changed"), "");
  EXPECT_EQ(recorder().take().size(), 1u);

  // A second listen of the event replaces the record, not the subscription.
  ref.listen("changed", "poke");
  EXPECT_EQ(raise(a, "changed"), "");
  auto calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  // The live subscription still calls "ping"; only the stored record now says "poke".
  EXPECT_EQ(calls[0].proc, "ping");

  // init moves the subscriptions to the path that holds now.
  set(owner, "source", "ui.b");
  // Re-init ends the subscription on ui.a and subscribes at ui.b using the current record "poke".
  ref.init(owner, gEmptyString, gEmptyString, nullptr, "source");
  EXPECT_EQ(raise(a, "changed"), "");
  EXPECT_EQ(recorder().count(), 0u);
  EXPECT_EQ(raise(b, "changed"), "");
  calls = recorder().take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].proc, "poke");

  // They outlive the object at the path.
  CObject::destroyObject(b);
  CObject* b2 = add(ui, "b");
  EXPECT_EQ(raise(b2, "changed"), "");
  // The subscription holds the path text, so a new object at "ui.b" gets it too.
  EXPECT_EQ(recorder().take().size(), 1u);

  // unlistenAll unbinds; a later init subscribes only later listens.
  ref.unlistenAll();
  EXPECT_EQ(ref.owner, nullptr);
  EXPECT_EQ(raise(b2, "changed"), "");
  EXPECT_EQ(recorder().count(), 0u);
  ref.init(owner, gEmptyString, gEmptyString, nullptr, "source");
  // subscribedPath survives unlistenAll, but no records remain, so nothing is subscribed.
  EXPECT_EQ(text(ref.subscribedPath), "ui.b");
  EXPECT_EQ(raise(b2, "changed"), "");
  EXPECT_EQ(recorder().count(), 0u);
  ref.listen("changed", "ping");
  EXPECT_EQ(raise(b2, "changed"), "");
  EXPECT_EQ(recorder().take().size(), 1u);
}

// unlistenAll ends every subscription and leaves the reference as an
// unbound one, its last path text aside; a second run changes nothing.
TEST_F(Target, UnlistenAllLeavesOnlyTheLastPath)
{
  view("v");
  CTarget<View*> ref;
  set(owner, "source", "ui.v");
  ref.init(owner, "ui.fallback", "poke", nullptr, "source");
  ref.required = 1;
  ref.listen("changed", "ping");
  ref.listen("area", "ping");
  ref.listen("view-area-update", "ping");
  ASSERT_NE(ref.find(), nullptr);
  recorder().take();
  // The three events on one path count as a single sender in the tree.
  EXPECT_EQ(root->tree->countSenders(), 1u);
  const std::string lastPath = text(ref.subscribedPath);
  // The second run checks that repeating unlistenAll changes nothing.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ref.unlistenAll();
    EXPECT_EQ(root->tree->countSenders(), 0u);
    EXPECT_TRUE(ref.attrName.isEmpty());
    EXPECT_TRUE(ref.changeEvent.isEmpty());
    EXPECT_TRUE(ref.resolvedPath.isEmpty());
    EXPECT_TRUE(ref.defaultPath.isEmpty());
    EXPECT_EQ(ref.eventHandlers.count(), 0u);
    EXPECT_EQ(ref.receiver, nullptr);
    EXPECT_EQ(ref.cachedTarget, nullptr);
    EXPECT_EQ(ref.owner, nullptr);
    EXPECT_EQ(ref.required, 0);
    EXPECT_EQ(ref.viewAreaUpdate, 0);
    EXPECT_EQ(text(ref.subscribedPath), lastPath);
  }
  EXPECT_EQ(changes(), 0u); // no change event on the way

  // Events recorded while unbound: nothing to end, the records go.
  CTarget<View*> unbound;
  unbound.listen("changed", "ping");
  unbound.unlistenAll();
  EXPECT_EQ(unbound.eventHandlers.count(), 0u);
}

TEST_F(Target, TheDestructorEndsTheSubscriptions)
{
  view("v");
  {
    CTarget<View*> ref;
    ref.init(owner, "ui.v", gEmptyString, nullptr, gEmptyString);
    ref.listen("changed", "ping");
    EXPECT_EQ(root->tree->countSenders(), 1u);
  }
  // Leaving the scope ran the destructor, which ended the subscription.
  EXPECT_EQ(root->tree->countSenders(), 0u);
}

TEST_F(Target, ListeningToViewAreaUpdatesAsksEachNewTargetForThem)
{
  View* v = view("v");
  CTarget<View*> ref;
  ref.init(owner, "ui.v", gEmptyString, nullptr, gEmptyString);
  ref.listen("View-Area-Update", "ping");
  // The event name is matched case-sensitively, so only the lowercase spelling sets the flag.
  EXPECT_FALSE(ref.viewAreaUpdate);
  ref.listen("view-area-update", "ping");
  EXPECT_TRUE(ref.viewAreaUpdate);
  EXPECT_EQ(ref.find(), v);
  EXPECT_EQ(ref.find(), v);
  // The request goes out only when the found object is new, not on each find.
  EXPECT_EQ(v->requests, 1);
  CObject::destroyObject(v);
  EXPECT_EQ(ref.find(), nullptr);
  View* w = view("v");
  EXPECT_EQ(ref.find(), w);
  EXPECT_EQ(w->requests, 1);
  // init forgets the target without asking it.
  ref.init(owner, "ui.v", gEmptyString, nullptr, gEmptyString);
  EXPECT_EQ(w->requests, 1);
  EXPECT_EQ(ref.find(), w);
  EXPECT_EQ(w->requests, 2);
}

TEST_F(Target, GetCheckedOnAnUnboundReferenceReportsTheDefaultPath)
{
  CTarget<CObject*> ref;
  ref.defaultPath = "ui.global-settings";
  EXPECT_EQ(ref.getChecked(), nullptr);
  // An unbound reference has no owner, so only the null-usage line and the default path are
  // printed.
  EXPECT_EQ(console.lines, (std::vector<std::string>{"NULL pointer usage detected!", "ObjectName: ui.global-settings"}));
  console.lines.clear();
  ref.required = 1;
  EXPECT_EQ(ref.getChecked(), nullptr);
  // required adds the not-found line first, with an empty attribute name.
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"Target object not found: ui.global-settings (attr: )",
                                      "NULL pointer usage detected!", "ObjectName: ui.global-settings"}));
  console.lines.clear();
  ref.init(owner, "ui.nothing", gEmptyString, nullptr, gEmptyString);
  EXPECT_EQ(ref.getChecked(), nullptr);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"NULL pointer usage detected!", "Owner: hub.owner", "ObjectName: ui.nothing"}));
}

} // namespace
