#pragma once
// The application object: the process-wide anchor of the object model. Its
// initialisation registers the module's type tables and embedded resources
// and loads the shared object; each plug-in instance and editor then gets a
// root of its own. Its state is the registries' globals, so the object itself
// only carries what the module hands it.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Streams/ResourceReader.h"

#include <cstdint>

namespace zan {

class CError;
class CObject;
class CString;

class CApplication : public CCheckedObject
{
public:
  // Tables are registered in the order given; resources may be null.
  CApplication(const CCreatorEntry* const* tables, int32_t tableCount, const CResourceRow* resources);
  ~CApplication() = default;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // The published application; null until the bootstrap made it.
  static CApplication* get();
  static void set(CApplication* application);

  // A pool block; null when out of memory.
  static CApplication* create(const CCreatorEntry* const* tables, int32_t tableCount, const CResourceRow* resources);
  // Writes "Finalizing application..." and frees the object (null ignored);
  // the caller clears the published pointer.
  static void finalize(CApplication* application);

  // Always succeeds: failures on the way are printed, and a failed type
  // table or shared-data load leaves the application up.
  [[nodiscard]] CError* init();
  [[nodiscard]] CError* registerCreators(const CCreatorEntry* table);
  [[nodiscard]] CError* initSharedObject(const CString& resourceName);
  // On success the caller owns the root and, through it, its tree; on
  // failure `root` is not written.
  [[nodiscard]] CError* initRootObject(CObject*& root, const CString& resourceName);

  // Stand-alone programs: runs the calling thread's main loop (made here
  // when the thread has none) until terminate() is called. There is no menu
  // bar on this platform.
  static void run();
  // Any thread: ends run() after the call it is in.
  static void terminate();

private:
  const CCreatorEntry* const* mTables;
  int32_t mTableCount;
  const CResourceRow* mResources;
};

} // namespace zan
