#pragma once

namespace zan {

// Empty root of most framework classes; derived classes declare their own
// virtual destructors, so this base takes no room.
// Small value types (geometry, colours, pixels, and every type that is a
// member of one) do not derive from it: two empty bases of one type cannot
// share an address, so a type deriving from it whose first member does too
// grows (a float rectangle over two such points: 16 bytes become 20). Their
// headers pin their sizes with static_assert.
class CCheckedObject
{
};

} // namespace zan
