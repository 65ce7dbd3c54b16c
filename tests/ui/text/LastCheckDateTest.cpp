// The last-check line: the stored date in its template, and "check" with
// and without its URL opener, with one that starts no browser, on an
// injected clock.

#include "tests/core/AppDataTestUtil.h"
#include "tests/ui/text/TextViewTestUtil.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/UI/Controls/LastCheckDate.h"
#include "Sources/UI/Window/UrlOpener.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using zantest::firstLine;
using zantest::text;

// The log is a function-local static, so it outlives each opener object and is cleared in SetUp()
// instead.
std::vector<std::string>& opened()
{
  static std::vector<std::string> log;
  return log;
}

bool gBrowserStarts = true;

// An opener that notes what it is asked to open instead of starting a
// browser, and answers gBrowserStarts.
struct NotingOpener : zan::CURLOpener
{
  // The class-init function is CURLOpener's own, so only openUrl() differs from a real opener.
  static zan::CObject* createObject() { return createInPool<NotingOpener>(); }
  bool openUrl() override
  {
    opened().push_back(text(getAttrString("url")));
    return gBrowserStarts;
  }
};

// 3 June 2026, noon UTC: the same day in every time zone but the farthest.
constexpr time_t kJune3 = 1780488000;
// The injected clock returns this value, so moving it moves the day a check records.
time_t gClockNow = kJune3;

class LastCheckDateTest : public textviewtest::TextViewWorld
{
protected:
  void SetUp() override
  {
    // The app-data world is made before the view world and reset after it in TearDown(), so views
    // never outlive the store they read.
    appData = std::make_unique<zantest::AppDataWorld>();
    TextViewWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"test:noting-opener", &NotingOpener::createObject, &zan::CURLOpener::initObjectClass},
        {"ui:last-check-date", &zan::CLastCheckDate::createObject, &zan::CLastCheckDate::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    gClockNow = kJune3;
    zan::CLastCheckDate::sClock = [] { return gClockNow; };
    opened().clear();
    gBrowserStarts = true;
  }

  void TearDown() override
  {
    TextViewWorld::TearDown();
    // The wall clock goes back, so later tests in the process do not see the fixed time.
    zan::CLastCheckDate::sClock = [] { return time(nullptr); };
    appData.reset();
  }

  zan::CLastCheckDate* view(const char* title, bool withOpener)
  {
    zan::CObject* made = nullptr;
    EXPECT_EQ(firstLine(troot->addChild(made, "ui:last-check-date", "last-check-date", false)), "");
    set(made, "font-name", "ui.font", false);
    set(made, "text-color", "/Text", false);
    set(made, "title", title, false);
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    // The opener becomes a child after initAttrs() and before initChilds(), the same order the
    // failure-view test uses.
    if (withOpener)
      this->make(made, "test:noting-opener", "url-opener", {{"url", "https://zandmer.example/check"}});
    EXPECT_EQ(firstLine(made->initChilds()), "");
    return static_cast<zan::CLastCheckDate*>(made);
  }

  std::string storedDate()
  {
    zan::CString value;
    // "-" is returned only when nothing is stored, which separates "never checked" from an empty
    // date.
    zan::gAppDataLocal->getString(value, zan::CString("last-check-date"), zan::CString("-"));
    return text(value);
  }

  std::string check(zan::CLastCheckDate* v)
  {
    std::string failure = firstLine(v->runEvent("check"));
    // Posted work is delivered before the test reads the stored date or the title.
    deliverPosts();
    return failure;
  }

  std::unique_ptr<zantest::AppDataWorld> appData;
};

TEST_F(LastCheckDateTest, CheckOpensThePageAndShowsTodaysDate)
{
  zan::CLastCheckDate* v = view("(last checked on %date%)", true);
  EXPECT_EQ(attr(v, "title"), ""); // never checked
  ASSERT_EQ(check(v), "");
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://zandmer.example/check"}));
  EXPECT_EQ(storedDate(), "Jun 3, 2026");
  EXPECT_EQ(attr(v, "title"), "(last checked on Jun 3, 2026)");
  // A second check the same day stores the same text; a view made later
  // reads it.
  gClockNow += 3600;
  ASSERT_EQ(check(v), "");
  EXPECT_EQ(storedDate(), "Jun 3, 2026");
  zan::CObject::destroyObject(v);
  // Twenty days later, a new view first shows the stored date in both placeholders, and its own
  // check then replaces both.
  gClockNow = kJune3 + 20 * 86400;
  v = view("%date% and %date%", true);
  EXPECT_EQ(attr(v, "title"), "Jun 3, 2026 and Jun 3, 2026");
  ASSERT_EQ(check(v), "");
  EXPECT_EQ(attr(v, "title"), "Jun 23, 2026 and Jun 23, 2026");
}

