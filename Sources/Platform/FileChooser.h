#pragma once
// The seam between the file dialog and whatever shows the user a file
// chooser: the dialog starts a chooser with a request id and hears back
// later, from the main loop, with a path list. The desktop chooser
// (DesktopFileChooser.h) is the real one; tests put a fake in its place.
// Texts are UTF-8. Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zan {

struct CFileChooserRequest
{
  enum Mode : uint32_t { kOpen = 0, kSave = 1, kFolder = 2 };

  uint32_t mode = kOpen;
  bool multiSelect = false; // open only
  std::string startFolder;  // where the chooser starts; empty for "."
  std::string fileName;     // the proposed name; empty for none
  // Extension without the dot, description; open and save only.
  std::vector<std::pair<std::string, std::string>> fileTypes;
};

struct CFileChooserAnswer
{
  enum Kind : uint8_t { kChosen, kCancelled, kFailed };

  Kind kind = kCancelled;
  // kChosen: one path, or for a multiple selection the folder of the first
  // file (no trailing "/") followed by the bare name of every file.
  std::vector<std::string> paths;
  // A line for the console; empty when there is nothing to say.
  std::string message;
};

class CFileChooser
{
public:
  using CAnswerCall = void (*)(void* context, uint32_t id, const CFileChooserAnswer& answer);

  virtual ~CFileChooser() = default;

  // Starts a chooser for request id; answer(context, id, ...) follows once,
  // from a later pass of the main loop, never inside this call. False when
  // nothing could be started (failure says why); no answer follows then.
  virtual bool start(uint32_t id, const CFileChooserRequest& request, CAnswerCall answer, void* context,
                     std::string& failure) = 0;
  // Ends every chooser still open; their answers never come. At unload.
  virtual void shutdown() = 0;
};

// A chooser's standard output (one absolute path a line, the last line feed
// optional) as a path list in the shape of CFileChooserAnswer::paths. False
// when it is no path list: nothing, an empty or relative line, a zero byte,
// or several paths where one was asked for.
bool parseChooserAnswer(const char* bytes, size_t size, bool multiSelect, std::vector<std::string>& paths);

} // namespace zan
