/*
 * Builds an object subtree from a compiled definition resource. loadXMLData opens the resource and
 * reads its string table. It then hands readXMLNode a cursor over the node records, either
 * straight over the resource's own data or over a copy read into a buffer. readXMLNode reads one
 * node record: attributes are stored through setAttribute with handlers queued, children are made
 * with addChild and read recursively, and a node marked deferred keeps its body in templateBody
 * for later replay. When callInit is set, init, initAttrs and initChilds run around the attributes
 * and children in that order.
 */
#include "Sources/Core/Objects/Object.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Clock.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Objects/XMLCursor.h"
#include "Sources/Core/Objects/XMLDeferredNode.h"
#include "Sources/Core/Objects/XMLStringTable.h"

#include <cstdio>

namespace zan {

namespace {

// Every damage report takes the resource name and then the reason.
const char kDefinitionDamaged[] = "@zanstr_CObject_readXMLNode_Damaged Definition data '%1' is damaged: %2.";

// Releases the loading call's reference on every path.
class CTableReference
{
public:
  explicit CTableReference(CXMLStringTable* table) : mTable(table) {}
  ~CTableReference()
  {
    if (mTable)
      mTable->release();
  }
  CTableReference(const CTableReference&) = delete;
  CTableReference& operator=(const CTableReference&) = delete;
  CXMLStringTable* get() const { return mTable; }

private:
  CXMLStringTable* mTable;
};

void writeLoadLine(const CString& name, uint64_t start, const CString& fullName)
{
  // Logs the load's duration and the time since module start, both in seconds.
  const uint64_t now = monotonicRawNanoseconds();
  char line[1024];
  const CString narrowName = name.getNarrow();
  std::snprintf(line, sizeof line, "loadXMLData \"%s\" init time: %.4f s @ %.4f s", narrowName.narrow(),
                double(now - start) * 1e-9, double(now - moduleStartNanoseconds()) * 1e-9);
  if (fullName.isEmpty()) {
    writeConsole(line, true);
    return;
  }
  char withContext[1280];
  const CString context = fullName.getNarrow();
  std::snprintf(withContext, sizeof withContext, "%s // %s", line, context.narrow());
  writeConsole(withContext, true);
}

} // namespace

CError* CObject::loadXMLData(const CString& name, bool callInit)
{
  const uint64_t start = monotonicRawNanoseconds();
  CResourceReader reader;
  if (CError* e = reader.open(name))
    return ZAN_ERROR_PASS(e, getFullName());
  // The table starts with the loading call's reference.
  CTableReference table(CXMLStringTable::create(name));
  if (!table.get())
    return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, name, CString("no memory for the string table"));

  CByteBuffer nodes; // a file's node records; embedded ones are read in place
  CXMLCursor cursor;
  bool inPlace = false;
  int32_t position = 0;
  int32_t size = 0;
  // A resource available in memory is read in place: the table from the start of the data, then
  // the node records from after it.
  if (const uint8_t* data = reader.getData()) {
    if (CError* e = reader.getPositionInt(position))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = reader.getSizeInt(size))
      return ZAN_ERROR_PASS(e, getFullName());
    // What is left of the resource from the current position.
    const uint32_t available = uint32_t(size - position);
    uint32_t used = 0;
    if (CError* e = table.get()->readInPlace(data, available, used))
      return ZAN_ERROR_PASS(e, getFullName());
    cursor = CXMLCursor(data + used, data + available);
    inPlace = true;
  } else {
    // Otherwise the table is read from the stream, and the rest of the resource is copied into
    // nodes.
    if (CError* e = table.get()->read(reader))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = reader.getPositionInt(position))
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = reader.getSizeInt(size))
      return ZAN_ERROR_PASS(e, getFullName());
    // A position past the size gives an empty buffer, which readXMLNode reports as a record cut
    // short.
    const int32_t left = size > position ? size - position : 0;
    nodes.setSize(uint32_t(left));
    if (CError* e = reader.read(nodes.data(), left))
      return ZAN_ERROR_PASS(e, getFullName());
    cursor = CXMLCursor(nodes.data(), nodes.data() + nodes.size());
  }

  // Only the root record carries a leading four-byte type word, skipped here.
  if (CError* e = readXMLNode(cursor, table.get(), inPlace, callInit, true, false, false))
    return ZAN_ERROR_PASS(e, getFullName());
  writeLoadLine(name, start, getFullName());
  return nullptr;
}