TEST_F(LastCheckDateTest, TemplateWithoutPlaceholderAndADateHoldingIt)
{
  zan::gAppDataLocal->setString(zan::CString("last-check-date"), zan::CString("%date%!"), nullptr);
  zan::CLastCheckDate* v = view("<%date%>", true);
  EXPECT_EQ(attr(v, "title"), "<%date%!>"); // the inserted date is not expanded again
  zan::CObject::destroyObject(v);
  v = view("no date here", true);
  // A template without the placeholder is shown exactly as written.
  EXPECT_EQ(attr(v, "title"), "no date here");
}

// A browser that does not start records nothing and shows the address in
// the failure view; the next check that starts one hides it again.
TEST_F(LastCheckDateTest, ABrowserThatDoesNotStartShowsTheAddressAndRecordsNothing)
{
  zan::gAppDataLocal->setString(zan::CString("last-check-date"), zan::CString("May 1, 2026"), nullptr);
  // The failure view starts hidden with an empty title, so any change to it comes from the check.
  zan::CObject* failed = tv("check-failed", {{"is-hidden", "1"}, {"title", ""}});
  ASSERT_NE(failed, nullptr);
  zan::CObject* made = nullptr;
  ASSERT_EQ(firstLine(troot->addChild(made, "ui:last-check-date", "last-check-date", false)), "");
  set(made, "font-name", "ui.font", false);
  set(made, "text-color", "/Text", false);
  set(made, "title", "(last checked on %date%)", false);
  set(made, "failure-view", "^check-failed", false);
  set(made, "failure-title", "Open %url% by hand.", false);
  ASSERT_EQ(firstLine(made->init()), "");
  ASSERT_EQ(firstLine(made->initAttrs()), "");
  make(made, "test:noting-opener", "url-opener", {{"url", "https://zandmer.example/check"}});
  ASSERT_EQ(firstLine(made->initChilds()), "");
  auto* v = static_cast<zan::CLastCheckDate*>(made);

  gBrowserStarts = false;
  // The check still returns no failure. The opener was asked once, but neither the stored date nor
  // the title changes, and %url% in the failure title takes the opener's url.
  ASSERT_EQ(check(v), "");
  EXPECT_EQ(opened().size(), 1u);
  EXPECT_EQ(storedDate(), "May 1, 2026");
  EXPECT_EQ(attr(v, "title"), "(last checked on May 1, 2026)");
  EXPECT_EQ(attr(failed, "title"), "Open https://zandmer.example/check by hand.");
  EXPECT_EQ(attr(failed, "is-hidden"), "0");

  gBrowserStarts = true;
  ASSERT_EQ(check(v), "");
  // The successful check stores today's date, clears the failure view's title and hides it again.
  EXPECT_EQ(storedDate(), "Jun 3, 2026");
  EXPECT_EQ(attr(failed, "title"), "");
  EXPECT_EQ(attr(failed, "is-hidden"), "1");
}

TEST_F(LastCheckDateTest, WithoutAnOpenerNothingIsRecorded)
{
  zan::CLastCheckDate* v = view("(last checked on %date%)", false);
  console.lines.clear();
  // Without an opener the event still returns no failure, but the console reports a null pointer
  // use and nothing is stored.
  ASSERT_EQ(check(v), "");
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(storedDate(), "-");
  EXPECT_EQ(attr(v, "title"), "");
  bool reported = false;
  for (const std::string& line : console.lines)
    reported = reported || line.find("NULL pointer usage detected!") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(LastCheckDateText, FivePiecesMakeTheDate)
{
  struct Case
  {
    const char* ctime;
    const char* date;
  };
  // A ctime string must split into exactly five pieces. The double space before a one-digit day
  // still gives five, and a leading zero on the day is dropped. Four or six pieces, or an empty
  // string, give an empty date, and the trailing newline is optional.
  for (const Case& c : {Case{"Wed Jun  3 09:05:00 2026\n", "Jun 3, 2026"}, Case{"Thu Dec 31 23:59:59 1999\n", "Dec 31, 1999"},
                        Case{"Wed Jun 03 09:05:00 2026", "Jun 3, 2026"}, Case{"Wed Jun 3 2026\n", ""},
                        Case{"Wed Jun  3 09:05:00 2026 x\n", ""}, Case{"", ""}})
    EXPECT_EQ(text(zan::CLastCheckDate::dateFromCTime(zan::CString(c.ctime))), c.date) << c.ctime;
}

} // namespace
