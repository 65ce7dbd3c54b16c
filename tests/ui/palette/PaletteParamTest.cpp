// The palette on its UI parameter: a raw plug-in parameter through the
// interface client, as the editor binds "uicolor-params.palette".

#include "tests/ui/logic/UIParamTestUtil.h"
#include "tests/ui/palette/PaletteTestUtil.h"

#include "Sources/Core/Streams/ResourceReader.h"
#include "tools/palette/PaletteSubtree.h"

namespace zan {
extern const CResourceRow gPaletteParamFixtureResources[];
}

namespace {

using palettetest::makeBlob;
using uiparamtest::firstLine;
using uiparamtest::takeBaseLog;
using palettetest::Rgb;
using palettetest::shade;

// Records the palette's two events.
struct PaletteEvents : zan::CObject
{
  static zan::CObject* createObject() { return createInPool<PaletteEvents>(); }
  static void initObjectClass(zan::CObjectClass* record)
  {
    zan::CObject::initObjectClass(record);
    record->events.bindPlain("seen-updated", [](zan::CObject* o) -> zan::CError* {
      static_cast<PaletteEvents*>(o)->seen.push_back("updated");
      return nullptr;
    });
    record->events.bindPlain("seen-from-param", [](zan::CObject* o) -> zan::CError* {
      static_cast<PaletteEvents*>(o)->seen.push_back("from-param");
      return nullptr;
    });
  }
  std::vector<std::string> take() { return uiparamtest::takeLines(seen); }
  std::vector<std::string> seen;
};

class PaletteParamTest : public uiparamtest::UIParamWorld
{
protected:
  static void SetUpTestSuite() { zan::registerResourceTable(zan::gPaletteParamFixtureResources); }

  void SetUp() override
  {
    UIParamWorld::SetUp();
    zanpalette::registerPaletteTypes();
    static const zan::CCreatorEntry table[] = {
        {"test:palette-events", &PaletteEvents::createObject, &PaletteEvents::initObjectClass},
        {"", nullptr, nullptr}};
    ASSERT_EQ(firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    raw = bound("plugin.modMain.palette", "", zan::kParamRaw, "shared::text");
    ASSERT_NE(bridge("palette-bridge", "plugin.modMain.palette"), nullptr);
    ASSERT_EQ(firstLine(editor.top->loadXMLData("PaletteParamFixture.xml", false)), "");
    palette = dynamic_cast<zan::CDynamicPalette*>(editor.top->findObject(".palette"));
    ASSERT_NE(palette, nullptr);
    param = dynamic_cast<zan::CUIParam*>(palette->findObject(".ui-param-palette"));
    ASSERT_NE(param, nullptr);
    seen = static_cast<PaletteEvents*>(add(editor.top, "seen", "test:palette-events"));
    seen->listenObject(palette->getFullName(), "dynamic-palette-updated", "seen-updated");
    seen->listenObject(palette->getFullName(), "palette-updated-from-param", "seen-from-param");
    takeBaseLog();
  }

  // A value set from elsewhere (a preset, the host): through a second
  // bridge of the same parameter, as another editor would.
  void setFromElsewhere(const std::vector<uint8_t>& blob)
  {
    if (!other)
      other = bridge("other-bridge", "plugin.modMain.palette");
    zan::CByteBuffer data;
    data.setSize(uint32_t(blob.size()));
    std::copy(blob.begin(), blob.end(), data.data());
    other->setValueData(0, 0, 0, data);
    pull();
  }

  std::vector<uint8_t> value()
  {
    const zan::CByteBuffer* data = param->getValueData(0, 0);
    return data ? std::vector<uint8_t>(data->data(), data->data() + data->size()) : std::vector<uint8_t>{};
  }

  std::vector<uint8_t> written()
  {
    zan::CByteBuffer b;
    palette->writeBlob(b);
    return palettetest::bytesOf(b);
  }

  zan::CDynamicColor* color(const char* name) { return palette->findColor(name); }

  zan::CAudioParam* raw = nullptr;
  zan::CParamBridge* other = nullptr;
  zan::CDynamicPalette* palette = nullptr;
  zan::CUIParam* param = nullptr;
  PaletteEvents* seen = nullptr;
};

TEST_F(PaletteParamTest, AValueFromElsewhereIsAppliedAndTold)
{
  // The parameter's empty default computes nothing.
  EXPECT_TRUE(palette->active);
  EXPECT_EQ(shade(palette->getColor("Panel", 0), 255), (Rgb{64, 64, 64}));

  setFromElsewhere(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}}));
  EXPECT_EQ(shade(palette->getColor("Panel", 0), 255), (Rgb{16, 32, 48}));
  EXPECT_EQ(shade(palette->getColor("Border", 0), 255), (Rgb{63, 62, 43})); // reset to its default
  EXPECT_EQ(seen->take(), (std::vector<std::string>{"updated", "from-param"}));
}

