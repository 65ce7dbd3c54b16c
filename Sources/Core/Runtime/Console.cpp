#include "Sources/Core/Runtime/Console.h"

#include "Sources/Platform/RecursiveMutex.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace zan {

namespace {

constexpr size_t kMaxPath = 4096;

pthread_mutex_t gConsoleMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
std::atomic<CConsole*> gSink{nullptr};
char gLogPath[kMaxPath] = "";
bool gTruncate = true;
FILE* gLogFile = nullptr;

struct LogFileCloser
{
  ~LogFileCloser()
  {
    CMutexGuard lock(&gConsoleMutex);
    if (gLogFile)
      std::fclose(gLogFile);
    gLogFile = nullptr;
  }
} gCloser;

} // namespace

void writeConsole(const char* text, bool newline)
{
  if (CConsole* sink = gSink.load(std::memory_order_acquire))
    sink->addText(text);
  CMutexGuard lock(&gConsoleMutex);
  if (gLogPath[0] == 0)
    return;
  if (gTruncate || !gLogFile) {
    if (gLogFile)
      std::fclose(gLogFile);
    gLogFile = std::fopen(gLogPath, gTruncate ? "wb" : "ab");
    gTruncate = false;
  }
  if (!gLogFile)
    return;
  std::fwrite(text, 1, std::strlen(text), gLogFile);
  if (newline)
    std::fputc('\n', gLogFile);
  std::fflush(gLogFile);
}

void resetConsole()
{
  if (CConsole* sink = gSink.load(std::memory_order_acquire))
    sink->clear();
  CMutexGuard lock(&gConsoleMutex);
  gTruncate = true;
}

void setConsoleSink(CConsole* sink)
{
  gSink.store(sink, std::memory_order_release);
}

void setConsoleLogPath(const char* path)
{
  CMutexGuard lock(&gConsoleMutex);
  if (gLogFile)
    std::fclose(gLogFile);
  gLogFile = nullptr;
  std::snprintf(gLogPath, sizeof gLogPath, "%s", path ? path : "");
}

const char* getConsoleLogPath()
{
  return gLogPath;
}

} // namespace zan
