#include "Sources/Core/Streams/DataSet.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/OutputBufStream.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Runtime/System.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace zan {

CError* CDataSet::load(const CString& name)
{
  CResourceReader reader;
  if (CError* e = reader.open(name))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = read(&reader))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CDataSet::loadFromMemory(const CByteBuffer& buffer)
{
  CMemoryReader reader(buffer.data(), int32_t(buffer.size()));
  if (CError* e = read(&reader))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CDataSet::save(const CString& path)
{
  const CString temporary = CSystem::temporaryPathFor(path);
  CError* failure = nullptr;
  {
    CFileWriter file;
    if (CError* e = file.open(temporary, false))
      return ZAN_ERROR_PASS(e, gEmptyString);
    {
      COutputBufStream buffered;
      if (CError* e = buffered.open(&file))
        failure = ZAN_ERROR_PASS(e, gEmptyString);
      else if (CError* e = write(&buffered))
        failure = ZAN_ERROR_PASS(e, gEmptyString);
      else if (CError* e = buffered.flush())
        failure = ZAN_ERROR_PASS(e, gEmptyString);
    }
    // A failed close may have lost data: it fails the save here.
    if (CError* e = file.close()) {
      if (failure)
        CError::destroy(e);
      else
        failure = ZAN_ERROR_PASS(e, gEmptyString);
    }
  }
  if (!failure && std::rename(temporary.toUTF8().chars(), path.toUTF8().chars()) != 0)
    failure = ZAN_ERROR_NEW(gEmptyString, "@zanstr_CDataSet_save_RenameError Unable to replace file '%1' (error %2).",
                            path, CString::fromInt(errno));
  if (failure)
    ::unlink(temporary.toUTF8().chars());
  return failure;
}

CError* CDataSet::saveToBuffer(CByteBuffer& buffer)
{
  CWriteSeqBuffer sequence;
  if (CError* e = write(&sequence))
    return ZAN_ERROR_PASS(e, gEmptyString);
  sequence.getData(buffer);
  return nullptr;
}

} // namespace zan
