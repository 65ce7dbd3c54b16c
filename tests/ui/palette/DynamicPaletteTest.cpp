/*
 * Tests CDynamicPalette as set up by the PaletteWorld fixture. Names resolve through getColor,
 * with copies, variants, hover suffixes and a fallback colour. Attributes are parsed at init. A
 * blob carries the editable scheme through apply() and blob(). A cache carries computed ramps
 * through readCacheData() and writeCacheData(). The tests also cover the editor's colour list and
 * a start from the local app-data store. A blob, as parsed here, is a 4-byte version followed by
 * entries, each a length-prefixed name, three doubles and three int32 tones, and a zero length
 * ends it. A probe counts "dynamic-palette-updated" notifications, so tests can tell when colours
 * were recomputed.
 */
#include "tests/ui/palette/PaletteTestUtil.h"

#include "tests/core/AppDataTestUtil.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/UI/Lists/DynList.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

using palettetest::BlobEntry;
using palettetest::makeBlob;
using palettetest::Rgb;
using palettetest::shade;
using zantest::firstLine;
using zantest::text;

// The names of a blob's entries, in order.
std::vector<std::string> blobNames(const std::vector<uint8_t>& blob)
{
  // Skips the 4-byte version and steps over each entry: the 4-byte length, the name, three 8-byte
  // values and three 4-byte tones. For "Panel" the next entry starts 4 + 5 + 24 + 12 = 45 bytes
  // on. A zero length, or too few bytes left for a length, stops the walk.
  std::vector<std::string> names;
  size_t at = 4;
  while (at + 4 <= blob.size()) {
    uint32_t length = 0;
    std::memcpy(&length, &blob[at], 4);
    if (length == 0)
      break;
    names.emplace_back(reinterpret_cast<const char*>(&blob[at + 4]), length);
    at += 4 + length + 3 * 8 + 3 * 4;
  }
  return names;
}

// A blob's entries by name (tones and contrasts are what the cases edit).
std::map<std::string, BlobEntry> blobEntries(const std::vector<uint8_t>& blob)
{
  // Relies on blobNames for the names, then walks the same layout. It reads brightness, contrast
  // and opacity, then tone, tone2 and tone3. A repeated name keeps the later entry's values.
  std::map<std::string, BlobEntry> entries;
  size_t at = 4;
  for (const std::string& name : blobNames(blob)) {
    BlobEntry& e = entries[name];
    e.name = name;
    at += 4 + name.size();
    for (double* v : {&e.brightness, &e.contrast, &e.opacity}) {
      std::memcpy(v, &blob[at], 8);
      at += 8;
    }
    for (int32_t* v : {&e.tone, &e.tone2, &e.tone3}) {
      std::memcpy(v, &blob[at], 4);
      at += 4;
    }
  }
  return entries;
}

class DynamicPaletteTest : public palettetest::PaletteWorld
{
protected:
  void SetUp() override
  {
    // The probe listens only after the base fixture has built the palette. The following take()
    // drops whatever was recorded during setup, so updates() counts only the test's own
    // notifications.
    PaletteWorld::SetUp();
    probe = PaletteWorld::probe(ui, "listener");
    probe->listenObject("ui.palette", "dynamic-palette-updated", "poke");
    zantest::recorder().take();
  }

  // Takes and clears the recorder, so each call counts the notifications since the previous call.
  size_t updates() { return zantest::recorder().take().size(); }
  std::string attr(const char* colorPath, const char* name) { return text(color(colorPath)->getAttrString(name)); }

  zantest::Probe* probe = nullptr;
};

