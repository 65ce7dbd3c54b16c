#pragma once
// The eight creator tables of the product's object types, each in ascending
// byte order. Which table holds a type is fixed per type: the golden list of
// tests/product/registry/TypeTablesGolden.h gives it, and a new type's row
// goes there and here, in the same table.

#include "Sources/Core/Objects/ObjectClass.h"

namespace zan {

constexpr int kCreatorTableCount = 8;

// Each ends with a row whose create function is null; registered in this order.
extern const CCreatorEntry* const gCreatorTables[kCreatorTableCount];

} // namespace zan
