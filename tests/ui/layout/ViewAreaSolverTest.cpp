/*
 * Tests the variable solver behind view-area layout. Each variable holds either a plain value or a
 * short postfix code over other variables and pooled constants. Changing a variable re-evaluates
 * its readers and files their owner areas into pending lists. Codes are built from Tok words
 * through code(), which interns each number into the solver's constant pool, so a constant operand
 * is a pool index. Each test gets a fresh solver from the SolverTest fixture. The groups cover
 * propagation, opcode results, constant pooling, record blocks and reuse, list filing, and refusal
 * of codes that could overrun the evaluation stack or tables.
 */
#include "Sources/UI/Layout/ViewAreaSolver.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using zan::CViewArea;
using zan::CViewAreaExpr;
using zan::CViewAreaSolver;
using layouttest::listOf;
using layouttest::owner;

namespace {

// The solver only files owners; it never looks into them.
// A word of test code: a number (pooled as a constant), a variable or an opcode.
struct Tok
{
  enum Kind
  {
    kNumber,
    kVar,
    kOp
  } kind;
  // Used only for kNumber; for kVar and kOp the variable index or opcode travels in word instead.
  double number;
  uint32_t word;
};
// C, V and OP build the three kinds of Tok so a code reads as a postfix list, e.g. {V(n), C(2),
// OP(10)} multiplies n by 2.
Tok C(double v)
{
  return {Tok::kNumber, v, 0};
}
Tok V(uint32_t n)
{
  return {Tok::kVar, 0.0, n};
}
Tok OP(uint32_t op)
{
  return {Tok::kOp, 0.0, op};
}

// Numbers go through internConstant, so the emitted operand is the pool index and close numbers
// share one index. kOp words go through add() unchecked, which lets tests feed words the solver
// must skip or refuse.
CViewAreaExpr code(CViewAreaSolver& solver, const std::vector<Tok>& toks)
{
  CViewAreaExpr e;
  for (const Tok& t : toks) {
    if (t.kind == Tok::kNumber)
      e.constant(uint32_t(solver.internConstant(t.number)));
    else if (t.kind == Tok::kVar)
      e.variable(t.word);
    else
      e.add(t.word);
  }
  return e;
}

// The record pointer that allocVariable reports is dropped; only the index is kept.
uint32_t alloc(CViewAreaSolver& solver, CViewArea* area)
{
  CViewAreaSolver::CVariable* record;
  return uint32_t(solver.allocVariable(area, &record));
}

struct SolverTest : testing::Test
{
  // A fresh solver per test, so variable indices start at 0 and every list starts empty.
  CViewAreaSolver solver;
};

// --- propagation -----------------------------------------------------------------

// n is read by a and b, a by c, each owned by a different area.
TEST_F(SolverTest, ChangesRunDepthFirstAndFileDeeperOwnersFirst)
{
  const uint32_t n = alloc(solver, owner(0));
  const uint32_t a = alloc(solver, owner(1));
  const uint32_t b = alloc(solver, owner(2));
  const uint32_t c = alloc(solver, owner(3));
  solver.setExpression(a, code(solver, {V(n), C(2), OP(10)}));
  solver.setExpression(b, code(solver, {V(n), C(3), OP(11)}));
  solver.setExpression(c, code(solver, {V(a), C(1), OP(9)}));
  layouttest::drainLists(solver);

  // With n = 5: a = 5 * 2 = 10, b = 5 + 3 = 8, c = 10 - 1 = 9. c's owner is filed before a's, then
  // b's, and n's own owner comes last. A value change files nothing for child layout.
  solver.setValue(n, 5);
  EXPECT_EQ(solver.value(a), 10);
  EXPECT_EQ(solver.value(b), 8);
  EXPECT_EQ(solver.value(c), 9);
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChangedList),
            (std::vector<CViewArea*>{owner(3), owner(1), owner(2), owner(0)}));
  EXPECT_EQ(solver.list(CViewAreaSolver::kChildLayoutList), nullptr);
}

