#pragma once
// How a view area talks back to the view it places. Every view is one (the
// second base of its placement layer). Called by the layout loop on the UI
// thread; both return a report, null on success.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/UI/Layout/LayoutRect.h"

namespace zan {

class CViewAreaUpdateHandler : public CCheckedObject
{
public:
  virtual ~CViewAreaUpdateHandler() = default;

  // The area was placed: its whole box and the part that may be drawn. The
  // base writes one console line when the debug flag is set; views that
  // override it call it first.
  [[nodiscard]] virtual CError* handleViewAreaUpdate(const CLayoutRect& total, const CLayoutRect& clip);
  // The content changed: measure it again and set the compact size. The
  // base measures nothing.
  [[nodiscard]] virtual CError* updateCompactSize();

  // Both set once, when the view is initialised.
  void setDebug(bool debug) { mDebug = debug; }
  void setTraceName(const CString& name) { mTraceName = name; }
  bool isDebug() const { return mDebug; }
  const CString& traceName() const { return mTraceName; }

private:
  bool mDebug = false;
  CString mTraceName; // the view's full name, for the debug line
};

// "(x y; width x height)", each number with two decimals, halves away from
// zero: (10, 20.5, 300, 40.125) gives "(10.00 20.50; 300.00 x 40.13)".
CString formatDebugRect(const CLayoutRect& rect);

} // namespace zan
