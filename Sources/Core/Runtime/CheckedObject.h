#pragma once

namespace zan {

// Empty root of most framework classes; derived classes declare their own
// virtual destructors, so this base takes no room.
class CCheckedObject
{
};

} // namespace zan