TEST_F(SolverTest, SelfReadingVariableStopsAtTheLevelLimitWithOneLine)
{
  ConsoleCapture console;
  const uint32_t x = alloc(solver, owner(0));
  solver.setValue(x, 5);
  // x reads itself, so each evaluation changes x and re-triggers its reader, x again. The solver
  // stops at level 201 after 200 additions (5 + 200 = 205) and prints a single line rather than
  // one per level.
  solver.setExpression(x, code(solver, {V(x), C(1), OP(11)}));
  EXPECT_EQ(solver.value(x), 205);
  EXPECT_EQ(console.texts(), std::vector<std::string>{"Too many recursions (level 201)"});
}

TEST_F(SolverTest, IdenticalExpressionIsNeitherEvaluatedNorFiled)
{
  const uint32_t y = alloc(solver, owner(0));
  const uint32_t x = alloc(solver, owner(1));
  solver.setValue(y, 3);
  solver.setExpression(x, code(solver, {V(y), C(2), OP(10)}));
  ASSERT_EQ(solver.value(x), 6);
  layouttest::drainLists(solver);

  // Writing the record directly skips propagation; an evaluation of x would now give 20.
  solver.variable(y).value = 10; // behind the solver's back: only an evaluation would see it
  // The words equal the stored code, so there is no evaluation and no filing, and y keeps one
  // dependent link rather than gaining a second.
  solver.setExpression(x, code(solver, {V(y), C(2), OP(10)}));
  EXPECT_EQ(solver.value(x), 6);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChangedList), nullptr);
  EXPECT_EQ(solver.variable(y).dependents.count(), 1);
}

TEST_F(SolverTest, SetValueDropsTheExpressionEvenWhenTheValueStays)
{
  const uint32_t y = alloc(solver, owner(0));
  const uint32_t x = alloc(solver, owner(1));
  solver.setValue(y, 3);
  solver.setExpression(x, code(solver, {V(y), C(2), OP(10)}));
  layouttest::drainLists(solver);

  // 6 equals the current value, so nothing is filed, yet the code is dropped and x is unlinked
  // from y; y changing to 4 afterwards leaves x at 6.
  solver.setValue(x, 6);
  EXPECT_TRUE(solver.variable(x).expression.isEmpty());
  EXPECT_EQ(solver.variable(y).dependents.count(), 0);
  EXPECT_EQ(solver.list(CViewAreaSolver::kChangedList), nullptr);
  solver.setValue(y, 4);
  EXPECT_EQ(solver.value(x), 6);
}

TEST_F(SolverTest, NonFiniteResultsNeverReplaceAValue)
{
  const uint32_t x = alloc(solver, owner(0));
  solver.setValue(x, 7);
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    // setValue ignores infinities and NaN, so the old 7 stays.
    solver.setValue(x, v);
    EXPECT_EQ(solver.value(x), 7) << v;
  }
  // 1 / 0 gives an infinity, which an evaluated code may not store either.
  solver.setExpression(x, code(solver, {C(1), C(0), OP(1)})); // 1 / 0
  EXPECT_EQ(solver.value(x), 7);
}

