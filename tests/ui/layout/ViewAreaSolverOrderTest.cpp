// A change reaches each reader once, after everything it reads. These cases
// fail when a reader is evaluated before one of its inputs has settled, or
// when the depth-first walk that cycles and long chains keep is left early.

#include "Sources/UI/Layout/ViewAreaSolver.h"

#include "tests/core/ConsoleCapture.h"
#include "tests/ui/layout/LayoutTestUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

using zan::CViewArea;
using zan::CViewAreaExpr;
using zan::CViewAreaSolver;
using layouttest::listOf;
using layouttest::owner;

namespace {

// One word of a formula: "v3" reads variable 3, "+", "-", "*", "max",
// "min", "round", "half" are opcodes, anything else a number.
CViewAreaExpr parse(CViewAreaSolver& solver, const std::vector<uint32_t>& vars, const std::vector<std::string>& words)
{
  CViewAreaExpr e;
  for (const std::string& w : words) {
    if (w[0] == 'v')
      e.variable(vars[std::stoul(w.substr(1))]);
    else if (w == "+")
      e.op(zan::kAreaOpAdd);
    else if (w == "-")
      e.op(zan::kAreaOpSubtract);
    else if (w == "*")
      e.op(zan::kAreaOpMultiply);
    else if (w == "max")
      e.op(zan::kAreaOpMax);
    else if (w == "min")
      e.op(zan::kAreaOpMin);
    else if (w == "round")
      e.op(zan::kAreaOpRound);
    else if (w == "half")
      e.op(zan::kAreaOpHalf);
    else
      e.constant(uint32_t(solver.internConstant(std::stod(w))));
  }
  return e;
}

struct Graph
{
  CViewAreaSolver solver;
  std::vector<uint32_t> vars;

