#include "Sources/Core/Runtime/String.h"

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "Sources/Core/Runtime/Utf8.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace zan {

const CString gEmptyString;

namespace {

inline int32_t bytesNeeded(uint32_t n, bool wide)
{
  return wide ? int32_t(4 * n + 4) : int32_t(n + 1);
}

inline int32_t unitOf(const char* p, int32_t i)
{
  return int32_t(uint8_t(p[i]));
}

inline int32_t unitOf(const int32_t* p, int32_t i)
{
  return p[i];
}

// Whether p lies within the n bytes from base (compared as addresses, so
// unrelated pointers are fine).
inline bool pointsInto(const void* p, const void* base, size_t n)
{
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t b = reinterpret_cast<uintptr_t>(base);
  return a >= b && a - b < n;
}

inline bool isBlank(int32_t u)
{
  return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

} // namespace

// Construction and storage ---------------------------------------------------

CString::CString(const char* text) : CString()
{
  const size_t n = text ? std::strlen(text) : 0;
  std::memcpy(setLength(uint32_t(n), false), text ? text : "", n);
}

CString::CString(const CString& other) : CString()
{
  if (other.mWide)
    makeWide(0);
  void* units = setLength(uint32_t(other.mLength), false);
  std::memcpy(units, other.mData, size_t(other.mLength) * (other.mWide ? 4 : 1));
}

CString::~CString()
{
  if (isBlock())
    CMemPool::free(mData);
}

void CString::narrowEmpty()
{
  mLength = 0;
  mWide = 0;
  narrow()[0] = 0;
}

CString& CString::operator=(const CString& other)
{
  if (this == &other)
    return *this;
  if (other.mWide && !mWide) {
    mLength = 0;
    narrow()[0] = 0;
    makeWide(0);
  } else if (!other.mWide && mWide) {
    narrowEmpty();
  }
  void* units = setLength(uint32_t(other.mLength), false);
  std::memcpy(units, other.mData, size_t(other.mLength) * (other.mWide ? 4 : 1));
  return *this;
}

CString& CString::operator=(const char* text)
{
  if (mWide)
    narrowEmpty();
  const size_t n = text ? std::strlen(text) : 0;
  if (pointsInto(text, mData, size_t(mLength) + 1)) {
    CString copy(text); // a text inside this string's own storage
    return *this = copy;
  }
  std::memcpy(setLength(uint32_t(n), false), text ? text : "", n);
  return *this;
}

void* CString::setLength(uint32_t n, bool keep)
{
  const int32_t need = bytesNeeded(n, mWide);
  if (isBlock()) {
    const int32_t cap = int32_t(mCapacity);
    if (need > cap) {
      const int32_t quarter = cap >> 2;
      const int32_t grown = mWide ? need + (quarter & ~3) + 32 : need + quarter + 8;
      if (keep) {
        mData = CMemPool::reallocateOrAbort(mData, uint32_t(grown));
      } else {
        CMemPool::free(mData);
        mData = CMemPool::allocateOrAbort(uint32_t(grown));
      }
      mCapacity = uint32_t(grown);
    }
  } else if (need >= kInlineBytes + 1) {
    void* block = CMemPool::allocateOrAbort(uint32_t(need));
    if (keep)
      std::memcpy(block, mInline, size_t(mLength + 1) * (mWide ? 4 : 1));
    mData = block;
    mCapacity = uint32_t(need);
  }
  mLength = int32_t(n);
  if (mWide)
    wide()[n] = 0;
  else
    narrow()[n] = 0;
  return mData;
}

void CString::makeWide(int32_t n)
{
  if (mWide)
    return;
  const int32_t need = bytesNeeded(uint32_t(mLength), true);
  if (isBlock()) {
    if (need > int32_t(mCapacity)) {
      mData = CMemPool::reallocateOrAbort(mData, uint32_t(need));
      mCapacity = uint32_t(need);
    }
  } else if (need >= kInlineBytes + 1) {
    void* block = CMemPool::allocateOrAbort(uint32_t(need));
    std::memcpy(block, mInline, size_t(n));
    mData = block;
    mCapacity = uint32_t(need);
  }
  // Last to first, so the bytes are read before their room is overwritten.
  const uint8_t* bytes = static_cast<const uint8_t*>(mData);
  int32_t* units = wide();
  for (int32_t i = n - 1; i >= 0; --i)
    units[i] = bytes[i];
  units[n] = 0;
  mWide = 1;
}

void CString::cutAtNul()
{
  int32_t n = 0;
  while (n < mLength && unitAt(n) != 0)
    ++n;
  if (n < mLength)
    setLength(uint32_t(n), true);
}

CString CString::getNarrow() const
{
  if (!mWide)
    return *this;
  CString result;
  char* out = static_cast<char*>(result.setLength(uint32_t(mLength), false));
  const int32_t* in = wide();
  for (int32_t i = 0; i < mLength; ++i)
    out[i] = char(uint8_t(in[i]));
  return result;
}

// Appending ------------------------------------------------------------------

CString& CString::appendGrowing(const CString& other)
{
  if (&other == this) {
    const CString copy(other);
    return append(copy);
  }
  appendSubstring(other, 0, kToEnd);
  return *this;
}

CString& CString::appendChar(char c)
{
  const int32_t at = mLength;
  setLength(uint32_t(at + 1), true);
  if (mWide)
    wide()[at] = int32_t(uint8_t(c));
  else
    narrow()[at] = c;
  return *this;
}

CString& CString::appendUnit(int32_t u)
{
  const int32_t at = mLength;
  if ((u < 0 || u > 255) && !mWide)
    makeWide(at);
  setLength(uint32_t(at + 1), true);
  if (mWide)
    wide()[at] = u;
  else
    narrow()[at] = char(u);
  return *this;
}

void CString::appendSubstring(const CString& other, int32_t start, uint32_t count)
{
  assert(start >= 0 && start <= other.mLength);
  int64_t n = int64_t(other.mLength) - start;
  if (count != kToEnd && int64_t(count) < n)
    n = count;
  if (n <= 0)
    return;
  if (&other == this) {
    const CString copy(other);
    appendSubstring(copy, start, count);
    return;
  }
  if (other.mWide && !mWide)
    makeWide(mLength);
  const int32_t at = mLength;
  setLength(uint32_t(at + n), true);
  if (!mWide) {
    std::memcpy(narrow() + at, other.narrow() + start, size_t(n));
  } else if (other.mWide) {
    std::memcpy(wide() + at, other.wide() + start, size_t(n) * 4);
  } else {
    int32_t* out = wide() + at;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(other.narrow()) + start;
    for (int64_t i = 0; i < n; ++i)
      out[i] = in[i];
  }
}

CString& CString::appendBytes(const char* bytes, int32_t count)
{
  if (count <= 0)
    return *this;
  if (pointsInto(bytes, mData, size_t(mLength + 1) * (mWide ? 4 : 1))) {
    CString copy; // the bytes live in the storage that may move
    std::memcpy(copy.setLength(uint32_t(count), false), bytes, size_t(count));
    return appendBytes(copy.narrow(), count);
  }
  const int32_t at = mLength;
  setLength(uint32_t(at + count), true);
  if (mWide) {
    int32_t* out = wide() + at;
    for (int32_t i = 0; i < count; ++i)
      out[i] = int32_t(uint8_t(bytes[i]));
  } else {
    std::memcpy(narrow() + at, bytes, size_t(count));
  }
  return *this;
}

CString operator+(const CString& left, const char* right)
{
  CString result(left);
  if (right)
    result.appendBytes(right, int32_t(std::strlen(right)));
  return result;
}

CString operator+(const CString& left, const CString& right)
{
  CString result(left);
  result.append(right);
  return result;
}

CString operator+(const char* left, const CString& right)
{
  CString result(left);
  result.append(right);
  return result;
}

// Parts and searches -----------------------------------------------------------

CString CString::substr(int32_t start, uint32_t count) const
{
  assert(start >= 0 && start <= mLength);
  CString result;
  if (start < 0)
    return result;
  int64_t n = int64_t(mLength) - start;
  if (count != kToEnd && int64_t(count) < n)
    n = count;
  if (n > 0)
    result.appendSubstring(*this, start, uint32_t(n));
  return result;
}

namespace {

template <class A, class B>
bool unitsEqualAt(const A* text, int32_t at, const B* needle, int32_t n)
{
  for (int32_t k = 0; k < n; ++k)
    if (unitOf(text, at + k) != unitOf(needle, k))
      return false;
  return true;
}

// The search of the C library's wide routine: both runs end at a zero unit.
int32_t findWideZ(const int32_t* text, const int32_t* needle)
{
  for (const int32_t* t = text; *t; ++t) {
    int32_t k = 0;
    while (needle[k] && t[k] == needle[k])
      ++k;
    if (!needle[k])
      return int32_t(t - text);
  }
  return -1;
}

} // namespace

int32_t CString::find(const CString& needle, int32_t start) const
{
  if (start < 0)
    start = 0;
  if (needle.mLength == 0 || start >= mLength)
    return -1;
  if (!mWide && !needle.mWide) {
    const char* hit = std::strstr(narrow() + start, needle.narrow());
    return hit ? int32_t(hit - narrow()) : -1;
  }
  if (mWide && needle.mWide) {
    const int32_t at = findWideZ(wide() + start, needle.wide());
    return at < 0 ? -1 : start + at;
  }
  const int32_t last = mLength - needle.mLength;
  for (int32_t i = start; i <= last; ++i) {
    bool equal = mWide ? unitsEqualAt(wide(), i, needle.narrow(), needle.mLength)
                       : unitsEqualAt(narrow(), i, needle.wide(), needle.mLength);
    if (equal)
      return i;
  }
  return -1;
}

int32_t CString::findLast(const CString& needle, int32_t start) const
{
  const int32_t n = needle.mLength;
  if (n == 0)
    return -1;
  int32_t i = start;
  if (start == -1 || int64_t(start) + n > mLength)
    i = mLength - n;
  for (; i >= 0; --i) {
    bool equal = true;
    for (int32_t k = 0; k < n && equal; ++k)
      equal = unitAt(i + k) == needle.unitAt(k);
    if (equal)
      return i;
  }
  return -1;
}

void CString::replace(uint32_t start, uint32_t count, const CString& other)
{
  if (&other == this) {
    const CString copy(other);
    replace(start, count, copy);
    return;
  }
  if (start >= uint32_t(mLength)) {
    append(other);
    return;
  }
  const uint64_t tailStart = uint64_t(start) + count;
  CString tail;
  if (tailStart < uint64_t(mLength))
    tail = substr(int32_t(tailStart));
  setLength(start, true);
  append(other);
  append(tail);
}

CString CString::replaceAll(const CString& needle, const CString& replacement) const
{
  if (needle.mLength == 0)
    return *this;
  CString result;
  int32_t pos = 0;
  for (int32_t hit = find(needle, 0); hit >= 0; hit = find(needle, pos)) {
    result.appendSubstring(*this, pos, uint32_t(hit - pos));
    result.append(replacement);
    pos = hit + needle.mLength;
  }
  result.appendSubstring(*this, pos, kToEnd);
  return result;
}

void CString::split(CStringArray& array, int32_t separator, bool skipEmpty, bool clearFirst) const
{
  if (clearFirst)
    array.clear();
  int32_t pos = 0;
  for (;;) {
    int32_t found = -1;
    if (mWide) {
      for (int32_t i = pos; i < mLength; ++i)
        if (wide()[i] == separator) {
          found = i;
          break;
        }
    } else if (separator >= 0 && separator <= 255 && pos < mLength) {
      const void* hit = std::memchr(narrow() + pos, separator, size_t(mLength - pos));
      if (hit)
        found = int32_t(static_cast<const char*>(hit) - narrow());
    }
    if (found < 0) {
      if (pos < mLength)
        array.addNew()->appendSubstring(*this, pos, kToEnd);
      else if (pos >= 1 && !skipEmpty)
        array.addNew();
      return;
    }
    if (found > pos)
      array.addNew()->appendSubstring(*this, pos, uint32_t(found - pos));
    else if (!skipEmpty)
      array.addNew();
    pos = found + 1;
  }
}

CString CString::trim() const
{
  int32_t first = 0;
  int32_t end = mLength;
  while (first < end && isBlank(unitAt(first)))
    ++first;
  while (end > first && isBlank(unitAt(end - 1)))
    --end;
  return substr(first, uint32_t(end - first));
}

bool CString::startsWith(const CString& prefix) const
{
  if (prefix.mLength > mLength)
    return false;
  for (int32_t i = 0; i < prefix.mLength; ++i)
    if (unitAt(i) != prefix.unitAt(i))
      return false;
  return true;
}

CString CString::toLower() const
{
  // The C locale's mapping, the only one the framework runs under.
  CString result(*this);
  for (int32_t i = 0; i < mLength; ++i) {
    const int32_t u = unitAt(i);
    if (u >= 'A' && u <= 'Z') {
      if (mWide)
        result.wide()[i] = u + 32;
      else
        result.narrow()[i] = char(u + 32);
    }
  }
  return result;
}

// Comparison -------------------------------------------------------------------

int32_t CString::compareOther(const CString& other) const
{
  if (!mWide && !other.mWide)
    return std::strcmp(narrow(), other.narrow()); // lengths differ

  if (mWide && other.mWide) {
    const int32_t* a = wide();
    const int32_t* b = other.wide();
    while (*a == *b && *a) {
      ++a;
      ++b;
    }
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
  }
  for (int32_t i = 0;; ++i) {
    if (i >= mLength)
      return i < other.mLength ? -1 : 0;
    if (i >= other.mLength)
      return 1;
    const int32_t a = unitAt(i);
    const int32_t b = other.unitAt(i);
    if (a != b)
      return b < a ? 1 : -1;
  }
}

bool CString::operator==(const char* text) const
{
  if (!text)
    text = "";
  if (!mWide)
    return std::strcmp(narrow(), text) == 0;
  const int32_t* u = wide();
  int32_t i = 0;
  for (; text[i]; ++i)
    if (u[i] != int32_t(uint8_t(text[i])))
      return false;
  return u[i] == 0;
}

template <class P>
bool CString::matchFrom(const P* pattern, int32_t start) const
{
  int32_t t = start;
  for (;;) {
    const int32_t p = unitOf(pattern, 0);
    if (p == 0)
      return t >= mLength;
    if (p != '*') {
      if (t >= mLength)
        return false;
      if (p != '?' && p != unitAt(t))
        return false;
      ++pattern;
      ++t;
      continue;
    }
    while (unitOf(pattern, 0) == '*')
      ++pattern;
    const int32_t next = unitOf(pattern, 0);
    if (next == 0)
      return true;
    for (int32_t i = t; i < mLength; ++i)
      if ((next == '?' || unitAt(i) == next) && matchFrom(pattern, i))
        return true;
    return false;
  }
}

bool CString::matchWildcard(const char* pattern, int32_t start) const
{
  return matchFrom(pattern, start);
}

bool CString::matchWildcard(const int32_t* pattern, int32_t start) const
{
  return matchFrom(pattern, start);
}

bool CString::matchWildcard(const CString& pattern, int32_t start) const
{
  return pattern.mWide ? matchFrom(pattern.wide(), start) : matchFrom(pattern.narrow(), start);
}

// Numbers ------------------------------------------------------------------------

CString CString::fromInt64(int64_t value, uint32_t minDigits, int32_t radix)
{
  assert(radix >= 2 && radix <= 36);
  if (radix < 2 || radix > 36)
    radix = 10;
  char digits[140];
  int32_t n = 0;
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  do {
    const int32_t d = int32_t(magnitude % uint64_t(radix));
    digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
    magnitude /= uint64_t(radix);
  } while (magnitude);
  if (minDigits > 129)
    minDigits = 129;
  if (negative && minDigits > 0)
    --minDigits;
  while (uint32_t(n) < minDigits)
    digits[n++] = '0';
  if (negative)
    digits[n++] = '-';
  CString result;
  char* out = static_cast<char*>(result.setLength(uint32_t(n), false));
  for (int32_t i = 0; i < n; ++i)
    out[i] = digits[n - 1 - i];
  return result;
}

CString CString::fromInt(int32_t value, uint32_t minDigits, int32_t radix)
{
  return fromInt64(value, minDigits, radix);
}

CString CString::fromInt16(int16_t value, uint32_t minDigits, int32_t radix)
{
  return fromInt64(value, minDigits, radix);
}

CString formatFixedPoint(int64_t value, uint32_t decimals)
{
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  // Digits from the least significant, padded so that at least one integer
  // digit stands before the point; no power of ten is formed, so any count
  // of decimals is exact.
  char digits[32];
  int32_t n = 0;
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  CString result;
  if (negative)
    result.appendChar('-');
  const int64_t total = n > int64_t(decimals) ? n : int64_t(decimals) + 1;
  for (int64_t i = total - 1; i >= 0; --i) {
    if (i == int64_t(decimals) - 1)
      result.appendChar('.');
    result.appendChar(i < n ? digits[i] : '0');
  }
  return result;
}

namespace {

inline int32_t hexDigit(int32_t u)
{
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  return -1;
}

} // namespace

int32_t CString::toInt(int32_t defaultValue, bool* ok) const
{
  int32_t i = 0;
  const bool negative = mLength > 0 && unitAt(0) == '-';
  if (negative)
    i = 1;
  uint32_t base = 10;
  if (i + 1 < mLength && unitAt(i) == '0' && (unitAt(i + 1) == 'x' || unitAt(i + 1) == 'X')) {
    base = 16;
    i += 2;
  } else if (i < mLength && (unitAt(i) == '#' || unitAt(i) == '$')) {
    base = 16;
    i += 1;
  }
  bool good = i < mLength;
  uint32_t value = 0;
  for (; good && i < mLength; ++i) {
    const int32_t u = unitAt(i);
    const int32_t d = base == 16 ? hexDigit(u) : (u >= '0' && u <= '9' ? u - '0' : -1);
    if (d < 0)
      good = false;
    value = value * base + uint32_t(d); // wraps on overflow, as colours need
  }
  if (ok)
    *ok = good;
  if (!good)
    return defaultValue;
  return int32_t(negative ? 0u - value : value);
}

bool CString::toBool(bool defaultValue, bool* ok) const
{
  bool parsed = true;
  bool result = defaultValue;
  if (*this == "0" || *this == "false") {
    result = false;
  } else if (*this == "1" || *this == "true") {
    result = true;
  } else {
    const double v = parseDouble(*this, &parsed);
    if (parsed)
      result = v >= 0.5 || v <= -0.5;
  }
  if (ok)
    *ok = parsed;
  return result;
}

namespace {

// 10^k; exact up to 10^22, where the division and multiplication below are
// then correctly rounded.
double powerOfTen(int32_t k)
{
  static const double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (k <= 22)
    return kExact[k];
  return std::pow(10.0, double(k));
}

// value × 10^e, dividing for negative e so that 0.015 reads as 15 / 1000.
// Zero and infinities stay as they are: 10^e may itself be infinite, and
// 0 × inf or inf / inf would be NaN.
double scaleByTen(double value, int32_t e)
{
  if (value == 0 || std::isinf(value))
    return value;
  return e >= 0 ? value * powerOfTen(e) : value / powerOfTen(-e);
}

// Once the fraction's digits pass this, further ones cannot change a double:
// they are checked but not accumulated, so a long fraction cannot overflow
// into inf / inf. Leading zeros still count toward the scale.
constexpr double kFractionLimit = 1e19;

inline bool isDecimalDigit(int32_t u)
{
  return u >= '0' && u <= '9';
}

template <class U>
double parseNumber(const U* text, bool* ok)
{
  auto at = [text](int32_t i) { return unitOf(text, i); };
  int32_t i = 0;
  bool negative = false;
  if (at(0) == '-' || at(0) == '+') {
    negative = at(0) == '-';
    ++i;
  }
  // Appends decimal digits to acc; returns how many there were.
  auto readDigits = [&](double& acc) {
    int32_t count = 0;
    for (; isDecimalDigit(at(i)); ++i, ++count)
      acc = acc * 10 + (at(i) - '0');
    return count;
  };
  double value = 0;
  const int32_t intDigits = readDigits(value);
  bool good = intDigits > 0;
  bool exponentAllowed = intDigits > 0;
  if (at(i) == '.' || at(i) == ',') {
    ++i;
    double fraction = 0;
    int32_t count = 0;
    int32_t used = 0;
    for (; isDecimalDigit(at(i)); ++i, ++count)
      if (fraction < kFractionLimit) {
        fraction = fraction * 10 + (at(i) - '0');
        ++used;
      }
    exponentAllowed = count > 0;
    good = count > 0;
    const int32_t u = at(i);
    if (u != 0 && !(count > 0 && (u == 'e' || u == 'E'))) {
      // a stray unit inside the fraction drops it
      if (ok)
        *ok = false;
      return negative ? -value : value;
    }
    if (count > 0)
      value += scaleByTen(fraction, -used);
  }
  if (exponentAllowed && (at(i) == 'e' || at(i) == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (at(i) == '-' || at(i) == '+') {
      negativeExponent = at(i) == '-';
      ++i;
    }
    double digitsRead = 0;
    const int32_t digits = readDigits(digitsRead);
    const int32_t exponent = digitsRead > 100000 ? 100000 : int32_t(digitsRead); // beyond any double
    good = good && digits > 0;
    if (exponent != 0)
      value = scaleByTen(value, negativeExponent ? -exponent : exponent);
  }
  if (ok)
    *ok = good && at(i) == 0;
  return negative ? -value : value;
}

} // namespace

double parseDouble(const char* text, bool* ok)
{
  return parseNumber(text ? text : "", ok);
}

double parseDouble(const int32_t* text, bool* ok)
{
  static const int32_t kEmpty[1] = {0};
  return parseNumber(text ? text : kEmpty, ok);
}

double parseDouble(const CString& text, bool* ok)
{
  return text.isWide() ? parseNumber(text.wide(), ok) : parseNumber(text.narrow(), ok);
}

int32_t parseHexInt(const CString& text)
{
  // The integer reader takes "$" as the mark of hexadecimal; a sign or
  // another prefix after it is no digit.
  return (CString("$") + text).toInt(-1);
}

void splitNamePrefix(const CString& name, CString& prefix, CString& rest)
{
  int32_t colon = -1;
  for (int32_t i = 0; i < name.length(); ++i) {
    const int32_t u = name.unitAt(i);
    if (u == ':') {
      colon = i;
      break;
    }
    if (u == 0 && !name.isWide())
      break;
  }
  if (colon < 0) {
    // rest first: name may be one of the outputs
    rest = name;
    prefix = "";
    return;
  }
  CString before = name.substr(0, uint32_t(colon));
  rest = name.substr(colon + 1);
  prefix = before;
}

// UTF-8 ------------------------------------------------------------------------------

namespace {

// Writes UTF-8 into a byte buffer whose size is its room; the room grows by
// the array rule whenever a sequence would not fit.
struct Utf8Encoder
{
  CByteBuffer& buffer;
  uint8_t* out;
  uint32_t pos = 0;
  uint32_t room;

