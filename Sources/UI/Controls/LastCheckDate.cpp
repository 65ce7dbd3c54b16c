/*
 * Shows when a page was last opened by filling "%date%" in a title template with a date kept in
 * the local app data. initChilds takes the template from "title", loads the stored date and
 * renders the line. The "check" event asks the child opener to open its URL. On failure the
 * failure view shows the address. On success that view is hidden, and today's date, formatted from
 * ctime output, is stored and shown. updateText runs after every check, whatever the outcome.
 */
#include "Sources/UI/Controls/LastCheckDate.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/UI/Controls/HandlerStubs.h"
#include "Sources/UI/Views/ViewConsoleLine.h"
#include "Sources/UI/Window/UrlOpener.h"

namespace zan {

namespace {

const char* const kStoreKey = "last-check-date";
const char* const kPlaceholder = "%date%";

time_t systemClock()
{
  return time(nullptr);
}

} // namespace

CLastCheckDate::CClock CLastCheckDate::sClock = &systemClock;

CObject* CLastCheckDate::createObject()
{
  return createZeroedInPool<CLastCheckDate>();
}

void CLastCheckDate::initObjectClass(CObjectClass* record)
{
  CTextView::initObjectClass(record);
  record->events.bindPlain("check", &controlPlainStub<CLastCheckDate, &CLastCheckDate::onCheck>);
}

CError* CLastCheckDate::initChilds()
{
  if (CError* e = CTextView::initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  mOpener.init(this, CString(".url-opener"), CString(), this, CString());
  mOpener.required = 1;
  // The template must be read before updateText, because updateText overwrites "title" with the
  // rendered text.
  mTemplate = getAttrString("title");
  mDate = CString();
  // With no store, or no stored value, mDate stays empty and the line renders empty.
  if (gAppDataLocal)
    gAppDataLocal->getString(mDate, CString(kStoreKey), CString());
  if (CError* e = updateText())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CLastCheckDate::updateText()
{
  CString text;
  if (!mDate.isEmpty()) {
    const CString placeholder(kPlaceholder);
    text = mTemplate;
    // Search on after each inserted date, so a date is never expanded.
    int32_t at = text.find(placeholder);
    while (at >= 0) {
      text.replace(uint32_t(at), uint32_t(placeholder.length()), mDate);
      // Example: "on %date% (%date%)" gets both places filled, with each search starting past the
      // date just inserted.
      at = text.find(placeholder, at + mDate.length());
    }
  }
  if (CError* e = setAttribute(CString("title"), text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CString CLastCheckDate::dateFromCTime(const CString& text)
{
  CStringArray pieces;
  // ctime text has the form "Www Mmm dd hh:mm:ss yyyy"; trimming drops its trailing newline.
  text.trim().split(pieces, ' ', true, true);
  if (pieces.count() != 5)
    return CString();
  bool ok = false;
  const int32_t day = pieces[2].toInt(0, &ok);
  if (!ok)
    return CString();
  // The day goes through toInt and back, so it is written without padding, and the result reads
  // "Mmm d, yyyy".
  return pieces[1] + " " + CString::fromInt(day) + ", " + pieces[4].trim();
}

CError* CLastCheckDate::showFailure(const CString& address)
{
  const CString& path = getAttrString("failure-view");
  auto* view = path.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(path));
  // An empty address gives empty text, which hides the view below. A non-empty address is
  // substituted for "%url%" in "failure-title".
  const CString text = address.isEmpty() ? CString() : getAttrString("failure-title").replaceAll(CString("%url%"), address);
  // Without a failure view, a non-empty message goes to the view console line instead.
  if (!view) {
    if (!text.isEmpty())
      writeViewConsoleLine(getFullName(), "%s", text.getNarrow().narrow());
    return nullptr;
  }
  if (CError* e = view->setAttribute(CString("title"), text, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = view->setAttribute(CString("is-hidden"), CString(text.isEmpty() ? "1" : "0"), true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = view->updateLayout())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CLastCheckDate::onCheck()
{
  // Only a browser actually started counts as checked: the date is not
  // recorded for a page the user never saw.
  CURLOpener* opener = mOpener.getChecked();
  // Without an opener neither branch runs: no date is recorded and only the text is refreshed.
  if (opener && !opener->openUrl()) {
    if (CError* e = showFailure(opener->getAttrString("url")))
      return ZAN_ERROR_PASS(e, getFullName());
  } else if (opener) {
    if (CError* e = showFailure(CString()))
      return ZAN_ERROR_PASS(e, getFullName());
    // sClock is the seam that tests replace.
    const time_t now = sClock();
    char buffer[64] = {};
    // POSIX requires at least 26 bytes for ctime_r; if formatting fails, the old date is kept.
    if (ctime_r(&now, buffer)) {
      const CString date = dateFromCTime(CString(buffer));
      // An unparsable ctime text also leaves the stored date unchanged.
      if (!date.isEmpty()) {
        mDate = date;
        if (gAppDataLocal)
          gAppDataLocal->setString(CString(kStoreKey), mDate, this);
      }
    }
  }
  if (CError* e = updateText())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
