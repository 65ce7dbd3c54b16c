#include "Sources/Other/Raster/Font.h"

#include "Sources/Core/Streams/InputStream.h"
#include "Sources/Core/Streams/OutputStream.h"

namespace zan {

CError* CFont::read(CInputStream* stream)
{
  uint32_t version = 0;
  if (CError* e = stream->readValue(version))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (version != kVersion)
    return nullptr;
  // Set and metrics are read aside and taken over together.
  CFont incoming;
  if (CError* e = incoming.CImageSet::read(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  double* const metrics[] = {&incoming.ascent, &incoming.descent, &incoming.thirdMetric, &incoming.fontHeight};
  for (double* metric : metrics) {
    if (CError* e = stream->readValue(*metric))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  takeContent(incoming);
  ascent = incoming.ascent;
  descent = incoming.descent;
  thirdMetric = incoming.thirdMetric;
  fontHeight = incoming.fontHeight;
  return nullptr;
}

CError* CFont::write(COutputStream* stream)
{
  if (CError* e = stream->writeValue(kVersion))
    return ZAN_ERROR_PASS(e, gEmptyString);
  if (CError* e = CImageSet::write(stream))
    return ZAN_ERROR_PASS(e, gEmptyString);
  for (double metric : {ascent, descent, thirdMetric, fontHeight}) {
    if (CError* e = stream->writeValue(metric))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

} // namespace zan
