// CSV import and export of the current layer on fixture layers: layout 1
// (frequency and gain on ui-param-xy), layout 2 (full band rows), files in
// a temporary folder, failures reported through the "error-csv-load" and
// "error-csv-save" view commands.

#include "tests/ui/controls/surface/SurfaceTestUtil.h"

#include "tests/core/HangAlarm.h"
#include "tests/core/NonFileNodes.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace surfacetest;
using zan::CControlSurface;
using CPointRef = CStructs::CPointRef;

// Reads the whole file in binary mode, so the "\r\n" line ends are kept for the export checks.
std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture with two parameter layouts: layout 1 keeps frequency and gain as pairs in one
// two-dimensional parameter, layout 2 keeps one parameter per band field with two elements each;
// every parameter gets a bridge named "<name>-bridge".
class SurfaceCsv : public SurfaceWorld
{
protected:
  void SetUp() override
  {
    SurfaceWorld::SetUp();
    // Every test writes into this folder, so it must exist.
    ASSERT_FALSE(folder.path().empty());
    // The band count's default of 2 matches the two default points "20 0" and "20000 0".
    describedParam("plugin.modMain.eqcount", "EQ bands", "0", "6", "2", "shared::real", false);
    describedParam("plugin.modMain.eqxy", "EQ points", "20 -24", "20000 24", "20 0,20000 0", "shared::real", false,
                   zan::kParamFloat, 2);
    describedParam("plugin.modMain.lx", "L freq", "20", "96000", "100,200", "shared::real", false);
    describedParam("plugin.modMain.ly", "L gain", "-24", "24", "0,0", "shared::real", false);
    describedParam("plugin.modMain.lbw", "L width", "0", "10", "1,1", "shared::real", false);
    describedParam("plugin.modMain.ldyn", "L dyn", "-1", "1", "0.25,0.25", "shared::real", false);
    describedParam("plugin.modMain.lmode", "L mode", "0", "8", "1,1", "shared::real", false);
    describedParam("plugin.modMain.lcount", "L bands", "0", "6", "2", "shared::real", false);
    for (const char* name : {"eqcount", "eqxy", "lx", "ly", "lbw", "ldyn", "lmode", "lcount"})
      bridge((std::string(name) + "-bridge").c_str(), ("plugin.modMain." + std::string(name)).c_str());
    // The x range is logarithmic over 20 to 20000 and the y range linear over -24 to 24; layout 1
    // imports are checked against these ends.
    makeIn(editor.top, "range-x", "ui:min-max", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}});
    makeIn(editor.top, "range-y", "ui:min-max", {{"min", "-24"}, {"max", "24"}});
    // Clears the log so each test sees only its own lines.
    takeBaseLog();
  }

  // A surface of the layout with its layer and the two recording commands.
  CControlSurface* table(int32_t layout, const char* format = nullptr)
  {
    // The format attribute defaults to the layout number; OtherFormatsTouchNothing passes other
    // values over a layout-1 layer.
    const std::string f = format ? format : std::to_string(layout);
    // Several surfaces are made per test, so each one is named csv0, csv1 and so on.
    CControlSurface* s = makeSurface({{"csv-table-format", f}}, ("csv" + std::to_string(surfaces++)).c_str());
    const Attrs ranges = {{"min-max-x", "ui.range-x"}, {"min-max-y", "ui.range-y"}, {"is-editable", "true"}};
    if (layout == 1)
      makeLayer(s, "layer", ranges, {bound("ui-param-count", "eqcount-bridge"), bound("ui-param-xy", "eqxy-bridge")});
    else
      makeLayer(s, "layer", ranges,
                {bound("ui-param-count", "lcount-bridge"), bound("ui-param-x", "lx-bridge"),
                 bound("ui-param-y", "ly-bridge"), bound("ui-param-bw", "lbw-bridge"),
                 bound("ui-param-dyn", "ldyn-bridge"), bound("ui-param-filter-mode", "lmode-bridge")});
    // Each error event is wired to a view command that runs "seen-value-changed" on ui.events, so
    // a failed load or save shows up as one "value-changed" in the event log.
    for (const char* event : {"error-csv-load", "error-csv-save"})
      makeIn(s, event, "ui:view-command",
             {{"on-event", event}, {"run-event", "seen-value-changed"}, {"run-event-target", "ui.events"}});
    takeBaseLog();
    // Both logs are cleared so that what a test reads comes from the load or save alone.
    uiparamtest::takeEventLog();
    return s;
  }

  // Calls the perform handler directly, skipping the file dialog.
  zan::CError* load(CControlSurface* s, const std::string& path)
  {
    zan::CAttrList p = pathParams(path);
    return s->onPerformCsvLoad(p);
  }
  zan::CError* save(CControlSurface* s, const std::string& path)
  {
    zan::CAttrList p = pathParams(path);
    return s->onPerformCsvSave(p);
  }
  // Folder and name as the file dialog hands them.
  static zan::CAttrList pathParams(const std::string& path)
  {
    // rfind('/') + 1 is the start of the name: "/tmp/a/in.csv" gives "/tmp/a/" and "in.csv"; a
    // path with no slash gives npos + 1, which wraps to 0, so the folder is empty and the whole
    // path is the name.
    const size_t cut = path.rfind('/') + 1;
    zan::CAttrList p;
    p.findOrInsert("path")->value.setString(zan::CString(path.substr(0, cut).c_str()));
    p.findOrInsert("filename")->value.setString(zan::CString(path.substr(cut).c_str()));
    return p;
  }

  // Layout 1 points as "frequency/gain" of the current group.
  std::vector<std::string> eqPoints(CControlSurface* s)
  {
    // -1 as the group reads the current group.
    zan::CUIParam* xy = s->getLayer(0)->param(CStructs::kParamXY);
    std::vector<std::string> out;
    for (int32_t k = 0; k < xy->getElementCount(-1); ++k) {
      const zan::CParamValue v = xy->getValue(k, -1);
      std::ostringstream line;
      // Rounding to three decimals makes 1000.05 print as "1000.05" and hides floating-point
      // noise.
      line << std::round(v[0] * 1000) / 1000 << "/" << std::round(v[1] * 1000) / 1000;
      out.push_back(line.str());
    }
    return out;
  }
  double layerValue(CControlSurface* s, int32_t slot, int32_t k)
  {
    return std::round(s->getLayer(0)->param(slot)->getValue(k, -1)[0] * 1000) / 1000;
  }

  zantest::TempFolder folder;
  int surfaces = 0;
};

