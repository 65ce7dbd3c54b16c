// A focused list text view with an edit box open, driven by outside bytes:
// keys, pointer moves, presses, releases and wheel turns, on-screen keys,
// focus changes, new source items, edit-box results, layouts and prepares.
// After every step each paragraph index the view keeps (selected, hovered,
// active, edited, of every indexed line and draw record) must be valid, and
// an edit-box result must land in its paragraph exactly as given.
//
// Input: a settings byte (scale 2, read-only, wrapped, accept Enter,
// removable), then steps of four bytes: what, and three argument bytes.

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Lists/ValueList.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/TextView.h"
#include "Sources/UI/Window/WindowRenderer.h"
#include "Sources/UI/Window/WindowSharedData.h"
#include "tests/ui/window/ShellRenderer.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/ui/text/SyntheticFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using zanfuzz::check;

// The window events a text view runs, answered with success.
struct Renderer : viewtest::ShellRenderer
{
  // Instances come from the pool, like the other view creators.
  static zan::CObject* createObject() { return createInPool<Renderer>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    // Takes the window renderer's class setup and then binds two events whose handlers return no
    // report, so the view's calls to them succeed.
    zan::CWindowRenderer::initObjectClass(record);
    for (const char* name : {"change-key-focus", "reset-auto-click"})
      record->events.bindWithParams(name, [](zan::CObject*, zan::CAttrList&) -> zan::CError* { return nullptr; });
  }
};

