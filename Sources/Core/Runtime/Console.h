#pragma once
// The console writer: every diagnostic line of the framework goes to an
// optional sink and is appended to an optional log file. The product sets
// neither, so console text is discarded there.

#include "Sources/Core/Runtime/CheckedObject.h"

namespace zan {

// Receives every console text while registered.
class CConsole : public CCheckedObject
{
public:
  virtual ~CConsole() = default;
  virtual void clear() = 0;
  // text: zero-terminated UTF-8, without the line end.
  virtual void addText(const char* text) = 0;
};

// Any thread. The sink is called outside the console mutex; the log file is
// written under it and flushed after each text.
void writeConsole(const char* text, bool newline);
// Clears the sink; the next log write starts a new file.
void resetConsole();

// Null unregisters. The sink must outlive its registration.
void setConsoleSink(CConsole* sink);
// The log file, "" for none (the product's setting). The file is the
// module's own stream; the process's standard error is left alone.
void setConsoleLogPath(const char* path);
const char* getConsoleLogPath();

} // namespace zan
