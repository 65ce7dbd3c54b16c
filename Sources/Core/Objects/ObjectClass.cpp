/*
 * Holds the process-wide creator registry: type strings mapped to a create function and a class
 * record, the list that owns every class record, and the root record used by plain objects.
 * registerCreators fills it from type tables at start-up, find serves addChild, and reset or its
 * three clear steps empty it at teardown.
 */
#include "Sources/Core/Objects/ObjectClass.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Objects/Object.h"

#include <new>

namespace zan {

namespace {

// Filled once at start-up, read without locks afterwards.
struct CRegistryState
{
  CMap<CString, CCreator> creators;
  COwnedArray<CObjectClass> records;
  CObjectClass rootClass;
};

// Never destroyed: start-up's teardown empties it at unload, in its place
// among the other globals, whenever it was first used.
CRegistryState& registryState()
{
  alignas(CRegistryState) static unsigned char storage[sizeof(CRegistryState)];
  static CRegistryState* state = new (storage) CRegistryState();
  return *state;
}

} // namespace

void CEventMap::bindPlain(const CString& name, CPlainEventHandler handler)
{
  // Rebinding replaces the entry; form tells which of the two pointers is set, and the other is
  // cleared.
  CEventHandler& entry = findOrAdd(name)->value;
  entry.plain = handler;
  entry.withParams = nullptr;
  entry.form = 0;
}

void CEventMap::bindWithParams(const CString& name, CParamEventHandler handler)
{
  CEventHandler& entry = findOrAdd(name)->value;
  entry.plain = nullptr;
  entry.withParams = handler;
  entry.form = 1;
}

CObjectClass* CObjectClass::allocate()
{
  return registryState().records.addNew();
}

CObjectClass& CObjectClass::rootClass()
{
  return registryState().rootClass;
}

int32_t CObjectClass::recordCount()
{
  return registryState().records.count();
}

CError* CObject::registerCreator(const CString& typeString, CCreateFunction create, CObjectClass* record)
{
  CMap<CString, CCreator>& creators = registryState().creators;
  // A duplicate type string is refused and the first registration is kept.
  if (creators.find(typeString))
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CObject_registerCreator Creator for '%1' has already been registered.",
                         typeString);
  CCreator& entry = creators.findOrAdd(typeString)->value;
  entry.create = create;
  entry.record = record;
  return nullptr;
}

CError* CCreatorRegistry::registerCreators(const CCreatorEntry* table)
{
  for (const CCreatorEntry* row = table; row->create; ++row) {
    // Each row gets its own record, which stays empty when the row has no registration function.
    CObjectClass* record = CObjectClass::allocate();
    if (row->registerClass)
      row->registerClass(record);
    if (CError* e = CObject::registerCreator(CString(row->typeString), row->create, record))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

const CCreator* CCreatorRegistry::find(const CString& typeString)
{
  const auto* node = registryState().creators.find(typeString);
  return node ? &node->value : nullptr;
}

void CCreatorRegistry::reset()
{
  // Creators go first, then the records they point at.
  clearCreators();
  clearClassRecords();
  clearRootClass();
}

void CCreatorRegistry::clearCreators()
{
  registryState().creators.clear();
}

void CCreatorRegistry::clearClassRecords()
{
  registryState().records.clear();
}

void CCreatorRegistry::clearRootClass()
{
  CRegistryState& state = registryState();
  // The root record lives inside the state itself, so only its tables are emptied.
  state.rootClass.attrHandlers.clear();
  state.rootClass.events.clear();
}

} // namespace zan
