#include "Sources/Core/Runtime/ConsoleWindow.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

CConsoleWindow::CConsoleWindow() : CThread("console")
{
  initRecursiveMutex(&mLinesMutex, "console window lines mutex");
}

CConsoleWindow::~CConsoleWindow()
{
  // The thread takes the lines mutex: it must be gone before the mutex is.
  stopThread();
  mLines.clear();
  destroyMutex(&mLinesMutex);
}

void CConsoleWindow::clear()
{
  CMutexGuard lock(&mLinesMutex);
  mLines.clear();
}

void CConsoleWindow::addText(const char* text)
{
  CMutexGuard lock(&mLinesMutex);
  mLines.add(text);
  if (mLines.count() > kMaxLines)
    mLines.removeAt(0);
}

CError* CConsoleWindow::run()
{
  {
    CMutexGuard lock(&mLinesMutex);
  }
  while (waitSignal()) {
  }
  return nullptr;
}

CString CConsoleWindow::getDisplayText()
{
  CMutexGuard lock(&mLinesMutex);
  CString text;
  for (const CString* line : static_cast<const CArray<CString*>&>(mLines)) {
    text.append(*line);
    text.appendChar('\r');
  }
  text.appendChar('\r');
  return text;
}

int32_t CConsoleWindow::countLines()
{
  CMutexGuard lock(&mLinesMutex);
  return mLines.count();
}

} // namespace zan
