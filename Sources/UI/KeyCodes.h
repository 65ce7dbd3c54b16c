#pragma once
// Private key codes that key events carry beside characters (the platform's
// input layer maps its keys to them): those more than one family reads.

#include <cstdint>

namespace zan {

constexpr int32_t kEscapeKeyCode = 0xE001;

} // namespace zan
