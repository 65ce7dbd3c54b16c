#pragma once
// Attribute values: a value keeps the type its text most plausibly has and
// caches each form a reader asks for, so repeated reads cost a flag test.
// The same record carries its owner's resolved class handler and the link of
// the owner's queue of handlers still to run.

#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>

namespace zan {

class CAttrValue;
class CError;
class CObject;

using CAttrHandler = CError* (*)(CObject* object, CAttrValue& value);

class CAttrValue
{
public:
  enum Type : uint8_t { kBool = 0, kDouble = 1, kInt = 2, kString = 3, kPointer = 4, kEmpty = 5 };
  static constexpr uint8_t kQueued = 0x20;
  static constexpr uint8_t kHandlerResolved = 0x40;
  static constexpr uint8_t kOwnerBits = kQueued | kHandlerResolved;
  // A string to be copied as it is, never expanded; copies keep the mark,
  // every store drops it.
  static constexpr uint8_t kLiteral = 0x80;

  CAttrValue() : nextPending(nullptr), handler(nullptr), doubleValue(0), pointerValue(nullptr), intValue(0), boolValue(0), type(kEmpty), flags(0) {}
  // Neither queued nor resolved: those belong to the value's own owner.
  CAttrValue(const CAttrValue& other);
  CAttrValue& operator=(const CAttrValue&) = delete;

  // Stores the type and every valid form of other; this value's queue and
  // handler bits stay.
  void copyFrom(const CAttrValue& other);

  // Canonical 32-bit decimals become ints, "true"/"false" bools, the empty
  // text the empty type, anything else a string.
  void setText(const CString& text);
  void setText(const char* text);

  void setBool(bool value);
  void setDouble(double value);
  void setInt(int32_t value);
  void setPointer(void* value);
  void setString(const CString& value);
  void setLiteralString(const CString& value)
  {
    setString(value);
    flags |= kLiteral;
  }
  void setEmpty();

  // Typed reads through the conversion cache; the type's default when the
  // value has no such form.
  bool getBool();
  double getDouble();
  int32_t getInt();
  // The cached text form, or the global empty string.
  const CString& getString();
  void* getPointer() const { return type == kPointer ? pointerValue : nullptr; }
  // Null when the value has no text form (a pointer).
  const CString* findString();

  // The stored text; meaningful only for the string type.
  const CString& getOwnString() const { return stringValue; }
  uint8_t getType() const { return type; }
  uint8_t getFlags() const { return flags; }
  bool isLiteral() const { return (flags & kLiteral) != 0; }
  bool isQueued() const { return (flags & kQueued) != 0; }
  void markQueued() { flags |= kQueued; }
  void clearQueued() { flags &= uint8_t(~kQueued); }
  bool isHandlerResolved() const { return (flags & kHandlerResolved) != 0; }
  void resolveHandler(CAttrHandler found)
  {
    handler = found ? found : &kNoHandler;
    flags |= kHandlerResolved;
  }

  CAttrValue* nextPending;
  // Meaningful while kHandlerResolved is set; kNoHandler when the class has none.
  CAttrHandler handler;

  // Stands for "the class has no handler for this name".
  [[nodiscard]] static CError* kNoHandler(CObject*, CAttrValue&);

private:
  friend struct CAttrConversions;

  bool convertTo(uint8_t wanted);
  void store(uint8_t newType) { type = newType; flags = uint8_t((flags & kOwnerBits) | (1u << newType)); }

  double doubleValue;
  void* pointerValue;
  int32_t intValue;
  CString stringValue;
  uint8_t boolValue;
  uint8_t type;
  uint8_t flags;
};

// Attribute name to value; an object's attributes and an event's parameters.
class CAttrList : public CMap<CString, CAttrValue>
{
public:
  CAttrList() noexcept = default;
  CAttrList(const CAttrList& other) = default;
  CAttrList& operator=(const CAttrList& other) = default;

  Node* findOrInsert(const CString& name) { return findOrAdd(name); }
  Node* findOrInsert(const char* name);
  // Replaces the entries by a deep copy of source's, tree shape kept; the
  // copied values are neither queued nor handler-resolved.
  void copyNodes(const CAttrList& source)
  {
    if (this != &source)
      CMap<CString, CAttrValue>::operator=(source);
  }
  // An 8-bit name is compared with wide keys unit by unit, bytes unsigned.
  Node* find(const char* name) const;
  Node* find(const CString& name) const { return CMap<CString, CAttrValue>::find(name); }
};

} // namespace zan
