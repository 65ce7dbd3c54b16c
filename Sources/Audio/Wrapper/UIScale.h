#pragma once
// The user-interface scale the user chose: the local application-data value
// "ui-scale". Main thread.

namespace zan {

// "ui-scale" (default "1.0", "." or "," as decimal separator); 1.0 when it
// is no number, not finite, 0 or below (the store is a file users edit), or
// when no store exists.
double getUIScale();

} // namespace zan
