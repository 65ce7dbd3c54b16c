#pragma once
// The stored body of one template node of definition data: read again for
// every object made from the template. Embedded data is kept in place; a
// file's body is copied, since the file's buffer goes with the load.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Objects/TemplateBody.h"

#include <cstdint>

namespace zan {

class CXMLStringTable;

class CXMLDeferredNode : public CTemplateBody
{
public:
  // Takes a reference to the table.
  CXMLDeferredNode(CXMLStringTable* table, const CString& typeString);
  ~CXMLDeferredNode() override;
  CXMLDeferredNode(const CXMLDeferredNode&) = delete;
  CXMLDeferredNode& operator=(const CXMLDeferredNode&) = delete;

  // The body's bytes; copied unless they may stay where they are.
  void setBody(const uint8_t* body, uint32_t length, bool inPlace);

  const CString& getTypeString() const override { return mTypeString; }
  [[nodiscard]] CError* readAttributes(CObject* object) override;
  [[nodiscard]] CError* readChildren(CObject* object) override;

  bool isInPlace() const { return mInPlace != 0; }
  const CByteBuffer& copy() const { return mCopy; }
  const uint8_t* body() const { return mBody; }
  uint32_t length() const { return mLength; }
  CXMLStringTable* table() const { return mTable; }

private:
  [[nodiscard]] CError* replay(CObject* object, bool skipAttributes, bool skipChildren);

  CByteBuffer mCopy;
  uint8_t mInPlace;
  const uint8_t* mBody;
  uint32_t mLength;
  CString mTypeString;
  CXMLStringTable* mTable;
};

} // namespace zan
