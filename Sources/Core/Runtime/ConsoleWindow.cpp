#include "Sources/Core/Runtime/ConsoleWindow.h"
#include "Sources/Platform/RecursiveMutex.h"

namespace zan {

namespace {

struct LinesLock
{
  explicit LinesLock(pthread_mutex_t& m) : mutex(m) { pthread_mutex_lock(&mutex); }
  ~LinesLock() { pthread_mutex_unlock(&mutex); }
  pthread_mutex_t& mutex;
};

} // namespace

CConsoleWindow::CConsoleWindow() : CThread("console")
{
  initRecursiveMutex(&mLinesMutex);
}

CConsoleWindow::~CConsoleWindow()
{
  // The thread takes the lines mutex: it must be gone before the mutex is.
  stopThread();
  mLines.clear();
  pthread_mutex_destroy(&mLinesMutex);
}

void CConsoleWindow::clear()
{
  LinesLock lock(mLinesMutex);
  mLines.clear();
}

void CConsoleWindow::addText(const char* text)
{
  LinesLock lock(mLinesMutex);
  mLines.add(text);
  if (mLines.count() > kMaxLines)
    mLines.removeAt(0);
}

CError* CConsoleWindow::run()
{
  {
    LinesLock lock(mLinesMutex);
  }
  while (waitSignal()) {
  }
  return nullptr;
}

CString CConsoleWindow::getDisplayText()
{
  LinesLock lock(mLinesMutex);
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
  LinesLock lock(mLinesMutex);
  return mLines.count();
}

} // namespace zan
