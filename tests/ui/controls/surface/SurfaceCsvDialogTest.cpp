// "csv-load" and "csv-save" ask the file dialog for a CSV file and receive
// the answer as the surface's own "on-csv-load" or "on-csv-save".

#include "tests/ui/presets/FileDialogTestUtil.h"

#include "Sources/UI/Controls/Surface/ControlSurface.h"
#include "Sources/UI/GlobalSettings.h"
#include "Sources/UI/Palette/DynamicPalette.h"
#include "Sources/UI/Window/WindowSharedData.h"

#include <gtest/gtest.h>

namespace {

using zantest::Params;

// Fixture that registers the five creators the surface needs, then builds a root panel holding the
// shared objects a view looks up, with one control surface inside it.
class SurfaceCsvDialog : public zantest::FileDialogWorld
{
protected:
  void SetUp() override
  {
    FileDialogWorld::SetUp();
    // The entry with an empty name and null functions ends the table.
    static const zan::CCreatorEntry table[] = {
        {"ui:control-surface", &zan::CControlSurface::createObject, &zan::CControlSurface::initObjectClass},
        {"ui:window-shared-data", &zan::CWindowSharedData::createObject, &zan::CObject::initObjectClass},
        {"ui:view", &zan::CView::createObject, &zan::CView::initObjectClass},
        {"ui:dynamic-palette", &zan::CDynamicPalette::createObject, &zan::CObject::initObjectClass},
        {"ui:global-settings", &zan::CGlobalSettings::createObject, &zan::CGlobalSettings::initObjectClass},
        {"", nullptr, nullptr}};
    // The registry reports failure as an error whose first line is non-empty, so "" means every
    // creator was registered.
    ASSERT_EQ(zantest::firstLine(zan::CCreatorRegistry::registerCreators(table)), "");
    // What every view finds at its start.
    add(ui, "window-shared-data", "ui:window-shared-data");
    add(ui, "palette", "ui:dynamic-palette");
    add(ui, "global-settings", "ui:global-settings");
    zan::CObject* panel = nullptr;
    // addChild hands the new view back through panel; an error leaves it unusable, hence the hard
    // assertion.
    ASSERT_EQ(zantest::firstLine(ui->addChild(panel, "ui:view", "panel", false)), "");
    set(panel, "is-root-view", "1", false);
    // is-root-view is set before init so the panel initialises as a root view.
    ASSERT_EQ(zantest::firstLine(panel->init()), "");
    // The surface is added only after the panel and the shared objects exist.
    surface = add(panel, "surface", "ui:control-surface");
  }

  zan::CObject* surface = nullptr;
};

TEST_F(SurfaceCsvDialog, LoadAndSaveAskForACsvFileAndAnswerTheSurface)
{
  const struct
  {
    const char* command;
    uint32_t mode;
    const char* answer;
  } cases[] = {{"csv-load", zan::CFileChooserRequest::kOpen, "on-csv-load"},
               {"csv-save", zan::CFileChooserRequest::kSave, "on-csv-save"}};
  // Both commands run the same sequence; only the requested mode and the answer event differ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The requester records the surface's answer event under "got-file"; it listens before the
    // command so no answer is missed.
    requester->listenObject(surface->getFullName(), c.answer, "got-file");
    ASSERT_EQ(zantest::firstLine(surface->runEvent(zan::CString(c.command))), "");
    // The request is queued, and only reaches the chooser once pending work runs.
    loop.runPending();
    ASSERT_FALSE(chooser.started.empty());
    const zan::CFileChooserRequest& asked = chooser.started.back().request;
    EXPECT_EQ(asked.mode, c.mode);
    EXPECT_EQ(asked.fileTypes, (std::vector<std::pair<std::string, std::string>>{{"csv", "Comma-separated values file"}}));
    // Cancelled: no answer; chosen: the surface hears path and name.
    const size_t before = requester->received.size();
    // A cancelled dialog must send no answer, so the count of received events stays the same.
    reply(zan::CFileChooserAnswer::kCancelled);
    EXPECT_EQ(requester->received.size(), before);
    // The cancel used up the first request, so a second one is opened for the chosen-file path.
    ASSERT_EQ(zantest::firstLine(surface->runEvent(zan::CString(c.command))), "");
    loop.runPending();
    reply(zan::CFileChooserAnswer::kChosen, {"/nowhere/points.csv"});
    // The chosen path "/nowhere/points.csv" splits at its last slash into the folder "/nowhere/",
    // trailing slash kept, and the name "points.csv".
    EXPECT_EQ(lastResult(), (Params{{"filename", "points.csv"}, {"path", "/nowhere/"}}));
    // Dropping the listener keeps this case's answer event from being recorded during the next
    // case.
    requester->unlistenObject(surface->getFullName(), c.answer);
  }
}

} // namespace
