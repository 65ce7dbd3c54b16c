#pragma once
// The base of our VST3 interface layer: scalar types, result codes, interface
// identifiers and FUnknown. Like every header of vst3/ (not vst3/helpers/) it
// holds plain records and pure interfaces only: an interface declares exactly
// its published methods in published order and no destructor, since a
// virtual destructor would shift every slot after it. Linux x86-64 only, so
// there is no COM-compatible byte order and no calling-convention macro.

#include <cstdint>

// Brackets the records of every interface header: natural alignment, as
// Linux x86-64 hosts lay them out, whatever packing the including file has
// set. Pragmas in macros, so that each header opens and closes its own.
#define ZAN_VST3_ALIGN_PUSH _Pragma("pack(push, 16)")
#define ZAN_VST3_ALIGN_POP _Pragma("pack(pop)")

ZAN_VST3_ALIGN_PUSH

// Marks a method a host or plug-in calls across the module boundary; the
// default calling convention on Linux.
#define PLUGIN_API

// An interface identifier from its four published 32-bit words: on Linux the
// 16 bytes are the words in order, each most significant byte first.
#define ZAN_VST3_IID(l1, l2, l3, l4)                                                                       \
  {                                                                                                       \
    char(((l1) >> 24) & 0xFF), char(((l1) >> 16) & 0xFF), char(((l1) >> 8) & 0xFF), char((l1) & 0xFF),   \
        char(((l2) >> 24) & 0xFF), char(((l2) >> 16) & 0xFF), char(((l2) >> 8) & 0xFF), char((l2) & 0xFF), \
        char(((l3) >> 24) & 0xFF), char(((l3) >> 16) & 0xFF), char(((l3) >> 8) & 0xFF), char((l3) & 0xFF), \
        char(((l4) >> 24) & 0xFF), char(((l4) >> 16) & 0xFF), char(((l4) >> 8) & 0xFF), char((l4) & 0xFF)  \
  }

namespace Steinberg {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = char16_t;
using TBool = uint8;
using tresult = int32;
// A zero-terminated 8-bit identifier (class ids as text, type names).
using FIDString = const char8*;
using TUID = char[16];

// Result codes of the non-COM platforms.
enum : tresult
{
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

class FUnknown
{
public:
  virtual tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) = 0;
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;

  static constexpr TUID iid = ZAN_VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

namespace Vst {

using TChar = char16;
using String128 = TChar[128];
using ParamID = uint32;
using ParamValue = double;
using MediaType = int32;
using BusDirection = int32;

} // namespace Vst

} // namespace Steinberg

ZAN_VST3_ALIGN_POP