CError* CObject::readXMLNode(CXMLCursor& cursor, CXMLStringTable* table, bool inPlace, bool callInit,
                             bool skipTypeWord, bool skipAttributes, bool skipChildren)
{
  const CString& resource = table->resourceName();
  // Depth is counted on the cursor by the child loop below.
  if (cursor.depth > CXMLCursor::kMaxDepth)
    return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("nodes nested too deeply"));
  uint32_t deferred = 0;
  // Every record starts with a u8 flag that tells whether the node is deferred.
  if ((skipTypeWord && !cursor.skip(4)) || !cursor.readU8(deferred))
    return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("node record cut short"));

  if (deferred) {
    // Replaying a body that is itself deferred would attach it to the object
    // being made, whose init would replay it again without end.
    if (skipAttributes || skipChildren)
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("template body that is itself a template"));
    uint32_t typeIndex = 0;
    uint32_t length = 0;
    // Deferred layout: a u16 type string index, a u32 body length, then the body bytes.
    if (!cursor.readU16(typeIndex) || !cursor.readU32(length))
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("template record cut short"));
    const CString* typeString = table->find(typeIndex);
    if (!typeString)
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("string index beyond the table"));
    // Lengths above INT32_MAX or past the remaining data are refused.
    if (int32_t(length) < 0 || length > cursor.left())
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("template body length beyond the data"));
    // The body is kept unread with its type string, and initAttrs and initChilds then run without
    // init.
    CXMLDeferredNode* node = templateBody.create<CXMLDeferredNode>(table, *typeString);
    node->setBody(cursor.at, length, inPlace);
    cursor.skip(length);
    if (CError* e = initAttrs())
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = initChilds())
      return ZAN_ERROR_PASS(e, getFullName());
    initState = kNodeRead;
    return nullptr;
  }

  // Regular layout: a u16 attribute count, the attributes, a u16 child count, then each child's
  // tag, name and own record.
  uint32_t attributeCount = 0;
  if (!cursor.readU16(attributeCount))
    return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("attribute count cut short"));
  if (skipAttributes) {
    // Each attribute is two u16 indexes, four bytes.
    if (!cursor.skip(4 * uint64_t(attributeCount)))
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("attributes cut short"));
  } else {
    for (uint32_t i = 0; i < attributeCount; ++i) {
      uint32_t nameIndex = 0;
      uint32_t valueIndex = 0;
      if (!cursor.readU16(nameIndex) || !cursor.readU16(valueIndex))
        return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("attributes cut short"));
      const CString* name = table->find(nameIndex);
      const CString* value = table->find(valueIndex);
      if (!name || !value)
        return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("string index beyond the table"));
      // An absent attribute is how a class sees false or empty.
      if (value->isEmpty() || *value == "false")
        continue;
      // Stored with immediate false, so class handlers are queued rather than run during loading.
      if (CError* e = setAttribute(*name, *value, false))
        return ZAN_ERROR_PASS(e, getFullName());
    }
  }

  // init and initAttrs run after the attributes and before any child is read.
  if (callInit) {
    if (CError* e = init())
      return ZAN_ERROR_PASS(e, getFullName());
    if (CError* e = initAttrs())
      return ZAN_ERROR_PASS(e, getFullName());
  }

  // With skipChildren the child count is not read, so the cursor stops after the attributes.
  if (!skipChildren) {
    uint32_t childCount = 0;
    if (!cursor.readU16(childCount))
      return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("child count cut short"));
    for (uint32_t i = 0; i < childCount; ++i) {
      uint32_t tagIndex = 0;
      uint32_t nameIndex = 0;
      if (!cursor.readU16(tagIndex) || !cursor.readU16(nameIndex))
        return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("child record cut short"));
      const CString* tagString = table->find(tagIndex);
      const CString* name = table->find(nameIndex);
      if (!tagString || !name)
        return ZAN_ERROR_NEW(getFullName(), kDefinitionDamaged, resource, CString("string index beyond the table"));
      CObject* child = nullptr;
      // Templates are never applied while loading, so the tag alone names the type.
      if (CError* e = addChild(child, *tagString, *name, false))
        return ZAN_ERROR_PASS(e, getFullName());
      ++cursor.depth;
      CError* failure = child->readXMLNode(cursor, table, inPlace, true, false, false, false);
      --cursor.depth;
      if (failure) {
        // A child that fails to read is destroyed before the error is passed up; children read
        // earlier stay.
        destroyObject(child);
        return ZAN_ERROR_PASS(failure, getFullName());
      }
      // A deferred child becomes a template of this object under its name, and a later one of the
      // same name replaces it.
      if (child->templateBody)
        templates.findOrAdd(child->getName())->value = child;
    }
  }

  if (callInit) {
    if (CError* e = initChilds())
      return ZAN_ERROR_PASS(e, getFullName());
    // Marked as read only after initChilds succeeds.
    initState = kNodeRead;
  }
  return nullptr;
}

} // namespace zan
