#pragma once
// The layer between the control events and the view class; it adds nothing.

#include "Sources/UI/Views/ViewBaseCtlEvents.h"

namespace zan {

class CViewBase : public CViewBaseCtlEvents
{
public:
  CViewBase() = default;
  ~CViewBase() override = default;
};

} // namespace zan
