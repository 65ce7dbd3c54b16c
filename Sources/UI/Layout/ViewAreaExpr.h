#pragma once
// The postfix code that defines one layout variable: u32 words, one opcode
// each, opcodes 0 and 13 followed by one operand word. Builders assemble it
// in a stack value and hand it to CViewAreaSolver::setExpression.

#include "Sources/Core/Runtime/Array.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace zan {

// "a" is the value pushed first, "t" the top of the stack.
enum EViewAreaOp : uint32_t
{
  kAreaOpConstant = 0,         // operand: constant pool index; pushes the constant
  kAreaOpDivide = 1,           // a / b, plain IEEE division
  kAreaOpDivideOrFallback = 2, // a, b, c: a / b for finite non-zero b, else c
  kAreaOpHalf = 3,             // t × 0.5
  kAreaOpFloor = 4,
  kAreaOpMax = 5,
  kAreaOpMaxOfN = 6,           // t = N: the largest of the N values beneath t (from -1e20); 0 for N = 0
  kAreaOpMin = 7,
  kAreaOpClamp = 8,            // x, lo, hi: hi wins when lo > hi
  kAreaOpSubtract = 9,
  kAreaOpMultiply = 10,
  kAreaOpAdd = 11,
  kAreaOpRound = 12,           // halves away from zero
  kAreaOpVariable = 13,        // operand: variable index; pushes its value
};

// 12 words inline; longer code moves to a pool block.
class CViewAreaExpr : public CArray<uint32_t, 12>
{
public:
  CViewAreaExpr& op(EViewAreaOp code)
  {
    add(code);
    return *this;
  }
  CViewAreaExpr& constant(uint32_t index)
  {
    add(kAreaOpConstant);
    add(index);
    return *this;
  }
  CViewAreaExpr& variable(uint32_t index)
  {
    add(kAreaOpVariable);
    add(index);
    return *this;
  }

  // Appends the words of other (a term list inside a longer formula).
  CViewAreaExpr& words(const CViewAreaExpr& other)
  {
    assert(&other != this);
    for (uint32_t word : other)
      add(word);
    return *this;
  }

  bool sameWords(const CViewAreaExpr& other) const
  {
    return count() == other.count() && (count() == 0 || std::memcmp(data(), other.data(), count() * sizeof(uint32_t)) == 0);
  }
};

} // namespace zan
