#include "Sources/Core/Streams/TextWriter.h"

#include "Sources/Core/Streams/FileBase.h"

namespace zan {

CTextWriter::CTextWriter() : mLineEnd("\n") {}

CTextWriter::~CTextWriter()
{
  CError* e = flush();
  CError::print(e);
  CError::destroy(e);
}

CError* CTextWriter::open(const CString& path)
{
  if (CError* e = flush())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFile.open(path, false))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mBuffer.open(&mFile))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTextWriter::inherit(CFileBase& other)
{
  if (CError* e = flush())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFile.inherit(other))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mBuffer.open(&mFile))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTextWriter::writeText(const CString& text, bool withLineEnd)
{
  if (CError* e = mBuffer.writePlainText(text))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (withLineEnd)
    if (CError* e = mBuffer.writePlainText(mLineEnd))
      return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTextWriter::close(bool truncate)
{
  if (CError* e = flush())
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (truncate)
    if (CError* e = mFile.truncate())
      return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = mFile.close())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

CError* CTextWriter::flush()
{
  if (CError* e = mBuffer.flush())
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