TEST_F(DynamicPaletteTest, LookupResolvesCopiesGradientsAndHoverNames)
{
  applyDefaults();
  const zan::CDynamicColorData* panel = color("Panel")->data();
  const zan::CDynamicColorData* gradient = color("Gradient")->data();
  // Copies resolve to the ramp of the colour they copy, however deep the chain. A "_Hover" suffix
  // gives a hoverable colour's hover ramp, or a non-hoverable colour's own ramp. A variant answers
  // to its own name even though it lives under its parent. Gradient positions pick ramps as rampAt
  // does.
  struct Case
  {
    const char* name;
    double position;
    const zan::CColor* expected;
  } cases[] = {
      {"Panel", 0.0, panel->ramp(0)},
      {"PanelCopy", 0.0, panel->ramp(0)},
      {"PanelCopyCopy", 0.0, panel->ramp(0)}, // a chain of copies
      {"PanelDark", 0.0, color("Panel.PanelDark")->data()->ramp(0)},
      {"Gradient", 0.0, gradient->ramp(0)},
      {"Gradient", 1.0, gradient->ramp(4)},
      {"Gradient", 0.5, gradient->ramp(2)},
      {"Gradient", 2.0, gradient->ramp(0)},
      {"Gradient", -1.0, gradient->ramp(0)},
      {"Panel_Hover", 0.0, panel->hoverRamp()},
      {"PanelCopy_Hover", 0.0, panel->hoverRamp()},
      {"Custom1_ActiveHover", 0.0, color("Custom1.Custom1_Active")->data()->hoverRamp()},
      {"Border_Hover", 0.0, color("Border")->data()->ramp(0)}, // not hoverable: its ramp
      {"Gradient_Hover", 1.0, gradient->ramp(4)},
      // A colour's own name wins over another colour's hover name.
      {"Custom1_Hover", 0.0, color("Custom1.Custom1_Hover")->data()->ramp(0)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.expected, nullptr) << c.name;
    EXPECT_EQ(palette->getColor(c.name, c.position), c.expected) << c.name << " at " << c.position;
  }
  // The hover ramp is its own object, not an alias of the base ramp.
  EXPECT_NE(panel->hoverRamp(), panel->ramp(0));
  EXPECT_EQ(notFoundLines(), 0);
  // The variant follows its parent's tone, darker.
  EXPECT_LT(shadeOf("PanelDark", 255)[0], shadeOf("Panel", 255)[0]);
}

TEST_F(DynamicPaletteTest, UnknownOrEmptyNamesGiveTheFallbackAndALine)
{
  // An unknown name and the empty name behave alike: the fallback colour, and exactly one console
  // line naming the palette.
  for (const char* name : {"Nowhere", ""}) {
    console.lines.clear();
    EXPECT_EQ(palette->getColor(name, 0.0), &palette->fallbackColor());
    ASSERT_EQ(console.lines.size(), 1u) << name;
    EXPECT_EQ(console.lines[0], std::string("Color not found: '") + name + "' // ui.palette");
  }
  // The fallback is grey 69, which differs from the grey 64 of a ramp never computed.
  EXPECT_EQ(shade(&palette->fallbackColor(), 255), (Rgb{69, 69, 69}));
  // Plain colours a registrant owns still answer by name.
  zan::CColor plain;
  plain.setLinear(10, 20, 30);
  // A registered plain colour answers both its name and its hover name, whatever the position.
  palette->registerColor(&plain, "Plain", "PlainHover");
  EXPECT_EQ(palette->getColor("Plain", 0.7), &plain);
  EXPECT_EQ(palette->getColor("PlainHover", 0.0), &plain);
}

TEST_F(DynamicPaletteTest, NeverComputedColoursAreFlatGrey)
{
  // No blob yet: nothing is ready, so an attribute change computes nothing.
  ASSERT_EQ(firstLine(color("Panel")->setAttribute("tone", "ff0000", true)), "");
  // Copies, hover names and gradients of uncomputed colours are all grey 64 as well, and no
  // notification is sent.
  for (const char* name : {"Panel", "PanelCopy", "Panel_Hover", "Gradient"})
    EXPECT_EQ(shadeOf(name, 255, 1.0), (Rgb{64, 64, 64})) << name;
  EXPECT_EQ(updates(), 0u);
}