  explicit Utf8Encoder(CByteBuffer& b) : buffer(b), out(b.data()), room(b.size()) {}

  void ensure(uint32_t n)
  {
    if (pos + n <= room)
      return;
    while (pos + n > room)
      room = uint32_t(growCapacity(int32_t(room)));
    buffer.resize(int32_t(room));
    out = buffer.data();
  }

  template <class U>
  void encode(const U* units, int32_t count)
  {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t u = uint32_t(unitOf(units, i));
      if (u == 0)
        break;
      uint8_t sequence[kUtf8MaxBytes];
      const uint32_t n = encodeUtf8Unit(u, sequence);
      ensure(n);
      std::memcpy(out + pos, sequence, n);
      pos += n;
    }
    ensure(1);
    out[pos++] = 0;
  }
};

// Decodes into an empty 8-bit string whose length is its room; the room
// grows by 32 units when full, and the string widens at the first unit
// above 255.
struct Utf8Decoder
{
  CString& text;
  int32_t stored = 0;
  int32_t room;
  void* units;
  bool wide = false;

  explicit Utf8Decoder(CString& t) : text(t), room(t.length()), units(t.narrow()) {}

  void grow()
  {
    text.setLength(uint32_t(room + 32), true);
    room += 32;
    units = wide ? static_cast<void*>(text.wide()) : text.narrow();
  }

