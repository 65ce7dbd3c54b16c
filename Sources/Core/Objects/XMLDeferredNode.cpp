#include "Sources/Core/Objects/XMLDeferredNode.h"

#include "Sources/Core/Objects/Object.h"
#include "Sources/Core/Objects/XMLCursor.h"
#include "Sources/Core/Objects/XMLStringTable.h"

#include <cstring>

namespace zan {

CXMLDeferredNode::CXMLDeferredNode(CXMLStringTable* table, const CString& typeString)
    : mInPlace(0), mBody(nullptr), mLength(0), mTypeString(typeString), mTable(table)
{
  mTable->addReference();
}

CXMLDeferredNode::~CXMLDeferredNode()
{
  mTable->release();
}

void CXMLDeferredNode::setBody(const uint8_t* body, uint32_t length, bool inPlace)
{
  mLength = length;
  mInPlace = inPlace ? 1 : 0;
  if (inPlace) {
    mCopy.setSize(0);
    mBody = body;
    return;
  }
  mCopy.setSize(length);
  if (length)
    std::memcpy(mCopy.data(), body, length);
  mBody = mCopy.data();
}

CError* CXMLDeferredNode::replay(CObject* object, bool skipAttributes, bool skipChildren)
{
  CXMLCursor cursor(mBody, mBody + mLength);
  // init and initAttrs add the location lines.
  return object->readXMLNode(cursor, mTable, mInPlace != 0, false, true, skipAttributes, skipChildren);
}

CError* CXMLDeferredNode::readAttributes(CObject* object)
{
  return replay(object, false, true);
}

CError* CXMLDeferredNode::readChildren(CObject* object)
{
  return replay(object, true, false);
}

} // namespace zan
