#pragma once
// Plain text on the clipboard, for copy and paste in text views, controls
// and editors (main thread).

#include "Sources/Core/Runtime/String.h"

namespace zan {

class CClipboardService;

class CClipboard
{
public:
  // The clipboard's text, or the empty string.
  static void getText(CString& out);
  // Puts the text on the clipboard as UTF-8.
  static void setText(const CString& text);

  // Null goes back to the in-process clipboard. The service must outlive
  // its use; a window owning the system clipboard installs itself here.
  static void setService(CClipboardService* service);
};

} // namespace zan
