// Another X client for the clipboard tests, on our own clipboard code:
//   peer get             prints the CLIPBOARD text (UTF-8 asked first)
//   peer set TEXT        owns CLIPBOARD with TEXT, prints "ready", serves
//                        requests until it loses the selection (at most 20 s)
//   peer set-size N      the same with N bytes of 'x'
#include "Sources/Platform/X11/X11Clipboard.h"
#include "Sources/Platform/X11/X11Windows.h"

#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
  if (argc < 2)
    return 2;
  zan::CX11Windows windows;
  if (!windows.isOpen())
    return 3;
  zan::CX11Clipboard& clipboard = windows.clipboard();
  const std::string mode = argv[1];
  if (mode == "get") {
    std::string text;
    zan::EClipboardEncoding encoding = zan::EClipboardEncoding::kUtf8;
    if (!clipboard.getText(text, encoding))
      return 1;
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::string text;
  if (mode == "set" && argc > 2)
    text = argv[2];
  else if (mode == "set-size" && argc > 2)
    text.assign(size_t(std::strtoul(argv[2], nullptr, 10)), 'x');
  else
    return 2;
  clipboard.setText(text.data(), text.size());
  if (!clipboard.isOwner())
    return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  for (int rounds = 0; rounds < 2000 && clipboard.isOwner() && windows.isOpen(); ++rounds) {
    pollfd p = {windows.fd(), POLLIN, 0};
    poll(&p, 1, 10);
    windows.onReadable();
  }
  return 0;
}
