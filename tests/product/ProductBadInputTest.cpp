// The editor over damaged settings: every item the settings folders keep
// for the user (the palette and its cache, the preset lists, the user
// banks, the preset manager's selection, a remembered folder, the scale, a
// shared switch) is a file that cannot be read before the program starts.
// The editor opens with the defaults, each damaged item is named in one
// console line, and no item is written until the user changes it. A
// program of its own: the stores read each item once per process.

#include "tests/product/ProductEditorFixture.h"

#include "tools/vst3host/MemoryStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace producteditortest;

namespace {

namespace fs = std::filesystem;

struct DamagedItem
{
  const char* what;
  bool global; // in the maker's store, else in the product's
  const char* item;
};

const DamagedItem kDamagedItems[] = {
    {"palette cache", false, "ui-palette-cache"},
    {"palette", false, "uicolor-palette"},
    {"reverb mode list", false, "mode-presets"},
    {"spatial mode list", false, "diff-presets"},
    {"colour scheme list", true, "uicolor-presets"},
    {"user banks", false, "shared-banks"},
    {"preset manager selection", false, "preset-manager-selection"},
    {"remembered preset folder", false, "defpath-preset"},
    {"scale", false, "ui-scale"},
    {"knob label switch", true, "show-knob-labels"},
};

const char kDamage[] = "not a block of settings";

fs::path& configFolder()
{
  static fs::path folder;
  return folder;
}

fs::path fileOf(const DamagedItem& d)
{
  return configFolder() / (d.global ? "Zandmer" : "Zandmer/Audio Plug-Ins/Brindlehall Plus") / d.item;
}

std::string contentOf(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines printed before the first test (the start-up reads some items).
zantest::ConsoleCapture*& startupConsole()
{
  static zantest::ConsoleCapture* capture = nullptr;
  return capture;
}

class DamagedSettingsStartup : public zantest::StartupEnvironment
{
protected:
  void beforeStartup(const fs::path& config) override
  {
    configFolder() = config;
    for (const DamagedItem& d : kDamagedItems) {
      fs::create_directories(fileOf(d).parent_path());
      std::ofstream(fileOf(d), std::ios::binary) << kDamage;
    }
    startupConsole() = new zantest::ConsoleCapture;
  }

public:
  void TearDown() override
  {
    delete startupConsole();
    startupConsole() = nullptr;
    zantest::StartupEnvironment::TearDown();
  }
};

const ::testing::Environment* const kStartup = ::testing::AddGlobalTestEnvironment(new DamagedSettingsStartup);

class ProductBadInput : public ProductSettings
{
protected:
  void TearDown() override
  {
    zan::CFileDialog::setChooser(nullptr);
    ProductSettings::TearDown();
  }

  // Console lines naming the item's file, since the program started.
  int reportsOf(const DamagedItem& d)
  {
    std::vector<std::string> lines = console.lines;
    if (startupConsole())
      lines.insert(lines.end(), startupConsole()->lines.begin(), startupConsole()->lines.end());
    int n = 0;
    for (const std::string& line : lines)
      n += line.find("/" + std::string(d.item) + "'") != std::string::npos;
    return n;
  }

  ScriptedChooser chooser;
};

// Built over the damaged items, with the preset manager, a file dialog and
// the settings window opened (they read the banks, the selection, the
// remembered folder and the colour schemes): the defaults show, one line
// names each item, and every file is as it was.
TEST_F(ProductBadInput, TheEditorOpensWithTheDefaultsNamesEachItemOnceAndWritesNone)
{
  build();
  settle();
  EXPECT_EQ(surface->fbWidth(), 858) << "the scale is the default 1.0";
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  auto* reverbModes = find<zan::CQuickPresetSelector>("footer.reverb-mode.selector");
  ASSERT_NE(reverbModes, nullptr);
  EXPECT_GT(reverbModes->presetNames().count(), 0) << "the embedded mode list";

  zan::CView* presets = find<zan::CView>("header.presets");
  ASSERT_NE(presets, nullptr);
  clickView(presets);
  settle();
  auto* manager = dynamic_cast<zan::CPresetManager*>(newestPopup(presets));
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(manager->bankList()->hasNoItems());
  EXPECT_EQ(text(manager->bankList()->layout()->paragraphAt(0).RawText), "Session Bank")
      << "no user bank before the built-in ones";
  zan::CFileDialog::setChooser(&chooser);
  ASSERT_EQ(firstLine(manager->runEvent(zan::CString("preset-load"))), "");
  settle();
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].startFolder, ".") << "no remembered folder";
  // The settings window lists the colour schemes.
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  auto* schemes = dynamic_cast<zan::CQuickPresetSelector*>(in(window, "rows.color-presets.selector"));
  ASSERT_NE(schemes, nullptr);
  EXPECT_GT(schemes->presetNames().count(), 0) << "the embedded scheme list";

  for (const DamagedItem& d : kDamagedItems) {
    SCOPED_TRACE(d.what);
    EXPECT_EQ(reportsOf(d), 1);
    EXPECT_EQ(contentOf(fileOf(d)), kDamage);
  }
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("Color not found"), std::string::npos) << line;
}

// The user's change of a damaged switch is stored whole.
TEST_F(ProductBadInput, AChangeOfTheUsersReplacesTheDamagedItem)
{
  build();
  zan::CView* window = openSettings();
  ASSERT_NE(window, nullptr);
  const DamagedItem& labels = kDamagedItems[std::size(kDamagedItems) - 1];
  ASSERT_EQ(std::string(labels.item), "show-knob-labels");
  ASSERT_EQ(contentOf(fileOf(labels)), kDamage);
  auto* settings = dynamic_cast<zan::CGlobalSettings*>(root->findObject(zan::CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  const bool before = settings->showKnobLabels;
  clickIn(settingsSurface, in(window, "rows.show-knob-labels.button"));
  EXPECT_NE(settings->showKnobLabels, before);
  EXPECT_NE(contentOf(fileOf(labels)), kDamage);
  // The file reads whole again, with nothing more to report.
  console.lines.clear();
  zan::CByteBuffer stored;
  zan::gAppDataGlobal->readData(zan::CString(labels.item), stored, zan::kAppDataStringId, true);
  EXPECT_GT(stored.size(), 0u);
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find(labels.item), std::string::npos) << line;
}

// A host state that cannot be read is refused and changes nothing: the
// editor opened afterwards shows the start-up values.
TEST_F(ProductBadInput, ADamagedHostStateLeavesTheEditorAtTheStartUpValues)
{
  build();
  settle();
  std::vector<double> before;
  for (const auto& k : kKnobs)
    before.push_back(find<zan::CKnob>(k.first)->value());
  zan::CObject::destroyObject(root);
  root = nullptr;
  const std::vector<uint8_t> damaged(kDamage, kDamage + sizeof kDamage - 1);
  Steinberg::IPtr<zan::CMemoryStream> stream = Steinberg::owned(new zan::CMemoryStream(damaged));
  EXPECT_EQ(effect->setState(stream.get()), Steinberg::kResultFalse);
  build();
  settle();
  for (size_t i = 0; i < std::size(kKnobs); ++i)
    EXPECT_EQ(find<zan::CKnob>(kKnobs[i].first)->value(), before[i]) << kKnobs[i].first;
}

} // namespace
