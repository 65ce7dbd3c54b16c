#pragma once
// The node of every object tree: a name unique among its siblings, a full
// name that is its path from the root, typed attributes, children, a class
// record binding attribute and event names to handlers, and a link to the
// run-time template it was made from. A tree is built, changed and destroyed
// by one thread at a time; nothing here locks but the tree's id counter.

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Objects/AttrValue.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Objects/TemplateBody.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <pthread.h>

namespace zan {

class CObjectEventBridge;
class CObjectTree;
class CXMLStringTable;
struct CXMLCursor;

// Index under one base name ("knob", "knob#1", ...) to the child.
using CChildIndexMap = CMap<int32_t, CObject*>;

// Replaces count code units of text from start by replacement, in place:
// how a brace reference gives way to its value.
void replaceRange(CString& text, uint32_t start, uint32_t count, const CString& replacement);

class CObject : public CCheckedObject
{
public:
  enum InitState : uint32_t { kCreated = 0, kInitDone = 1, kAttrsDone = 2, kChildsDone = 3, kNodeRead = 4 };
  static constexpr uint32_t kNoObjectId = 0xFFFFFFFFu;

  CObject();
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Objects live in pool blocks; deleting returns the block.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
  static void operator delete(void* block) noexcept;

  // Lifecycle ---------------------------------------------------------------

  [[nodiscard]] virtual CError* init();
  [[nodiscard]] virtual CError* initAttrs();
  [[nodiscard]] virtual CError* initChilds();
  [[nodiscard]] virtual CError* onChildAdded(CObject* child);
  virtual void removeChild(CObject* child);
  virtual void detachListeners();
  virtual void detach();
  [[nodiscard]] virtual CError* onAttributeChanged(CObject* source, const CString& name, CAttrValue& value);
  [[nodiscard]] virtual CError* releaseChildBridged(CAttrList& parameters);

  // The create function of plain objects; null when out of memory.
  static CObject* createObject();
  // The registration function of CObject: "release-child-bridged".
  static void initObjectClass(CObjectClass* record);
  [[nodiscard]] static CError* onReleaseChildBridged(CObject* object, CAttrList& parameters);
  [[nodiscard]] static CError* registerCreator(const CString& typeString, CCreateFunction create, CObjectClass* record);

  void initRoot(CObjectTree* tree);
  void setTree(CObjectTree* tree);
  [[nodiscard]] CError* applyScheme(CAttrList& list, bool runHandlers);
  [[nodiscard]] CError* runPendingHandlers();
  // Detaches listeners, destroys the children last first, detaches from the
  // parent and deletes the object.
  static void destroyObject(CObject* object);

  // The shared object: a root without a tree that every tree reaches
  // through "shared::"; published by the application.
  static CObject* getSharedObject();
  static void setSharedObject(CObject* object);

  // Names -------------------------------------------------------------------

  const CString& getFullName() { return getAttrString("full-name"); }
  CString getName();
  uint32_t getInstanceId() const;
  bool isDescendantOf(const CString& fullName);
  bool isSelfOrDescendantOf(const CString& fullName);
  bool hasTemplate(const CString& name) const;

  // Events ------------------------------------------------------------------

  // Runs this object's own handler of the event.
  [[nodiscard]] CError* runEvent(const CString& name, CAttrList& parameters);
  [[nodiscard]] CError* runEvent(const CString& name);
  // When the object named senderName raises eventName, this object's own
  // event handlerName runs. A second subscription to the same pair keeps the
  // first handler; an unknown handler is a console line.
  void listenObject(const CString& senderName, const CString& eventName, const CString& handlerName);
  void unlistenObject(const CString& senderName, const CString& eventName);
  // Raises an event toward its listeners: those on this thread run before it
  // returns (unless alwaysPost), the others through their bridge.
  [[nodiscard]] CError* runEventBridged(const CString& name, CAttrList& parameters, bool alwaysPost);
  [[nodiscard]] CError* runEventBridged(const CString& name, bool alwaysPost);
  // Posts the run of this object's own event through its bridge; a failure
  // is printed.
  void postEventBridged(const CString& sender, const CString& handlerName, CAttrList& parameters);
  // The object owning the bridge this object uses, with its thread and bridge.
  CObject* getEventBridge(pthread_t& threadId, CObjectEventBridge*& bridge);
  // Asks the parent, through the parent's bridge, to destroy this object.
  void releaseBridged();

