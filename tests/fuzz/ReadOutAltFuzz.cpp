// A focused editable read-out driven by outside bytes: typed keys (any code,
// the private key codes with Ctrl and Shift), pointer presses, drags and
// releases, pastes of clipboard texts of any code units up to 64 KiB, copy,
// undo, caret ticks, on-screen keys, focus and blur, new titles, layouts and
// prepares. After every step the caret and both selection ends lie in
// -1 .. length, the character boundaries match the text, and a shown caret
// lies inside the box (also without a left border).
//
// Input: a settings byte (scale 2, left border 0 or 4, digits only, a length
// limit of 12, select all on focus, 64 KiB pastes allowed), then steps of
// four bytes: what, and three argument bytes.

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Layout/ViewArea.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Text/ReadOutAlt.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/ui/text/SyntheticFont.h"
#include "tests/ui/window/ShellRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using zanfuzz::check;
using zanfuzz::makeChild;

// The window events a read-out runs, answered with success.
struct Renderer : viewtest::ShellRenderer
{
  static zan::CObject* createObject() { return createInPool<Renderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CWindowRenderer::initObjectClass(record);
    for (const char* name : {"change-key-focus", "focus-lost"})
      record->events.bindWithParams(name, [](zan::CObject*, zan::CAttrList&) -> zan::CError* { return nullptr; });
  }
};