TEST_F(DynamicPaletteTest, InitReadsFeaturesRangesAndDefaults)
{
  // As these cases expect, 't', 'c' and 'o' add tone, contrast and opacity, and 'e' yields the
  // toggle flag. A '-' removes what an earlier letter added, so the later sign wins: "-t+t" keeps
  // tone, and "b+e-b" cancels 'b'.
  struct Case
  {
    const char* features;
    uint8_t expected;
  } cases[] = {
      {"tco", zan::CDynamicColor::kFeatureTone | zan::CDynamicColor::kFeatureContrast |
                  zan::CDynamicColor::kFeatureOpacity},
      {"tco-o", zan::CDynamicColor::kFeatureTone | zan::CDynamicColor::kFeatureContrast},
      {"", 0},
      {"b+e-b", zan::CDynamicColor::kFeatureToggle},
      {"-t+t", zan::CDynamicColor::kFeatureTone},
  };
  // Copies own a name but no data record, so the name count exceeds the record count by two.
  EXPECT_EQ(palette->colorNameCount(), 15u);
  EXPECT_EQ(palette->colorDataCount(), 13u); // the copies have none
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Made" + std::to_string(n++);
    // Each made colour needs a palette and a gradient-size. The Made<n> names keep the children
    // distinct.
    auto* made = dynamic_cast<zan::CDynamicColor*>(
        make(palette, "ui:dynamic-color", name.c_str(),
             {{"palette", "ui.palette"}, {"gradient-size", "1"}, {"editable-features", c.features}}));
    ASSERT_NE(made, nullptr) << c.features;
    EXPECT_EQ(made->features(), c.expected) << c.features;
  }
  EXPECT_TRUE(color("FlatPanels")->isPositiveBrightness());
  EXPECT_FALSE(color("LargerPanelBorder")->isPositiveBrightness());
  // The brightness ranges and defaults checked here are those the fixture templates give each
  // colour.
  EXPECT_EQ(color("FlatPanels")->editableBrightnessMin(), -5.0);
  EXPECT_EQ(color("FlatPanels")->editableBrightnessMax(), 60.0);
  EXPECT_EQ(color("Panel")->editableBrightnessMin(), -25.0);
  EXPECT_EQ(color("Panel")->editableBrightnessMax(), 25.0);
  EXPECT_EQ(color("Partial")->defaultContrast(), 0.2999);
  EXPECT_EQ(color("Partial")->defaultTone(), 0x878787);
  EXPECT_EQ(text(color("Custom1.Custom1_Active")->hoverName()), "Custom1_ActiveHover");
  EXPECT_EQ(text(color("Custom1")->hoverName()), "Custom1_Hover");
}

TEST_F(DynamicPaletteTest, InitFailures)
{
  struct Case
  {
    const char* templateName;
    const char* message;
  } cases[] = {
      {"test:bad-features", "Invalid characters in editable-features attribute."},
      {"test:copy-under-heading", "Parent dynamic color not found."},
      {"test:no-gradient", "Gradient size not defined."},
      {"test:no-palette", "Name attribute 'palette' refers to a non-existent object 'ui.nowhere' ('ui.nowhere') at "
                          "ui.broken.Lost."},
  };
  for (const Case& c : cases) {
    zan::CObject* made = nullptr;
    // Each template must fail. The returned report belongs to the test and is destroyed after its
    // first line is checked, and any half-made object is destroyed too.
    zan::CError* report = ui->createChild(made, c.templateName, "broken", true, nullptr, nullptr);
    ASSERT_NE(report, nullptr) << c.templateName;
    EXPECT_EQ(zantest::linesOf(report)[0], c.message) << c.templateName;
    zan::CError::destroy(report);
    if (made)
      zan::CObject::destroyObject(made);
  }
}

