#pragma once
// The framework's one text type: a value type with 8-bit units while every
// unit fits, 32-bit code points once one does not. Texts needing at most 27
// bytes (26 narrow or 5 wide units plus the zero) live inside the object,
// longer ones in a pool block.

#include "Sources/Core/Runtime/CheckedObject.h"

#include <cstdint>
#include <cstring>

namespace zan {

class CByteBuffer;
class CStringArray;

class CString : public CCheckedObject
{
public:
  static constexpr int32_t kInlineBytes = 27;
  static constexpr uint32_t kToEnd = 0xFFFFFFFFu;

  constexpr CString() noexcept : mData(mInline), mCapacity(0), mLength(0), mInline{}, mWide(0) {}
  CString(const char* text);
  CString(const CString& other);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(const char* text);

  // Storage -------------------------------------------------------------

  int32_t length() const { return mLength; }
  bool isEmpty() const { return mLength == 0; }
  bool isWide() const { return mWide != 0; }
  bool isInline() const { return mData == mInline; }
  // Bytes of the pool block; meaningful only when not inline.
  uint32_t capacity() const { return mCapacity; }

  // The units; valid while the string is not changed. narrow() only when
  // 8-bit, wide() only when 32-bit; both are zero-terminated.
  const char* narrow() const { return static_cast<const char*>(mData); }
  const int32_t* wide() const { return static_cast<const int32_t*>(mData); }
  char* narrow() { return static_cast<char*>(mData); }
  int32_t* wide() { return static_cast<int32_t*>(mData); }
  int32_t unitAt(int32_t i) const { return mWide ? wide()[i] : int32_t(uint8_t(narrow()[i])); }

  // Makes room for n units, sets the length and writes the zero at n. The
  // units past the old length are left for the caller to fill; with keep
  // false the old ones are lost too when the storage moves.
  void* setLength(uint32_t n, bool keep);
  // Converts the storage to 32-bit units, widening the first n units; the
  // length is not changed.
  void makeWide(int32_t n);
  CString getNarrow() const;
  // Ends the text before its first zero unit, when it holds one.
  void cutAtNul();

  // Appending ---------------------------------------------------------------

  CString& append(const CString& other)
  {
    // 8-bit text that fits the current storage: no call, no growth.
    const int32_t at = mLength;
    const int32_t n = other.mLength;
    if (!(mWide | other.mWide) && at + n + 1 <= (isBlock() ? int32_t(mCapacity) : kInlineBytes) && &other != this) {
      std::memcpy(narrow() + at, other.mData, std::size_t(n));
      mLength = at + n;
      narrow()[at + n] = 0;
      return *this;
    }
    return appendGrowing(other);
  }
  CString& appendChar(char c);
  // One code unit; the string widens only for a unit above 255.
  CString& appendUnit(int32_t u);
  void appendSubstring(const CString& other, int32_t start, uint32_t count);
  // Bytes appended as units of this string's width.
  CString& appendBytes(const char* bytes, int32_t count);

  // Parts and searches ------------------------------------------------------

  CString substr(int32_t start, uint32_t count = kToEnd) const;
  int32_t find(const CString& needle, int32_t start = 0) const;
  int32_t findLast(const CString& needle, int32_t start = -1) const;
  void replace(uint32_t start, uint32_t count, const CString& other);
  CString replaceAll(const CString& needle, const CString& replacement) const;
  void split(CStringArray& array, int32_t separator, bool skipEmpty, bool clearFirst) const;
  CString trim() const;
  CString toLower() const;
  // Unit by unit, either width; the empty prefix always matches.
  bool startsWith(const CString& prefix) const;

  // Comparison --------------------------------------------------------------

  // The order of every string-keyed map and set.
  int32_t compare(const CString& other) const
  {
    if (!(mWide | other.mWide) && mLength == other.mLength)
      return std::memcmp(mData, other.mData, std::size_t(mLength));
    return compareOther(other);
  }
  bool operator==(const char* text) const;
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator==(const CString& other) const { return compare(other) == 0; }
  bool operator!=(const CString& other) const { return compare(other) != 0; }

  // "*" matches any run, "?" one unit; the pattern is zero-terminated.
  bool matchWildcard(const char* pattern, int32_t start = 0) const;
  bool matchWildcard(const int32_t* pattern, int32_t start = 0) const;
  bool matchWildcard(const CString& pattern, int32_t start = 0) const;

  // Numbers -------------------------------------------------------------------

  static CString fromInt(int32_t value, uint32_t minDigits = 0, int32_t radix = 10);
  static CString fromInt64(int64_t value, uint32_t minDigits = 0, int32_t radix = 10);
  static CString fromInt16(int16_t value, uint32_t minDigits = 0, int32_t radix = 10);
  // Decimal, or hexadecimal after "0x", "#" or "$"; overflow wraps in 32
  // bits, so "#FFFFFFFF" reads as -1.
  int32_t toInt(int32_t defaultValue, bool* ok = nullptr) const;
  bool toBool(bool defaultValue, bool* ok = nullptr) const;

  // UTF-8 -------------------------------------------------------------------

  // The UTF-8 form followed by a zero byte, which the size counts.
  CByteBuffer toUTF8() const;
  void setUTF8(const uint8_t* bytes, int32_t count);
  void assignUtf8(const char* text);

private:
  bool isBlock() const { return mData != mInline; }
  void narrowEmpty();
  CString& appendGrowing(const CString& other);
  int32_t compareOther(const CString& other) const;
  template <class P>
  bool matchFrom(const P* pattern, int32_t start) const;

  void* mData;
  uint32_t mCapacity;
  int32_t mLength;
  alignas(4) uint8_t mInline[kInlineBytes];
  uint8_t mWide;
};

CString operator+(const CString& left, const char* right);
CString operator+(const CString& left, const CString& right);
CString operator+(const char* left, const CString& right);

// value / 10^decimals with exactly `decimals` digits after the point.
CString formatFixedPoint(int64_t value, uint32_t decimals);

// "." or "," as decimal separator, optional exponent; ok only when the whole
// text was read.
double parseDouble(const char* text, bool* ok = nullptr);
double parseDouble(const int32_t* text, bool* ok = nullptr);
// The units of text, in its width.
double parseDouble(const CString& text, bool* ok = nullptr);

// Hexadecimal digits only ("ffa443" is 0xffa443), wrapping in 32 bits; -1
// for an empty text or any other unit, a leading "#", "-" or "0x" included.
// Colour tones are read this way, so "ffffffff" also gives -1 (no tone).
int32_t parseHexInt(const CString& text);

// Splits name at its first ':' ("12:Init" gives "12" and "Init"); without
// one, prefix is empty and rest the whole name. An 8-bit name is searched up
// to its first zero unit.
void splitNamePrefix(const CString& name, CString& prefix, CString& rest);

// The empty text passed wherever none is meant; never changed.
extern const CString gEmptyString;

} // namespace zan