TEST_F(SurfaceCsv, LayoutOneCompletesTheEndsSnapsAndDeduplicates)
{
  struct Case
  {
    const char* file;
    std::vector<std::string> points;
  };
  // The cases, in order: an empty file keeps the default ends; 20.05 snaps to the left end and
  // takes its gain, with the right end added at 0; 19.95 below the range is dropped; of 1000 and
  // 1000.05 only the later row stays; 25000 and 10 are dropped and 20000.08 snaps to the right
  // end; comments, blank lines and "#5" are skipped and a quoted "1,5" reads as 1.5; a lone "20"
  // leaves only the right end.
  const std::vector<Case> cases = {
      {"", {"20/0", "20000/0"}},
      {"20.05;4\r\n", {"20/4", "20000/0"}},
      {"19.95,4\n", {"20/0", "20000/0"}},
      {"1000;1\n1000.05;2\n", {"20/0", "1000.05/2", "20000/0"}},
      {"25000;1\n10;1\n20000.08;5\n", {"20/0", "20000/5"}},
      {"# comment\n\n1000;#5\n500;\"1,5\"\n", {"20/0", "500/1.5", "20000/0"}},
      {"20\n", {"20000/0"}},
  };
  for (const Case& c : cases) {
    CControlSurface* s = table(1);
    ASSERT_EQ(firstLine(load(s, folder.writeFile("in.csv", c.file))), "");
    EXPECT_EQ(eqPoints(s), c.points) << c.file;
    // The count parameter always follows the number of imported points.
    EXPECT_EQ(s->getLayer(0)->param(CStructs::kParamCount)->getValue(0, -1)[0], double(c.points.size())) << c.file;
    // A successful import raises no error event.
    EXPECT_EQ(uiparamtest::takeEventLog(), Strings{});
  }
}

