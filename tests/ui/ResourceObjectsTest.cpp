// The "font" and "imageset" objects: style slots filled from style children,
// the "file" handler with its read-only and empty-name guards, and the image
// lookup by set and range name from the shared object.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/ui/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using zan::CAttrValue;
using zan::CFont;
using zan::CFontObject;
using zan::CImage;
using zan::CImageSet;
using zan::CImageSetObject;
using zan::CObject;
using zantest::firstLine;
using zantest::linesOf;

namespace {

CImage* newImage(int32_t width)
{
  CImage* image = new CImage;
  zantest::setEncoded(*image->layers.addNew(), width, 1, 1, zantest::encodeBlock({{zantest::repeat(width, {})}}));
  return image;
}

class ResourceObjects : public zantest::ObjectWorld
{
protected:
  void SetUp() override
  {
    ObjectWorld::SetUp();
    static const zan::CCreatorEntry table[] = {
        {"font", &CFontObject::createObject, &CObject::initObjectClass},
        {"imageset", &CImageSetObject::createObject, &CImageSetObject::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    ASSERT_FALSE(folder.path().empty());
  }

  // A data set saved as a file of the folder; its path.
  std::string saveFile(const char* name, zan::CDataSet& set)
  {
    zan::CByteBuffer bytes;
    EXPECT_EQ(firstLine(set.saveToBuffer(bytes)), "");
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.chars(), std::streamsize(bytes.size()));
    return path;
  }

  std::string fontFile(const char* name, double ascent)
  {
    CFont font;
    EXPECT_EQ(firstLine(font.setImage(65, newImage(3))), "");
    font.ascent = ascent;
    return saveFile(name, font);
  }

  // A font object with its style children, not yet through initChilds.
  CFontObject* fontObject(const std::vector<std::pair<const char*, std::string>>& styles)
  {
    CObject* made = nullptr;
    EXPECT_EQ(firstLine(root->addChild(made, "font", "base", false)), "");
    EXPECT_EQ(firstLine(made->init()), "");
    EXPECT_EQ(firstLine(made->initAttrs()), "");
    for (const auto& style : styles) {
      CObject* child = add(made, style.first);
      set(child, "is-font-style", "true");
      set(child, "file", style.second.c_str());
    }
    return dynamic_cast<CFontObject*>(made);
  }

  CImageSetObject* setObject(CObject* parent, const char* name)
  {
    return dynamic_cast<CImageSetObject*>(add(parent, name, "imageset"));
  }

  zantest::TempFolder folder;
};

TEST_F(ResourceObjects, StyleChildrenFillTheirSlotsAndTheRestStayNull)
{
  CFontObject* font = fontObject({{"regular", fontFile("base.fnt", 14.5)}, {"bold", fontFile("base_b.fnt", 15.0)}});
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->getStyleCount(), 0); // zero-filled, no slots until initialised
  // Neither a child without the flag nor one with it false counts, whatever its name.
  set(add(font, "italic"), "file", "missing.fnt");
  CObject* off = add(font, "Bold");
  set(off, "is-font-style", "false");
  ASSERT_EQ(firstLine(font->initChilds()), "");
  EXPECT_EQ(font->getStyleCount(), 5);
  ASSERT_NE(font->getFont(CFontObject::kRegular), nullptr);
  ASSERT_NE(font->getFont(CFontObject::kBold), nullptr);
  EXPECT_EQ(font->getFont(CFontObject::kRegular)->ascent, 14.5);
  EXPECT_EQ(font->getFont(CFontObject::kBold)->ascent, 15.0);
  EXPECT_NE(font->getFont(CFontObject::kBold)->getImage(65), nullptr);
  for (int32_t style : {CFontObject::kBoldItalic, CFontObject::kItalic, CFontObject::kSuperscript})
    EXPECT_EQ(font->getFont(style), nullptr) << style;
  EXPECT_EQ(font->getFont(5), nullptr);

