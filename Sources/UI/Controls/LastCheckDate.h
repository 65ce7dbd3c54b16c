#pragma once
// "ui:last-check-date": the settings page's line telling when the version
// page was last opened, e.g. "(last checked on Jun 3, 2026)". Its "title"
// at initChilds is the template, "%date%" the date's place; the date lives
// in the local store under "last-check-date" (no date: an empty line).
// "check" opens the page through the child ".url-opener" and records today
// only when the opener started the browser; otherwise the view named by
// "failure-view" (a text view, hidden until then) shows "failure-title"
// with "%url%" as the address, for the user to open by hand. Without an
// opener nothing is opened and nothing recorded. Main thread only.

#include "Sources/Core/Objects/Target.h"
#include "Sources/UI/Text/TextView.h"

#include <ctime>

namespace zan {

class CURLOpener;

class CLastCheckDate : public CTextView
{
public:
  static CObject* createObject();
  // The text view's names and "check".
  static void initObjectClass(CObjectClass* record);

  [[nodiscard]] CError* initChilds() override;
  [[nodiscard]] virtual CError* onCheck();

  // "title" from the template with every "%date%" replaced.
  [[nodiscard]] CError* updateText();
  // The failure view shows the address that did not open, or hides for an
  // empty one.
  [[nodiscard]] CError* showFailure(const CString& address);

  // "Jun 3, 2026" from a ctime text; empty unless it has five pieces.
  static CString dateFromCTime(const CString& text);

  // Seconds since the epoch; tests replace it.
  using CClock = time_t (*)();
  static CClock sClock;

  const CString& date() const { return mDate; }

private:
  CString mDate;
  CString mTemplate;
  CTarget<CURLOpener*> mOpener;
};

} // namespace zan
