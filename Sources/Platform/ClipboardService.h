#pragma once
// The system clipboard's plain text, behind one small interface. Until a
// window owns the X11 CLIPBOARD selection (and whenever there is no display)
// the in-process clipboard serves, so copy and paste inside the module work.

#include "Sources/Platform/LockNames.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace zan {

enum class EClipboardEncoding
{
  kUtf8,
  kLatin1, // one byte per character, as X11's STRING target
};

class CClipboardService
{
public:
  virtual ~CClipboardService() = default;
  // The clipboard's text in the best encoding offered; false when it holds
  // no text (nothing, or only other kinds of data).
  virtual bool getText(std::string& bytes, EClipboardEncoding& encoding) = 0;
  // Replaces the clipboard's content with UTF-8 text.
  virtual void setText(const char* utf8, size_t count) = 0;
};

class CInProcessClipboard : public CClipboardService
{
public:
  bool getText(std::string& bytes, EClipboardEncoding& encoding) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mHasText)
      return false;
    bytes = mText;
    encoding = EClipboardEncoding::kUtf8;
    return true;
  }

  void setText(const char* utf8, size_t count) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mText.assign(utf8, count);
    mHasText = true;
  }

private:
  CNamedMutex mMutex{"in-process clipboard mutex"};
  std::string mText;
  bool mHasText = false;
};

} // namespace zan
