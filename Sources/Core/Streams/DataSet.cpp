/*
 * Connects the subclass's read and write to four places: a named resource, a memory buffer, a file
 * replaced whole and a growable buffer. Each method wraps its place in a stream, calls the virtual
 * read or write once and passes any error on. The bytes themselves go through untouched.
 */
#include "Sources/Core/Streams/DataSet.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/MemoryReader.h"
#include "Sources/Core/Streams/OutputBufStream.h"
#include "Sources/Core/Streams/ResourceReader.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"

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
  // The buffer's size is taken as int32_t, the width the memory reader counts in.
  CMemoryReader reader(buffer.data(), int32_t(buffer.size()));
  if (CError* e = read(&reader))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CDataSet::save(const CString& path)
{
  // The lambda runs on the temporary file; the buffered stream must be flushed inside it, before
  // the writer closes, since a flush error returned here means no rename over the target happens.
  CError* failure = CFileReplacement::replaceWhole(path, [this](CFileWriter& file) -> CError* {
    COutputBufStream buffered;
    if (CError* e = buffered.open(&file))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (CError* e = write(&buffered))
      return ZAN_ERROR_PASS(e, gEmptyString);
    return buffered.flush();
  });
  return failure ? ZAN_ERROR_PASS(failure, gEmptyString) : nullptr;
}

CError* CDataSet::saveToBuffer(CByteBuffer& buffer)
{
  CWriteSeqBuffer sequence;
  if (CError* e = write(&sequence))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // The bytes are handed over only after write succeeded, which is why a failed save leaves the
  // buffer as it was.
  sequence.getData(buffer);
  return nullptr;
}

} // namespace zan