TEST_F(DynamicPaletteTest, BlobWrittenAppliedAndWrittenAgainIsTheSame)
{
  applyDefaults();
  const std::vector<uint8_t> first = blob();
  // Every name of an editable colour, a copy's with its parent's values;
  // variants, colours without editable settings and a copy of a copy (its
  // name maps to the copy, which has no settings) stay out.
  EXPECT_EQ(blobNames(first), (std::vector<std::string>{"Border", "Custom1", "FlatPanels", "Follower",
                                                        "LargerPanelBorder", "MeterInnerBorder", "Panel", "PanelCopy",
                                                        "Partial"}));
  // Applying a freshly written blob and writing again must reproduce it byte for byte.
  ASSERT_EQ(apply(first), "");
  EXPECT_EQ(blob(), first);

  // A changed scheme comes back the same way.
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.7, 0.9, 0x102030}, {"Border", 0, 0.3, 1, 0xabcdef}})), "");
  const std::vector<uint8_t> changed = blob();
  EXPECT_NE(changed, first);
  ASSERT_EQ(apply(changed), "");
  EXPECT_EQ(blob(), changed);
  // The tone attribute holds six lowercase hex digits.
  EXPECT_EQ(attr("Panel", "tone"), "102030");
}

// After a write the blob still follows every change of a setting: one made
// through the colour, through a copy's name, while the colour is not ready,
// and by an apply.
TEST_F(DynamicPaletteTest, ABlobWrittenAgainHoldsEveryChangeSinceTheLast)
{
  applyDefaults();
  const std::vector<uint8_t> first = blob();
  // These two edits change a tone through the colour and a contrast through setAttrDouble. Both
  // must show up in the next blob without any apply.
  ASSERT_EQ(firstLine(color("Panel")->setAttribute("tone", "102030", true)), "");
  ASSERT_EQ(firstLine(color("Border")->setAttrDouble("contrast", 0.25, true)), "");
  auto entries = blobEntries(blob());
  EXPECT_EQ(entries["Panel"].tone, 0x102030);
  EXPECT_EQ(entries["PanelCopy"].tone, 0x102030) << "a copy's name writes its parent's values";
  EXPECT_EQ(entries["Border"].contrast, 0.25);
  // Follower's entry is unchanged by edits made directly to other colours.
  EXPECT_EQ(entries["Follower"].tone, blobEntries(first)["Follower"].tone);

  // An edit made while the colour is not ready is still held and appears in the next blob.
  color("Border")->setReady(false);
  ASSERT_EQ(firstLine(color("Border")->setAttribute("tone", "abcdef", true)), "");
  color("Border")->setReady(true);
  EXPECT_EQ(blobEntries(blob())["Border"].tone, 0xabcdef);

  // Border has no entry in this blob, so the apply resets it to its default tone 3f3e2b and
  // contrast 0.5.
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x445566}})), "");
  entries = blobEntries(blob());
  EXPECT_EQ(entries["Panel"].tone, 0x445566);
  EXPECT_EQ(entries["Border"].tone, 0x3f3e2b) << "reset to its default";
  EXPECT_EQ(entries["Border"].contrast, 0.5);
}

TEST_F(DynamicPaletteTest, AnEntrySetsOnlyTheEditableFeatures)
{
  applyDefaults();
  // Partial's features are "tco-o", so brightness 9 and opacity 0.3 from the entry are ignored.
  // Its opacity stays at 0.8 and its brightness at 0.
  ASSERT_EQ(apply(makeBlob({{"Partial", 9, 0.7, 0.3, 0x112233}})), "");
  EXPECT_EQ(attr("Partial", "tone"), "112233");
  EXPECT_EQ(color("Partial")->getAttrDouble("contrast"), 0.7);
  EXPECT_EQ(color("Partial")->getAttrDouble("opacity"), 0.8); // "tco-o": not opacity
  EXPECT_EQ(color("Partial")->getAttrDouble("brightness"), 0.0);
  EXPECT_EQ(palette->getColor("Partial", 0)->getOpacity(), 0.8);
  // An entry under a copy's name sets the colour it copies.
  ASSERT_EQ(apply(makeBlob({{"PanelCopy", 0, 0.5, 1, 0x00ff00}})), "");
  EXPECT_EQ(attr("Panel", "tone"), "00ff00");
  // With contrast 0.5, shade 255 is exactly the tone: 0x00ff00 gives 0, 255, 0.
  EXPECT_EQ(shadeOf("Panel", 255), (Rgb{0, 255, 0}));
  // The variant followed its parent's tone before it was computed.
  EXPECT_EQ(attr("Panel.PanelDark", "tone"), "00ff00");
  EXPECT_EQ(shadeOf("PanelDark", 255)[0], 0);
}

