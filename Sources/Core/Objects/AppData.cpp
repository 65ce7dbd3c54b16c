#include "Sources/Core/Objects/AppData.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Runtime/Thread.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Platform/RecursiveMutex.h"
#include "Sources/Platform/UserFolders.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace zan {

CAppDataGlobal* gAppDataGlobal = nullptr;
CAppDataGroup* gAppDataGroup = nullptr;
CAppDataLocal* gAppDataLocal = nullptr;

namespace {

// Another process writing the same item holds its lock for one small file.
constexpr int32_t kItemLockTimeoutMs = 10000;
constexpr uint32_t kItemLockPollMs = 1;
// How long the writer thread gathers deferred writes before storing the
// latest of each item: a drag in the editor costs a few files a second.
constexpr uint32_t kDeferredWriteDelayMs = 250;
constexpr uint32_t kDeferredWriteSliceMs = 10;


std::string utf8(const CString& text)
{
  return text.toUTF8().chars();
}

CString fromUtf8(const std::string& text)
{
  CString result;
  result.assignUtf8(text.c_str());
  return result;
}

void consume(CError* report)
{
  CError::destroy(report);
}

// A writer killed mid-write leaves its temporary file beside the item: the
// next write of the item (holding the item's lock) removes those whose
// process no longer runs.
void removeDeadWritersFiles(const CString& folder, const CString& name)
{
  DIR* dir = opendir(utf8(folder).c_str());
  if (!dir)
    return;
  const CString base = "." + name;
  // A long name is cut to the folder's limit in its temporary names.
  const size_t nameMax = CSystem::fileNameLimit(dirfd(dir));
  while (const dirent* entry = readdir(dir)) {
    CString file;
    file.assignUtf8(entry->d_name);
    const int64_t pid = CSystem::temporaryPathProcess(file, base, nameMax);
    if (pid > 0 && pid <= INT32_MAX && kill(pid_t(pid), 0) == -1 && errno == ESRCH)
      ::unlink(utf8(folder + file).c_str());
  }
  closedir(dir);
}

} // namespace

// Stores the deferred writes of one store: woken by a write, it waits a
// moment for more, then writes the latest of each item.
class CAppData::CWriter : public CThread
{
public:
  explicit CWriter(CAppData* store) : CThread(CString("zan app data writer")), mStore(store) {}
  ~CWriter() override { stopThread(); }
  CWriter(const CWriter&) = delete;
  CWriter& operator=(const CWriter&) = delete;

  CError* run() override
  {
    while (waitSignal()) {
      for (uint32_t waited = 0; waited < kDeferredWriteDelayMs && !isStopRequested();
           waited += kDeferredWriteSliceMs)
        usleep(kDeferredWriteSliceMs * 1000);
      // Stopping: the store writes what is left itself.
      if (isStopRequested())
        break;
      mStore->flushPendingWrites();
    }
    return nullptr;
  }

private:
  CAppData* mStore;
};

CAppData::CAppData(const CString& folder, const CString& productFolder, const CString& prefix)
    : CUpdateNotifier("application data store notifier mutex"), mFolder(folder), mProductFolder(productFolder), mPrefix(prefix), mPathsComputed(0), mCreationTried(0),
      mFolderAvailable(0), mLastItemId(0)
{
  initRecursiveMutex(&mMutex, "application data store mutex");
  initRecursiveMutex(&mFileMutex, "application data file mutex");
}

CAppData::~CAppData()
{
  if (mWriter) {
    mWriter->~CWriter();
    CMemPool::free(mWriter);
    mWriter = nullptr;
  }
  flushPendingWrites();
  // Out of the live table before the store's own parts go.
  retire();
  mPending.clear();
  mCache.clear();
  mDamagedReported.clear();
  mNames.clear();
  destroyMutex(&mFileMutex);
  destroyMutex(&mMutex);
}

bool CAppData::isValidItemName(const CString& name)
{
  // A leading "." is kept for the store's lock and temporary files.
  return !name.isEmpty() && name.unitAt(0) != '.' && name.find(CString("/")) < 0 &&
         name.find(CString("\\")) < 0 && name.find(CString("..")) < 0;
}

