// The text wrapper over outside texts: markup paragraphs, a clipboard text
// and a sequence of edit commands and pointer actions, up to 64 KiB. After
// every step the caret, the selection ends, the lines and records must
// point inside their paragraphs, and the line list must be linked whole.
//
// Input: settings (4 bytes), then sections separated by 0xFF: the
// paragraphs (separated by 0xFE), the clipboard text, the commands (two
// bytes each: what, and a modifier or coordinate byte).

#include "Sources/Core/Objects/ObjectClass.h"
#include "Sources/Core/Runtime/Clipboard.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzObjectWorld.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/ui/text/SyntheticFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zan::CTextWrapper;
using zanfuzz::check;

// Owner hands the wrapper a text scale from the scale field and ignores every highlight,
// invalidation and change notice, so the fuzzer sees only the wrapper's own state.
struct Owner : zan::CTextWrapperOwner
{
  // The wrapper reads this through textScale; it is set from settings byte 3 bit 4 and changed
  // again by the default command case, which then calls refreshCaret.
  double scale = 1.0;
  double textScale() override { return scale; }
  void updateHighlightAreas() override {}
  void invalidateTextRect(double, double, double, double) override {}
  void invalidateText() override {}
  void markTextAreaChanged() override {}
};

// Reports from setup and commands are destroyed here instead of checked, so a failed step does not
// stop the run; only the check calls end it.
void consume(zan::CError* report)
{
  zan::CError::destroy(report);
}

// Builds a child with addChild and then runs init, initAttrs and initChilds in that order; the
// only hard requirement is that addChild produced an object.
zan::CObject* make(zan::CObject* parent, const char* tag, const char* name)
{
  zan::CObject* child = nullptr;
  consume(parent->addChild(child, tag, name, false));
  check(child != nullptr);
  consume(child->init());
  consume(child->initAttrs());
  consume(child->initChilds());
  return child;
}

// Image sets for the image tags, made once: "is.button" with the rule and
// a tall icon, "set" with a range "r".
struct ImageSets
{
  // Holds the shared node the image set objects hang under; ImageSets is allocated once and never
  // deleted, so this world stays for every later input.
  zanfuzz::FuzzObjectWorld world;

  // Registers the "imageset" creator before any is made, fills slots 0 to 2 with images of three
  // sizes, maps range "HR" to slot 1 and "r" to slot 2, saves the set to a temp file and points
  // both image set objects at it.
  ImageSets()
  {
    zan::CObject::initObjectClass(&zan::CObjectClass::rootClass());
    // The table closes with an empty tag and null functions, like the other creator tables.
    static const zan::CCreatorEntry table[] = {
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"", nullptr, nullptr}};
    consume(zan::CCreatorRegistry::registerCreators(table));
    zan::CImageSet set;
    consume(set.setImage(0, texttest::newImage(5, 5)));
    consume(set.setImage(1, texttest::newImage(40, 3)));
    consume(set.setImage(2, texttest::newImage(9, 30)));
    set.insertRange("HR").firstSlot = 1;
    set.insertRange("r").firstSlot = 2;
    zan::CByteBuffer bytes;
    consume(set.saveToBuffer(bytes));
    const std::string& path = zanfuzz::writeTempFile(bytes.data(), bytes.size());
    zan::CObject* is = make(world.shared, "content", "is");
    consume(make(is, "imageset", "button")->setAttribute("file", path.c_str(), true));
    consume(make(world.shared, "imageset", "set")->setAttribute("file", path.c_str(), true));
  }
};

// Copies the bytes as they are into a CString; the 64 KiB input cap keeps the size within int32_t.
zan::CString unitsOf(const uint8_t* data, size_t size)
{
  zan::CString s;
  s.appendBytes(reinterpret_cast<const char*>(data), int32_t(size));
  return s;
}