// Each code runs in a variable that starts at -123; results are what it holds afterwards.
TEST_F(SolverTest, Opcodes)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* what;
    std::vector<Tok> toks;
    double expected;
  };
  // As the cases show: 1 divides, 2 divides but yields the top value when the quotient is not
  // finite, 3 halves, 4 floors, 5 max, 6 max of a counted run, 7 min, 8 clamp (hi wins when lo >
  // hi), 9 subtracts, 10 multiplies, 11 adds, and 12 rounds halves away from zero. Operands follow
  // push order, e.g. {C(3), C(10), OP(9)} gives 3 - 10 = -7.
  const std::vector<Case> cases = {
    {"divide", {C(7), C(2), OP(1)}, 3.5},
    {"fallback for divisor 0", {C(6), C(0), C(99), OP(2)}, 99},
    {"fallback for an infinite divisor", {C(6), C(1), C(0), OP(1), C(99), OP(2)}, 99},
    {"fallback for a NaN divisor", {C(6), C(0), C(0), OP(1), C(99), OP(2)}, 99},
    {"an infinity inside the code", {C(inf), C(0), C(5), OP(8)}, 5},
    {"quotient for divisor 1e-300", {C(6), C(1e-300), C(99), OP(2)}, 6e300},
    {"half", {C(5), OP(3)}, 2.5},
    {"floor", {C(-2.5), OP(4)}, -3},
    {"max", {C(4), C(9), OP(5)}, 9},
    {"min", {C(4), C(9), OP(7)}, 4},
    {"max of 0", {C(0), OP(6)}, 0},
    {"max of 3", {C(1), C(7), C(5), C(3), OP(6)}, 7},
    {"max of N starts from -1e20", {C(-3e20), C(-5e20), C(2), OP(6)}, -1e20},
    {"max of N leaves what lies beneath", {C(100), C(1), C(2), C(2), OP(6), OP(11)}, 102},
    {"clamp inside", {C(7), C(5), C(10), OP(8)}, 7},
    {"clamp below", {C(2), C(5), C(10), OP(8)}, 5},
    {"clamp: hi wins over lo, x below", {C(1), C(10), C(5), OP(8)}, 5},
    {"clamp: hi wins over lo, x between", {C(7), C(10), C(5), OP(8)}, 5},
    {"clamp: hi wins over lo, x above", {C(20), C(10), C(5), OP(8)}, 5},
    {"subtract", {C(3), C(10), OP(9)}, -7},
    {"multiply", {C(3), C(10), OP(10)}, 30},
    {"add", {C(3), C(10), OP(11)}, 13},
    {"round 2.5", {C(2.5), OP(12)}, 3},
    {"round -2.5", {C(-2.5), OP(12)}, -3},
    {"round 2.49", {C(2.49), OP(12)}, 2},
    {"words above 13 are skipped", {C(3), OP(14), OP(0xFFFFFFFF), C(4), OP(11)}, 7},
    {"no value left: unchanged", {}, -123},
    {"two values left: unchanged", {C(1), C(2)}, -123},
  };
  // For max of N the top value is the count: {C(1), C(7), C(5), C(3), OP(6)} takes the max of 1, 7
  // and 5, giving 7. The running max starts at -1e20, so smaller values give -1e20. A code that
  // leaves no value or two values does not change the variable, which keeps -123.
  for (const Case& c : cases) {
    const uint32_t x = alloc(solver, owner(0));
    solver.setValue(x, -123);
    solver.setExpression(x, code(solver, c.toks));
    EXPECT_DOUBLE_EQ(solver.value(x), c.expected) << c.what;
    solver.freeVariable(x);
  }
}

// --- variables and constants ------------------------------------------------------------

TEST_F(SolverTest, ConstantsArePooledWithinRelativeTolerance)
{
  // 100.005 and 100.0 differ by a relative 5e-5 and share an entry, which keeps the value interned
  // first. 100.03 differs by 3e-4 and gets its own entry.
  const int32_t first = solver.internConstant(100.005);
  EXPECT_EQ(solver.internConstant(100.0), first);
  EXPECT_EQ(solver.constants()[first], 100.005); // the earlier value serves
  EXPECT_NE(solver.internConstant(100.03), first);
  const int32_t zero = solver.internConstant(0.0);
  // Zero matches only zero or -0.0; 1e-9 is far from 0 in relative terms.
  EXPECT_NE(solver.internConstant(1e-9), zero); // 0 matches only 0
  EXPECT_EQ(solver.internConstant(-0.0), zero);

  const double inf = std::numeric_limits<double>::infinity();
  // Infinities and NaN each match only their own kind, and NaN is found again even though NaN !=
  // NaN.
  const int32_t plusInf = solver.internConstant(inf);
  EXPECT_EQ(solver.constants()[plusInf], inf);
  EXPECT_EQ(solver.internConstant(inf), plusInf);
  EXPECT_NE(solver.internConstant(-inf), plusInf);
  const int32_t nan = solver.internConstant(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(solver.constants()[nan]));
  EXPECT_EQ(solver.internConstant(std::numeric_limits<double>::quiet_NaN()), nan);
  EXPECT_EQ(solver.internConstant(100.0), first); // finite values pass the others by
  EXPECT_EQ(solver.constants()[solver.internConstant(5.0)], 5.0);
}

