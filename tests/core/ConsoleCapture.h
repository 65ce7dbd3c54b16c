/*
 * Sets itself as the console sink when constructed and clears the sink when destroyed, storing
 * each text under a mutex so texts() and count() can be called while other threads still write.
 */
#pragma once
// Collects console texts from any thread while alive.

#include "Sources/Core/Runtime/Console.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class ConsoleCapture : public zan::CConsole
{
public:
  ConsoleCapture() { zan::setConsoleSink(this); }
  ~ConsoleCapture() override { zan::setConsoleSink(nullptr); }

  // Clears are ignored, so texts captured before a resetConsole remain countable.
  void clear() override {}
  void addText(const char* text) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTexts.emplace_back(text);
  }

  std::vector<std::string> texts()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mTexts;
  }

  int count(const std::string& text)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return int(std::count(mTexts.begin(), mTexts.end(), text));
  }

private:
  std::mutex mMutex;
  std::vector<std::string> mTexts;
};