// Positions whose LineY finds no line are skipped. Otherwise the line's paragraph must exist, and
// Index may reach one past the shown length: for a shown text of 5, Index 0 to 6 passes.
void checkPosition(CTextWrapper& w, const zan::TextPosition& p)
{
  const zan::TextLine* line = w.findLine(p.LineY, false);
  if (!line)
    return;
  check(line->ParagraphIndex >= 0 && line->ParagraphIndex < w.paragraphCount());
  const int32_t shown = w.displayText(line->ParagraphIndex).length();
  check(p.Index <= uint32_t(shown) + 1);
}

// Lays out first so the lines match the latest edit, then walks every line in paragraph order.
// Prev must be the line walked just before, across paragraph borders too, and the last line's Next
// must be null, so the lines form one chain.
void checkLayout(CTextWrapper& w)
{
  w.updateLayout();
  const zan::TextLine* previous = nullptr;
  for (int32_t i = 0; i < w.paragraphCount(); ++i) {
    const zan::TextParagraph& p = w.paragraphAt(i);
    // Line and char indexes are held against displayText, while the length cap below is held
    // against the raw Text.
    const int32_t shown = w.displayText(i).length();
    if (w.MaxParagraphLength > 0)
      check(p.Text.length() <= w.MaxParagraphLength);
    for (const zan::TextLine* line : p.Lines) {
      check(line->ParagraphIndex == i);
      check(line->StartIndex >= 0 && line->StartIndex <= shown);
      check(line->Prev == previous);
      previous = line;
      for (const zan::TextChar& c : line->Chars) {
        check(c.TextIndex >= line->StartIndex && c.TextIndex < shown);
        // A char's StateIndex may be -1 or any index into its paragraph's StateNames.
        check(c.StateIndex >= -1 && c.StateIndex < p.StateNames.count());
      }
    }
  }
  check(!previous || previous->Next == nullptr);
  checkPosition(w, w.Caret);
  checkPosition(w, w.SelStart);
  checkPosition(w, w.SelEnd);
  check(w.HistoryIndex >= -1 && w.HistoryIndex < w.History.count());
}