TEST_F(DynamicPaletteTest, ColoursWithoutEntryTakeTheirDefaultsOrTheirSourcesCurrentValues)
{
  // FlatPanels gets brightness -5, the bottom of its -5..60 range, so it no longer reports
  // positive brightness. Follower takes its own entry's values rather than its source's.
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.9, 0.5, 0x102030},
                            {"Border", 0, 0.2, 1, 0xaabbcc},
                            {"Follower", -7, 0.5, 1, 0x010203},
                            {"FlatPanels", -5, 0.5, 1, -1}})),
            "");
  EXPECT_EQ(attr("Follower", "tone"), "010203");
  EXPECT_EQ(color("Follower")->getAttrDouble("brightness"), -7.0);
  EXPECT_FALSE(color("FlatPanels")->isPositiveBrightness());

  // Only a name no colour has: every editable colour is reset.
  ASSERT_EQ(apply(makeBlob({{"NoSuchColour", 1, 1, 1, 0}})), "");
  EXPECT_EQ(attr("Panel", "tone"), "f6edce");
  EXPECT_EQ(color("Panel")->getAttrDouble("contrast"), 0.5);
  EXPECT_EQ(color("Panel")->getAttrDouble("opacity"), 1.0);
  EXPECT_EQ(attr("Border", "tone"), "3f3e2b");
  EXPECT_TRUE(color("FlatPanels")->isPositiveBrightness());
  // "copy-default-from": the source's current tone and brightness.
  EXPECT_EQ(attr("Follower", "tone"), "3f3e2b");
  EXPECT_EQ(color("Follower")->getAttrDouble("brightness"), 0.0);

  // With the source in the blob, its new values.
  ASSERT_EQ(apply(makeBlob({{"Border", 0, 0.5, 1, 0xaabbcc}})), "");
  EXPECT_EQ(attr("Follower", "tone"), "aabbcc");
}

TEST_F(DynamicPaletteTest, ValuesThatAreNoNumbersTakeTheDefault)
{
  // NaN contrast and infinite opacity fall back to Panel's defaults of 0.5 and 1.0. Follower's
  // -inf brightness gives 5.0. A valid tone in the same entry still applies: 0x102030 is 16, 32,
  // 48.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ASSERT_EQ(apply(makeBlob({{"Panel", nan, nan, inf, 0x102030}, {"Follower", -inf, 0, 0, 0x000001}})), "");
  EXPECT_EQ(color("Panel")->getAttrDouble("contrast"), 0.5);
  EXPECT_EQ(color("Panel")->getAttrDouble("opacity"), 1.0);
  EXPECT_EQ(attr("Panel", "tone"), "102030");
  EXPECT_EQ(color("Follower")->getAttrDouble("brightness"), 5.0);
  EXPECT_EQ(shadeOf("Panel", 255), (Rgb{16, 32, 48}));
}

TEST_F(DynamicPaletteTest, ABlobOfAnotherVersionResetsAndComputesWithoutAReport)
{
  // makeBlob's second argument sets the version. A version-2 blob returns no error: its values are
  // dropped, Panel is reset to its default f6edce (246, 237, 206) and recomputed, and one
  // notification is sent.
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}})), "");
  EXPECT_EQ(updates(), 1u);
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x405060}}, 2)), "");
  EXPECT_EQ(attr("Panel", "tone"), "f6edce");
  EXPECT_EQ(shadeOf("Panel", 255), (Rgb{246, 237, 206}));
  EXPECT_EQ(updates(), 1u);
}