bool CAppData::initPaths()
{
  mPathsComputed = 1;
  const CString bundleFolder = fromUtf8(getBundleFolder());
  const CString preferences = CSystem::getPreferencesFolder();
  if (!bundleFolder.isEmpty()) {
    if (!mProductFolder.isEmpty()) {
      mProductPath = bundleFolder + mProductFolder;
      if (!folderExists(utf8(mProductPath)))
        mProductPath = gEmptyString;
    }
    const int32_t slash = mFolder.find(CString("/"));
    if (slash >= 0) {
      mPrimaryPath = bundleFolder + mFolder.substr(0, uint32_t(slash)) + " Settings";
      if (folderExists(utf8(mPrimaryPath)))
        mPrimaryPath.append(mFolder.substr(slash));
      else
        mPrimaryPath = gEmptyString;
    }
  }
  if (!mPrimaryPath.isEmpty()) {
    mSecondaryPath = preferences.isEmpty() ? gEmptyString : preferences + mFolder;
    return true;
  }
  if (preferences.isEmpty())
    return false;
  mPrimaryPath = preferences + mFolder;
  return true;
}

uint64_t CAppData::itemId(const CString& name)
{
  auto* node = mNames.find(name);
  if (!node) {
    node = mNames.findOrAdd(name);
    node->value = ++mLastItemId;
  }
  return node->value;
}

uint64_t CAppData::getUpdateKey(uint64_t requested)
{
  // No name: the key no item has.
  if (!requested)
    return 0;
  CMutexGuard guard(&mMutex);
  return itemId(*reinterpret_cast<const CString*>(uintptr_t(requested)));
}

void CAppData::readData(const CString& name, CByteBuffer& data, uint32_t blockId, bool reload)
{
  CMutexGuard guard(&mMutex);
  if (!mPathsComputed && !initPaths()) {
    mCreationTried = 1;
    mFolderAvailable = 0;
  }
  const uint64_t id = itemId(name);
  auto* cached = mCache.find(id);
  // The file of an item still pending is older than the cache.
  if (cached && reload && mPending.find(id))
    reload = false;
  if (cached && !reload) {
    if (cached->value.blockId == blockId)
      data = cached->value.data;
    else
      data.setSize(0);
    return;
  }

  CFileReader file;
  CString filePath;
  // A FIFO read at an instance's creation would hold the host for ever:
  // whatever is at the name but a file is the item, damaged.
  const char* notAFile = nullptr;
  if (isValidItemName(name)) {
    for (const CString* folder : {&mPrimaryPath, &mSecondaryPath, &mProductPath}) {
      if (folder->isEmpty())
        continue;
      if (CError* e = file.openRegular(*folder + name, &notAFile)) {
        consume(e);
        if (!notAFile)
          continue;
      }
      filePath = *folder + name;
      break;
    }
  }
  CByteBuffer payload;
  bool found = false;
  bool damaged = notAFile != nullptr;
  if (!filePath.isEmpty() && !damaged) {
    if (CError* e = file.readCompressedData(payload, blockId)) {
      consume(e);
      payload.setSize(0);
      damaged = true;
    } else {
      found = true;
    }
  }
  cached = mCache.find(id);
  // A damaged file is left as it is until the item is written again; a
  // reload keeps the last good value, a first read takes the default.
  const bool keepCached = damaged && reload && cached;
  if (!found && !keepCached)
    found = readEmbeddedDefault(name, payload, blockId);
  if (damaged)
    reportDamagedItem(id, filePath, found || keepCached, notAFile);
  if (found) {
    CCacheEntry& entry = mCache.findOrAdd(id)->value;
    entry.blockId = blockId;
    entry.data = payload;
    data = payload;
    return;
  }
  if (reload && cached)
    data = cached->value.data;
  else
    data.setSize(0);
}

bool CAppData::readEmbeddedDefault(const CString& name, CByteBuffer& payload, uint32_t blockId) const
{
  const CString resourceName = mPrefix + name;
  // Only the embedded table: the reader would also try a file of that name.
  if (!gResourceMap.find(resourceName))
    return false;
  CResourceReader resource;
  if (CError* e = resource.open(resourceName)) {
    consume(e);
    return false;
  }
  if (CError* e = resource.readCompressedData(payload, blockId)) {
    consume(e);
    return false;
  }
  return true;
}

void CAppData::reportDamagedItem(uint64_t id, const CString& path, bool replaced, const char* notAFile)
{
  // Once per item until it is written again: lists re-read their items.
  if (mDamagedReported.find(id))
    return;
  mDamagedReported.findOrAdd(id)->value = 1;
  const CString why = notAFile ? CString(" (it is ") + notAFile + ", not a file)" : CString();
  const CString line = CString("Settings file '") + path + "' cannot be read" + why + " and was left as it is; " +
                       (replaced ? "the default is used." : "it reads as empty.");
  writeConsole(line.getNarrow().narrow(), true);
}