  // Lookup ------------------------------------------------------------------

  CObject* findChild(const CString& name) const;
  CString makeFullName(const CString& path);
  void findFullName(const CString& path, CString& fullName);
  CObject* findObject(const CString& path);

  // Attributes --------------------------------------------------------------

  bool getAttrBool(const char* name);
  int32_t getAttrInt(const char* name);
  double getAttrDouble(const char* name);
  const CString& getAttrString(const char* name);
  const CString& getAttrString(const CString& name);

  [[nodiscard]] CError* setAttribute(const CString& name, const CString& text, bool immediate);
  [[nodiscard]] CError* setAttributeValue(const CString& name, const CAttrValue& value, bool immediate);
  [[nodiscard]] CError* setAttrInt(const CString& name, int32_t value, bool immediate);
  [[nodiscard]] CError* setAttrDouble(const CString& name, double value, bool immediate);
  // The text as it is, never expanded, here or where listeners copy it:
  // for texts a user typed.
  [[nodiscard]] CError* setAttrString(const CString& name, const CString& text, bool immediate);
  [[nodiscard]] CError* setAttrPointer(const CString& name, void* value, bool immediate);
  [[nodiscard]] CError* runAttrHandler(const CString& name, CAttrValue& value, bool immediate);
  [[nodiscard]] CError* notifyAttrListeners(const CString& name, CAttrValue& value);
  const CString* resolveReference(const CString& refName, const CString& attrName, const CString& defaultText,
                                  bool thisObjectOnly);
  const CString* resolveBinding(const CString& attrName, const CString& text);
  [[nodiscard]] CError* processSchemeAttribute(const CString& text, bool immediate);

  // Definition data ---------------------------------------------------------

  // Reads the precompiled document `name` (embedded, else a file of that
  // path) into this object: its top-level attributes here, its nodes as
  // children, template nodes kept unparsed. callInit runs this object's own
  // init slots; the descendants always run theirs.
  [[nodiscard]] CError* loadXMLData(const CString& name, bool callInit);
  // Reads one node record at the cursor into this object and advances the
  // cursor past it. Replay of a template body passes skipAttributes or
  // skipChildren.
  [[nodiscard]] CError* readXMLNode(CXMLCursor& cursor, CXMLStringTable* table, bool inPlace, bool callInit, bool skipTypeWord,
                      bool skipAttributes, bool skipChildren);

  // Children ----------------------------------------------------------------

  // A template named like the tag (with useTemplates), else the tag's
  // creator, else a plain object; attached, named and announced, not
  // initialised.
  [[nodiscard]] CError* addChild(CObject*& child, const CString& tag, const CString& requestedName, bool useTemplates);

  // A child made and initialised from the template or type `name`; a child
  // that is not a T is destroyed and reported.
  template <class T = CObject>
  [[nodiscard]] CError* createChild(T*& child, const CString& name, const CString& requestedName, bool requireTemplate,
                      CAttrList* scheme, CAttrList* attributes);

  // The object named by one of this object's attributes, checked to be a T.
  template <class T>
  [[nodiscard]] CError* findObjectByAttr(T*& object, const CString& attrName, bool required);
  // The object at path, checked to be a T.
  template <class T>
  [[nodiscard]] CError* findObjectChecked(T*& object, const CString& path)
  {
    return findObjectChecked(this, object, path);
  }
  // The same with the path resolved from start (an object of another tree,
  // say); a report names this object as the caller.
  template <class T>
  [[nodiscard]] CError* findObjectChecked(CObject* start, T*& object, const CString& path);

  // Fields --------------------------------------------------------------------