TEST_F(PaletteParamTest, AColourEditIsWrittenInOneGesture)
{
  setFromElsewhere(makeBlob({}));
  seen->take();
  takeBaseLog();

  ASSERT_EQ(firstLine(color("Border")->setAttribute("tone", "aabbcc", true)), "");
  const std::vector<std::string> log = takeBaseLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("create #1 ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("change #1 g0 0+1", 0), 0u) << log[1];
  EXPECT_EQ(log[2].rfind("submit #1 ", 0), 0u) << log[2];
  EXPECT_EQ(value(), written());
  // The bridge hands the palette's own change straight back: not applied
  // again, only the edit is told.
  EXPECT_EQ(seen->take(), (std::vector<std::string>{"updated"}));
  EXPECT_EQ(shade(palette->getColor("Border", 0), 255), (Rgb{170, 187, 204}));

  // A setting given its own value computes and writes nothing.
  ASSERT_EQ(firstLine(color("Border")->setAttrDouble("contrast", 0.5, true)), "");
  EXPECT_TRUE(takeBaseLog().empty());
  EXPECT_TRUE(seen->take().empty());
}

// Edits inside a change batch (nested as callers nest them) reach the
// parameter in one gesture and are told once, at the outermost end.
TEST_F(PaletteParamTest, EditsOfABatchAreWrittenAndToldOnceAtItsEnd)
{
  setFromElsewhere(makeBlob({}));
  seen->take();
  takeBaseLog();

  palette->beginChanges();
  palette->beginChanges();
  ASSERT_EQ(firstLine(color("Border")->setAttribute("tone", "aabbcc", true)), "");
  ASSERT_EQ(firstLine(palette->endChanges()), "");
  ASSERT_EQ(firstLine(color("Panel")->setAttrDouble("contrast", 0.7, true)), "");
  EXPECT_TRUE(takeBaseLog().empty()) << "nothing written before the outermost end";
  EXPECT_TRUE(seen->take().empty());
  EXPECT_EQ(shade(palette->getColor("Border", 0), 255), (Rgb{170, 187, 204})) << "computed at once";
  ASSERT_EQ(firstLine(palette->endChanges()), "");
  const std::vector<std::string> log = takeBaseLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].rfind("change #1 g0 0+1", 0), 0u) << log[1];
  EXPECT_EQ(value(), written());
  EXPECT_EQ(seen->take(), (std::vector<std::string>{"updated"}));

  // A batch in which nothing recomputes writes and tells nothing; an end
  // without a begin is no batch.
  palette->beginChanges();
  ASSERT_EQ(firstLine(color("Border")->setAttrDouble("contrast", 0.5, true)), "");
  ASSERT_EQ(firstLine(palette->endChanges()), "");
  ASSERT_EQ(firstLine(palette->endChanges()), "");
  EXPECT_TRUE(takeBaseLog().empty());
  EXPECT_TRUE(seen->take().empty());
  ASSERT_EQ(firstLine(color("Border")->setAttribute("tone", "112233", true)), "");
  EXPECT_EQ(takeBaseLog().size(), 3u);
  EXPECT_EQ(seen->take(), (std::vector<std::string>{"updated"}));
}

TEST_F(PaletteParamTest, ADamagedValueAppliesNothingAndRaisesNothing)
{
  setFromElsewhere(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}}));
  seen->take();
  std::vector<uint8_t> cut = makeBlob({{"Panel", 0, 0.5, 1, 0x405060}});
  cut.resize(cut.size() - 9);
  console.lines.clear();
  setFromElsewhere(cut);
  EXPECT_EQ(shade(palette->getColor("Panel", 0), 255), (Rgb{16, 32, 48}));
  EXPECT_TRUE(seen->take().empty());
  EXPECT_FALSE(console.lines.empty()); // the report, printed by whoever delivered the change
  EXPECT_FALSE(palette->isApplying());
}

} // namespace