CError* CAppData::writeItem(const CString& name, const CByteBuffer& data, uint32_t blockId)
{
  CWriteSeqBuffer block;
  if (CError* e = block.writeCompressedData(data, blockId))
    return ZAN_ERROR_PASS(e, gEmptyString);

  // Writers of one item in other processes wait on a lock file of its own:
  // a lock on the item file would be lost when the rename replaces it.
  CFileReader lockFile;
  if (CError* e = lockFile.open(mPrimaryPath + "." + name + ".lock", true))
    return ZAN_ERROR_PASS(e, gEmptyString);
  bool acquired = false;
  if (CError* e = lockFile.lock(acquired, kItemLockTimeoutMs, kItemLockPollMs))
    return ZAN_ERROR_PASS(e, gEmptyString);

  removeDeadWritersFiles(mPrimaryPath, name);
  // A link is written through as every writer does: the link stays and its
  // target is replaced, the temporary file hidden beside the target (a
  // rename stays on one file system). The cleanup above sweeps the settings
  // folder only: beside a link's target elsewhere a killed writer's file
  // stays, as that folder is the user's own.
  CFileReplacement replacement;
  CError* failure = replacement.begin(mPrimaryPath + name, true);
  if (!failure)
    failure = replacement.write([&block](CFileWriter& file) -> CError* {
      if (CError* written = block.writeTo(&file))
        return written;
      return file.flush();
    });
  if (CError* e = lockFile.close()) {
    if (failure)
      CError::destroy(e);
    else
      failure = ZAN_ERROR_PASS(e, gEmptyString);
  }
  return failure;
}

bool CAppData::prepareWrite(const CString& name)
{
  if (!mPathsComputed && !initPaths()) {
    mCreationTried = 1;
    mFolderAvailable = 0;
  }
  if (!mCreationTried) {
    mCreationTried = 1;
    mFolderAvailable = createFolders(utf8(mPrimaryPath)) ? 1 : 0;
  }
  if (!mFolderAvailable)
    return false;
  if (!isValidItemName(name)) {
    CError* e = ZAN_ERROR_NEW(gEmptyString, "@zanstr_CAppData_writeData_InvalidName Invalid item name '%1'.", name);
    CError::print(e);
    CError::destroy(e);
    return false;
  }
  return true;
}

void CAppData::writeData(const CString& name, const CByteBuffer& data, const void* sender, uint32_t blockId)
{
  uint64_t id = 0;
  {
    CMutexGuard files(&mFileMutex);
    CMutexGuard guard(&mMutex);
    if (!prepareWrite(name))
      return;
    id = itemId(name);
    if (CError* e = writeItem(name, data, blockId)) {
      // The old file and the cached payload stay as they were.
      e = ZAN_ERROR_ADD(e, gEmptyString, "@zanstr_CAppData_writeData_WriteError Unable to store item '%1'.", name);
      CError::print(e);
      CError::destroy(e);
      return;
    }
    // This value supersedes one still pending.
    mPending.removeKey(id);
    mDamagedReported.removeKey(id);
    CCacheEntry& entry = mCache.findOrAdd(id)->value;
    entry.blockId = blockId;
    entry.data = data;
  }
  const CUpdate update{sender, id};
  notify(&update);
}

void CAppData::writeDataLater(const CString& name, const CByteBuffer& data, const void* sender, uint32_t blockId)
{
  uint64_t id = 0;
  bool writeNow = false;
  {
    CMutexGuard guard(&mMutex);
    if (!prepareWrite(name))
      return;
    id = itemId(name);
    CPendingEntry& pending = mPending.findOrAdd(id)->value;
    pending.name = name;
    pending.blockId = blockId;
    pending.data = data;
    pending.serial = ++mLastPendingSerial;
    mDamagedReported.removeKey(id);
    CCacheEntry& entry = mCache.findOrAdd(id)->value;
    entry.blockId = blockId;
    entry.data = data;
    if (!mWriter) {
      mWriter = new (CMemPool::allocateOrAbort(sizeof(CWriter))) CWriter(this);
      if (CError* e = mWriter->runThread(false)) {
        CError::print(e);
        CError::destroy(e);
      }
    }
    if (mWriter->isRunning())
      mWriter->signalThread();
    else
      writeNow = true;
  }
  // No writer thread: the file is written before the listeners learn of it.
  if (writeNow)
    flushPendingWrites();
  const CUpdate update{sender, id};
  notify(&update);
}