TEST_F(SolverTest, RecordsComeInBlocksThatNeverMove)
{
  CViewAreaSolver::CVariable* first = nullptr;
  // Records come 2048 to a block. Index 2048 needs a second block, which raises capacity to 4096,
  // while records of the first block keep their addresses.
  ASSERT_EQ(solver.allocVariable(owner(0), &first), 0);
  for (uint32_t n = 1; n < 2048; ++n)
    ASSERT_EQ(alloc(solver, owner(0)), n);
  EXPECT_EQ(solver.blockCount(), 1);
  CViewAreaSolver::CVariable* last;
  EXPECT_EQ(solver.allocVariable(owner(0), &last), 2048);
  EXPECT_EQ(solver.blockCount(), 2);
  EXPECT_EQ(solver.recordCapacity(), 4096u);
  EXPECT_EQ(&solver.variable(0), first);
  EXPECT_EQ(&solver.variable(2048), last);
  EXPECT_EQ(alloc(solver, owner(0)), 2049u); // new records go out lowest first
}

TEST_F(SolverTest, FreedVariablesAreReusedLastFreedFirst)
{
  for (int i = 0; i < 10; ++i)
    alloc(solver, owner(0));
  // Freed indices come back most recently freed first (7 before 5), then fresh index 10 once the
  // free list is empty. The 11 live records are 0 through 10.
  solver.freeVariable(5);
  EXPECT_EQ(alloc(solver, owner(1)), 5u);
  solver.freeVariable(5);
  solver.freeVariable(7);
  EXPECT_EQ(alloc(solver, owner(1)), 7u);
  EXPECT_EQ(alloc(solver, owner(1)), 5u);
  EXPECT_EQ(alloc(solver, owner(1)), 10u);
  EXPECT_EQ(solver.liveVariableCount(), 11u);
}

TEST_F(SolverTest, FreeingAVariableLeavesItsReadersPlainWithTheirValues)
{
  const uint32_t y = alloc(solver, owner(0));
  const uint32_t x = alloc(solver, owner(1));
  const uint32_t z = alloc(solver, owner(1));
  solver.setValue(y, 4);
  solver.setExpression(x, code(solver, {V(y), C(2), OP(10)}));
  solver.setExpression(z, code(solver, {V(x), V(y), OP(11)}));
  ASSERT_EQ(solver.value(z), 12);

  // Freeing y turns every reader of y, here x and z, into a plain value that keeps 8 and 12
  // respectively.
  solver.freeVariable(y);
  EXPECT_TRUE(solver.variable(x).expression.isEmpty());
  EXPECT_TRUE(solver.variable(z).expression.isEmpty());
  EXPECT_EQ(solver.value(x), 8);
  EXPECT_EQ(solver.value(z), 12);
  // The reused record starts plain, at 0, with no readers.
  EXPECT_EQ(alloc(solver, owner(2)), y);
  EXPECT_EQ(solver.value(y), 0);
  EXPECT_EQ(solver.variable(y).dependents.count(), 0);
  EXPECT_EQ(solver.variable(y).owner, owner(2));
}

TEST_F(SolverTest, LongCodeAndManyReadersMoveToPoolBlocksAndBack)
{
  const uint32_t y = alloc(solver, owner(0));
  const uint32_t x = alloc(solver, owner(0));
  solver.setValue(y, 1);
  CViewAreaExpr sum;
  sum.variable(y);
  // Twenty-one reads of y with 20 additions give 21 * y. That is too long to store inline in the
  // record, so the code moves to a pool block.
  for (int i = 0; i < 20; ++i)
    sum.variable(y).op(zan::kAreaOpAdd);
  solver.setExpression(x, sum);
  EXPECT_EQ(solver.value(x), 21);
  EXPECT_FALSE(solver.variable(x).expression.isInline());
  std::vector<uint32_t> readers;
  // Together with x these readers give y six dependents. After y = 2, reader 4 computes 2 + 4 = 6.
  for (int i = 0; i < 5; ++i) {
    readers.push_back(alloc(solver, owner(1)));
    solver.setExpression(readers.back(), code(solver, {V(y), C(i), OP(11)}));
  }
  EXPECT_EQ(solver.variable(y).dependents.count(), 6); // x once, although it reads y 21 times
  solver.setValue(y, 2);
  EXPECT_EQ(solver.value(x), 42);
  EXPECT_EQ(solver.value(readers[4]), 6);

  // Freeing both records returns the code and the dependent list to inline storage.
  solver.freeVariable(x);
  solver.freeVariable(y);
  EXPECT_TRUE(solver.variable(x).expression.isInline());
  EXPECT_TRUE(solver.variable(y).dependents.isInline());
}