const zan::CCreatorEntry kTable[] = {
    {"font", &zan::CFontObject::createObject, &zan::CObject::initObjectClass},
    {"test:renderer", &Renderer::createObject, &Renderer::initObjectClass},
    {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
    {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
    {"ui:readout-alt", &zan::CReadOutAlt::createObject, &zan::CReadOutAlt::initObjectClass},
    {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
    {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
    {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr}};

void run(zan::CObject* o, const char* event, std::initializer_list<std::pair<const char*, std::string>> parameters)
{
  zan::CAttrList list;
  for (const auto& p : parameters)
    list.findOrInsert(p.first)->value.setText(p.second.c_str());
  zan::CError::destroy(o->runEvent(event, list));
}

// The font's stream form, in the fuzzing process's file.
const std::string& fontFile()
{
  static const std::string path = [] {
    std::unique_ptr<zan::CFont> font(texttest::makeFont(200, 7.5));
    zan::CByteBuffer bytes;
    zan::CError::destroy(font->saveToBuffer(bytes));
    return zanfuzz::writeTempFile(reinterpret_cast<const uint8_t*>(bytes.chars()), size_t(bytes.size()));
  }();
  return path;
}

// A clipboard text of n units from a seed: any 24-bit code, the null unit
// and negative units included.
zan::CString clipText(int32_t n, uint32_t seed)
{
  zan::CString text;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t kind = seed >> 30;
    const int32_t unit = kind == 0 ? int32_t((seed >> 8) & 0xFFFFFF)
                         : kind == 1 ? int32_t(32 + (seed >> 16) % 96)
                         : kind == 2 ? int32_t((seed >> 16) % 0x110000) - 16
                                     : int32_t('0' + (seed >> 16) % 10);
    text.appendUnit(unit);
  }
  return text;
}

bool inRange(int32_t index, int32_t length)
{
  return index >= -1 && index <= length;
}

void checkState(zan::CReadOutAlt* r, double width, double left, double right)
{
  const int32_t n = r->editText().length();
  check(inRange(r->caret(), n));
  check(inRange(r->selStart(), n));
  check(inRange(r->selEnd(), n));
  check(r->charXs().count() == n + 1);
  for (int32_t i = 1; i < r->charXs().count(); ++i)
    check(r->charXs()[i] >= r->charXs()[i - 1]);
  if (r->maxParagraphLength() > 0)
    check(n <= r->maxParagraphLength());
  const double* c = r->caretRect();
  if (c[2] > 0.0) {
    const double w = c[2];
    check(c[0] >= left - w - 1e-9);
    check(c[0] <= width - right + w + 1e-9);
  }
}

const char* const kKeys[] = {"OK", "Cancel", "Bkspace", "Tab", "CAPS", "A", "z", "7", " ", "é"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 1 << 12)
    return 0;
  static bool registered = false;
  if (!registered) {
    zan::CError::destroy(zan::CCreatorRegistry::registerCreators(kTable));
    registered = true;
  }
  const std::string& fontPath = fontFile();
  zanfuzz::FuzzObjectWorld world;
  const uint8_t settings = data[0];
  zan::CObject* ui = makeChild(world.root, "content", "ui", {});
  makeChild(ui, "ui:window-shared-data", "window-shared-data", {});
  makeChild(ui, "ui:dynamic-palette", "palette", {});
  makeChild(ui, "ui:global-settings", "global-settings", {});
  makeChild(ui, "test:renderer", "renderer", {});
  zan::CObject* font = makeChild(ui, "font", "font", {}, false);
  check(font != nullptr);
  makeChild(font, "content", "regular", {{"is-font-style", "true"}, {"file", fontPath}});
  zan::CError::destroy(font->initChilds());
  makeChild(world.root, "content", "caps", {{"is-active", "0"}});
  auto* root = static_cast<zan::CView*>(makeChild(
      ui, "ui:view", "root", {{"is-root-view", "1"}, {"window", "ui.renderer"}, {"width", "160"}, {"height", "40"}}));
  if (settings & 1) {
    root->area()->scaleRecord()->drawingScale = 2.0;
    root->area()->setPixelScale(2.0, 2.0);
  }
  const bool noLeftBorder = (settings & 2) == 0;
  auto* r = static_cast<zan::CReadOutAlt*>(
      makeChild(root, "ui:readout-alt", "r",
                {{"font-name", "ui.font"},
                 {"text-color", "Text"},
                 {"title", "12.5 dB"},
                 {"word-break-chars", " ."},
                 {"accept-chars", (settings & 4) ? "0123456789" : ""},
                 {"max-paragraph-length", (settings & 8) ? "12" : "0"},
                 {"is-select-all-on-focus", (settings & 16) ? "1" : "0"},
                 {"tab-group", "g"},
                 {"value-list-manual-tag", "ui:value-list-manual"},
                 {"inner-border", noLeftBorder ? "L0 R2 T1 B1" : "L4 R2 T1 B1"},
                 {"placement", "overlay"},
                 {"width", "120"},
                 {"height", "20"}}));
  check(r != nullptr);
  zan::CError::destroy(root->updateLayout());
  run(r, "focus", {{"is-tab", "0"}});
  int32_t bigPastes = 0;
  size_t last = size;

  for (size_t i = 1; i + 4 <= last; i += 4) {
    const uint8_t what = data[i] % 14;
    const uint8_t a = data[i + 1];
    const uint8_t b = data[i + 2];
    const uint8_t c = data[i + 3];
    switch (what) {
    case 0:
    case 1: {
      const int32_t code = (c & 1) ? 0xE000 + a % 0x1C : (c & 2) ? a * 256 + b : 32 + a % 96;
      run(r, "key-press", {{"keycode", std::to_string(code)},
                           {"is-ctrl", (b & 1) ? "1" : "0"},
                           {"is-shift", (b & 2) ? "1" : "0"}});
      break;
    }
    case 2:
      run(r, "mouse-press", {{"x", std::to_string(int(a) - 30)}, {"is-double-click", (c & 1) ? "1" : "0"}});
      break;
    case 3:
      run(r, "mouse-move", {{"x", std::to_string(int(a) - 30)}});
      break;
    case 4:
      run(r, "mouse-release", {});
      break;
    case 5: {
      // One text of 64 KiB per input at most, with the settings' leave, and
      // a few steps after it, so that each input stays fast.
      const bool big = (settings & 32) != 0 && c == 0xFF && bigPastes == 0;
      if (big) {
        bigPastes = 1;
        last = std::min(size, i + 4 * 4);
      }
      zan::CClipboard::setText(clipText(big ? 65536 : a % 40, uint32_t(b) << 8 | c));
      if (b & 1)
        run(r, "paste", {});
      else
        run(r, "key-press", {{"keycode", std::to_string(zan::CTextWrapper::kKeyPaste)}});
      break;
    }
    case 6:
      run(r, "copy", {});
      break;
    case 7:
      run(r, "cursor-timer", {});
      break;
    case 8:
      run(r, "virtual-keyboard-press",
          {{"key", kKeys[a % (sizeof kKeys / sizeof kKeys[0])]}, {"caps-button", (c & 1) ? "caps" : ""}});
      break;
    case 9:
      run(r, "focus", {{"is-tab", (a & 1) ? "1" : "0"}});
      break;
    case 10:
      run(r, "blur", {});
      break;
    case 11: {
      zan::CString title = clipText(a % 30, uint32_t(b) << 8 | c);
      zan::CError::destroy(r->setAttrString("title", title, true));
      break;
    }
    case 12:
      zan::CError::destroy(root->updateLayout());
      break;
    default:
      r->prepare();
      check(r->glyphDraws().count() <= r->editText().length() + 3);
      break;
    }
    const zan::CViewArea* area = r->area();
    checkState(r, area->totalRect().width, area->value(zan::CViewArea::kInnerLeft),
               area->value(zan::CViewArea::kInnerRight));
  }
  return 0;
}
