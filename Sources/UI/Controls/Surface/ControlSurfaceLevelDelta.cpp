#include "Sources/Core/Runtime/Rounding.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceBase.h"
#include "Sources/UI/Controls/Surface/ControlSurfaceGraphLink.h"

namespace zan {

namespace {

// The spectrum's level in dB at column c; silence outside its columns.
double levelAtColumn(CControlSurfaceSpectrum& spectrum, int64_t c)
{
  CSpectrumDisplayCurve curve;
  spectrum.getDisplayCurve(curve);
  if (c < 0 || c >= curve.columns || !curve.xy)
    return -300.0;
  const double y = curve.xy[2 * c + 1];
  return curve.a0 - (curve.a1 - curve.a0) * (y - curve.hi) / (curve.hi - curve.lo);
}

bool hasData(CControlSurfaceSpectrum* spectrum)
{
  return spectrum && spectrum->hasData();
}

} // namespace

CError* CControlSurfaceBase::updateLevelDeltaReadout()
{
  if (!spectra())
    return nullptr;
  double x = 0.0;
  double y = 0.0;
  getMousePos(x, y, false, true);
  return publishLevelDelta(x);
}

CError* CControlSurfaceBase::publishLevelDelta(double pointerX)
{
  CControlSurfaceSpectra* container = spectra();
  if (!container)
    return nullptr;
  double opacity = 0.0;
  CControlSurfaceSpectrum* first = container->getSpectrum(CControlSurfaceSpectra::kFirst);
  CControlSurfaceSpectrum* second = container->getSpectrum(CControlSurfaceSpectra::kReplacing);
  if (!hasData(second))
    second = container->getSpectrum(CControlSurfaceSpectra::kSecond);
  if (!isPointerOutside && !isPanning && hasData(first) && hasData(second)) {
    const int64_t column = roundHalfAwayToInt64(pointerX);
    const double delta = levelAtColumn(*second, column) - levelAtColumn(*first, column);
    const CString text = formatFixedPoint(roundHalfAwayToInt64(delta * 10.0), 1);
    if (CError* e = setAttribute(CString("curpos-db-delta"), text, true))
      return ZAN_ERROR_PASS(e, getFullName());
    opacity = 1.0;
  }
  if (CError* e = setAttrDouble(CString("curpos-db-delta-opacity"), opacity, true))
    return ZAN_ERROR_PASS(e, getFullName());
  return nullptr;
}

} // namespace zan