TEST_F(SolverTest, ShrinkingDropsOnlyFreeRecordsAndKeepsTheFreeList)
{
  // Indices 0..2049 span two blocks, and 2048 and 2049 are the only ones used in the second block.
  // Freeing them lets reserveVariables(2048) drop that block. Index 3 stays on the free list and
  // comes back first, although 2048 was freed after it; 2048's entry went away with its block.
  for (int i = 0; i < 2050; ++i)
    alloc(solver, owner(0));
  solver.freeVariable(3);
  solver.freeVariable(2049);
  solver.freeVariable(2048);
  solver.reserveVariables(2048);
  EXPECT_EQ(solver.blockCount(), 1);
  EXPECT_EQ(alloc(solver, owner(0)), 3u);
  EXPECT_EQ(alloc(solver, owner(0)), 2048u); // a new block again
  EXPECT_EQ(solver.blockCount(), 2);
}

// --- pending lists --------------------------------------------------------------------

TEST_F(SolverTest, ListsFileOnceAndRemoveAreaClearsAllFour)
{
  // Filing an area twice keeps its first place in the list; removeArea then takes it out of all
  // four lists.
  solver.markLayout(owner(0));
  solver.markLayout(owner(1));
  solver.markLayout(owner(0));
  solver.markLayout(owner(2));
  solver.markContentChanged(owner(1));
  solver.markRedraw(owner(1));
  solver.markRedraw(owner(2));
  solver.markChanged(owner(1));
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), (std::vector<CViewArea*>{owner(0), owner(1), owner(2)}));

  solver.removeArea(owner(1));
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kChildLayoutList), (std::vector<CViewArea*>{owner(0), owner(2)}));
  EXPECT_TRUE(listOf(solver, CViewAreaSolver::kContentSizeList).empty());
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kRedrawList), std::vector<CViewArea*>{owner(2)});
  EXPECT_TRUE(listOf(solver, CViewAreaSolver::kChangedList).empty());

  // detachList hands the list to the caller and leaves the slot empty. The next filing starts a
  // new list, while the detached one keeps its entry.
  zan::COwnedPtr<zan::CViewAreaList> detached(solver.detachList(CViewAreaSolver::kRedrawList));
  EXPECT_EQ(solver.list(CViewAreaSolver::kRedrawList), nullptr);
  solver.markRedraw(owner(3));
  EXPECT_EQ(listOf(solver, CViewAreaSolver::kRedrawList), std::vector<CViewArea*>{owner(3)});
  EXPECT_EQ(detached->count(), 1);
}