  void widen()
  {
    text.makeWide(stored);
    wide = true;
    units = text.wide();
  }

  void put(int32_t v)
  {
    if (stored >= room)
      grow();
    if (!wide) {
      if (v <= 255) {
        static_cast<char*>(units)[stored++] = char(v);
        return;
      }
      widen();
    }
    static_cast<int32_t*>(units)[stored++] = v;
  }

  // kCounted: the bytes end at `end`; otherwise at a zero byte.
  template <bool kCounted>
  void run(const uint8_t* p, const uint8_t* end)
  {
    for (;;) {
      if (kCounted ? p >= end : *p == 0)
        break;
      const uint8_t b = *p;
      if (b < 0x80) {
        if (b == 0)
          break; // a decoded zero ends the text
        put(b);
        ++p;
        continue;
      }
      int32_t v;
      int32_t extra;
      if ((b & 0xE0) == 0xC0) {
        v = b & 0x1F;
        extra = 1;
      } else if ((b & 0xF0) == 0xE0) {
        v = b & 0x0F;
        extra = 2;
      } else if ((b & 0xF8) == 0xF0) {
        v = b & 0x07;
        extra = 3;
      } else {
        ++p; // a stray continuation byte or an impossible lead
        continue;
      }
      if (kCounted && end - p < extra + 1)
        break;
      bool cut = false;
      for (int32_t k = 1; k <= extra; ++k) {
        if (!kCounted && p[k] == 0) {
          cut = true; // the partial sequence is dropped
          break;
        }
        v = (v << 6) | (p[k] & 0x3F);
      }
      if (cut || v == 0)
        break;
      put(v);
      p += extra + 1;
    }
    text.setLength(uint32_t(stored), true);
  }
};

} // namespace

CByteBuffer CString::toUTF8() const
{
  CByteBuffer buffer;
  buffer.resize(mLength);
  Utf8Encoder encoder(buffer);
  if (mWide)
    encoder.encode(wide(), mLength);
  else
    encoder.encode(narrow(), mLength);
  buffer.cutTo(encoder.pos);
  return buffer;
}

void CString::setUTF8(const uint8_t* bytes, int32_t count)
{
  narrowEmpty();
  if (!bytes || count <= 0)
    return;
  setLength(uint32_t(count), false); // an upper bound of the units
  Utf8Decoder decoder(*this);
  decoder.run<true>(bytes, bytes + count);
}

void CString::assignUtf8(const char* text)
{
  narrowEmpty();
  Utf8Decoder decoder(*this);
  if (text)
    decoder.run<false>(reinterpret_cast<const uint8_t*>(text), nullptr);
}

} // namespace zan