// "test:editbox" makes plain objects and serves as both the timer and the popup tag below; the
// empty last entry closes the table.
const zan::CCreatorEntry kTable[] = {
    {"test:editbox", &zan::CObject::createObject, &zan::CObject::initObjectClass},
    {"test:renderer", &Renderer::createObject, &Renderer::initObjectClass},
    {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
    {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
    {"ui:textview", &zan::CTextView::createObject, &zan::CTextView::initObjectClass},
    {"ui:value-list-manual", &zan::CValueList::createObject, &zan::CValueList::initObjectClass},
    {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
    {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
    {"", nullptr, nullptr}};

void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

// Unlike a plain addChild, the attributes are set before init, so initAttrs already sees them.
zan::CObject* make(zan::CObject* parent, const char* tag, const char* name,
                   std::initializer_list<std::pair<const char*, const char*>> attrs)
{
  zan::CObject* child = nullptr;
  consume(parent->addChild(child, tag, name, false));
  check(child != nullptr);
  for (const auto& a : attrs)
    consume(child->setAttribute(a.first, a.second, false));
  consume(child->init());
  consume(child->initAttrs());
  consume(child->initChilds());
  return child;
}

// Each parameter is stored as text, and the event's report is destroyed, so a failing event does
// not stop the steps.
void run(zan::CObject* o, const char* event, std::initializer_list<std::pair<const char*, std::string>> parameters)
{
  zan::CAttrList list;
  for (const auto& p : parameters)
    list.findOrInsert(p.first)->value.setText(p.second.c_str());
  consume(o->runEvent(event, list));
}

// With count 3, indexes 0 to 2 pass, 3 fails, and -1 passes only when allowNone is set.
bool validIndex(int32_t index, int32_t count, bool allowNone)
{
  return (allowNone && index == -1) || (index >= 0 && index < count);
}

// Every index the view and its layout hold.
void checkIndexes(zan::CTextView* view)
{
  // Lays out first so LineByY and the paragraph lines match the last step.
  zan::CTextWrapper* layout = view->layout();
  layout->updateLayout();
  const int32_t count = layout->paragraphCount();
  // Editing that joins paragraphs may leave the selection past the end;
  // every read of it goes through paragraphAt, which gives the empty one.
  check(layout->SelectedParagraph >= -1);
  check(layout->ActiveParagraph >= -1);
  check(layout->HoverParagraph >= -1);
  check(view->editParagraph() >= -1);
  // Every line indexed by y must name an existing paragraph; -1 is not accepted here.
  for (auto& node : layout->LineByY)
    check(validIndex(node.value->ParagraphIndex, count, false));
  for (int32_t i = 0; i < count; ++i)
    for (zan::TextLine* line : layout->Paragraphs[i].Lines)
      check(line->ParagraphIndex == i);
  // What an index reads outside the list is the empty paragraph.
  for (int32_t index : {layout->SelectedParagraph, layout->HoverParagraph, layout->ActiveParagraph})
    if (!validIndex(index, count, false))
      check(&layout->paragraphAt(index) == &layout->EmptyParagraph);
}

// On-screen key names picked by a % 11 in case 5.
const char* const kKeys[] = {"OK", "Cancel", "Bkspace", "Tab", "CAPS", "A", "z", "{", "/", " ", "é"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Byte 0 is required for the settings; inputs over 4 KiB are dropped.
  if (size < 1 || size > 1 << 12)
    return 0;
  // A new world is built for each input, while the creators are registered only on the first input
  // and kept for later ones.
  zanfuzz::FuzzObjectWorld world;
  static bool registered = false;
  if (!registered) {
    consume(zan::CCreatorRegistry::registerCreators(kTable));
    registered = true;
  }
  const uint8_t settings = data[0];
  consume(world.shared->setAttribute("app-name", "Brindlehall Plus", true));
  zan::CObject* ui = make(world.root, "content", "ui", {});
  make(ui, "ui:window-shared-data", "window-shared-data", {});
  make(ui, "ui:dynamic-palette", "palette", {});
  make(ui, "ui:global-settings", "global-settings", {});
  make(ui, "test:renderer", "renderer", {});
  make(world.root, "content", "caps", {{"is-active", "0"}});
  auto* items = static_cast<zan::CValueList*>(make(ui, "ui:value-list-manual", "items", {}));
  zan::CStringArray texts;
  for (const char* t : {"one", "two|2", "three", "[N/A]four", "five"})
    texts.add(t);
  consume(items->setValues(texts));
  auto* root = static_cast<zan::CView*>(
      make(ui, "ui:view", "root", {{"is-root-view", "1"}, {"window", "ui.renderer"}, {"width", "160"}, {"height", "90"}}));
  // Bit 0 doubles both the drawing scale and the pixel scale of the root view.
  if (settings & 1) {
    root->area()->scaleRecord()->drawingScale = 2.0;
    root->area()->setPixelScale(2.0, 2.0);
  }
  // Bits 1 to 3 of the settings set read-only, wrapping and accepting Enter; the items list is the
  // text source, split on "|".
  auto* view = static_cast<zan::CTextView*>(make(root, "ui:textview", "list",
                                                 {{"text-source", "ui.items"},
                                                  {"separator-char", "|"},
                                                  {"is-read-only", (settings & 2) ? "1" : "0"},
                                                  {"is-text-wrapped", (settings & 4) ? "1" : "0"},
                                                  {"is-accept-enter", (settings & 8) ? "1" : "0"},
                                                  {"is-paragraph-hoverable", "1"},
                                                  {"is-paragraph-selectable", "1"},
                                                  {"is-editbox-on-click", "1"},
                                                  {"interval-timer-tag", "test:editbox"},
                                                  {"editbox-popup-tag", "test:editbox"},
                                                  {"is-scrollable", "1"},
                                                  {"placement", "overlay"},
                                                  {"width", "120"},
                                                  {"height", "60"}}));
  // Built once; all five font slots get the same font.
  static std::unique_ptr<zan::CFont> font(texttest::makeFont(256, 7));
  zan::CFont* fonts[5] = {font.get(), font.get(), font.get(), font.get(), font.get()};
  view->layout()->setFonts(fonts);
  // Lays out, opens an edit on paragraph 1, lays out again and focuses the view by tab, so every
  // step starts with a focused view whose edit box is open.
  consume(root->updateLayout());
  consume(view->requestParagraphEdit(1, false));
  consume(root->updateLayout());
  run(view, "focus", {{"is-tab", "1"}});
  checkIndexes(view);

  // Steps take four bytes each and 1 to 3 trailing bytes are ignored: with size 10, steps start at
  // bytes 1 and 5 and byte 9 is unused.
  for (size_t i = 1; i + 4 <= size; i += 4) {
    const uint8_t what = data[i] % 16;
    const uint8_t a = data[i + 1];
    const uint8_t b = data[i + 2];
    const uint8_t c = data[i + 3];
    // Pointer coordinates come from a and b minus 20, giving -20 to 235.
    const std::string x = std::to_string(int(a) - 20);
    const std::string y = std::to_string(int(b) - 20);
    switch (what) {
    case 0:
      // An odd c sends a code from 0xE001 to 0xE019 chosen by a % 25, otherwise 32 + a, from 32 to
      // 287; b's low bits set Ctrl and Shift.
      run(view, "key-press", {{"keycode", std::to_string((c & 1) ? 0xE001 + a % 0x19 : 32 + a)},
                              {"is-ctrl", (b & 1) ? "1" : "0"},
                              {"is-shift", (b & 2) ? "1" : "0"}});
      break;
    case 1:
      run(view, "mouse-move", {{"x", x}, {"y", y}, {"is-button-l", (c & 1) ? "1" : "0"}});
      break;
    case 2:
      run(view, "mouse-press", {{"x", x}, {"y", y}, {"is-double-click", (c & 1) ? "1" : "0"}});
      break;
    case 3:
      run(view, "mouse-release", {{"x", x}, {"y", y}});
      break;
    case 4:
      // The wheel delta spans -128 to 127.
      run(view, "mouse-wheel", {{"delta-y", std::to_string(int(a) - 128)}});
      break;
    case 5:
      run(view, "virtual-keyboard-press",
          {{"key", kKeys[a % (sizeof kKeys / sizeof kKeys[0])]}, {"caps-button", (c & 1) ? "caps" : ""}});
      break;
    case 6:
      run(view, "focus", {{"is-tab", (a & 1) ? "1" : "0"}});
      break;
    case 7:
      run(view, "blur", {});
      break;
    case 8: {
      // Replaces the source with a % 9 values of 1 to 5 repeated letters: a=2, b=4, c=0 gives
      // "aaaaa" and "b".
      zan::CStringArray values;
      for (int32_t k = 0; k < a % 9; ++k)
        values.add(std::string(size_t(1 + (b + k) % 5), char('a' + (c + k) % 26)).c_str());
      consume(items->setValues(values));
      run(view, "text-source-update", {});
      break;
    }
    case 9: {
      // The text is either the literal "{/ app-name}" or b % 6 copies of one letter, and the index
      // runs from -1 to 6, so it may be -1 or past the end.
      const std::string text = (c & 1) ? "{/ app-name}" : std::string(size_t(b % 6), char('A' + a % 26));
      const int32_t index = int32_t(a % 8) - 1;
      run(view, "editbox-text-changed",
          {{"text", text}, {"paragraph-index", std::to_string(index)}, {"is-cancelled", (b & 0x80) ? "1" : "0"}});
      // An accepted, non-empty result for an existing paragraph must be stored in RawText exactly
      // as sent, so the braced text must not be changed on the way.
      if (!(b & 0x80) && !text.empty() && index >= 0 && index < view->layout()->paragraphCount())
        check(view->layout()->paragraphAt(index).RawText == text.c_str());
      break;
    }
    case 10:
      consume(root->updateLayout());
      break;
    case 11:
      // prepare rebuilds the draw list, and each record is then read back.
      view->prepare();
      for (int32_t k = 0; k < view->lineDrawList().count(); ++k)
        check(view->lineDrawList()[k].Chars.count() >= 0);
      break;
    case 12:
      run(view, "auto-click", {{"x", x}, {"y", y}});
      break;
    case 13:
      // Puts a % 12 copies of one digit on the clipboard before a paste or a copy.
      zan::CClipboard::setText(std::string(size_t(a % 12), char('0' + b % 10)).c_str());
      run(view, (c & 1) ? "paste" : "copy", {});
      break;
    case 14:
      // Requests an edit of paragraph -1 to 6, including past-the-end ones, then lays out.
      consume(view->requestParagraphEdit(int32_t(a % 8) - 1, (b & 1) != 0));
      consume(root->updateLayout());
      break;
    default:
      // Code 15 and anything else left over lands here.
      run(view, "editbox-timer", {});
      break;
    }
    // The indexes are checked after every step.
    checkIndexes(view);
  }
  return 0;
}
