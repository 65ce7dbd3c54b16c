#include "Sources/Core/Runtime/Clipboard.h"

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Platform/ClipboardService.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace zan {

namespace {

// Texts of 2^31 bytes or more do not fit a string's length.
constexpr size_t kMaxTextBytes = 0x7FFFFFFF;

std::atomic<CClipboardService*> gService{nullptr};

CClipboardService& service()
{
  static CInProcessClipboard inProcess;
  CClipboardService* installed = gService.load(std::memory_order_acquire);
  return installed ? *installed : inProcess;
}

} // namespace

void CClipboard::getText(CString& out)
{
  out = gEmptyString;
  std::string bytes;
  EClipboardEncoding encoding = EClipboardEncoding::kUtf8;
  if (!service().getText(bytes, encoding) || bytes.empty() || bytes.size() > kMaxTextBytes)
    return;
  if (encoding == EClipboardEncoding::kUtf8) {
    out.setUTF8(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  } else {
    out.setLength(uint32_t(bytes.size()), false);
    std::memcpy(out.narrow(), bytes.data(), bytes.size());
  }
}

void CClipboard::setText(const CString& text)
{
  const CByteBuffer utf8 = text.toUTF8();
  // The buffer counts the terminating zero, the clipboard does not.
  const size_t n = utf8.size() ? size_t(utf8.size() - 1) : 0;
  service().setText(reinterpret_cast<const char*>(utf8.data()), n);
}

void CClipboard::setService(CClipboardService* installed)
{
  gService.store(installed, std::memory_order_release);
}

} // namespace zan
