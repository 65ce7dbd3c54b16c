#include "Sources/Audio/Wrapper/UIScale.h"

#include "Sources/Core/Objects/AppData.h"
#include "Sources/Core/Runtime/String.h"

#include <cmath>

namespace zan {

double getUIScale()
{
  if (gAppDataLocal == nullptr)
    return 1.0;
  CString text;
  gAppDataLocal->getString(text, CString("ui-scale"), CString("1.0"));
  bool ok = false;
  const double scale = parseDouble(text, &ok);
  // Sizes are divided by the scale and multiplied by it.
  return ok && std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

} // namespace zan
