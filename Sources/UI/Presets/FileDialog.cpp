/*
 * Runs file choosers for objects of the tree through one registry of numbered requests. show
 * checks the requester and the main loop, adjusts the parameters, stores the request under a new
 * id and posts postedOpen. handleEvent then starts the current chooser, whose answer comes back
 * through onChooserAnswer into reportResult, which delivers the result event and posts the
 * request's close. The registry lives in static storage between setup and teardown, and a
 * recursive mutex guards its request map, id counter and chooser. Requests are copied out of the
 * map, so a request closed meanwhile reads as not pending and is ignored.
 */
#include "Sources/UI/Presets/FileDialog.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Objects/ObjectTree.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Platform/DesktopFileChooser.h"
#include "Sources/Platform/MainLoop.h"
#include "Sources/Platform/RecursiveMutex.h"

#include <new>
#include <string>

namespace zan {

namespace {

// Holds every request; setup builds it once in gRegistryStorage and teardown destroys it
// explicitly.
struct CRegistry
{
  CRegistry() : chooser(&desktop) { initRecursiveMutex(&mutex, "file dialog registry mutex"); }
  ~CRegistry() { destroyMutex(&mutex); }

  // Guarded by mutex: defaultRequest, requests, nextId, chooser.
  CFileDialogRequest defaultRequest;
  // Keyed by the id that show hands out; an entry leaves only through close.
  CMap<uint32_t, CFileDialogRequest> requests;
  uint32_t nextId = 1;
  CStringArray noFiles; // always empty: the answer of a cancel
  pthread_mutex_t mutex;
  CDesktopFileChooser desktop;
  // Starts as the desktop chooser; setChooser can replace it, and passing null restores the
  // desktop one.
  CFileChooser* chooser;
};

// Raw storage for placement new, so setup and teardown decide the registry's lifetime.
alignas(CRegistry) unsigned char gRegistryStorage[sizeof(CRegistry)];
CRegistry* gRegistry = nullptr;

// Characters a file name cannot hold on some system, blanked in a proposed
// save name (a colon stays).
const char* const kUnsafeNameCharacters[] = {"|", "\\", "/", "*", "\"", ">", "<", "?"};

std::string utf8Of(const CString& text)
{
  const CByteBuffer bytes = text.toUTF8();
  // The buffer counts the terminating zero.
  return bytes.size() > 1 ? std::string(bytes.chars(), bytes.size() - 1) : std::string();
}

// False when bytes are no UTF-8 that the string keeps exactly.
bool textOf(const std::string& bytes, CString& text)
{
  // The round trip compares the re-encoded bytes with the input, so any sequence the conversion
  // alters, such as invalid UTF-8, returns false.
  text.setUTF8(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  return utf8Of(text) == bytes;
}

void writeLine(const CString& line)
{
  writeConsole(utf8Of(line).c_str(), true);
}

// A line feed in a proposed name would split the chooser's answer.
CString withoutControlCharacters(const CString& name)
{
  CString clean;
  for (int32_t i = 0; i < name.length(); ++i) {
    const int32_t unit = name.unitAt(i);
    // Example: "a\tb" becomes "a b"; only units below 0x20 and 0x7F are replaced, one for one.
    clean.appendUnit(unit < 0x20 || unit == 0x7F ? ' ' : unit);
  }
  return clean;
}

// The store of a folder key ("/name": global, "name": local) and its item.
CAppData* storeOf(const CString& key, CString& item)
{
  // Example: "/presets" reads item "presets" from the global store, while "presets" reads it from
  // the local store.
  if (key.startsWith(CString("/"))) {
    item = key.substr(1);
    return gAppDataGlobal;
  }
  item = key;
  return gAppDataLocal;
}

// An item that is no string is passed over: the chooser starts in ".".
void readRememberedFolder(CFileDialogParams& params)
{
  CString item;
  CAppData* store = storeOf(params.folderKey, item);
  if (!store)
    return;
  CByteBuffer data;
  // A missing item reads as empty and leaves the start folder as given.
  store->readData(item, data, kAppDataRawId, true);
  if (data.size() == 0)
    return;
  CMemoryReader reader(data.data(), int32_t(data.size()));
  CString folder;
  if (CError* e = reader.readString(folder)) {
    CError::destroy(e);
    writeLine("File dialog: the remembered folder '" + params.folderKey + "' does not read as a folder; starting in '.'.");
    return;
  }
  params.startFolder = folder;
}

void rememberFolder(const CString& key, const CString& folder)
{
  CString item;
  if (CAppData* store = storeOf(key, item))
    store->setString(item, folder, gRegistry, kAppDataRawId);
}

void appendDefaultExtension(CString& name, const CString& extension)
{
  // Example: "take" with "wav" becomes "take.wav"; "take.mp3" and an empty name stay as they are,
  // so folder answers get no extension.
  if (!name.isEmpty() && !extension.isEmpty() && CSystem::getFileExtension(name).isEmpty())
    name = name + "." + extension;
}

void postedOpen(void*, uint64_t id)
{
  // Start errors are printed, since nothing waits on the posted call.
  CError::printAndDestroy(CFileDialog::handleEvent(uint32_t(id)));
}

void postedClose(void*, uint64_t id)
{
  CFileDialog::close(uint32_t(id));
}

void postClose(uint32_t id)
{
  CMainLoop* loop = CMainLoop::current();
  // With no loop, or a refused post, the request is closed at once.
  if (!loop || !loop->post(&postedClose, nullptr, id))
    CFileDialog::close(id);
}

CFileChooserRequest chooserRequestOf(const CFileDialogParams& params)
{
  CFileChooserRequest request;
  request.mode = params.mode;
  request.multiSelect = params.isMultiSelect;
  // The chooser works on UTF-8 std::string, so every text is converted here.
  request.startFolder = utf8Of(params.startFolder);
  request.fileName = utf8Of(params.fileName);
  for (const auto& node : params.fileTypes)
    request.fileTypes.emplace_back(utf8Of(node.key), utf8Of(node.value));
  return request;
}

void onChooserAnswer(void*, uint32_t id, const CFileChooserAnswer& answer)
{
  if (!answer.message.empty())
    writeConsole(answer.message.c_str(), true);
  CStringArray paths;
  // Anything but a chosen answer, or any path that fails the UTF-8 round trip, reports an empty
  // list, which reportResult treats as a cancel.
  if (answer.kind == CFileChooserAnswer::kChosen)
    for (const std::string& path : answer.paths)
      if (!textOf(path, *paths.addNew())) {
        writeConsole("File dialog: the chosen path is not UTF-8 text.", true);
        paths.clear();
        break;
      }
  CFileDialog::reportResult(id, paths);
}

// The result event's parameters and the remembered folder of an answer whose
// first entry is not empty.
void deliver(const CFileDialogRequest& request, const CStringArray& paths)
{
  const CFileDialogParams& params = request.params;
  CAttrList result;
  result.copyNodes(params.resultParams);
  // reportResult calls this only with a non-empty first entry.
  CString folder = paths[0];
  // A single path is a full path, split at the last slash into a folder that keeps the slash and a
  // name. Example: "/a/b/x.wav" gives path "/a/b/" and filename "x.wav"; in folder mode the name
  // stays empty and path is the whole entry.
  if (paths.count() == 1) {
    CString name;
    if (params.mode != CFileDialogParams::kFolder) {
      const int32_t slash = folder.findLast(CString("/"));
      if (slash < 0) {
        name = folder;
        folder = CString();
      } else {
        name = folder.substr(slash + 1);
        folder = folder.substr(0, uint32_t(slash + 1));
      }
    }
    appendDefaultExtension(name, params.defaultExtension);
    if (params.isMultiSelect) {
      result.findOrInsert("count")->value.setInt(1);
      result.findOrInsert("0")->value.setText(name);
    } else {
      result.findOrInsert("filename")->value.setText(name);
    }
  } else {
    // With several paths, the first is the folder and the rest are names. Example: {"/a", "x", "",
    // "y"} gives path "/a/", "0" = "x", "1" = "y" and count 2, since empty entries are not
    // counted.
    folder = folder + "/";
    int32_t counter = 0;
    for (int32_t i = 1; i < paths.count(); ++i) {
      if (paths[i].isEmpty())
        continue;
      CString name = paths[i];
      appendDefaultExtension(name, params.defaultExtension);
      result.findOrInsert(CString::fromInt(counter))->value.setText(name);
      ++counter;
    }
    result.findOrInsert("count")->value.setInt(counter);
  }
  result.findOrInsert("path")->value.setText(folder);
  // The remembered folder is the same one the result reports as "path".
  if (!params.folderKey.isEmpty())
    rememberFolder(params.folderKey, folder);
  // Errors of the result handler are printed, because the answer path has no caller to return them
  // to.
  if (CError* e = CObjectTree::notifyInstance(request.instanceId, request.requester, params.resultEvent, result))
    CError::printAndDestroy(ZAN_ERROR_PASS(e, request.requester));
}

} // namespace

void CFileDialog::setup()
{
  // A repeated setup keeps the existing registry.
  if (!gRegistry)
    gRegistry = new (gRegistryStorage) CRegistry();
}

void CFileDialog::teardown()
{
  if (!gRegistry)
    return;
  // The current chooser and then the desktop one are shut down before the destructor runs; the
  // storage itself is static and is not freed.
  gRegistry->chooser->shutdown();
  gRegistry->desktop.shutdown();
  gRegistry->~CRegistry();
  gRegistry = nullptr;
}

CError* CFileDialog::clearPending(const CString&)
{
  if (gRegistry) {
    CMutexGuard lock(&gRegistry->mutex);
    // Only defaultRequest is touched, the copy findRequest gives for ids not in the map; stored
    // requests stay as they are.
    gRegistry->defaultRequest.isPending = false;
  }
  return nullptr;
}

CError* CFileDialog::show(CObject* requester, const CFileDialogParams& params)
{
  if (!requester)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileDialog_show_NoRequester No object asks for the file dialog.");
  const CString& context = requester->getFullName();
  if (!gRegistry)
    return ZAN_ERROR_NEW(context, "@zanstr_CFileDialog_show_NoRegistry The file dialog is not available.");
  CMainLoop* loop = CMainLoop::current();
  if (!loop || !loop->isValid())
    return ZAN_ERROR_NEW(context, "@zanstr_CFileDialog_show_NoLoop No main loop to open the file dialog from.");

  CFileDialogRequest request;
  request.isPending = true;
  request.params = params;
  request.requester = context;
  request.instanceId = requester->getInstanceId();
  CFileDialogParams& adjusted = request.params;
  // Only save names lose the unsafe characters, each replaced by a space; control characters are
  // blanked in every mode.
  if (adjusted.mode == CFileDialogParams::kSave)
    for (const char* unsafe : kUnsafeNameCharacters)
      adjusted.fileName = adjusted.fileName.replaceAll(CString(unsafe), CString(" "));
  adjusted.fileName = withoutControlCharacters(adjusted.fileName);
  // Example: with no default extension and a first file type key of "wav", "wav" is added to
  // answers that lack an extension.
  if (adjusted.defaultExtension.isEmpty() && !adjusted.fileTypes.isEmpty())
    adjusted.defaultExtension = adjusted.fileTypes.first()->key;
  if (!adjusted.folderKey.isEmpty())
    readRememberedFolder(adjusted);

  uint32_t id = 0;
  {
    CMutexGuard lock(&gRegistry->mutex);
    // Ids start at 1 and rise by one with each request.
    id = gRegistry->nextId++;
    gRegistry->requests.findOrAdd(id)->value = request;
  }
  // If the post fails, the stored request is removed again before the error returns.
  if (!loop->post(&postedOpen, nullptr, id)) {
    close(id);
    return ZAN_ERROR_NEW(context, "@zanstr_CFileDialog_show_NoLoop No main loop to open the file dialog from.");
  }
  return nullptr;
}

CError* CFileDialog::handleEvent(uint32_t id)
{
  const CFileDialogRequest request = findRequest(id);
  // Closed or unknown ids find the not-pending default and do nothing.
  if (!request.isPending)
    return nullptr;
  // Any mode above kFolder is refused.
  if (request.params.mode > CFileDialogParams::kFolder) {
    // Reported once; the request would otherwise stay for good.
    postClose(id);
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode.");
  }
  CFileChooser* chooser = nullptr;
  {
    // The chooser pointer is read under the lock because setChooser can change it; start itself
    // runs outside the lock.
    CMutexGuard lock(&gRegistry->mutex);
    chooser = gRegistry->chooser;
  }
  std::string failure;
  if (!chooser->start(id, chooserRequestOf(request.params), &onChooserAnswer, nullptr, failure)) {
    writeConsole(failure.c_str(), true);
    // The console is nowhere a user of the plug-in looks: the requester
    // shows it in the editor.
    CAttrList said;
    CString message;
    (void)textOf(failure, message);
    said.findOrInsert("title-message")->value.setText(message);
    if (CError* e = CObjectTree::notifyInstance(request.instanceId, request.requester,
                                                CString(kFileDialogStartFailedEvent), said))
      CError::printAndDestroy(ZAN_ERROR_PASS(e, request.requester));
    // An empty list closes the request without a result event.
    reportResult(id, gRegistry->noFiles);
  }
  return nullptr;
}

void CFileDialog::bindStartFailure(CEventMap& events)
{
  events.bindWithParams(CString(kFileDialogFailedHandler), &CFileDialog::onStartFailed);
}

void CFileDialog::listenForStartFailure(CObject* requester)
{
  // The requester listens to its own start-failed event, which bindStartFailure maps to
  // onStartFailed.
  requester->listenObject(requester->getFullName(), CString(kFileDialogStartFailedEvent),
                          CString(kFileDialogFailedHandler));
}

CError* CFileDialog::onStartFailed(CObject* requester, CAttrList& parameters)
{
  CAttrList window;
  // The popup is created on every failure; the title message is copied only when the event carried
  // one.
  window.findOrInsert("popup-tag")->value.setText(CString(kFileDialogMessageTag));
  window.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
  window.findOrInsert("title")->value.setText(CString("No file chooser"));
  window.findOrInsert("text-alignment")->value.setText(CString("left"));
  if (CAttrList::Node* said = parameters.find("title-message"))
    window.findOrInsert("title-message")->value.copyFrom(said->value);
  if (CError* e = requester->runEvent(CString("popup-toggle"), window))
    return ZAN_ERROR_PASS(e, requester->getFullName());
  return nullptr;
}

void CFileDialog::reportResult(uint32_t id, const CStringArray& paths)
{
  const CFileDialogRequest request = findRequest(id);
  if (!request.isPending)
    return;
  // An empty list or an empty first entry is a cancel: no result event, only the close.
  if (paths.count() > 0 && !paths[0].isEmpty())
    deliver(request, paths);
  // The request is closed in every case, through the loop when a post is possible.
  postClose(id);
}

void CFileDialog::close(uint32_t id)
{
  if (!gRegistry)
    return;
  CMutexGuard lock(&gRegistry->mutex);
  gRegistry->requests.removeKey(id);
}

CFileDialogRequest CFileDialog::findRequest(uint32_t id)
{
  if (!gRegistry)
    return CFileDialogRequest();
  CMutexGuard lock(&gRegistry->mutex);
  const auto* node = gRegistry->requests.find(id);
  // Returns a copy, so callers can use it after the lock is released.
  return node ? node->value : gRegistry->defaultRequest;
}

void CFileDialog::setChooser(CFileChooser* chooser)
{
  if (!gRegistry)
    return;
  CMutexGuard lock(&gRegistry->mutex);
  gRegistry->chooser = chooser ? chooser : &gRegistry->desktop;
}

uint32_t CFileDialog::pendingCount()
{
  if (!gRegistry)
    return 0;
  CMutexGuard lock(&gRegistry->mutex);
  // Counts the requests not yet removed, including those whose close is still posted.
  return gRegistry->requests.count();
}

} // namespace zan
