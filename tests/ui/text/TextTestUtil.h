#pragma once
// Fixtures of the text tests: synthetic fonts (a glyph in every slot with
// one fixed advance), image sets below the shared object ("is.button" with
// the rule and a few icons, "set" with a range "r"), a recording owner for
// the wrapper, and key helpers.

#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Other/Raster/Font.h"
#include "Sources/Other/Raster/ImageSet.h"
#include "Sources/UI/Resources/FontObject.h"
#include "Sources/UI/Resources/ImageSetObject.h"
#include "Sources/UI/Text/TextWrapper.h"
#include "tests/core/ObjectTestUtil.h"
#include "tests/core/TempFolder.h"
#include "tests/ui/ImageTestUtil.h"
#include "tests/ui/text/SyntheticFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace texttest {

inline zan::CString wide(std::initializer_list<int32_t> units)
{
  zan::CString s;
  for (int32_t u : units)
    s.appendUnit(u);
  return s;
}

inline std::string text(const zan::CString& s)
{
  return s.getNarrow().narrow();
}

// Records what the wrapper asks of its view.
struct FakeOwner : zan::CTextWrapperOwner
{
  double scale = 1.0;
  int highlightUpdates = 0;
  int rects = 0;
  int fullRedraws = 0;
  int areaChanges = 0;

  double textScale() override { return scale; }
  void updateHighlightAreas() override { ++highlightUpdates; }
  void invalidateTextRect(double, double, double, double) override { ++rects; }
  void invalidateText() override { ++fullRedraws; }
  void markTextAreaChanged() override { ++areaChanges; }
};

// Image sets as the definition data would load them.
class ImageSetFixtures
{
public:
  void addSets(zantest::ObjectWorld& world, zan::CObject* shared)
  {
    static const zan::CCreatorEntry table[] = {
        {"imageset", &zan::CImageSetObject::createObject, &zan::CImageSetObject::initObjectClass},
        {"font", &zan::CFontObject::createObject, &zan::CObject::initObjectClass},
        {"", nullptr, nullptr}};
    zan::CError* e = zan::CCreatorRegistry::registerCreators(table);
    ASSERT_EQ(zantest::firstLine(e), "");
    zan::CImageSet button;
    addImage(button, 0, newImage(5, 5), "");
    addImage(button, 1, newImage(40, 3), "HR");
    addImage(button, 2, newImage(6, 6), "DynListCircle");
    addImage(button, 3, newImage(7, 7), "ArrowSm");
    addImage(button, 4, newImage(9, 30), "IconRMB");
    zan::CImageSet set;
    addImage(set, 0, newImage(8, 8), "");
    addImage(set, 1, newImage(11, 10), "r");
    zan::CObject* is = world_add(world, shared, "is", "content");
    setFile(world, world_add(world, is, "button", "imageset"), save("button.is", button));
    setFile(world, world_add(world, shared, "set", "imageset"), save("set.is", set));
  }

private:
  static void addImage(zan::CImageSet& set, uint32_t slot, zan::CImage* image, const char* range)
  {
    EXPECT_EQ(zantest::firstLine(set.setImage(slot, image)), "");
    if (*range)
      set.insertRange(range).firstSlot = slot;
  }

  std::string save(const char* name, zan::CImageSet& set)
  {
    zan::CByteBuffer bytes;
    EXPECT_EQ(zantest::firstLine(set.saveToBuffer(bytes)), "");
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.chars(), std::streamsize(bytes.size()));
    return path;
  }

  static zan::CObject* world_add(zantest::ObjectWorld&, zan::CObject* parent, const char* name, const char* tag)
  {
    zan::CObject* child = nullptr;
    EXPECT_EQ(zantest::firstLine(parent->addChild(child, tag, name, false)), "");
    EXPECT_EQ(zantest::firstLine(child->init()), "");
    EXPECT_EQ(zantest::firstLine(child->initAttrs()), "");
    EXPECT_EQ(zantest::firstLine(child->initChilds()), "");
    return child;
  }

  static void setFile(zantest::ObjectWorld&, zan::CObject* o, const std::string& path)
  {
    EXPECT_EQ(zantest::firstLine(o->setAttribute("file", path.c_str(), true)), "");
  }

  zantest::TempFolder folder;
};

} // namespace texttest

namespace texttest {

// A "font" object (the type registered by ImageSetFixtures) whose regular style is the font (saved to a file of
// folder and loaded back, as the definition data does).
inline zan::CFontObject* fontObject(zantest::ObjectWorld&, zan::CObject* parent, const char* name, zan::CFont& font,
                                    zantest::TempFolder& folder)
{
  zan::CByteBuffer bytes;
  EXPECT_EQ(zantest::firstLine(font.saveToBuffer(bytes)), "");
  const std::string path = folder.path() + "/" + name + ".fnt";
  std::ofstream(path, std::ios::binary).write(bytes.chars(), std::streamsize(bytes.size()));
  zan::CObject* made = nullptr;
  EXPECT_EQ(zantest::firstLine(parent->addChild(made, "font", name, false)), "");
  EXPECT_EQ(zantest::firstLine(made->init()), "");
  EXPECT_EQ(zantest::firstLine(made->initAttrs()), "");
  zan::CObject* style = nullptr;
  EXPECT_EQ(zantest::firstLine(made->addChild(style, "content", "regular", false)), "");
  EXPECT_EQ(zantest::firstLine(style->init()), "");
  EXPECT_EQ(zantest::firstLine(style->setAttribute("is-font-style", "true", true)), "");
  EXPECT_EQ(zantest::firstLine(style->setAttribute("file", path.c_str(), true)), "");
  EXPECT_EQ(zantest::firstLine(made->initChilds()), "");
  return dynamic_cast<zan::CFontObject*>(made);
}

} // namespace texttest