// Long lists (every area of a window after a scale change) keep the order
// and uniqueness of short ones through filings, removals and detaching.
TEST_F(SolverTest, LongListsBehaveLikeShortOnes)
{
  static char areaBytes[300 * 16];
  std::mt19937 random(4711);
  // For each list, model holds the expected order: the first filing appends, removal erases, and
  // detaching empties.
  std::vector<CViewArea*> model[CViewAreaSolver::kListCount];
  for (int step = 0; step < 20000; ++step) {
    // Pool-like addresses 16 apart, and a few odd ones that collide more.
    const uint32_t pick = random() % 300;
    // Picks of 250 and above are used as byte offsets, so some equal a 16-spaced address (offset
    // 256 is pick 16) and count as the same area.
    CViewArea* area = reinterpret_cast<CViewArea*>(&areaBytes[pick < 250 ? pick * 16 : pick]);
    const auto which = CViewAreaSolver::EList(random() % CViewAreaSolver::kListCount);
    const uint32_t action = random() % 100;
    // 70% of steps file into the changed and child-layout lists, 29% remove an area, and 1% detach
    // a random list. All four lists are compared with the model after every step.
    if (action < 70) {
      solver.markChanged(area); // the four filings share one path
      if (std::find(model[CViewAreaSolver::kChangedList].begin(), model[CViewAreaSolver::kChangedList].end(), area) ==
          model[CViewAreaSolver::kChangedList].end())
        model[CViewAreaSolver::kChangedList].push_back(area);
      solver.markLayout(area);
      if (std::find(model[CViewAreaSolver::kChildLayoutList].begin(), model[CViewAreaSolver::kChildLayoutList].end(),
                    area) == model[CViewAreaSolver::kChildLayoutList].end())
        model[CViewAreaSolver::kChildLayoutList].push_back(area);
    } else if (action < 99) {
      solver.removeArea(area);
      for (std::vector<CViewArea*>& m : model) {
        auto at = std::find(m.begin(), m.end(), area);
        if (at != m.end())
          m.erase(at);
      }
    } else {
      zan::COwnedPtr<zan::CViewAreaList> detached(solver.detachList(which));
      model[which].clear();
    }
    for (int i = 0; i < CViewAreaSolver::kListCount; ++i)
      ASSERT_EQ(listOf(solver, CViewAreaSolver::EList(i)), model[i]) << step;
  }
}

// --- refused code ----------------------------------------------------------------------

// The variable held code reading y and the value 7; refused code leaves a
// plain 7 and unlinks the old code.
TEST_F(SolverTest, CodeThatCouldRunOffItsStackOrTablesIsRefused)
{
  const uint32_t y = alloc(solver, owner(0));
  const int32_t one = solver.internConstant(1);
  const int32_t minusOne = solver.internConstant(-1);
  const int32_t three = solver.internConstant(3);
  struct Case
  {
    const char* what;
    CViewAreaExpr code;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what) -> CViewAreaExpr& {
    cases.push_back({what, CViewAreaExpr()});
    return cases.back().code;
  };
  {
    // 300 and 257 pushes both overrun the stack, which holds 256 values as the next test shows.
    CViewAreaExpr& e = add("300 pushes");
    for (int i = 0; i < 300; ++i)
      e.constant(uint32_t(one));
    for (int i = 0; i < 299; ++i)
      e.op(zan::kAreaOpAdd);
  }
  {
    CViewAreaExpr& e = add("257 pushes");
    for (int i = 0; i < 257; ++i)
      e.constant(uint32_t(one));
    for (int i = 0; i < 256; ++i)
      e.op(zan::kAreaOpAdd);
  }
  // The following cases pop more values than the stack holds.
  add("add on an empty stack").op(zan::kAreaOpAdd);
  add("add on one value").constant(uint32_t(one)).op(zan::kAreaOpAdd);
  add("clamp on two values").constant(uint32_t(one)).constant(uint32_t(one)).op(zan::kAreaOpClamp);
  add("round on an empty stack").op(zan::kAreaOpRound);
  // Index recordCapacity() lies past the table; capacity - 1 lies inside it but is never allocated
  // here.
  add("variable beyond the table").variable(solver.recordCapacity());
  add("variable not allocated").variable(solver.recordCapacity() - 1);
  add("constant beyond the pool").constant(uint32_t(solver.constants().count()));
  add("variable without its operand").add(zan::kAreaOpVariable);
  // The count of max of N must be a constant, must not be negative and must not exceed the values
  // beneath it. Pushing one, one, three asks for three values over only two.
  add("max of N with count -1").constant(uint32_t(one)).constant(uint32_t(minusOne)).op(zan::kAreaOpMaxOfN);
  add("max of N with a variable count").constant(uint32_t(one)).variable(y).op(zan::kAreaOpMaxOfN);
  add("max of N counting more than the stack holds")
    .constant(uint32_t(one))
    .constant(uint32_t(one))
    .constant(uint32_t(three))
    .op(zan::kAreaOpMaxOfN);
  add("max of N without a count").op(zan::kAreaOpMaxOfN);

  // Each round first links x to y through a valid code, so a refusal must both keep the 7 and
  // unlink x from y.
  for (const Case& c : cases) {
    const uint32_t x = alloc(solver, owner(1));
    solver.setValue(y, 7);
    solver.setExpression(x, code(solver, {V(y)}));
    ASSERT_EQ(solver.value(x), 7);
    solver.setExpression(x, c.code);
    EXPECT_EQ(solver.value(x), 7) << c.what;
    EXPECT_TRUE(solver.variable(x).expression.isEmpty()) << c.what;
    EXPECT_EQ(solver.variable(y).dependents.indexOf(x), -1) << c.what;
    solver.freeVariable(x);
  }
}

