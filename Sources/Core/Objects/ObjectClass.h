#pragma once
// Class records and the creator registry: every object type reaches the
// object model as a type string with a create function and a registration
// function that fills the type's class record (attribute and event handlers).

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Map.h"

namespace zan {

class CError;
class CObject;

using CPlainEventHandler = CError* (*)(CObject* object);
using CParamEventHandler = CError* (*)(CObject* object, CAttrList& parameters);

struct CEventHandler
{
  CPlainEventHandler plain = nullptr;
  CParamEventHandler withParams = nullptr;
  uint8_t form = 0; // 0 plain, 1 with parameters
};

// Event name to handler entry; also the objects' listen maps.
class CEventMap : public CMap<CString, CEventHandler>
{
public:
  // The caller fills the entry, new or not; re-inserting replaces a binding.
  Node* findOrInsert(const CString& name) { return findOrAdd(name); }
  void bindPlain(const CString& name, CPlainEventHandler handler);
  void bindWithParams(const CString& name, CParamEventHandler handler);
};

class CAttrHandlerMap : public CMap<CString, CAttrHandler>
{
public:
  Node* findOrInsert(const CString& name) { return findOrAdd(name); }
  void bind(const CString& name, CAttrHandler handler) { findOrAdd(name)->value = handler; }
};

class CObjectClass
{
public:
  CAttrHandlerMap attrHandlers;
  CEventMap events;

  // A new empty record owned by the class-record list.
  static CObjectClass* allocate();
  // The record of plain objects (no creator) and of tree roots.
  static CObjectClass& rootClass();
  static int32_t recordCount();
};

using CCreateFunction = CObject* (*)();
using CRegisterFunction = void (*)(CObjectClass* record);

// One row of a type table; a table ends with a row whose create function is null.
struct CCreatorEntry
{
  const char* typeString;
  CCreateFunction create;
  CRegisterFunction registerClass;
};

struct CCreator
{
  CCreateFunction create = nullptr;
  CObjectClass* record = nullptr;
};

class CCreatorRegistry
{
public:
  // Registers the rows up to the end row: a fresh class record each, filled
  // by the row's registration function. The first type already registered
  // stops the table with a report; its record stays allocated.
  [[nodiscard]] static CError* registerCreators(const CCreatorEntry* table);
  // Null when the type string has no creator.
  static const CCreator* find(const CString& typeString);
  // Empties the registry and frees every class record; the root record's
  // tables too. Only while no object bound to them is alive.
  static void reset();
  // The three parts of reset, each a step of the teardown at unload.
  static void clearCreators();
  static void clearClassRecords();
  static void clearRootClass();
};

} // namespace zan