TEST_F(SurfaceCsv, LayoutTwoReadsFullRowsWithDefaults)
{
  CControlSurface* s = table(2);
  // Rows 1 to 3 are kept: a missing dynamics value takes 0.25, a missing mode reads 0, and a
  // non-numeric "x" reads 0; the two-field row, the row with a non-numeric gain and the 100000 row
  // are rejected.
  const std::string file = "1000;3;0.7\n"
                           "2000;-3;1.5;x;5\n"
                           "50000;1;2;0.5;3\n"
                           "3000;2\n"
                           "4000;a;1\n"
                           "100000;1;1\n";
  ASSERT_EQ(firstLine(load(s, folder.writeFile("in.csv", file))), "");
  ASSERT_EQ(s->getLayer(0)->pointCount, 3);
  struct Row
  {
    double x, y, bw, dyn, mode;
  };
  // 50000 is outside range-x but still kept, so layout 2 does not cut rows at range-x.
  const std::vector<Row> rows = {{1000, 3, 0.7, 0.25, 0}, {2000, -3, 1.5, 0, 5}, {50000, 1, 2, 0.5, 3}};
  for (int32_t k = 0; k < 3; ++k) {
    const Row& r = rows[size_t(k)];
    EXPECT_EQ(layerValue(s, CStructs::kParamX, k), r.x) << k;
    EXPECT_EQ(layerValue(s, CStructs::kParamY, k), r.y) << k;
    EXPECT_EQ(layerValue(s, CStructs::kParamBW, k), r.bw) << k;
    EXPECT_EQ(layerValue(s, CStructs::kParamDyn, k), r.dyn) << k;
    EXPECT_EQ(layerValue(s, CStructs::kParamFilterMode, k), r.mode) << k;
  }
  Strings submits;
  // The whole import must be one undo entry, so exactly one submit line with this title may
  // appear.
  for (const std::string& line : takeBaseLog())
    if (line.rfind("submit", 0) == 0)
      submits.push_back(line.substr(line.find('\'')));
  EXPECT_EQ(submits, (Strings{"'CSV file load (1)'"}));
}

TEST_F(SurfaceCsv, TheFileDialogsAnswerRunsTheImport)
{
  CControlSurface* s = table(1);
  zan::CAttrList p = pathParams(folder.writeFile("in.csv", "1000;3\n"));
  // The dialog's answer event, carrying path and filename, runs the same import as
  // onPerformCsvLoad.
  ASSERT_EQ(firstLine(s->runEventBridged(zan::CString("on-csv-load"), p, false)), "");
  EXPECT_EQ(eqPoints(s), (std::vector<std::string>{"20/0", "1000/3", "20000/0"}));
}

