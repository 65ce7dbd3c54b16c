/*
 * Implements the node of an object tree: creation in pool blocks, a lifecycle of init, initAttrs
 * and initChilds that advances initState, a queue of attribute handlers, path lookup, and
 * recursive destruction. init stores template attributes and scheme values while leaving their
 * handlers queued in pendingHandlers. initAttrs runs that queue and then reads the template's
 * children, and initChilds may mark the object read-only, after which schemes and queued handlers
 * are ignored. Paths are resolved segment by segment from this object, the root or the shared
 * object's root, which is one process-wide pointer read by every tree without a lock.
 */
#include "Sources/Core/Objects/Object.h"

#include "Sources/Core/Objects/ObjectTree.h"

namespace zan {

namespace {

CObject* gSharedObject = nullptr;

const CString kSenderParameter("sender");
const CString kHash("#");
const CString kSharedPrefix("shared::");

// A child by its name alone (no "#" index).
CObject* plainChild(const CObject& parent, const CString& name)
{
  const auto* entry = parent.childIndex.find(name);
  // A name without "#" yields the first entry of the index map under that base name.
  return entry && !entry->value.isEmpty() ? entry->value.first()->value : nullptr;
}

// "knob#2" to ("knob", 2); a missing or non-numeric index counts as 0.
void splitName(const CString& name, CString& base, int32_t& index)
{
  // "knob#2" splits into "knob" and 2; "knob#" and "knob#x" give index 0 because toInt falls back
  // to 0.
  const int32_t hash = name.find(kHash);
  if (hash < 0) {
    base = name;
    index = 0;
    return;
  }
  base = name.substr(0, uint32_t(hash));
  index = name.substr(hash + 1).toInt(0);
}

} // namespace

// ("panel", "knob") gives "panel.knob"; ("", "knob") gives "knob".
CString CObject::joinFullName(const CString& parentName, const CString& rest)
{
  if (parentName.isEmpty())
    return rest;
  CString joined(parentName);
  joined.appendChar('.');
  joined.append(rest);
  return joined;
}

CObject::CObject()
    : classAttrHandlers(nullptr), pendingHandlers(nullptr), eventBridge(nullptr), classEvents(nullptr), initState(kCreated),
      readOnly(0), scheme(nullptr), templateObject(nullptr), tree(nullptr), parent(nullptr), root(nullptr),
      objectId(kNoObjectId), bridgeThreadId(), inheritBridge(1)
{
}

CObject::~CObject()
{
  // A root owns its tree record.
  if (!parent && tree)
    CObjectTree::destroy(tree);
  tree = nullptr;
}

void CObject::operator delete(void* block) noexcept
{
  if (block)
    CMemPool::free(block);
}

CObject* CObject::createObject()
{
  return createInPool<CObject>();
}

void CObject::initObjectClass(CObjectClass* record)
{
  record->events.bindWithParams("release-child-bridged", &CObject::onReleaseChildBridged);
}

CError* CObject::onReleaseChildBridged(CObject* object, CAttrList& parameters)
{
  // Adds an empty context to the error passed up.
  if (CError* e = object->releaseChildBridged(parameters))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CObject* CObject::getSharedObject()
{
  return gSharedObject;
}

void CObject::setSharedObject(CObject* object)
{
  gSharedObject = object;
}

// Lifecycle ------------------------------------------------------------------------

void CObject::bindClass(CObjectClass& record)
{
  // Binding a class resets the handler queue; the handlers are looked up again from the new
  // record.
  classAttrHandlers = &record.attrHandlers;
  classEvents = &record.events;
  pendingHandlers = nullptr;
}

void CObject::initRoot(CObjectTree* newTree)
{
  parent = nullptr;
  root = this;
  scheme = nullptr;
  templateObject = nullptr;
  bindClass(CObjectClass::rootClass());
  setTree(newTree);
}

void CObject::setTree(CObjectTree* newTree)
{
  tree = newTree;
  // Each attach takes a fresh id from the tree; without a tree the id is kNoObjectId.
  objectId = newTree ? newTree->takeObjectId() : kNoObjectId;
}

CError* CObject::init()
{
  // Template attributes are stored first and scheme values after them, both with their handlers
  // left queued for initAttrs.
  if (templateObject && templateObject->templateBody) {
    if (CError* e = templateObject->templateBody->readAttributes(this))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (scheme) {
    if (CError* e = applyScheme(*scheme, false))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  initState = kInitDone;
  return nullptr;
}

CError* CObject::initAttrs()
{
  // Queued handlers run before initState becomes kAttrsDone and before the template's children are
  // read.
  if (CError* e = runPendingHandlers())
    return ZAN_ERROR_PASS(e, getFullName());
  initState = kAttrsDone;
  if (templateObject && templateObject->templateBody) {
    if (CError* e = templateObject->templateBody->readChildren(this))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CObject::initChilds()
{
  // The object becomes read-only only when no shared object is published at this moment; read-only
  // objects then ignore applyScheme and runPendingHandlers.
  readOnly = gSharedObject ? 0 : 1;
  initState = kChildsDone;
  return nullptr;
}

CError* CObject::onChildAdded(CObject*)
{
  return nullptr;
}

CError* CObject::applyScheme(CAttrList& list, bool runHandlers)
{
  if (readOnly)
    return nullptr;
  for (auto& node : list) {
    // Stores are not immediate, so their handlers join the queue and run only when runHandlers is
    // true or in a later call.
    if (CError* e = setAttributeValue(node.key, node.value, false))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (runHandlers) {
    if (CError* e = runPendingHandlers())
      return ZAN_ERROR_PASS(e, getFullName());
  }
  return nullptr;
}

CError* CObject::runPendingHandlers()
{
  if (readOnly)
    return nullptr;
  // The queue is taken whole, so a handler that queues new values starts a fresh queue that this
  // call does not run.
  CAttrValue* value = pendingHandlers;
  pendingHandlers = nullptr;
  while (value) {
    // The link and the queued bit are cleared before the handler runs, so the handler may queue
    // the same value again.
    CAttrValue* next = value->nextPending;
    value->nextPending = nullptr;
    value->clearQueued();
    // A value whose handler was never resolved leaves the queue without running.
    if (value->isHandlerResolved()) {
      if (CError* e = value->handler(this, *value)) {
        // The rest leave the queue unrun, free to be queued again.
        for (CAttrValue* rest = next; rest; rest = rest->nextPending)
          rest->clearQueued();
        return ZAN_ERROR_PASS(e, getFullName());
      }
    }
    value = next;
  }
  return nullptr;
}

void CObject::removeChild(CObject* child)
{
  for (int32_t i = 0; i < children.count(); ++i) {
    if (children[i] == child) {
      children.removeAt(i);
      break;
    }
  }
  const CString name = child->getName();
  CString base;
  int32_t index = 0;
  // The index comes from the child's current name, so "knob" removes entry 0 and "knob#3" entry 3.
  splitName(name, base, index);
  if (auto* entry = childIndex.find(base)) {
    entry->value.removeKey(index);
    if (entry->value.isEmpty())
      childIndex.remove(entry);
  }
  if (child->templateBody)
    templates.removeKey(name);
}

void CObject::detachListeners()
{
  // The sender entries stay, with empty event maps.
  for (auto& sender : listenMap) {
    // The tree's registrations are dropped only while the object still has a tree.
    if (tree)
      for (auto& event : sender.value)
        tree->removeListener(this, sender.key, event.key);
    sender.value.clear();
  }
  // Listener links are kept on both sides, so each entry is removed from the other object's map as
  // well.
  for (auto& node : attrListened)
    node.key->attrListeners.removeKey(this);
  attrListened.clear();
  for (auto& node : attrListeners)
    node.key->attrListened.removeKey(this);
  attrListeners.clear();
}

void CObject::detach()
{
  if (parent)
    parent->removeChild(this);
}

CError* CObject::onAttributeChanged(CObject*, const CString& name, CAttrValue& value)
{
  if (CError* e = setAttributeValue(name, value, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CObject::releaseChildBridged(CAttrList& parameters)
{
  const auto* sender = parameters.find(kSenderParameter);
  // A missing or empty "sender" is not an error; nothing is destroyed.
  if (!sender)
    return nullptr;
  // const_cast because getString may cache a text form inside the parameter value.
  const CString path = const_cast<CAttrValue&>(sender->value).getString();
  if (CObject* child = path.isEmpty() ? nullptr : findObject(path))
    destroyObject(child);
  return nullptr;
}

void CObject::destroyObject(CObject* object)
{
  if (!object)
    return;
  object->detachListeners();
  // A snapshot is needed because each child's detach removes it from this array during the loop.
  const CArray<CObject*> snapshot(object->children);
  for (int32_t i = snapshot.count() - 1; i >= 0; --i)
    destroyObject(snapshot[i]);
  object->detach();
  delete object;
}

// Names -----------------------------------------------------------------------------

CString CObject::getName()
{
  const CString& full = getFullName();
  // The text after the last dot: "panel.knob" gives "knob", a name without dots is returned whole.
  const int32_t dot = full.findLast(CString("."));
  return dot < 0 ? full : full.substr(dot + 1);
}

uint32_t CObject::getInstanceId() const
{
  return tree ? tree->getInstanceNumber() : 0;
}

bool CObject::isDescendantOf(const CString& prefix)
{
  if (prefix.isEmpty())
    return true;
  const CString& full = getFullName();
  // A full name no longer than the prefix cannot be below it; "a" itself is left to
  // isSelfOrDescendantOf.
  if (full.length() < prefix.length() + 1)
    return false;
  CString withDot(prefix);
  withDot.appendChar('.');
  // Comparing with the trailing dot keeps "ab.c" from counting as a descendant of "a".
  return full.substr(0, uint32_t(withDot.length())) == withDot;
}

bool CObject::isSelfOrDescendantOf(const CString& fullName)
{
  return getFullName() == fullName || isDescendantOf(fullName);
}

bool CObject::hasTemplate(const CString& name) const
{
  // Templates are searched on this object, then each ancestor, then on the shared object.
  for (const CObject* o = this; o; o = o->parent)
    if (o->templates.find(name))
      return true;
  return gSharedObject && gSharedObject->templates.find(name);
}

// Lookup ----------------------------------------------------------------------------

CObject* CObject::findChild(const CString& name) const
{
  const int32_t hash = name.find(kHash);
  if (hash < 0)
    return plainChild(*this, name);
  const auto* entry = childIndex.find(name.substr(0, uint32_t(hash)));
  if (!entry || entry->value.isEmpty())
    return nullptr;
  const CChildIndexMap& indexes = entry->value;
  // "knob#" with no index selects the child with the highest index, the rightmost node of the map.
  if (hash + 1 == name.length()) {
    const CChildIndexMap::Node* node = indexes.root();
    while (node->right)
      node = node->right;
    return node->value;
  }
  bool ok = false;
  const int32_t index = name.substr(hash + 1).toInt(0, &ok);
  // Unlike splitName, a non-numeric index finds nothing rather than index 0.
  if (!ok)
    return nullptr;
  const auto* node = indexes.find(index);
  return node ? node->value : nullptr;
}

CObject* CObject::startOfPath(const CString& path, int32_t& position)
{
  const int32_t first = path.unitAt(0);
  // A path beginning with '.' or '^' is relative to this object; "shared::" starts at the shared
  // root; anything else at this tree's root, skipping one leading '/'.
  if (first == '.' || first == '^') {
    position = 0;
    return this;
  }
  if (path.startsWith(kSharedPrefix)) {
    position = kSharedPrefix.length();
    return gSharedObject ? gSharedObject->root : nullptr;
  }
  position = first == '/' ? 1 : 0;
  return root ? root : this;
}

CString CObject::makeFullName(const CString& path)
{
  // Unlike findObject, an unresolved tail is appended as text: for "a.b.c" with no child "b" under
  // the root, the result is the root's full name joined with "b.c".
  if (path.isEmpty())
    return CString();
  int32_t start = 0;
  CObject* current = startOfPath(path, start);
  if (!current)
    return CString();
  int32_t segment = start;
  for (int32_t i = start; i < path.length(); ++i) {
    const int32_t u = path.unitAt(i);
    if (u == '.') {
      if (i > segment) {
        CObject* child = current->findChild(path.substr(segment, uint32_t(i - segment)));
        if (!child)
          return joinFullName(current->getFullName(), path.substr(segment));
        current = child;
      }
      segment = i + 1;
    } else if (u == '/') {
      current = root ? root : this;
      segment = i + 1;
    } else if (u == '^') {
      current = current->parent;
      if (!current)
        return CString();
      segment = i + 1;
    }
  }
  if (segment < path.length()) {
    const CString last = path.substr(segment);
    if (CObject* child = current->findChild(last))
      return child->getFullName();
    return joinFullName(current->getFullName(), last);
  }
  return current->getFullName();
}

void CObject::findFullName(const CString& path, CString& fullName)
{
  CObject* found = findObject(path);
  fullName = found ? found->getFullName() : gEmptyString;
}

CObject* CObject::findObject(const CString& path)
{
  if (path.isEmpty())
    return nullptr;
  int32_t start = 0;
  CObject* current = startOfPath(path, start);
  if (!current)
    return nullptr;
  int32_t segment = start;
  // Whether the segment names an index after "#"; the scan sees it anyway.
  bool indexed = false;
  // The loop runs one past the end with a '.' sentinel so the last segment is resolved like the
  // others.
  for (int32_t i = start; i <= path.length(); ++i) {
    const int32_t u = i < path.length() ? path.unitAt(i) : '.';
    if (u == '^') {
      current = current->parent;
      if (!current)
        return nullptr;
      segment = i + 1;
      indexed = false;
    } else if (u == '.') {
      if (i > segment) {
        const CString name = path.substr(segment, uint32_t(i - segment));
        // Only segments that contained '#' go through findChild; others must match a plain name.
        current = indexed ? current->findChild(name) : plainChild(*current, name);
        if (!current)
          return nullptr;
      }
      segment = i + 1;
      indexed = false;
    } else if (u == '#') {
      indexed = true;
    }
  }
  return current;
}

// Typed reads ---------------------------------------------------------------------

bool CObject::getAttrBool(const char* name)
{
  auto* node = attributes.find(name);
  // A missing attribute reads as the default; a found one caches the converted form in its node.
  return node ? node->value.getBool() : false;
}

int32_t CObject::getAttrInt(const char* name)
{
  auto* node = attributes.find(name);
  return node ? node->value.getInt() : 0;
}

double CObject::getAttrDouble(const char* name)
{
  auto* node = attributes.find(name);
  return node ? node->value.getDouble() : 0.0;
}

const CString& CObject::getAttrString(const char* name)
{
  auto* node = attributes.find(name);
  // The reference points into the node's value and stays valid only while that attribute exists.
  return node ? node->value.getString() : gEmptyString;
}

const CString& CObject::getAttrString(const CString& name)
{
  auto* node = attributes.find(name);
  return node ? node->value.getString() : gEmptyString;
}

} // namespace zan
