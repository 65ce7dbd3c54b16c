#pragma once
// The process-wide registry of file-dialog requests. An object that wants a
// file subscribes to its own result event (listenObject on its full name),
// then calls CFileDialog::show with that event's name. show returns at once;
// the chooser opens from a later pass of the main loop and its answer comes
// back as the result event, posted through the requester tree's listeners:
//   "filename"          the chosen name (one path, no multiple selection;
//                       empty in folder mode)
//   "0", "1", ...       the chosen names (multiple selection)
//   "count"             how many names (multiple selection)
//   "path"              the folder; for files it ends with "/", so "path"
//                       followed by a name is the full path
// on top of a copy of the request's resultParams. A cancelled or failed
// chooser raises nothing; a chooser that could not be started at all (none
// installed) raises kFileDialogStartFailedEvent the same way, with "title-message"
// saying why, for the requester to show the user. With a folderKey, the folder of each answer is
// remembered in an application-data item ("adat", one string) and the next
// request of that key starts there; a leading "/" picks the global store,
// else the product's local one.
//
// Start-up makes the registry before the bootstrap and destroys it at
// unload, with every request still pending and every chooser still open.
// Main thread: show, handleEvent, reportResult, close; findRequest from any
// thread (copies are taken under the registry's recursive mutex).

#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CError;
class CEventMap;
class CFileChooser;
class CObject;

// The requester's event when no chooser could be started.
constexpr const char* kFileDialogStartFailedEvent = "file-dialog-start-failed";
// The requester's handler of that event (bindStartFailure, listenForStartFailure).
constexpr const char* kFileDialogFailedHandler = "file-dialog-failed";
// The window that tells the user: the editor's message window.
constexpr const char* kFileDialogMessageTag = "ui:win-message";

// What a requester fills in; copied at every hand-over.
struct CFileDialogParams
{
  enum Mode : uint32_t { kOpen = 0, kSave = 1, kFolder = 2 };

  CFileDialogParams() : startFolder(".") {}

  uint32_t mode = kOpen; // others are refused when the chooser is due
  CString startFolder;   // replaced by the remembered folder of folderKey
  CString fileName;      // proposed name; empty for none
  // Appended (after a ".") to a returned name without extension; show takes
  // the first key of fileTypes when it is empty.
  CString defaultExtension;
  CStringMap fileTypes; // extension without dot -> description
  bool isMultiSelect = false;
  CString resultEvent;
  CAttrList resultParams; // copied into the result event's parameters first
  CString folderKey;      // application-data item of the folder; empty for none
};

struct CFileDialogRequest
{
  bool isPending = false; // false: no such request
  CFileDialogParams params;
  CString requester;       // its full name when it asked
  uint32_t instanceId = 0; // of its object tree
};

class CFileDialog
{
public:
  // Start-up's row: makes the registry (ids from 1, the desktop chooser);
  // teardown ends open choosers and destroys every pending request.
  static void setup();
  static void teardown();

  // The bootstrap's call; the title (maker, product, format) is not used.
  [[nodiscard]] static CError* clearPending(const CString& title);

  // Registers a request of requester and posts its opening to the thread's
  // main loop. Fails without a registry or a main loop.
  [[nodiscard]] static CError* show(CObject* requester, const CFileDialogParams& params);
  // Starts the chooser of request id (posted by show); an unknown id does
  // nothing. A mode that is none of the three is reported and closed.
  [[nodiscard]] static CError* handleEvent(uint32_t id);
  // Delivers the answer (no event for an empty list or an empty first
  // entry), remembers its folder and posts the close.
  static void reportResult(uint32_t id, const CStringArray& paths);
  // Forgets request id.
  static void close(uint32_t id);
  // A copy of request id, or of the default request (not pending, start
  // folder ".").
  static CFileDialogRequest findRequest(uint32_t id);

  // Every requester shows a chooser that could not start the same way: its
  // class record binds kFileDialogFailedHandler here, its init listens for
  // its own kFileDialogStartFailedEvent. The handler opens the message
  // window (kFileDialogMessageTag, "No file chooser") from the requester, a
  // view, with the event's "title-message".
  static void bindStartFailure(CEventMap& events);
  static void listenForStartFailure(CObject* requester);
  [[nodiscard]] static CError* onStartFailed(CObject* requester, CAttrList& parameters);

  // Where requests go from now on; null puts the desktop chooser back. Tests.
  static void setChooser(CFileChooser* chooser);
  // Requests not yet closed; for tests.
  static uint32_t pendingCount();
};

} // namespace zan
