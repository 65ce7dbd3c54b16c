#pragma once
// The user-interface scale the user chose: the global application-data
// value "ui-scale". Main thread.

namespace zan {

// "ui-scale" (default "1.0"); 1.0 when it is no number, or no store exists.
double getUIScale();

} // namespace zan