TEST_F(DynamicPaletteTest, ADamagedBlobAppliesNothingAndLaterEditsStillReachTheBlob)
{
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}})), "");
  updates();
  const std::vector<uint8_t> before = blob();
  std::vector<uint8_t> cut = makeBlob({{"Border", 0, 0.5, 1, 0x111111}, {"Panel", 0, 0.5, 1, 0x222222}});
  // makeBlob's third argument false leaves out the end marker. Each damaged blob must return an
  // error, leave the palette not applying, keep the blob and Border's tone unchanged, leave Panel
  // ready and send no notification.
  const std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(cut.begin(), cut.end() - 10),                                      // inside an entry
      makeBlob({{"Border", 0, 0.5, 1, 0x111111}}, 1, false),                                  // no end
      std::vector<uint8_t>{1, 0, 0},                                                          // no version
      std::vector<uint8_t>{1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f},                               // a name beyond the bytes
  };
  for (const auto& bytes : damaged) {
    EXPECT_NE(apply(bytes), "") << bytes.size();
    EXPECT_FALSE(palette->isApplying());
    EXPECT_EQ(blob(), before);
    EXPECT_EQ(attr("Border", "tone"), "3f3e2b");
    EXPECT_TRUE(color("Panel")->isReady());
  }
  EXPECT_EQ(updates(), 0u);
  EXPECT_EQ(apply({}), ""); // an empty value is no blob

  // Edits after the failures are computed and told.
  ASSERT_EQ(firstLine(color("Border")->setAttribute("tone", "445566", true)), "");
  EXPECT_EQ(updates(), 1u);
  EXPECT_EQ(shadeOf("Border", 255), (Rgb{68, 85, 102}));
}

TEST_F(DynamicPaletteTest, UnchangedSettingsComputeNothing)
{
  applyDefaults();
  updates();
  const zan::CColor* ramp = palette->getColor("Panel", 0);
  const uint32_t changes = ramp->getChangeCount();
  // Setting contrast to its current value, 0.5, recomputes nothing and sends nothing.
  ASSERT_EQ(firstLine(color("Panel")->setAttrDouble("contrast", 0.5, true)), "");
  EXPECT_EQ(ramp->getChangeCount(), changes);
  EXPECT_EQ(updates(), 0u);

  // A real change recomputes Panel's ramp once, sends two notifications and marks the cache dirty.
  ASSERT_EQ(firstLine(color("Panel")->setAttrDouble("contrast", 0.6, true)), "");
  EXPECT_EQ(ramp->getChangeCount(), changes + 1);
  // The panel and its variant, which follows the contrast.
  EXPECT_EQ(updates(), 2u);
  EXPECT_TRUE(palette->isCacheDirty());
  // The hover brightness recomputes hoverable colours only.
  const zan::CColor* borderRamp = palette->getColor("Border", 0);
  const uint32_t borderChanges = borderRamp->getChangeCount();
  // The hover brightness lives on the cmods object. Changing it leaves non-hoverable Border
  // untouched, while Panel's base ramp still counts one more change.
  ASSERT_EQ(firstLine(root->findObject("ui.palette.cmods")->setAttrDouble("hover-brightness", 9, true)), "");
  EXPECT_EQ(borderRamp->getChangeCount(), borderChanges);
  EXPECT_EQ(ramp->getChangeCount(), changes + 2);
}

TEST_F(DynamicPaletteTest, CacheRoundTripAndStaleVersions)
{
  applyDefaults();
  const std::vector<uint8_t> saved = cache();
  uint32_t header[2];
  // The cache starts with a version, 2 here, and the number of data records.
  std::memcpy(header, saved.data(), 8);
  EXPECT_EQ(header[0], 2u);
  EXPECT_EQ(header[1], palette->colorDataCount());
  const zan::CColor* panel = palette->getColor("Panel", 0);
  const zan::CDynamicColorData* record = color("Panel")->data();
  const Rgb original = shade(panel, 200);

  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}})), "");
  ASSERT_NE(shade(panel, 200), original);
  ASSERT_TRUE(palette->isCacheDirty());
  // Reading the saved cache brings back the earlier ramps while each colour keeps its record
  // object. A cache written afterwards equals the one read, and the cache is no longer dirty.
  ASSERT_EQ(firstLine(palette->readCacheData(saved.data(), int32_t(saved.size()))), "");
  EXPECT_EQ(shade(palette->getColor("Panel", 0), 200), original);
  EXPECT_EQ(color("Panel")->data(), record); // the colour keeps its record
  EXPECT_EQ(cache(), saved);
  EXPECT_FALSE(palette->isCacheDirty());

  // A cache of version 1 or 3 reads without error but installs nothing: Panel keeps the blob's
  // computed 16, 32, 48, and the cache still reports clean.
  for (uint32_t version : {1u, 3u}) {
    std::vector<uint8_t> other = saved;
    std::memcpy(other.data(), &version, 4);
    ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}})), "");
    EXPECT_EQ(firstLine(palette->readCacheData(other.data(), int32_t(other.size()))), "") << version;
    EXPECT_EQ(shadeOf("Panel", 255), (Rgb{16, 32, 48})) << version;
    EXPECT_FALSE(palette->isCacheDirty()) << version;
  }
}

