// The button-row selector through its frame-rate variant: buttons built
// from a value list, the active button following the shared frame rate, a
// release writing it, and rebuilds that keep or move the active button.

#include "tests/ui/controls/ButtonTestUtil.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/SharedAttribute.h"
#include "Sources/UI/Controls/Selector.h"
#include "Sources/UI/Lists/ValueList.h"

#include <string>
#include <vector>

namespace {

using buttontest::Strings;
using zantest::firstLine;
using zantest::text;

class SelectorTest : public buttontest::ButtonWorld
{
protected:
  void SetUp() override
  {
    ButtonWorld::SetUp();
    templ("test:run-event-params", "core:object");
    templ("test:param", "ui:param-data");
    templ("test:view-command", "ui:view-command");
    data = add(editor.top, "data");
    fps = makeIn(data, "fps", "core:shared-attribute",
                 {{"storage-type", "global"}, {"attribute", "frames-per-second"}, {"def-value", "40"}});
  }

  // A frame-rate selector over the entries (or, with no entries, over a
  // list that does not exist).
  zan::CSelectorFPS* selector(const Strings& entries, const Attrs& extra = {})
  {
    Attrs attrs = {{"active-button", "-1"},
                   {"button-title-list", entries.empty() ? ".none" : ".values"},
                   {"button-tag", "ui:button-base"},
                   {"button-width", "40"},
                   {"button-height", "24"},
                   {"run-event-params-tag", "test:run-event-params"},
                   {"param-data-tag", "test:param"},
                   {"view-command-tag", "test:view-command"},
                   {"shared-attribute", "ui.data.fps"},
                   {"value", "{*/ui.data.fps frames-per-second}"}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    auto* s = dynamic_cast<zan::CSelectorFPS*>(build(main, "ui:selector-fps", "selector", attrs, [&](zan::CObject* o) {
      if (entries.empty())
        return;
      values = dynamic_cast<zan::CValueList*>(makeIn(o, "values", "ui:value-list-manual", {}));
      ASSERT_NE(values, nullptr);
      setEntries(entries, false);
    }));
    EXPECT_NE(s, nullptr);
    return s;
  }

  void setEntries(const Strings& entries, bool settle = true)
  {
    zan::CStringArray a;
    for (const std::string& e : entries)
      a.add(e.c_str());
    ASSERT_EQ(firstLine(values->setValues(a)), "");
    if (settle)
      loop.runPending();
  }

  // The buttons' titles, the active one in brackets.
  static std::string row(zan::CSelector* s)
  {
    std::string out;
    for (int32_t i = 0; i < s->buttonCount(); ++i) {
      const std::string title = text(s->button(i)->getAttrString("title"));
      const bool on = s->button(i)->getAttrBool("is-active");
      out += (i ? " " : "") + (on ? "[" + title + "]" : title);
    }
    return out;
  }

  std::string stored()
  {
    auto* shared = static_cast<zan::CSharedAttribute*>(fps);
    zan::CString value;
    shared->getStore()->getString(value, shared->getDataName(), zan::CString());
    return text(value);
  }

  void storeQuietly(const char* value)
  {
    auto* shared = static_cast<zan::CSharedAttribute*>(fps);
    shared->getStore()->setString(shared->getDataName(), zan::CString(value), nullptr);
  }

  void setShared(const char* value)
  {
    ASSERT_EQ(firstLine(static_cast<zan::CSharedAttribute*>(fps)->setValue(zan::CString(value))), "");
    loop.runPending();
  }

  std::string release(zan::CSelector* s, const char* index)
  {
    zan::CAttrList p;
    if (index)
      p.findOrInsert("index")->value.setText(zan::CString(index));
    std::string failure = firstLine(s->runEvent("button-released", p));
    loop.runPending();
    return failure;
  }

  const Strings kRates = {"20", "30", "40", "50", "60", "72"};
  zan::CObject* data = nullptr;
  zan::CObject* fps = nullptr;
  zan::CValueList* values = nullptr;
};

TEST_F(SelectorTest, ActiveButtonFollowsTheSharedFrameRate)
{
  zan::CSelectorFPS* s = selector(kRates);
  EXPECT_EQ(row(s), "20 30 [40] 50 60 72");
  setShared("45");
  EXPECT_EQ(s->activeButton(), -1);
  EXPECT_EQ(row(s), "20 30 40 50 60 72");
  setShared("60");
  EXPECT_EQ(s->activeButton(), 4);
  EXPECT_EQ(row(s), "20 30 40 50 [60] 72");
  // An index past the buttons leaves none active; one that is no number
  // means the first.
  ASSERT_EQ(firstLine(s->setAttribute("active-button", "7", true)), "");
  EXPECT_EQ(row(s), "20 30 40 50 60 72");
  ASSERT_EQ(firstLine(s->setAttribute("active-button", "x", true)), "");
  EXPECT_EQ(s->activeButton(), 0);
  EXPECT_EQ(stored(), "60"); // none of that was the user's
}

TEST_F(SelectorTest, ReleaseWritesTheTitleOnlyWhenTheUserChangedIt)
{
  zan::CSelectorFPS* s = selector(kRates);
  ASSERT_EQ(release(s, "1"), "");
  EXPECT_EQ(stored(), "30");
  EXPECT_EQ(row(s), "20 [30] 40 50 60 72");
  EXPECT_EQ(text(fps->getAttrString("frames-per-second")), "30");
  // The loop through the shared attribute ended by itself: a quiet change
  // of the store shows that nothing more is written.
  storeQuietly("77");
  ASSERT_EQ(release(s, "1"), ""); // the active button
  EXPECT_EQ(stored(), "77");
  ASSERT_EQ(release(s, nullptr), ""); // no index: none active, nothing written
  EXPECT_EQ(s->activeButton(), -1);
  EXPECT_EQ(stored(), "77");
  ASSERT_EQ(release(s, "nine"), "");
  ASSERT_EQ(release(s, "6"), ""); // past the buttons
  EXPECT_EQ(stored(), "77");
  EXPECT_EQ(row(s), "20 30 40 50 60 72");
}

TEST_F(SelectorTest, ButtonCommandsReportTheButtonsIndex)
{
  zan::CSelectorFPS* s = selector(kRates);
  zan::CView* b = s->button(3);
  EXPECT_EQ(text(b->getName()), "button3");
  EXPECT_EQ(text(b->getAttrString("width")), "40");
  EXPECT_EQ(text(b->getAttrString("height")), "24");
  EXPECT_EQ(b->findChild(zan::CString("run-event-params"))->findChild(zan::CString("param"))->getAttrInt("value"), 3);
  // A release over the button runs its command, which tells the selector.
  zan::CAttrList p;
  ASSERT_EQ(firstLine(b->runEvent("mouse-release", p)), "");
  loop.runPending();
  EXPECT_EQ(stored(), "50");
  EXPECT_EQ(s->activeButton(), 3);
  // The other six events only succeed.
  for (const char* event : {"button-enter", "button-exit", "button-cancelled-r", "button-pressed-r", "button-released-r",
                            "button-xbutton"}) {
    zan::CAttrList q;
    q.findOrInsert("index")->value.setText("0");
    EXPECT_EQ(firstLine(s->runEvent(event, q)), "") << event;
  }
  EXPECT_EQ(s->activeButton(), 3);
}

TEST_F(SelectorTest, RebuildKeepsTheActiveEntryByItsKey)
{
  // A fixed "value" no title matches, so only rebuilds move the active button.
  zan::CSelectorFPS* s =
      selector({"Hall;h", "Room;r", "Plate;p"}, {{"separator-char", ";"}, {"value", "999"}, {"button-count", "4"}});
  EXPECT_EQ(s->activeButton(), -1);
  ASSERT_EQ(firstLine(s->setAttribute("active-button", "1", true)), "");
  EXPECT_EQ(row(s), "Hall [Room] Plate");
  setEntries({"Big Hall;h", "Small Room;r", "Plate;p"});
  EXPECT_EQ(row(s), "Big Hall [Small Room] Plate");
  setEntries({"A;a", "B;b", "C;c"});
  EXPECT_EQ(row(s), "[A] B C");
  // The separator's last occurrence splits; an entry without it is its own key.
  setEntries({"x;y;z", "plain", "q;a"});
  EXPECT_EQ(row(s), "[x;y] plain q");
  EXPECT_EQ(text(zan::CSelector::keyOf(zan::CString("x;y;z"), zan::CString(";"))), "z");
  EXPECT_EQ(text(zan::CSelector::keyOf(zan::CString("plain"), zan::CString(";"))), "plain");
  // The active entry past a shorter list: none stays active.
  ASSERT_EQ(firstLine(s->setAttribute("active-button", "2", true)), "");
  setEntries({"x;y;z", "plain"});
  EXPECT_EQ(row(s), "x;y plain");
  EXPECT_EQ(s->activeButton(), -1);
  // An empty list makes no buttons, whatever "button-count" says; the old
  // ones are hidden at once and released through the bridge.
  zan::CView* old = s->button(0);
  setEntries({}, false);
  EXPECT_EQ(s->buttonCount(), 0);
  EXPECT_TRUE(old->getAttrBool("is-hidden"));
  loop.runPending();
  EXPECT_EQ(s->findChild(zan::CString("button0")), nullptr);
  ASSERT_EQ(firstLine(s->runEvent("rebuild-buttons")), "");
  EXPECT_EQ(s->buttonCount(), 0);
}

TEST_F(SelectorTest, UnresolvedListGivesButtonCountQuestionMarks)
{
  zan::CSelectorFPS* s = selector({}, {{"button-count", "3"}});
  EXPECT_EQ(row(s), "? ? ?");
  EXPECT_EQ(text(s->button(2)->getAttrString("real-title")), "?");
  ASSERT_EQ(release(s, "2"), "");
  EXPECT_EQ(stored(), "?"); // the title is what a release writes
}

} // namespace
