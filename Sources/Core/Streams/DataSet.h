#pragma once
// Objects loaded and saved whole: a resource, file or buffer holds exactly
// the bytes the subclass writes, with nothing of the base around them.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"

#include <cstdint>

namespace zan {

class CByteBuffer;
class CInputStream;
class COutputStream;
class CString;

class CDataSet : public CCheckedObject
{
public:
  virtual ~CDataSet() = default;

  // The subclass's four-character code, its bytes in memory order.
  virtual uint32_t getTypeTag() const = 0;
  // From the stream's position on.
  [[nodiscard]] virtual CError* read(CInputStream* stream) = 0;
  [[nodiscard]] virtual CError* write(COutputStream* stream) = 0;

  // An embedded resource of that name, else a file of that path.
  [[nodiscard]] CError* load(const CString& name);
  // The buffer may be freed afterwards: nothing points into it.
  [[nodiscard]] CError* loadFromMemory(const CByteBuffer& buffer);
  // Replaces the target whole (CFileReplacement): a failed save leaves any
  // earlier file whole, a replaced file keeps its mode.
  [[nodiscard]] CError* save(const CString& path);
  // On failure the buffer is unchanged.
  [[nodiscard]] CError* saveToBuffer(CByteBuffer& buffer);
};

} // namespace zan
