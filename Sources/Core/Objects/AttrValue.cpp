/*
 * Holds an attribute value in typed fields: a setter stores one form and marks its bit in flags,
 * and a typed read fills in another form through a table of conversion functions, setting that
 * form's bit so later reads are a flag test. Bits 0 to 4 mark the valid forms, kQueued and
 * kHandlerResolved belong to the value's owner and survive every store, and kLiteral travels with
 * copies. The list lookup at the end finds an attribute by an 8-bit C string without building a
 * key.
 */
#include "Sources/Core/Objects/AttrValue.h"

#include "Sources/Core/Runtime/Rounding.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zan {

namespace {

const char* const kTrue = "true";
const char* const kFalse = "false";

} // namespace

// One operation per (source, target) pair; the diagonal and the pointer and
// empty targets are never consulted.
struct CAttrConversions
{
  using Op = bool (*)(CAttrValue& v);

  static bool boolToInt(CAttrValue& v) { v.intValue = v.boolValue; return true; }
  static bool boolToString(CAttrValue& v) { v.stringValue = v.boolValue ? kTrue : kFalse; return true; }

  // True when the magnitude is at least 0.5, so 0.49 reads false while -0.5 and 0.5 read true.
  static bool doubleToBool(CAttrValue& v) { v.boolValue = v.doubleValue <= -0.5 || v.doubleValue >= 0.5; return true; }
  // The rounded 64-bit result keeps only its low 32 bits, so a value beyond the int32 range wraps
  // instead of saturating.
  static bool doubleToInt(CAttrValue& v) { v.intValue = int32_t(uint32_t(uint64_t(roundHalfAwayToInt64(v.doubleValue)))); return true; }
  // Rounds at the fourth decimal before formatting: 1.23456 becomes 12346 ten-thousandths,
  // formatted with 4 places.
  static bool doubleToString(CAttrValue& v) { v.stringValue = formatFixedPoint(roundHalfAwayToInt64(v.doubleValue * 10000.0), 4); return true; }

  static bool intToBool(CAttrValue& v) { v.boolValue = v.intValue != 0; return true; }
  static bool intToDouble(CAttrValue& v) { v.doubleValue = v.intValue; return true; }
  static bool intToString(CAttrValue& v) { v.stringValue = CString::fromInt(v.intValue); return true; }

  // On a failed parse the target field is left as it was and false is returned, so convertTo sets
  // no bit and the getter yields its default.
  static bool stringToBool(CAttrValue& v)
  {
    bool ok = false;
    const bool b = v.stringValue.toBool(false, &ok);
    if (ok)
      v.boolValue = b;
    return ok;
  }
  static bool stringToDouble(CAttrValue& v)
  {
    bool ok = false;
    const double d = parseDouble(v.stringValue, &ok);
    if (ok)
      v.doubleValue = d;
    return ok;
  }
  static bool stringToInt(CAttrValue& v)
  {
    bool ok = false;
    const int32_t i = v.stringValue.toInt(0, &ok);
    if (ok)
      v.intValue = i;
    return ok;
  }

  static bool emptyToBool(CAttrValue& v) { v.boolValue = 0; return true; }
  static bool emptyToDouble(CAttrValue& v) { v.doubleValue = 0; return true; }
  static bool emptyToInt(CAttrValue& v) { v.intValue = 0; return true; }
  static bool emptyToString(CAttrValue& v) { v.stringValue = gEmptyString; return true; }

  // Fills the diagonal and the pointer row, so a pointer value reads as false, 0 or null text.
  static bool never(CAttrValue&) { return false; }

  // Rows are indexed by the stored type (six), columns by the wanted form; convertTo is only asked
  // for bool, double, int or string, so four columns suffice.
  static constexpr Op kTable[6][4] = {
      /* bool    */ {never, never, boolToInt, boolToString},
      /* double  */ {doubleToBool, never, doubleToInt, doubleToString},
      /* int     */ {intToBool, intToDouble, never, intToString},
      /* string  */ {stringToBool, stringToDouble, stringToInt, never},
      /* pointer */ {never, never, never, never},
      /* empty   */ {emptyToBool, emptyToDouble, emptyToInt, emptyToString},
  };
};

constexpr CAttrConversions::Op CAttrConversions::kTable[6][4];

CError* CAttrValue::kNoHandler(CObject*, CAttrValue&)
{
  return nullptr;
}

// The mask 0x9F keeps the form bits and kLiteral and drops kQueued and kHandlerResolved.
CAttrValue::CAttrValue(const CAttrValue& other)
    : nextPending(nullptr), handler(nullptr), doubleValue(other.doubleValue), pointerValue(other.pointerValue),
      intValue(other.intValue), boolValue(other.boolValue), type(other.type), flags(uint8_t(other.flags & 0x9F))
{
  // The text is copied only when it is a valid form; otherwise this string stays
  // default-constructed.
  if (other.flags & (1u << kString))
    stringValue = other.stringValue;
}