  // Again: the slots are refilled, not added to.
  ASSERT_EQ(firstLine(font->initChilds()), "");
  EXPECT_EQ(font->getStyleCount(), 5);
  EXPECT_EQ(font->getFont(CFontObject::kRegular)->ascent, 14.5);
}

TEST_F(ResourceObjects, AnUnknownStyleOrAFailedLoadStopsTheFontObject)
{
  CFontObject* font = fontObject({{"regular", fontFile("base.fnt", 14.5)}, {"Bold", fontFile("b.fnt", 1.0)}});
  const zan::CString fullName = font->getFullName();
  zan::CError* report = font->initChilds();
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> lines = linesOf(report);
  zan::CError::destroy(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unknown font style 'Bold'.");
  EXPECT_NE(lines[1].find("Sources/UI/Resources/FontObject.cpp( "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" // " + zantest::text(fullName)), std::string::npos) << lines[1];
  EXPECT_EQ(font->getFont(CFontObject::kRegular)->ascent, 14.5); // loaded before it stays

  CFontObject* missing = fontObject({{"superscript", folder.path() + "/none.fnt"}});
  report = missing->initChilds();
  ASSERT_NE(report, nullptr);
  const std::vector<std::string> missingLines = linesOf(report);
  zan::CError::destroy(report);
  EXPECT_NE(missingLines.back().find("FontObject.cpp( "), std::string::npos);
  EXPECT_NE(missingLines.back().find(" // " + zantest::text(missing->getFullName())), std::string::npos);
  ASSERT_NE(missing->getFont(CFontObject::kSuperscript), nullptr); // as far as it was read
  EXPECT_EQ(missing->getFont(CFontObject::kSuperscript)->getImageCount(), 0);
}

TEST_F(ResourceObjects, FileLoadsTheSetAndEmptyOrFailingNamesKeepIt)
{
  CImageSet source;
  ASSERT_EQ(firstLine(source.setImage(1, newImage(4))), "");
  const std::string path = saveFile("button.is", source);
  CImageSetObject* holder = setObject(root, "button");
  EXPECT_EQ(holder->getImageSet(), nullptr);
  set(holder, "file", path.c_str());
  CImageSet* loaded = holder->getImageSet();
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->getImage(1), nullptr);

  set(holder, "file", "");
  EXPECT_EQ(holder->getImageSet(), loaded);

  // A failure through the class record: the handler's report and exactly one
  // more line from the stub, without context.
  CAttrValue bad;
  bad.setText((folder.path() + "/none.is").c_str());
  const std::vector<std::string> direct = [&] {
    zan::CError* r = holder->setFile(bad);
    EXPECT_NE(r, nullptr);
    std::vector<std::string> l = linesOf(r);
    zan::CError::destroy(r);
    return l;
  }();
  const zan::CAttrHandler stub = holder->classAttrHandlers->find("file")->value;
  zan::CError* viaStub = stub(holder, bad);
  ASSERT_NE(viaStub, nullptr);
  const std::vector<std::string> lines = linesOf(viaStub);
  zan::CError::destroy(viaStub);
  ASSERT_EQ(lines.size(), direct.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), direct);
  EXPECT_NE(direct.back().find("ImageSetObject.cpp( "), std::string::npos) << direct.back();
  EXPECT_NE(direct.back().find(" // " + zantest::text(holder->getFullName())), std::string::npos) << direct.back();
  EXPECT_NE(lines.back().find("Sources/UI/Resources/ImageSetObject.cpp( "), std::string::npos) << lines.back();
  EXPECT_EQ(lines.back().find("//"), std::string::npos) << lines.back();
  EXPECT_EQ(holder->getImageSet(), loaded);

  // Read-only: even a bad name changes nothing and does not fail.
  holder->readOnly = 1;
  EXPECT_EQ(holder->setFile(bad), nullptr);
  EXPECT_EQ(holder->getImageSet(), loaded);
}

TEST_F(ResourceObjects, FindImageLooksUpSetsBelowTheSharedObject)
{
  CImageSet source;
  ASSERT_EQ(firstLine(source.setImage(0, newImage(1))), "");
  ASSERT_EQ(firstLine(source.setImage(1, newImage(2))), "");
  ASSERT_EQ(firstLine(source.setImage(11, newImage(12))), "");
  source.insertRange("").firstSlot = 1;
  source.insertRange("Pushed").firstSlot = 11;
  source.insertRange("Far").firstSlot = 500;
  const std::string path = saveFile("button.is", source);
  CObject* is = add(shared, "is");
  set(setObject(is, "button"), "file", path.c_str());
  setObject(is, "unloaded");
  add(is, "plain");
  CImageSet noZero;
  ASSERT_EQ(firstLine(noZero.setImage(3, newImage(3))), "");
  set(setObject(is, "sparse"), "file", saveFile("sparse.is", noZero).c_str());
  console.lines.clear();

  auto widthOf = [](const CImage* image) { return image ? image->layers[0].width : -1; };
  struct Case
  {
    const char* set;
    const char* image;
    bool fallback;
    int32_t width; // -1: null
  };
  const Case cases[] = {
      {"is.button", "Pushed", false, 12}, {"is.button", "", false, 2},   {"is.button", "", true, 2},
      {"is.button", "Nope", false, 1},    {"is.button", "Nope", true, 1}, {"is.button", "Far", false, -1},
      {"is.button", "Far", true, 1},      {"is.none", "", true, -1},      {"is.plain", "", true, -1},
      {"is.unloaded", "", true, -1},      {"is.sparse", "", true, -1},   {"is.sparse", "", false, -1},
      {"", "", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.image + (c.fallback ? " with fallback" : ""));
    EXPECT_EQ(widthOf(CImageSetObject::findImage(c.set, c.image, c.fallback)), c.width);
  }
  EXPECT_EQ(console.lines, (std::vector<std::string>{"Range not found <Nope>", "Range not found <Nope>"}));
}

TEST_F(ResourceObjects, DestroyingTheObjectsFreesWhatTheyLoaded)
{
  CImageSet source;
  ASSERT_EQ(firstLine(source.setImage(2, newImage(7))), "");
  const std::string setPath = saveFile("set.is", source);
  const std::string fontPath = fontFile("base.fnt", 1.0);
  const uint64_t before = zan::CMemPool::countLiveBlocks();
  CImageSetObject* holder = setObject(root, "holder");
  set(holder, "file", setPath.c_str());
  set(holder, "file", setPath.c_str()); // the first set goes
  CFontObject* font = fontObject({{"regular", fontPath}, {"superscript", fontPath}});
  ASSERT_EQ(firstLine(font->initChilds()), "");
  CObject::destroyObject(holder);
  CObject::destroyObject(font);
  EXPECT_EQ(zan::CMemPool::countLiveBlocks(), before);
}

} // namespace