  // Variable i is owned by owner(i); empty formulas are plain values.
  explicit Graph(const std::vector<std::vector<std::string>>& formulas)
  {
    for (size_t i = 0; i < formulas.size(); ++i) {
      CViewAreaSolver::CVariable* record;
      vars.push_back(uint32_t(solver.allocVariable(owner(int(i)), &record)));
    }
    for (size_t i = 0; i < formulas.size(); ++i)
      if (!formulas[i].empty())
        solver.setExpression(vars[i], parse(solver, vars, formulas[i]));
    layouttest::drainLists(solver);
  }
  std::vector<double> values() const
  {
    std::vector<double> out;
    for (uint32_t n : vars)
      out.push_back(solver.value(n));
    return out;
  }
};

struct OrderCase
{
  const char* name;
  std::vector<std::vector<std::string>> formulas;
  double newValue; // given to variable 0
  std::vector<double> expected;
  std::vector<int> changedOwners; // in filing order
};

// Readers are listed, and linked, so that a walk in link order would meet
// a reader before some input of it has its final value.
const OrderCase kOrderCases[] = {
  {"diamond",
   {{}, {"v0", "1", "+"}, {"v0", "2", "*"}, {"v1", "v2", "+"}},
   5,
   {5, 6, 10, 16},
   {3, 1, 2, 0}},
  {"reader linked before the chain it also reads",
   {{}, {"v0", "v4", "+"}, {"v0", "1", "+"}, {"v2", "1", "+"}, {"v3", "1", "+"}},
   10,
   {10, 23, 11, 12, 13},
   {1, 4, 3, 2, 0}},
  {"reader reading one input twice",
   {{}, {"v0", "v0", "*", "v0", "-"}},
   4,
   {4, 12},
   {1, 0}},
  {"two arms that cancel: the reader keeps its value and is not filed",
   {{}, {"v0", "3", "+"}, {"v0", "3", "-"}, {"v1", "v2", "-"}, {"v3", "10", "*"}},
   7,
   {7, 10, 4, 6, 60},
   {1, 2, 0}},
  {"reader of a reader changed along two paths",
   {{}, {"v0", "1", "+"}, {"v0", "v1", "max"}, {"v1", "v2", "+"}, {"v3", "half", "round"}},
   9,
   {9, 10, 10, 20, 10},
   {4, 3, 2, 1, 0}},
  {"a plain value between two readers stops the walk",
   {{}, {"v0", "2", "+"}, {}, {"v1", "v2", "+"}},
   1,
   {1, 3, 0, 3},
   {3, 1, 0}},
};

void PrintTo(const OrderCase& c, std::ostream* out)
{
  *out << c.name;
}

class SolverOrderTest : public testing::TestWithParam<OrderCase>
{
};

TEST_P(SolverOrderTest, ReadersEndWithTheValuesOfTheirFinalInputs)
{
  const OrderCase& c = GetParam();
  Graph g(c.formulas);
  g.solver.setValue(g.vars[0], c.newValue);
  EXPECT_EQ(g.values(), c.expected);
  std::vector<CViewArea*> owners;
  for (int i : c.changedOwners)
    owners.push_back(owner(i));
  EXPECT_EQ(listOf(g.solver, CViewAreaSolver::kChangedList), owners);
}

INSTANTIATE_TEST_SUITE_P(Graphs, SolverOrderTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// n -> c1 -> ... -> c(links), each one more than the one before.
std::vector<std::vector<std::string>> chain(int links)
{
  std::vector<std::vector<std::string>> formulas{{}};
  for (int i = 1; i <= links; ++i)
    formulas.push_back({"v" + std::to_string(i - 1), "1", "+"});
  return formulas;
}

TEST(SolverOrder, ChainAtTheLevelLimitSettlesWithoutALine)
{
  ConsoleCapture console;
  Graph g(chain(200));
  g.solver.setValue(g.vars[0], 1000);
  EXPECT_EQ(g.solver.value(g.vars[200]), 1200);
  EXPECT_TRUE(console.texts().empty());
}

// Past the limit the depth-first walk decides: links up to level 200 are
// assigned, the rest keep their values, and a reader linked after the chain
// sees its stale end.
TEST(SolverOrder, ChainPastTheLevelLimitStopsWhereTheDepthFirstWalkStops)
{
  ConsoleCapture console;
  auto formulas = chain(250);
  formulas.push_back({"v0", "v250", "+"});
  Graph g(formulas);
  const std::vector<double> before = g.values();
  g.solver.setValue(g.vars[0], 1000);
  for (int i = 1; i <= 200; ++i)
    ASSERT_EQ(g.solver.value(g.vars[size_t(i)]), 1000 + i) << i;
  for (int i = 201; i <= 250; ++i)
    ASSERT_EQ(g.solver.value(g.vars[size_t(i)]), before[size_t(i)]) << i;
  EXPECT_EQ(g.solver.value(g.vars[251]), 1000 + before[250]);
  EXPECT_EQ(console.texts(), std::vector<std::string>{"Too many recursions (level 201)"});
}

// A cycle is walked depth first until it stops changing: y = x, x = min(y
// + 1, 20) from x = 0 climbs one step per round.
TEST(SolverOrder, CycleRunsUntilItSettles)
{
  ConsoleCapture console;
  Graph g({{}, {"v0"}});
  g.solver.setExpression(g.vars[0], parse(g.solver, g.vars, {"v1", "1", "+", "20", "min"}));
  EXPECT_EQ(g.values(), (std::vector<double>{20, 20}));
  EXPECT_TRUE(console.texts().empty());
}

// The formula's value over the given values, on a plain stack.
double evaluate(const std::vector<std::string>& words, const std::vector<double>& values)
{
  std::vector<double> stack;
  for (const std::string& w : words) {
    if (w[0] == 'v') {
      stack.push_back(values[std::stoul(w.substr(1))]);
    } else if (w == "half") {
      stack.back() *= 0.5;
    } else if (w == "round") {
      const double x = stack.back();
      stack.back() = x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
    } else {
      const double b = stack.back();
      stack.pop_back();
      double& a = stack.back();
      a = w == "+" ? a + b : w == "-" ? a - b : w == "max" ? (a > b ? a : b) : (a < b ? a : b);
    }
  }
  return stack.back();
}

// Exact arithmetic, so any order that ends with every reader evaluated
// after its inputs gives the same numbers: random acyclic graphs against a
// plain evaluation in index order.
TEST(SolverOrder, RandomAcyclicGraphsMatchAnEvaluationInIndexOrder)
{
  std::mt19937 random(48);
  const char* ops[] = {"+", "-", "max", "min", "+"};
  for (int round = 0; round < 200; ++round) {
    const int count = 3 + int(random() % 40);
    std::vector<std::vector<std::string>> formulas(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
      if (random() % 4 == 0)
        continue;
      auto& f = formulas[size_t(i)];
      const int terms = 1 + int(random() % 3);
      for (int t = 0; t < terms; ++t) {
        f.push_back("v" + std::to_string(random() % unsigned(i)));
        if (t > 0)
          f.push_back(ops[random() % 5]);
      }
      if (random() % 3 == 0)
        f.insert(f.end(), {"half", "round"});
    }
    Graph g(formulas);
    for (int step = 0; step < 20; ++step) {
      const size_t k = random() % size_t(count);
      const std::vector<double> before = g.values();
      g.solver.setValue(g.vars[k], double(int(random() % 200) - 100));
      // The change made variable k plain.
      formulas[k].clear();
      std::vector<double> expected(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i)
        expected[size_t(i)] = formulas[size_t(i)].empty() ? g.solver.value(g.vars[size_t(i)]) : evaluate(formulas[size_t(i)], expected);
      ASSERT_EQ(g.values(), expected) << "round " << round << " step " << step;
      // Every lasting change files its owner.
      const std::vector<CViewArea*> changed = listOf(g.solver, CViewAreaSolver::kChangedList);
      const std::set<CViewArea*> filed(changed.begin(), changed.end());
      for (int i = 0; i < count; ++i) {
        if (expected[size_t(i)] != before[size_t(i)]) {
          ASSERT_TRUE(filed.count(owner(i))) << "round " << round << " step " << step << " variable " << i;
        }
      }
      layouttest::drainLists(g.solver);
    }
  }
}

} // namespace
