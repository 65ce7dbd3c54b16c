// CSV import and export of the current layer's points: layout 1 frequency
// and gain (ui-param-xy), layout 2 frequency, y, bandwidth, dynamics and
// filter mode. Values go through the UI parameters both ways.

#include "Sources/UI/Controls/Surface/ControlSurfaceEditing.h"

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/FileReplacement.h"
#include "Sources/Core/Streams/FileWriter.h"
#include "Sources/Core/Streams/WriteSeqBuffer.h"
#include "Sources/Other/CSVTable.h"
#include "Sources/UI/Logic/MinMax.h"
#include "Sources/UI/Logic/UIParam.h"

#include <cmath>

namespace zan {

namespace {

CString fileNameOf(CAttrList& parameters)
{
  CString name;
  if (auto* node = parameters.find("path"))
    name = node->value.getString();
  if (auto* node = parameters.find("filename"))
    name.append(node->value.getString());
  return name;
}

// The cells of a row up to its last non-empty one: a separator before a
// comment or the line's end leaves no cell.
int32_t cellCount(const CStringArray& row)
{
  int32_t n = row.count();
  while (n > 0 && row[n - 1].isEmpty())
    --n;
  return n;
}

bool cellNumber(const CStringArray& row, int32_t column, double& value)
{
  if (column >= row.count())
    return false;
  bool ok = false;
  value = parseDouble(row[column], &ok);
  return ok;
}

// Reads the file unless it is larger than the largest table of points.
CError* readBoundedTable(const CString& path, CCSVTable& table)
{
  {
    CFileReader file;
    if (CError* e = file.openRegular(path))
      return ZAN_ERROR_PASS(e, gEmptyString);
    uint64_t size = 0;
    if (CError* e = file.getSize(size))
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (size > uint64_t(CControlSurfaceEditing::kMaxCsvBytes))
      return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CControlSurface_readCsv_TooLarge File '%1' is too large.", path);
  }
  if (CError* e = table.readFromFile(path))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace

void CControlSurfaceEditing::collectCsvPoints(CCSVTable& table, int32_t layout, double dynDefault, int32_t maximum,
                                              std::vector<CCSVPoint>& points)
{
  if (layout == 1) {
    bool low = false, high = false;
    for (int32_t i = 0; i < table.count(); ++i) {
      double f = 0.0;
      if (!cellNumber(table[i], 0, f) || !(f > 19.99 && f < 20000.01))
        continue;
      low = low || std::fabs(f - 20.0) < 0.01;
      high = high || std::fabs(f - 20000.0) < 0.01;
    }
    for (int32_t end = 0; end < 2; ++end) {
      if (end == 0 ? low : high)
        continue;
      CStringArray* row = table.addNew();
      row->add(end == 0 ? "20.0" : "20000.0");
      row->add("0.0");
    }
  }
  table.sortByColumn(0, true);

  points.clear();
  for (int32_t i = 0; i < table.count(); ++i) {
    const CStringArray& row = table[i];
    const int32_t cells = cellCount(row);
    double f = 0.0;
    if (cells < 2 || !cellNumber(row, 0, f))
      continue;
    if (layout == 1) {
      if (std::fabs(f - 20.0) < 0.1)
        f = 20.0;
      else if (std::fabs(f - 20000.0) < 0.1)
        f = 20000.0;
      if (!(f >= 20.0 && f <= 20000.0))
        continue;
      for (size_t k = points.size(); k-- > 0;)
        if (std::fabs(points[k].x - f) < 0.1)
          points.erase(points.begin() + std::ptrdiff_t(k));
      CCSVPoint p;
      p.x = f;
      p.yText = row[1];
      points.push_back(p);
    } else {
      CCSVPoint p;
      if (!(f >= 20.0 && f <= 96000.0) || cells < 3 || !cellNumber(row, 1, p.y) || !cellNumber(row, 2, p.bw))
        continue;
      p.x = f;
      if (cells < 4)
        p.dyn = dynDefault;
      else if (!cellNumber(row, 3, p.dyn))
        p.dyn = 0.0;
      p.modeName = cells < 5 ? CString("Peaking") : row[4];
      points.push_back(p);
    }
  }

  // Never more points than the layer can hold: the rows past it are
  // dropped.
  if (maximum > 0 && int32_t(points.size()) > maximum)
    points.resize(size_t(maximum));
}

CError* CControlSurfaceEditing::onPerformCsvLoad(CAttrList& parameters)
{
  const CString path = fileNameOf(parameters);
  const int32_t layout = getAttrInt("csv-table-format");
  if (layout != 1 && layout != 2)
    return nullptr;
  CLayerData* r = getLayer(mCurrentLayer);
  CCSVTable table;
  if (CError* e = readBoundedTable(path, table)) {
    CError::destroy(e);
    if (CError* failed = runCommand(CString("error-csv-load"), nullptr))
      return ZAN_ERROR_PASS(failed, getFullName());
    return nullptr;
  }
  if (!r)
    return nullptr;

  CUIParam* dynParam = r->param(kParamDyn);
  double dynDefault = 0.0;
  if (dynParam) {
    CString text;
    dynParam->getDefaultValueText(text, 0, 0, -1);
    bool ok = false;
    dynDefault = parseDouble(text, &ok);
    if (!ok)
      dynDefault = 0.0;
  }
  int32_t count = 0, maximum = 0;
  CError::printAndDestroy(getPointCount(mCurrentLayer, -1, count, maximum));
  std::vector<CCSVPoint> points;
  collectCsvPoints(table, layout, dynDefault, maximum, points);

  if (CError* e = setFreeformDrawing(mCurrentLayer, false))
    return ZAN_ERROR_PASS(e, getFullName());

  const int32_t n = int32_t(points.size());

  std::vector<int32_t> slots;
  if (layout == 1)
    slots = {kParamXY};
  else
    slots = {kParamX, kParamY, kParamBW, kParamDyn, kParamFilterMode};
  for (int32_t slot : slots)
    if (CUIParam* p = r->param(slot))
      mUndoGroup.addParam(p);
  if (CUIParam* countParam = r->param(kParamCount)) {
    CParamValue value;
    value[0] = double(n);
    countParam->setValue(0, -1, value);
  }
  std::vector<CParamValue> records(static_cast<size_t>(n));
  for (int32_t slot : slots) {
    CUIParam* p = r->param(slot);
    if (!p)
      continue;
    CParamBridge* bridge = p->getBridge();
    for (int32_t i = 0; i < n; ++i) {
      const CCSVPoint& c = points[size_t(i)];
      CParamValue& v = records[size_t(i)];
      v = CParamValue();
      switch (slot) {
      case kParamXY:
        v[0] = p->displayToNorm(0, c.x);
        v[1] = bridge ? bridge->plainToNorm(1, bridge->parsePlain(c.yText, 1)) : 0.0;
        break;
      case kParamX:
        v[0] = p->displayToNorm(0, c.x);
        break;
      case kParamY:
        v[0] = p->displayToNorm(0, c.y);
        break;
      case kParamBW:
        v[0] = p->displayToNorm(0, c.bw);
        break;
      case kParamDyn:
        v[0] = p->displayToNorm(0, c.dyn);
        break;
      default:
        v[0] = bridge ? bridge->plainToNorm(0, bridge->parsePlain(c.modeName, 0)) : 0.0;
        break;
      }
    }
    p->setNormValues(0, n, records.data(), true, -1);
  }
  mUndoGroup.submit(CString("CSV file load"));
  return nullptr;
}

CError* CControlSurfaceEditing::onPerformCsvSave(CAttrList& parameters)
{
  const CString path = fileNameOf(parameters);
  const int32_t layout = getAttrInt("csv-table-format");
  if (layout != 1 && layout != 2)
    return nullptr;
  CLayerData* r = getLayer(mCurrentLayer);
  if (!r || !(r->rangeX.owner && r->rangeX.find()) || !(r->rangeY.owner && r->rangeY.find()))
    return nullptr;

  // The cells of a row: slot and component, layout 1 then layout 2.
  static const int32_t kCells[2][5][2] = {
      {{kParamXY, 0}, {kParamXY, 1}, {-1, 0}, {-1, 0}, {-1, 0}},
      {{kParamX, 0}, {kParamY, 0}, {kParamBW, 0}, {kParamDyn, 0}, {kParamFilterMode, 0}}};
  CCSVTable table;
  for (int32_t i = 0; i < r->pointCount; ++i) {
    CStringArray* row = table.addNew();
    for (int32_t c = 0; c < 5; ++c) {
      const int32_t slot = kCells[layout - 1][c][0];
      CUIParam* p = slot >= 0 ? r->param(slot) : nullptr;
      if (!p)
        continue;
      while (row->count() < c)
        row->add("");
      CString text;
      p->getValueText(i, text, 3, -1, kCells[layout - 1][c][1]);
      row->add(text);
    }
  }
  table.sortByColumn(0, true);
  CWriteSeqBuffer buffer;
  table.write(buffer);

  // Replaced whole: a failed write leaves the earlier file as it was.
  CError* failure = CFileReplacement::replaceWhole(path, [&](CFileWriter& file) { return buffer.writeTo(&file); });
  if (!failure)
    return nullptr;
  CError::destroy(failure);
  if (CError* e = runCommand(CString("error-csv-save"), nullptr))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