TEST_F(SurfaceCsv, OtherFormatsTouchNothing)
{
  const std::string missing = folder.path() + "/missing.csv";
  // Formats other than 1 and 2 make load and save do nothing: no log lines, no events, and no file
  // created at the missing path.
  for (const char* format : {"0", "3", "-1"}) {
    CControlSurface* s = table(1, format);
    ASSERT_EQ(firstLine(load(s, missing)), "");
    ASSERT_EQ(firstLine(save(s, missing)), "");
    EXPECT_EQ(takeBaseLog(), Strings{}) << format;
    EXPECT_EQ(uiparamtest::takeEventLog(), Strings{}) << format;
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST_F(SurfaceCsv, AFileThatCannotBeReadRunsTheErrorCommandsAndChangesNothing)
{
  // Cases that fail to load: a missing file, a file one byte over kMaxCsvBytes, the folder itself,
  // and each non-file node kind.
  const std::string large = folder.path() + "/large.csv";
  {
    std::ofstream out(large, std::ios::binary);
    out << "1000;1\n";
  }
  // The growth is padded with zero bytes, so only the size makes this file fail.
  std::filesystem::resize_file(large, CControlSurface::kMaxCsvBytes + 1);
  // A FIFO picked in the dialog must not hold the editor waiting for a writer.
  const zantest::HangAlarm alarm(10, "SurfaceCsv.AFileThatCannotBeReadRunsTheErrorCommandsAndChangesNothing");
  std::vector<std::string> paths = {folder.path() + "/missing.csv", large, folder.path()};
  zantest::NodeMaker maker;
  for (const zantest::NodeKind& kind : zantest::nonFileNodes()) {
    paths.push_back(folder.path() + "/node" + std::to_string(int(kind.node)) + ".csv");
    ASSERT_EQ(maker.make(kind.node, paths.back()), "");
  }
  for (const std::string& path : paths) {
    CControlSurface* s = table(1);
    ASSERT_EQ(firstLine(load(s, path)), "");
    // Each failure runs the error command once, writes no parameter, and leaves the two default
    // points.
    EXPECT_EQ(uiparamtest::takeEventLog(), (Strings{"value-changed"})) << path;
    EXPECT_EQ(changes(), Strings{}) << path;
    EXPECT_EQ(eqPoints(s), (std::vector<std::string>{"20/0", "20000/0"}));
  }
}

TEST_F(SurfaceCsv, AnImportNeverHandsMoreThanTheMaximum)
{
  std::string file;
  // Twenty rows at 100, 200 ... 2000 Hz, all inside the range.
  for (int k = 1; k <= 20; ++k)
    file += std::to_string(100 * k) + ";1\n";
  CControlSurface* s = table(1);
  ASSERT_EQ(firstLine(load(s, folder.writeFile("many.csv", file))), "");
  // The import keeps only 6 points, the eqcount maximum, and the count matches what is written.
  EXPECT_EQ(s->getLayer(0)->param(CStructs::kParamCount)->getValue(0, -1)[0], 6.0);
  EXPECT_EQ(s->getLayer(0)->param(CStructs::kParamXY)->getElementCount(-1), 6);
}

TEST_F(SurfaceCsv, ExportWritesSortedRowsThatReadBack)
{
  CControlSurface* s = table(2);
  zan::CUIParam* x = s->getLayer(0)->param(CStructs::kParamX);
  // Moving point 0 from 100 to 5000 puts the points out of x order, so the sorted export must
  // write 200 first.
  x->setValue(0, -1, value(5000.0));
  // The existing, longer file must be replaced completely; any leftover tail would still contain
  // "earlier".
  const std::string path = folder.writeFile("out.csv", "an earlier file that is longer than the table\n");
  ASSERT_EQ(firstLine(save(s, path)), "");
  const std::string written = readFile(path);
  EXPECT_EQ(written.find("earlier"), std::string::npos);
  // Two rows for the two bands, fields split by ';' and lines ended with "\r\n".
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
  EXPECT_NE(written.find(";"), std::string::npos);
  EXPECT_NE(written.find("\r\n"), std::string::npos);
  EXPECT_LT(written.find("200"), written.find("5000"));
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);

  // Reading the export back into a fresh layout-2 surface gives the sorted order and the second
  // point's dynamics and mode unchanged.
  CControlSurface* back = table(2);
  ASSERT_EQ(firstLine(load(back, path)), "");
  EXPECT_EQ(layerValue(back, CStructs::kParamX, 0), 200.0);
  EXPECT_EQ(layerValue(back, CStructs::kParamX, 1), 5000.0);
  EXPECT_EQ(layerValue(back, CStructs::kParamDyn, 1), 0.25);
  EXPECT_EQ(layerValue(back, CStructs::kParamFilterMode, 1), 1.0);
}

TEST_F(SurfaceCsv, AnExportThatCannotBeWrittenRunsTheErrorCommands)
{
  CControlSurface* s = table(1);
  // A save into a missing folder runs the error command once.
  ASSERT_EQ(firstLine(save(s, folder.path() + "/no-such-folder/out.csv")), "");
  EXPECT_EQ(uiparamtest::takeEventLog(), (Strings{"value-changed"}));
  // A folder in the target's place stays.
  const std::string folderTarget = folder.path() + "/taken.csv";
  // A folder where the file should go makes the save fail; the folder must survive and nothing
  // else may appear beside it.
  std::filesystem::create_directory(folderTarget);
  ASSERT_EQ(firstLine(save(s, folderTarget)), "");
  EXPECT_EQ(uiparamtest::takeEventLog(), (Strings{"value-changed"}));
  EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(SurfaceCsv, ExportWithoutBothRangesWritesNothing)
{
  // Built by hand with only the x range, so there are no error commands and only the missing file
  // is checked.
  CControlSurface* s = makeSurface({{"csv-table-format", "1"}});
  makeLayer(s, "layer", {{"min-max-x", "ui.range-x"}}, {bound("ui-param-count", "eqcount-bridge"),
                                                         bound("ui-param-xy", "eqxy-bridge")});
  const std::string path = folder.path() + "/out.csv";
  ASSERT_EQ(firstLine(save(s, path)), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
