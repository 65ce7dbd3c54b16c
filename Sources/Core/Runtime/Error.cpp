#include "Sources/Core/Runtime/Error.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/System.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace zan {

namespace {

constexpr size_t kMaxPrintedLine = 1023;

} // namespace

CError* CError::add(CError* report, const CString& path, int32_t line, const CString& context, const CString& message,
                    const CString& arg1, const CString& arg2, const CString& arg3, const CString& arg4,
                    const CString& arg5)
{
  if (!report)
    report = new (CMemPool::allocateOrAbort(sizeof(CError))) CError();
  if (message.isEmpty()) {
    if (report->mLines.isEmpty())
      report->mLines.addNew();
  } else {
    int32_t textStart = 0;
    if (message.unitAt(0) == '@') {
      const int32_t blank = message.find(" ");
      if (blank >= 0)
        textStart = blank + 1;
    }
    CArray<const CString*> arguments;
    for (const CString* a : {&arg1, &arg2, &arg3, &arg4, &arg5})
      arguments.add(a);
    const CString text = textStart ? message.substr(textStart) : message;
    report->mLines.add(CSystem::formatMessage(text, arguments));
  }
  CString* location = report->mLines.add(path);
  location->appendBytes("( ", 2);
  location->append(CString::fromInt(line));
  if (context.isEmpty()) {
    location->appendBytes(" )", 2);
  } else {
    location->appendBytes(" ) // ", 6);
    location->append(context);
  }
  return report;
}

void CError::print(const CError* report)
{
  if (!report)
    return;
  char cut[kMaxPrintedLine + 1];
  for (const CString* line : static_cast<const CArray<CString*>&>(report->mLines)) {
    const CString narrowed = line->getNarrow();
    size_t n = std::strlen(narrowed.narrow());
    if (n > kMaxPrintedLine)
      n = kMaxPrintedLine;
    std::memcpy(cut, narrowed.narrow(), n);
    cut[n] = 0;
    writeConsole(cut, true);
  }
}

void CError::printStdout(const CError* report)
{
  if (!report)
    return;
  std::puts("");
  for (const CString* line : static_cast<const CArray<CString*>&>(report->mLines))
    std::puts(line->toUTF8().chars());
}

CString CError::getText(const CError* report)
{
  CString text;
  if (!report)
    return text;
  for (const CString* line : static_cast<const CArray<CString*>&>(report->mLines)) {
    text.append(*line);
    text.appendChar('\n');
  }
  return text;
}

bool CError::takeText(CError* report, CString& text, bool allLines)
{
  text = gEmptyString;
  if (!report)
    return false;
  if (allLines) {
    text = getText(report);
  } else if (!report->mLines.isEmpty()) {
    text = report->mLines[0];
    text.appendChar('\n');
  }
  destroy(report);
  return true;
}

CError* CError::withSystemError(CError* report, int32_t error)
{
  if (report && report->mSystemError == 0)
    report->mSystemError = error;
  return report;
}

int32_t CError::systemError(const CError* report)
{
  return report ? report->mSystemError : 0;
}

void CError::destroy(CError* report)
{
  if (!report)
    return;
  report->~CError();
  CMemPool::free(report);
}

void CError::printAndDestroy(CError* report)
{
  if (!report)
    return;
  print(report);
  destroy(report);
}

void writeFailedCheck(const char* condition, const char* path, int32_t line)
{
  char text[kMaxPrintedLine + 1];
  std::snprintf(text, sizeof text, "%s( %d ) // Check failed: %s", path, int(line), condition);
  writeConsole(text, true);
}

} // namespace zan