// There are 24 codes, picked by what % 24 for command bytes 0 to 95: what 30 gives index 6,
// kKeyEnd.
const int32_t kCodes[] = {CTextWrapper::kKeyEscape,   CTextWrapper::kKeyForwardDelete, CTextWrapper::kKeyBackspace,
                          CTextWrapper::kKeyTab,      CTextWrapper::kKeyReturn,        CTextWrapper::kKeyHome,
                          CTextWrapper::kKeyEnd,      CTextWrapper::kKeyPageUp,        CTextWrapper::kKeyPageDown,
                          CTextWrapper::kKeyLeft,     CTextWrapper::kKeyRight,         CTextWrapper::kKeyUp,
                          CTextWrapper::kKeyDown,     CTextWrapper::kKeySelectAll,     CTextWrapper::kKeyCut,
                          CTextWrapper::kKeyCopy,     CTextWrapper::kKeyPaste,         CTextWrapper::kKeyUndo,
                          CTextWrapper::kKeyRedo,     ' ',                             '\n',
                          '[',                        ']',                             0x3A9};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Fewer than 4 bytes leaves no settings.
  if (size < 4 || size > 65536)
    return 0;
  // The font is built once, and the same font fills four of the five slots.
  static std::unique_ptr<zan::CFont> font(texttest::makeFont(256, 7.5));
  // Made on the first input and never freed, so the temp file and image set objects serve every
  // input.
  static ImageSets* sets = new ImageSets; // kept for the process
  (void)sets;
  Owner owner;
  CTextWrapper w(&owner);
  zan::CFont* fonts[5] = {font.get(), font.get(), nullptr, font.get(), font.get()};
  w.setFonts(fonts);
  // Byte 0 holds wrapping (bit 0), alignment 0 to 3 (bits 1-2), top alignment when bit 3 is clear,
  // password (bit 4) and read-only (bit 5); bits 6 and 7 go to beginEditing.
  w.setTextWrapped(data[0] & 1);
  w.setTextAlignment((data[0] >> 1) & 3);
  w.setTopAligned(!(data[0] & 8));
  w.IsPassword = (data[0] & 16) != 0;
  w.IsReadOnly = (data[0] & 32) != 0;
  w.IsParagraphHoverable = 1;
  w.IsParagraphSelectable = 1;
  // Byte 1 gives both the wrap width, doubled, and the height: 50 gives width 100 and height 50.
  w.setWrapWidth(data[1] * 2.0);
  w.setAvailableHeight(data[1]);
  // Byte 2's low nibble is the length cap 0 to 15, where 0 switches off the cap check, and its
  // high nibble minus 4 is the line height modifier -4 to 11: 0x3A gives cap 10 and modifier -1.
  w.MaxParagraphLength = data[2] & 15;
  w.setLineHeightModifier((data[2] >> 4) - 4);
  w.setParagraphSpacing(data[3] & 7);
  if (data[3] & 8)
    w.setAcceptChars("0123456789.,-\n[]BRIMG=#: ");
  owner.scale = data[3] & 16 ? 1.5 : 1.0;

  // Sections.
  std::vector<std::pair<size_t, size_t>> sections;
  // Splitting runs to i == size, so the last section closes without a trailing 0xFF and
  // sections[0] always exists; settings then 'a' FF FF 'b' gives (4,1), (6,0), (7,1).
  size_t start = 4;
  for (size_t i = 4; i <= size; ++i)
    if (i == size || data[i] == 0xFF) {
      sections.emplace_back(start, i - start);
      start = i + 1;
    }
  const auto& text = sections[0];
  size_t from = text.first;
  // The same split by 0xFE turns the first section into paragraphs, so an empty section still adds
  // one empty paragraph.
  for (size_t i = text.first; i <= text.first + text.second; ++i)
    if (i == text.first + text.second || data[i] == 0xFE) {
      w.addParagraph(unitsOf(data + from, i - from));
      from = i + 1;
    }
  // The clipboard is set on every input, to empty when no section is given, so each input starts
  // from its own clipboard.
  zan::CClipboard::setText(sections.size() > 1 ? unitsOf(data + sections[1].first, sections[1].second) : "");
  checkLayout(w);
  w.beginEditing(data[0] & 64, data[0] & 128);

  if (sections.size() > 2) {
    const uint8_t* commands = data + sections[2].first;
    // An odd trailing byte is ignored and at most 2000 commands run.
    const size_t count = sections[2].second / 2;
    for (size_t k = 0; k < count && k < 2000; ++k) {
      const uint8_t what = commands[2 * k];
      const uint8_t how = commands[2 * k + 1];
      // x covers -20 to 490 and y uses the low 7 bits for -10 to 371: how 0x85 gives x 246 and y
      // 5.
      const double x = how * 2.0 - 20;
      const double y = (how & 0x7F) * 3.0 - 10;
      bool finished = false;
      switch (what >> 5) {
      case 0:
      case 1:
      case 2:
        // Bytes 0 to 95 pick a code and pass the low two bits of how as the two flags.
        w.runEditCommand(kCodes[what % (sizeof kCodes / sizeof kCodes[0])], how & 1, how & 2, finished);
        break;
      case 3:
        // Bytes 96 to 127 type the characters 33 to 64, since what % 95 is 1 to 32 here.
        w.runEditCommand(32 + what % 95, false, false, finished);
        break;
      case 4:
        w.pressAt(how & 1, x, y);
        break;
      case 5:
        w.trackPointer(how & 1, x, y);
        break;
      case 6:
        w.pressParagraphAt(y);
        // how - 2 spans -2 to 253, so negative and past-the-end indexes reach selectParagraph.
        w.selectParagraph(how - 2);
        break;
      default:
        // An odd how makes how % 4 - 1 either 0 or 2; an even how switches the scale between 2.0
        // and 1.0.
        if (how & 1)
          w.setActiveParagraph(how % 4 - 1);
        else
          owner.scale = how & 2 ? 2.0 : 1.0;
        w.refreshCaret();
        break;
      }
      checkLayout(w);
    }
  }
  // Editing ends before the last check, so the state after endEditing must also hold.
  w.endEditing();
  checkLayout(w);
  return 0;
}
