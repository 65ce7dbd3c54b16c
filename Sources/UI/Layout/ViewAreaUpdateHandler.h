#pragma once
// How a view area talks back to the view it places. Every view is one (the
// second base of its placement layer). Called by the layout loop on the UI
// thread; both return a report, null on success.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/UI/Layout/LayoutRect.h"

namespace zan {

class CViewAreaUpdateHandler : public CCheckedObject
{
public:
  virtual ~CViewAreaUpdateHandler() = default;

  // The area was placed: its whole box and the part that may be drawn.
  [[nodiscard]] virtual CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip) = 0;
  // The content changed: measure it again and set the compact size.
  [[nodiscard]] virtual CError* updateCompactSize() = 0;
};

} // namespace zan