TEST_F(SolverTest, CodeThatFillsTheStackExactlyRuns)
{
  const uint32_t x = alloc(solver, owner(0));
  const uint32_t one = uint32_t(solver.internConstant(1));
  CViewAreaExpr e;
  // 256 pushes fill the stack exactly, and each add lowers it by one, giving 256.
  for (int i = 0; i < 256; ++i)
    e.constant(one);
  for (int i = 0; i < 255; ++i)
    e.op(zan::kAreaOpAdd);
  solver.setExpression(x, e);
  EXPECT_EQ(solver.value(x), 256);

  // 255 values plus the count put 256 entries on the stack; the max of 0..254 is 254.
  CViewAreaExpr maxOf255;
  for (int i = 0; i < 255; ++i)
    maxOf255.constant(uint32_t(solver.internConstant(i)));
  maxOf255.constant(uint32_t(solver.internConstant(255))).op(zan::kAreaOpMaxOfN);
  solver.setExpression(x, maxOf255);
  EXPECT_EQ(solver.value(x), 254);
}

// Random words over the opcodes and small operands: whatever is accepted
// runs inside its stack (the sanitizer build watches), and refused code
// leaves the value alone. A variable reads only lower ones, so no cycle
// multiplies the work.
TEST_F(SolverTest, RandomCodeIsRunOrRefusedSafely)
{
  std::mt19937 random(47);
  std::vector<uint32_t> vars;
  for (int i = 0; i < 6; ++i) {
    vars.push_back(alloc(solver, owner(i)));
    solver.setValue(vars.back(), i + 1);
  }
  for (double v : {-1.0, 0.0, 1.0, 2.0, 3.0, 0.5, 1e-300})
    solver.internConstant(v);
  for (int round = 0; round < 20000; ++round) {
    // vars[k] reads only vars[0..k-1], so codes never form a cycle; vars[0] can read only random
    // indices.
    const size_t k = random() % vars.size();
    CViewAreaExpr e;
    const int length = int(random() % 40);
    for (int i = 0; i < length; ++i) {
      // Drawing opcodes modulo 16 covers every opcode up to 15. Constant and variable opcodes get
      // an operand 15 times in 16: a pool index 0..8, or a variable index below 5000 that is
      // mostly not allocated.
      const uint32_t op = random() % 16;
      e.add(op);
      if (op == zan::kAreaOpConstant && random() % 16 != 0)
        e.add(uint32_t(random() % 9));
      else if (op == zan::kAreaOpVariable && random() % 16 != 0)
        e.add(k > 0 && random() % 8 != 0 ? vars[random() % k] : uint32_t(random() % 5000));
    }
    const double before = solver.value(vars[k]);
    solver.setExpression(vars[k], e);
    // A stored code that differs from e means e was refused, and an empty e stores no code. In
    // both cases the value must be unchanged.
    if (!solver.variable(vars[k]).expression.sameWords(e) || e.isEmpty()) {
      ASSERT_EQ(solver.value(vars[k]), before) << round;
    }
    ASSERT_TRUE(std::isfinite(solver.value(vars[k]))) << round;
    // Every 100 rounds a plain value changes, driving propagation through whatever codes are in
    // place.
    if (round % 100 == 0)
      solver.setValue(vars[random() % vars.size()], double(random() % 10));
  }
}

} // namespace
