/*
 * Creates, names and initialises child objects. addChild picks a template visible from this object
 * and creates the object through the creator registered for the template's or tag's type string,
 * or else as a plain object with the root class. It then links the object into this object's tree
 * and has nameChild give it a unique name within its parent and store its full name. startChild
 * wraps addChild for run-time creation with an optional template check, and initChild then applies
 * attributes and runs init, initAttrs and initChilds in that order.
 */
#include "Sources/Core/Objects/Object.h"

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Objects/ObjectTree.h"

#include <cstdio>

namespace zan {

namespace {

const CString kChildFullName("full-name");

// Plain objects with these tags are created without a console line.
bool isQuietTag(const CString& tag)
{
  return tag == "template" || tag == "content";
}

// Reports only plain objects, those with no creator; the parent's full name follows "//" when
// there is one.
void writeCreatingLine(const CString& requestedName, const CString& tag, const CString& parentName)
{
  char line[1024];
  const CString name = requestedName.getNarrow();
  const CString type = tag.getNarrow();
  std::snprintf(line, sizeof line, "Creating CObject '%s' (tag '%s')", name.narrow(), type.narrow());
  if (parentName.isEmpty()) {
    writeConsole(line, true);
    return;
  }
  char withContext[1280];
  const CString context = parentName.getNarrow();
  std::snprintf(withContext, sizeof withContext, "%s // %s", line, context.narrow());
  writeConsole(withContext, true);
}

// The visible template of that name: this object and its ancestors first,
// then the shared object.
CObject* findTemplate(CObject* from, const CString& name)
{
  for (CObject* o = from; o; o = o->parent)
    if (const auto* node = o->templates.find(name))
      return node->value;
  if (CObject* shared = CObject::getSharedObject())
    if (const auto* node = shared->templates.find(name))
      return node->value;
  return nullptr;
}

} // namespace

void CObject::nameChild(CObject* child, const CString& requestedName)
{
  // A "#n" suffix asks for index n; no suffix means index 0.
  const int32_t hash = requestedName.find(CString("#"));
  const CString base = hash < 0 ? requestedName : requestedName.substr(0, uint32_t(hash));
  int32_t index = hash < 0 ? 0 : requestedName.substr(hash + 1).toInt(0);
  CChildIndexMap& indexes = childIndex.findOrAdd(base)->value;
  // A taken index is replaced by one past the largest in use: a second "item" becomes "item#1",
  // and a taken "item#5" with 7 the largest becomes "item#8".
  if (indexes.find(index)) {
    const CChildIndexMap::Node* largest = indexes.root();
    while (largest->right)
      largest = largest->right;
    // Added unsigned so that the largest int32 wraps instead of overflowing as a signed value.
    index = int32_t(uint32_t(largest->key) + 1u);
  }
  indexes.findOrAdd(index)->value = child;
  CString name(base);
  // Index 0 gets no suffix.
  if (index != 0) {
    name.appendChar('#');
    name.append(CString::fromInt(index));
  }
  // Written straight into the child's attributes, so no handler or listener sees the name.
  child->attributes.findOrInsert(kChildFullName)->value.setText(joinFullName(getFullName(), name));
}

CError* CObject::addChild(CObject*& child, const CString& tag, const CString& requestedName, bool useTemplates)
{
  if (readOnly)
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CObject_addChild_ReadOnly Error adding child to read-only object.");

  // Templates apply only when asked; definition loading passes false.
  CObject* templateFound = useTemplates ? findTemplate(this, tag) : nullptr;
  if (templateFound && !templateFound->templateBody)
    templateFound = nullptr; // nothing to replay: made as for the tag alone
  // With a template, the type comes from its body, not from the tag.
  const CString& typeString = templateFound ? templateFound->templateBody->getTypeString() : tag;
  CObject* made = nullptr;
  CString childTag;
  if (const CCreator* creator = CCreatorRegistry::find(typeString)) {
    made = creator->create();
    if (!made)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CObject_addChild_CreateFailed Unable to create object '%1' of type '%2' (out of memory).",
                           requestedName, typeString);
    made->bindClass(*creator->record);
    childTag = typeString;
  } else {
    made = createObject();
    if (!made)
      return ZAN_ERROR_NEW(getFullName(),
                           "@zanstr_CObject_addChild_CreateFailed Unable to create object '%1' of type '%2' (out of memory).",
                           requestedName, typeString);
    made->bindClass(CObjectClass::rootClass());
    childTag = tag;
    if (!isQuietTag(typeString))
      writeCreatingLine(requestedName, typeString, getFullName());
  }

  made->parent = this;
  made->setTree(tree);
  made->root = root;
  made->tag = childTag;
  made->templateObject = templateFound;
  made->scheme = nullptr;
  // The caller gets the child even when onChildAdded fails, and the child stays attached and
  // named.
  child = made;

  nameChild(made, requestedName);
  children.add(made);

  if (CError* e = onChildAdded(made))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CObject::startChild(CObject*& child, const CString& name, const CString& requestedName, bool requireTemplate)
{
  // The template is checked only when required; without one, the name is used as the tag.
  if (requireTemplate && !hasTemplate(name))
    return ZAN_ERROR_NEW(getFullName(), "@zanstr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.", name);
  if (CError* e = addChild(child, name, requestedName, true))
    return ZAN_ERROR_PASS(e, getFullName());
  if (!child)
    return invalidChildClass(name, requestedName);
  return nullptr;
}

CError* CObject::initChild(CObject* child, CAttrList* schemeList, CAttrList* attributeList)
{
  // Attributes are applied before init so that init sees them; the first error stops the rest and
  // leaves the child partly initialised.
  child->scheme = schemeList;
  if (attributeList) {
    if (CError* e = child->applyScheme(*attributeList, false))
      return ZAN_ERROR_PASS(e, getFullName());
  }
  if (CError* e = child->init())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = child->initAttrs())
    return ZAN_ERROR_PASS(e, getFullName());
  if (CError* e = child->initChilds())
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

CError* CObject::invalidChildClass(const CString& tag, const CString& requestedName)
{
  return ZAN_ERROR_NEW(getFullName(),
                       "@zanstr_CObject_createChild_InvalidObjectClass Object of invalid class created (child tag '%1', "
                       "child name '%2').",
                       tag, requestedName);
}

} // namespace zan
