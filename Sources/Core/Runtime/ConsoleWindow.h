#pragma once
// A console sink that keeps the last 250 console lines for display, with a
// thread of its own ("console") that only waits for its stop.

#include "Sources/Core/Runtime/Console.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Runtime/Thread.h"

#include <pthread.h>

namespace zan {

class CConsoleWindow : public CConsole, public CThread
{
public:
  static constexpr int32_t kMaxLines = 250;

  CConsoleWindow();
  ~CConsoleWindow() override;

  // Any thread.
  void clear() override;
  void addText(const char* text) override;

  [[nodiscard]] CError* run() override;

  // Every kept line followed by a carriage return, then one more: the form a
  // window shows.
  CString getDisplayText();
  int32_t countLines();

private:
  pthread_mutex_t mLinesMutex;
  CStringArray mLines; // oldest first
};

} // namespace zan
