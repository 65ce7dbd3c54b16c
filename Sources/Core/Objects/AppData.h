#pragma once
// Application data stores: small named items that outlive a plug-in instance
// and are shared by all of them, in three scopes (global: the maker's;
// group: the maker's plug-ins; local: this product). An item is one
// compressed block in a file named after it; the store caches what it read
// or wrote, falls back to a default embedded in the module, and tells the
// item's listeners after a write. Items are written to a temporary file and
// renamed over the old one, so readers in any process see a whole item.
// Values that change many times a second (a shared parameter dragged in the
// editor) are stored with writeDataLater: cache and listeners at once, the
// file from the store's writer thread a moment later, only the latest value
// of each item; the store's destruction and flushPendingWrites write what is
// still pending.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Streams/ByteOrder.h"
#include "Sources/Core/Objects/UpdateNotifier.h"

#include <cstdint>
#include <pthread.h>

namespace zan {

class CError;

constexpr uint32_t kAppDataRawId = makeBlockId("adat");
constexpr uint32_t kAppDataStringId = makeBlockId("dstr");
constexpr uint32_t kAppDataListId = makeBlockId("alst");
constexpr uint32_t kAppDataPresetId = makeBlockId("aprs");

class CAppData : public CUpdateNotifier
{
public:
  CAppData(const CString& folder, const CString& productFolder, const CString& prefix);
  ~CAppData() override;

  // requested is the address of the item name (a CString).
  uint64_t getUpdateKey(uint64_t requested) override;
  uint64_t getUpdateKey(const CString& name) { return getUpdateKey(uint64_t(uintptr_t(&name))); }

  // The item's payload, or an empty buffer when there is none or it has
  // another block ID. reload reads the file again instead of the cache. A
  // file that cannot be read (damaged, or another block ID), or a node at
  // its name that is no regular file (a FIFO, socket, device or folder,
  // never opened to wait or read), is reported once as one console line
  // and left alone; the embedded default stands in for it (or, on a
  // reload, the value cached before), and the folders after it are not
  // searched for the item.
  void readData(const CString& name, CByteBuffer& data, uint32_t blockId, bool reload);
  // Stores the item; listeners learn of it with sender as the first word.
  // A failure is printed to the console and changes nothing.
  void writeData(const CString& name, const CByteBuffer& data, const void* sender, uint32_t blockId);

  // As writeData, but the file is written later by the store's writer
  // thread; a later write of the item supersedes this one. The cache holds
  // the payload and the listeners are told before this returns. A failed
  // file write is printed; the cache keeps the payload.
  void writeDataLater(const CString& name, const CByteBuffer& data, const void* sender, uint32_t blockId);
  // Writes the pending items now, on the calling thread.
  void flushPendingWrites();
  // Items still waiting for their file; for tests.
  int32_t pendingWriteCount();

  void getString(CString& text, const CString& name, const CString& defaultText);
  // The item holds the string as streams write one; blockId "dstr" unless
  // the item is of another kind (the file dialog's folders are "adat").
  void setString(const CString& name, const CString& text, const void* sender, uint32_t blockId = kAppDataStringId);
  void setStringLater(const CString& name, const CString& text, const void* sender);

  // Item names become file names; these are refused.
  static bool isValidItemName(const CString& name);

  // The folders as computed on first use; for tests.
  const CString& primaryPath() const { return mPrimaryPath; }
  const CString& secondaryPath() const { return mSecondaryPath; }
  const CString& productPath() const { return mProductPath; }

private:
  struct CCacheEntry
  {
    uint32_t blockId = 0;
    CByteBuffer data;
  };
  struct CPendingEntry
  {
    CString name;
    uint32_t blockId = 0;
    CByteBuffer data;
    uint64_t serial = 0; // tells a write that landed from a newer one
  };
  class CWriter;

  bool initPaths();
  // Under the mutex: computes the paths and tries the folder once; false
  // when nothing can be written, or the name is refused (printed).
  bool prepareWrite(const CString& name);
  // Under the mutex: the item's id, the next one when the name is new.
  uint64_t itemId(const CString& name);
  // Under the mutex: the item's default embedded in the module.
  bool readEmbeddedDefault(const CString& name, CByteBuffer& payload, uint32_t blockId) const;
  // Under the mutex: one console line for a damaged file, once per item
  // until the item is written; notAFile names a node that is no file.
  void reportDamagedItem(uint64_t id, const CString& path, bool replaced, const char* notAFile);
  // Under the mutex: one whole item into the primary path.
  [[nodiscard]] CError* writeItem(const CString& name, const CByteBuffer& data, uint32_t blockId);

  CString mFolder;
  CString mProductFolder;
  CString mPrefix;
  CString mPrimaryPath;
  CString mSecondaryPath;
  CString mProductPath;
  uint8_t mPathsComputed;
  uint8_t mCreationTried;
  uint8_t mFolderAvailable;
  pthread_mutex_t mMutex;
  uint64_t mLastItemId;
  CMap<CString, uint64_t> mNames;
  CMap<uint64_t, CCacheEntry> mCache;
  CMap<uint64_t, uint8_t> mDamagedReported; // items whose damaged file was reported
  // Taken before mMutex: one file write of the store at a time, so an older
  // pending value never lands after a newer one.
  pthread_mutex_t mFileMutex;
  CMap<uint64_t, CPendingEntry> mPending; // under mMutex
  uint64_t mLastPendingSerial = 0;        // under mMutex
  CWriter* mWriter = nullptr;             // made by the first deferred write
};

class CAppDataGlobal : public CAppData
{
public:
  explicit CAppDataGlobal(const CString& maker);
};

class CAppDataGroup : public CAppData
{
public:
  CAppDataGroup(const CString& maker, const CString& group);
};

class CAppDataLocal : public CAppData
{
public:
  CAppDataLocal(const CString& maker, const CString& group, const CString& product);
};

// The process's three stores, made by start-up after the live-notifier table
// (global, group, local) and destroyed in reverse before it.
extern CAppDataGlobal* gAppDataGlobal;
extern CAppDataGroup* gAppDataGroup;
extern CAppDataLocal* gAppDataLocal;
void createAppDataStores(const CString& maker, const CString& group, const CString& product);
void destroyAppDataStores();
// Writes what the three stores still hold pending (the editor closing).
void flushAppDataStores();

} // namespace zan