TEST_F(DynamicPaletteTest, ADamagedCacheInstallsNothing)
{
  applyDefaults();
  const std::vector<uint8_t> saved = cache();
  ASSERT_EQ(apply(makeBlob({{"Panel", 0, 0.5, 1, 0x102030}})), "");
  const uint64_t live = zan::CMemPool::countLiveBlocks();
  std::vector<uint8_t> manyEntries = saved;
  const uint32_t many = 100000;
  // An entry count of 100000 claims far more records than the bytes hold.
  std::memcpy(manyEntries.data() + 4, &many, 4);
  std::vector<uint8_t> manyRamps = saved;
  // The first record's ramp count, after its name and settings.
  uint32_t nameLength = 0;
  std::memcpy(&nameLength, saved.data() + 8, 4);
  const int32_t ramps = 1000;
  // A cache record is a name length, the name, then a data record whose ramp count sits 44 bytes
  // into it. With a 5-byte name, the count lies at 12 + 5 + 44 = 61.
  std::memcpy(manyRamps.data() + 12 + nameLength + 44, &ramps, 4);
  const std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 2), // inside a record
      std::vector<uint8_t>(saved.begin(), saved.begin() + 6),               // inside the count
      manyEntries,
      manyRamps,
  };
  for (const auto& bytes : damaged) {
    EXPECT_NE(firstLine(palette->readCacheData(bytes.data(), int32_t(bytes.size()))), "") << bytes.size();
    // A rejected cache leaves the blob's colours in place and no pool blocks allocated.
    EXPECT_EQ(shadeOf("Panel", 255), (Rgb{16, 32, 48}));
    EXPECT_EQ(zan::CMemPool::countLiveBlocks(), live);
  }
}

TEST_F(DynamicPaletteTest, ColourListHasHeadingsAndEditableTopLevelColours)
{
  auto* list = dynamic_cast<zan::CValueList*>(root->findObject("ui.palette.color-list"));
  ASSERT_NE(list, nullptr);
  auto heading = [](const char* title) {
    return std::string("[N/A][IMG=is.button#Color:Invisible] [B]") + title + "[/B][IMG=is.button#IconCMD:Invisible]";
  };
  // Only top-level editable colours appear, grouped under headings. Each item reads "<image>
  // <label>;<name>", and copies and variants are left out.
  const std::vector<std::string> expected = {
      heading("Base"),
      "[IMG=is.button#Color:Panel] Panel;Panel",
      "[IMG=is.button#Color:Border] Window border;Border",
      "[IMG=is.button#Color:Follower] Follower;Follower",
      heading("Knob"),
      "[IMG=is.button#Color:Custom1] Custom 1;Custom1",
      "[IMG=is.button#Color:Partial] Partial;Partial",
      heading("Visual features"),
      "[IMG=is.button#Color:FlatPanels] Flat panels;FlatPanels",
      "[IMG=is.button#Color:LargerPanelBorder] Larger panel border;LargerPanelBorder",
      "[IMG=is.button#Color:MeterInnerBorder] Meter inner border;MeterInnerBorder",
  };
  std::vector<std::string> items;
  for (int32_t i = 0; i < list->items.count(); ++i)
    items.push_back(text(list->items[i]));
  EXPECT_EQ(items, expected);
  // Headings cannot be selected.
  EXPECT_FALSE(zan::isListItemSelectable(list->items[0]));
}