void CAppData::flushPendingWrites()
{
  CMutexGuard files(&mFileMutex);
  // Item by item, copied under the store's mutex and written outside it, so
  // readers and deferred writers never wait for the disk.
  uint64_t lastId = 0;
  for (;;) {
    CPendingEntry entry;
    uint64_t id = 0;
    {
      CMutexGuard guard(&mMutex);
      auto* node = mPending.first();
      while (node && node->key <= lastId)
        node = CMap<uint64_t, CPendingEntry>::next(node);
      if (!node)
        return;
      id = node->key;
      entry = node->value;
    }
    lastId = id;
    CError* e = writeItem(entry.name, entry.data, entry.blockId);
    if (e) {
      e = ZAN_ERROR_ADD(e, gEmptyString, "@zanstr_CAppData_writeData_WriteError Unable to store item '%1'.",
                        entry.name);
      CError::print(e);
      CError::destroy(e);
    }
    CMutexGuard guard(&mMutex);
    // A value written meanwhile waits for the next round.
    auto* node = mPending.find(id);
    if (node && node->value.serial == entry.serial)
      mPending.remove(node);
  }
}

int32_t CAppData::pendingWriteCount()
{
  CMutexGuard guard(&mMutex);
  return int32_t(mPending.count());
}

void CAppData::getString(CString& text, const CString& name, const CString& defaultText)
{
  CByteBuffer data;
  readData(name, data, kAppDataStringId, false);
  if (data.size() == 0) {
    text = defaultText;
    return;
  }
  CMemoryReader reader(data.data(), int32_t(data.size()));
  if (CError* e = reader.readString(text)) {
    consume(e);
    text = gEmptyString;
  }
}

namespace {

// The payload of a string item; false when the string cannot be written.
bool stringPayload(const CString& text, CByteBuffer& data)
{
  CWriteSeqBuffer sequence;
  if (CError* e = sequence.writeString(text)) {
    consume(e);
    return false;
  }
  sequence.getData(data);
  return true;
}

} // namespace

void CAppData::setString(const CString& name, const CString& text, const void* sender, uint32_t blockId)
{
  CByteBuffer data;
  if (stringPayload(text, data))
    writeData(name, data, sender, blockId);
}

void CAppData::setStringLater(const CString& name, const CString& text, const void* sender)
{
  CByteBuffer data;
  if (stringPayload(text, data))
    writeDataLater(name, data, sender, kAppDataStringId);
}

CAppDataGlobal::CAppDataGlobal(const CString& maker) : CAppData(maker + "/", gEmptyString, "AppDataGlobal_") {}

CAppDataGroup::CAppDataGroup(const CString& maker, const CString& group)
    : CAppData(maker + "/" + group + "/", gEmptyString, "AppDataGroup_")
{
}

CAppDataLocal::CAppDataLocal(const CString& maker, const CString& group, const CString& product)
    : CAppData(maker + "/" + group + "/" + product + "/", product + "/", "AppDataLocal_")
{
}

namespace {

template <class T, class... Args>
T* makeStore(Args&&... args)
{
  return new (CMemPool::allocateOrAbort(sizeof(T))) T(args...);
}

template <class T>
void destroyStore(T*& store)
{
  if (!store)
    return;
  store->~T();
  CMemPool::free(store);
  store = nullptr;
}

} // namespace

void createAppDataStores(const CString& maker, const CString& group, const CString& product)
{
  if (gAppDataGlobal)
    return;
  gAppDataGlobal = makeStore<CAppDataGlobal>(maker);
  gAppDataGroup = makeStore<CAppDataGroup>(maker, group);
  gAppDataLocal = makeStore<CAppDataLocal>(maker, group, product);
}

void flushAppDataStores()
{
  for (CAppData* store : {static_cast<CAppData*>(gAppDataGlobal), static_cast<CAppData*>(gAppDataGroup),
                          static_cast<CAppData*>(gAppDataLocal)})
    if (store)
      store->flushPendingWrites();
}

void destroyAppDataStores()
{
  destroyStore(gAppDataLocal);
  destroyStore(gAppDataGroup);
  destroyStore(gAppDataGlobal);
}

} // namespace zan