  CAttrHandlerMap* classAttrHandlers;
  CAttrList attributes;
  CAttrValue* pendingHandlers;
  CArray<CObject*> children;
  CObjectEventBridge* eventBridge;
  CEventMap* classEvents;
  uint32_t initState;
  uint8_t readOnly;
  COwnedPtr<CTemplateBody> templateBody;
  CAttrList* scheme;
  CObject* templateObject;
  CMap<CString, CChildIndexMap> childIndex;
  // Sender full name to event name to the handler run for it; own thread only.
  CMap<CString, CEventMap> listenMap;
  CObjectTree* tree;
  CObject* parent;
  CObject* root;
  uint32_t objectId;
  CString tag;
  CMap<CString, CObject*> templates;
  pthread_t bridgeThreadId;
  uint8_t inheritBridge;
  CMap<CObject*, CStringMap> attrListeners;
  CMap<CObject*, uint32_t> attrListened;

protected:
  template <class T>
  static T* createInPool()
  {
    void* block = CMemPool::allocate(sizeof(T));
    return block ? new (block) T() : nullptr;
  }
  // For the types whose create function clears the whole block before
  // constructing: what no constructor sets reads as zero.
  template <class T>
  static T* createZeroedInPool()
  {
    void* block = CMemPool::allocate(sizeof(T));
    if (!block)
      return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T();
  }

private:
  [[nodiscard]] CError* startChild(CObject*& child, const CString& name, const CString& requestedName, bool requireTemplate);
  [[nodiscard]] CError* initChild(CObject* child, CAttrList* scheme, CAttrList* attributes);
  // The value to store into; null when settings are ignored.
  CAttrValue* writableValue(const CString& name);
  [[nodiscard]] CError* afterStore(const CString& name, CAttrValue& value, bool immediate);
  // Where a non-empty path starts, and the first position to read; null for
  // "shared::" without a shared object.
  CObject* startOfPath(const CString& path, int32_t& position);
  // The object of a "*" reference or a scheme word.
  CObject* findBindingObject(const CString& word);
  // Expands braces into w, innermost first; the text a reference gives is
  // final, never scanned for references again. False when nothing was
  // expanded.
  bool expandReferences(const CString& name, const CString& text, CString& w);
  void bindClass(CObjectClass& record);
  void nameChild(CObject* child, const CString& requestedName);
  // No "." before an empty parent name (a root without a full name).
  static CString joinFullName(const CString& parentName, const CString& rest);
  [[nodiscard]] CError* invalidChildClass(const CString& tag, const CString& requestedName);
};

// Templates ---------------------------------------------------------------------

template <class T>
[[nodiscard]] CError* CObject::createChild(T*& child, const CString& name, const CString& requestedName, bool requireTemplate,
                             CAttrList* scheme, CAttrList* attributes)
{
  child = nullptr;
  CObject* made = nullptr;
  if (CError* e = startChild(made, name, requestedName, requireTemplate))
    return e;
  T* typed = dynamic_cast<T*>(made);
  if (!typed) {
    destroyObject(made);
    return invalidChildClass(name, requestedName);
  }
  child = typed;
  return initChild(made, scheme, attributes);
}

template <class T>
[[nodiscard]] CError* CObject::findObjectByAttr(T*& object, const CString& attrName, bool required)
{
  const CString path = getAttrString(attrName);
  if (path.isEmpty()) {
    object = nullptr;
    if (!required)
      return nullptr;
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CObject_findObjectByAttr_AttrEmpty Object name attribute '%1' cannot be empty at %2.",
                         attrName, getFullName());
  }
  CObject* found = findObject(path);
  if (!found)
    return ZAN_ERROR_NEW(getFullName(),
                         "@zanstr_CObject_findObjectByAttr_FindError Name attribute '%1' refers to a non-existent "
                         "object '%2' ('%3') at %4.",
                         attrName, path, makeFullName(path), getFullName());
  object = dynamic_cast<T*>(found);
  if (object)
    return nullptr;
  return ZAN_ERROR_NEW(getFullName(),
                       "@zanstr_CObject_findObjectByAttr_CastError Name attribute '%1' refers to object '%2' ('%3') "
                       "of incompatible type at %4.",
                       attrName, path, makeFullName(path), getFullName());
}

template <class T>
[[nodiscard]] CError* CObject::findObjectChecked(CObject* start, T*& object, const CString& path)
{
  CObject* found = start->findObject(path);
  if (!found)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2') at %3.",
                         path, start->makeFullName(path), getFullName());
  object = dynamic_cast<T*>(found);
  if (object)
    return nullptr;
  return ZAN_ERROR_NEW(getFullName(),
                       "@zanstr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2') at %3.", path,
                       start->makeFullName(path), getFullName());
}

} // namespace zan