void CAttrValue::copyFrom(const CAttrValue& other)
{
  if (this == &other)
    return;
  type = other.type;
  // Keeps this value's own queue and handler bits; the forms and kLiteral come from other.
  flags = uint8_t((flags & kOwnerBits) | (other.flags & ~kOwnerBits));
  doubleValue = other.doubleValue;
  pointerValue = other.pointerValue;
  intValue = other.intValue;
  boolValue = other.boolValue;
  // Without a string form in other, the old text stays behind, but its bit is now clear, so it is
  // never read as valid.
  if (other.flags & (1u << kString))
    stringValue = other.stringValue;
}

void CAttrValue::setText(const CString& text)
{
  bool ok = false;
  const int32_t i = text.toInt(0, &ok);
  // Only the canonical spelling becomes an int: "7" does, while "007" or "+7" parse to 7 but stay
  // strings because fromInt gives "7".
  if (ok) {
    const CString canonical = CString::fromInt(i);
    if (canonical.length() == text.length() && canonical == text) {
      setInt(i);
      return;
    }
  }
  if (text.isEmpty()) {
    setEmpty();
  } else if (text == kTrue) {
    setBool(true);
  } else if (text == kFalse) {
    setBool(false);
  } else {
    setString(text);
  }
}

void CAttrValue::setText(const char* text)
{
  // A null pointer is taken as empty text and so ends in setEmpty.
  setText(CString(text ? text : ""));
}

void CAttrValue::setBool(bool value)
{
  boolValue = value ? 1 : 0;
  store(kBool);
}

void CAttrValue::setDouble(double value)
{
  doubleValue = value;
  store(kDouble);
}

void CAttrValue::setInt(int32_t value)
{
  intValue = value;
  store(kInt);
}

void CAttrValue::setPointer(void* value)
{
  pointerValue = value;
  store(kPointer);
}

void CAttrValue::setString(const CString& value)
{
  // Guards setString(getOwnString()), which would otherwise assign the string to itself.
  if (&value != &stringValue)
    stringValue = value;
  store(kString);
}

void CAttrValue::setEmpty()
{
  type = kEmpty;
  // Clears every form bit and kLiteral, so the next read goes through the empty row and yields
  // zero, false or the empty string.
  flags &= kOwnerBits;
}

bool CAttrValue::convertTo(uint8_t wanted)
{
  // store always sets the bit of the stored type, so the table's diagonal is never reached.
  if (flags & (1u << wanted))
    return true;
  // On failure no bit is set, so a later read attempts the conversion again.
  if (!CAttrConversions::kTable[type][wanted](*this))
    return false;
  flags |= uint8_t(1u << wanted);
  return true;
}

bool CAttrValue::getBool()
{
  // False both when the value has no bool form and when it holds false.
  return convertTo(kBool) && boolValue != 0;
}

double CAttrValue::getDouble()
{
  return convertTo(kDouble) ? doubleValue : 0.0;
}

int32_t CAttrValue::getInt()
{
  return convertTo(kInt) ? intValue : 0;
}

const CString* CAttrValue::findString()
{
  return convertTo(kString) ? &stringValue : nullptr;
}

const CString& CAttrValue::getString()
{
  const CString* s = findString();
  return s ? *s : gEmptyString;
}

namespace {

// Wide keys against a C string unit by unit, bytes taken as unsigned.
int32_t compareWithBytes(const CString& key, const char* name)
{
  // Wide keys must end in a zero unit: the loop stops only at a mismatch or a terminator shared by
  // both sides.
  if (!key.isWide())
    return std::strcmp(key.narrow(), name);
  const int32_t* units = key.wide();
  for (int32_t i = 0;; ++i) {
    const int32_t a = units[i];
    const int32_t b = uint8_t(name[i]);
    if (a != b)
      return a < b ? -1 : 1;
    if (a == 0)
      return 0;
  }
}

} // namespace

// An ordered binary tree walk: a key smaller than name sends the search right.
CAttrList::Node* CAttrList::find(const char* name) const
{
  Node* node = root();
  while (node) {
    const int32_t c = compareWithBytes(node->key, name);
    if (c == 0)
      return node;
    node = c < 0 ? node->right : node->left;
  }
  return nullptr;
}

CAttrList::Node* CAttrList::findOrInsert(const char* name)
{
  // Building a CString is needed only when the byte lookup misses.
  if (Node* node = find(name))
    return node;
  return findOrAdd(CString(name));
}

} // namespace zan