// The palette's start against the local store's cache.
class PaletteStoreTest : public DynamicPaletteTest
{
protected:
  // A second fixture palette, made under "ui.again" so its init reads the
  // store as the editor's would.
  zan::CDynamicPalette* loadAgain()
  {
    // Loads the fixture XML under "ui.again" and looks up the palette it makes. The result is null
    // if no palette sits at that path.
    zan::CObject* holder = add(ui, "again");
    EXPECT_EQ(firstLine(holder->loadXMLData("PaletteFixtures.xml", false)), "");
    return dynamic_cast<zan::CDynamicPalette*>(root->findObject("ui.again.palette"));
  }

  zantest::AppDataWorld store;
};

TEST_F(PaletteStoreTest, AStartFromTheStoredCacheComputesNothing)
{
  applyDefaults();
  const std::vector<uint8_t> defaults = blob();
  zan::CByteBuffer item;
  palette->writeCacheData(item);
  // The cache is stored raw under "ui-palette-cache", where a new palette's init reads it.
  zan::gAppDataLocal->writeData("ui-palette-cache", item, nullptr, zan::kAppDataRawId);

  zan::CDynamicPalette* again = loadAgain();
  ASSERT_NE(again, nullptr);
  // Before any blob the views already get the cached colours.
  EXPECT_EQ(shade(again->getColor("Panel", 0), 255), (Rgb{246, 237, 206}));
  ASSERT_EQ(firstLine(again->applyBlob(defaults.data(), int32_t(defaults.size()))), "");
  EXPECT_FALSE(again->isCacheDirty());
  // The blob matches the cached settings, so no ramp changes: every change count stays 0.
  EXPECT_EQ(again->getColor("Panel", 0)->getChangeCount(), 0u);
  EXPECT_EQ(again->getColor("Gradient", 1.0)->getChangeCount(), 0u);
}

TEST_F(PaletteStoreTest, ADamagedStoredCacheIsReportedReplacedAndTheEditorGoesOn)
{
  applyDefaults();
  zan::CByteBuffer whole;
  palette->writeCacheData(whole);
  zan::CByteBuffer cut;
  // Only the first third of a valid cache is stored.
  cut.setSize(whole.size() / 3);
  std::memcpy(cut.data(), whole.data(), cut.size());
  zan::gAppDataLocal->writeData("ui-palette-cache", cut, nullptr, zan::kAppDataRawId);

  console.lines.clear();
  zan::CDynamicPalette* again = loadAgain();
  ASSERT_NE(again, nullptr);
  int reports = 0;
  for (const std::string& line : console.lines)
    reports += line.find("ui.again.palette") != std::string::npos && line.find("init time") == std::string::npos;
  EXPECT_GE(reports, 1);
  EXPECT_TRUE(again->isCacheDirty());
  // The ramps stay grey 64 and the cache is marked dirty.
  EXPECT_EQ(shade(again->getColor("Panel", 0), 255), (Rgb{64, 64, 64})); // nothing from the cut cache

  // Detaching writes a whole cache in its place.
  applyDefaults();
  // The defaults blob comes from the first palette and is applied to the second.
  const std::vector<uint8_t> defaults = blob();
  ASSERT_EQ(firstLine(again->applyBlob(defaults.data(), int32_t(defaults.size()))), "");
  // Destroying "ui.again" stores that palette's whole cache. It must match the full size and read
  // back cleanly into the first palette.
  zan::CObject::destroyObject(root->findObject("ui.again"));
  zan::CByteBuffer stored;
  zan::gAppDataLocal->readData("ui-palette-cache", stored, zan::kAppDataRawId, true);
  EXPECT_EQ(stored.size(), whole.size());
  EXPECT_EQ(firstLine(palette->readCacheData(stored.data(), int32_t(stored.size()))), "");
}

} // namespace
