#pragma once
// The eight creator tables of the product's object types. Together they are
// the sorted list of all type strings dealt out in turn (the first to table
// 1, the second to table 2, ...), each table in ascending byte order; every
// subsystem adds the rows of its types in their places.

#include "Sources/Core/Objects/ObjectClass.h"

namespace zan {

constexpr int kCreatorTableCount = 8;

// Each ends with a row whose create function is null; registered in this order.
extern const CCreatorEntry* const gCreatorTables[kCreatorTableCount];

} // namespace zan
