/*
 * Exercises the runtime containers: arrays with inline room sized by element size and a fixed
 * growth sequence, string arrays that reuse their strings on assignment, byte buffers that move
 * between inline room and pool blocks, red-black maps, intrusive lists and owning pointers. Map
 * tests compare against std::map, check that nodes keep their addresses, and walk the tree with a
 * checker for links, order, colours and black height. Counted tracks live instances so the list
 * and pointer tests can prove their owners destroyed everything.
 */
#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/List.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/OwnedPtr.h"
#include "Sources/Core/Runtime/StringArray.h"
#include "tests/core/StringTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using zan::CArray;
using zan::CByteBuffer;
using zan::CMap;
using zan::CMemPool;
using zan::CString;
using zan::CStringArray;
using zan::CStringMap;
using zan::CStringSet;

namespace {

// Records of 16 and 32 bytes show the inline count shrinking as the element grows.
struct Rec16
{
  double a, b;
};
struct Rec32
{
  double a, b, c, d;
};

// Each inline room holds 64 bytes with 8-byte pointers: 8 pointers or doubles, 16 four-byte ints,
// 4 Rec16 or 2 Rec32.
static_assert(CArray<void*>::kInlineCount == 8, "");
static_assert(CArray<double>::kInlineCount == 8, "");
static_assert(CArray<int32_t>::kInlineCount == 16, "");
static_assert(CArray<Rec16>::kInlineCount == 4, "");
static_assert(CArray<Rec32>::kInlineCount == 2, "");

// --- arrays ------------------------------------------------------------------

TEST(Array, CapacitiesFromEmpty)
{
  // Capacity follows the growth rule even while elements sit inline: it is 0 here and 1 after the
  // first add, though 8 would fit.
  CArray<void*> a;
  EXPECT_EQ(a.capacity(), 0);
  EXPECT_EQ(a.data(), nullptr);
  std::vector<int32_t> capacities;
  for (intptr_t i = 0; i < 1010; ++i) {
    a.add(reinterpret_cast<void*>(i));
    if (capacities.empty() || capacities.back() != a.capacity())
      capacities.push_back(a.capacity());
    // Capacities 1, 2, 4 and 7 stay inline; the next step is 12, more than the 8 inline slots, so
    // the eighth add moves the elements to a block.
    if (a.count() <= 7) {
      ASSERT_TRUE(a.isInline()) << i;
    } else {
      ASSERT_FALSE(a.isInline()) << i; // 8 would fit inline, but 12 does not
    }
  }
  // After 4, each capacity is roughly 1.6 times the one before, for example 7, 12, 20, 33; 1010
  // adds end exactly on the last capacity.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 7, 12, 20, 33, 54, 88, 144, 235, 382, 621, 1010}));
  for (intptr_t i = 0; i < 1010; ++i)
    ASSERT_EQ(a[int32_t(i)], reinterpret_cast<void*>(i));
}

TEST(Array, ReserveKeepsElementsAndNeverReturnsInline)
{
  CArray<int32_t> a;
  // 16 ints fit the inline room of 16, so reserving them takes no block.
  a.reserve(16);
  EXPECT_TRUE(a.isInline());
  for (int32_t i = 0; i < 10; ++i)
    a.add(i * 3);
  // Reserving 40 ints takes a pool block of 40 × 4 = 160 bytes.
  a.reserve(40);
  EXPECT_FALSE(a.isInline());
  EXPECT_EQ(CMemPool::blockSize(a.data()), 160u);
  a.reserve(12); // a block is reallocated even to fewer elements
  EXPECT_FALSE(a.isInline());
  EXPECT_EQ(a.capacity(), 12);
  EXPECT_EQ(a.count(), 10);
  for (int32_t i = 0; i < 10; ++i)
    EXPECT_EQ(a[i], i * 3);
  a.removeAt(0);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a.count(), 9);

  // The copy sizes itself to the 9 elements, and since 9 fit the 16 inline slots it holds them
  // inline although its source uses a block.
  CArray<int32_t> copy(a);
  EXPECT_EQ(copy.capacity(), 9);
  EXPECT_TRUE(copy.isInline());
  EXPECT_EQ(copy[8], 27);

  // Appending an element of the array itself survives the move to a block.
  CArray<Rec16> r;
  for (int i = 0; i < 4; ++i)
    r.add(Rec16{double(i), double(-i)});
  EXPECT_TRUE(r.isInline());
  // Four Rec16 fill the inline room, so this fifth add is the one that moves the elements to a
  // block.
  r.add(r[3]);
  EXPECT_FALSE(r.isInline());
  EXPECT_EQ(r[4].a, 3.0);
}

TEST(Array, RemoveFirstKeepsTheOrderOfTheOthers)
{
  CArray<int32_t> a;
  for (int32_t v : {4, 7, 4, 9})
    a.add(v);
  // indexOf gives the first match or -1; removeFirst drops only the first of the two 4s and
  // returns false when the value is absent.
  EXPECT_EQ(a.indexOf(4), 0);
  EXPECT_EQ(a.indexOf(5), -1);
  EXPECT_TRUE(a.removeFirst(4));
  EXPECT_FALSE(a.removeFirst(5));
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{7, 4, 9}));
  EXPECT_TRUE(a.removeFirst(9));
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{7, 4}));
}

// Narrows each string so string arrays can be compared as plain std::string vectors.
std::vector<std::string> textsOf(const CStringArray& a)
{
  std::vector<std::string> out;
  for (int32_t i = 0; i < a.count(); ++i)
    out.push_back(a[i].narrow());
  return out;
}

TEST(StringArray, CopyResizeRemove)
{
  CStringArray three;
  three.add("one");
  three.add(CString("two"));
  three.addNew()->append(CString("three"));
  // A copy of three strings has capacity 3, inline; adding a fourth grows it to 5, where growth
  // from empty goes 4 then 7.
  CStringArray copy(three);
  EXPECT_EQ(copy.capacity(), 3);
  EXPECT_TRUE(copy.isInline());
  copy.add("four");
  EXPECT_EQ(copy.capacity(), 5);
  EXPECT_EQ(textsOf(copy), (std::vector<std::string>{"one", "two", "three", "four"}));
  // Changing the copy leaves the source's texts unchanged, so each array holds its own strings.
  copy[0] = "changed";
  EXPECT_EQ(textsOf(three), (std::vector<std::string>{"one", "two", "three"}));

  CStringArray r;
  r.add("a");
  r.add(std::string(40, 'b').c_str());
  // Growing fills the new slots with empty strings; shrinking to 1 drops the rest.
  r.resize(5);
  EXPECT_EQ(textsOf(r), (std::vector<std::string>{"a", std::string(40, 'b'), "", "", ""}));
  r.resize(1);
  EXPECT_EQ(textsOf(r), (std::vector<std::string>{"a"}));

  three.removeAt(0);
  EXPECT_EQ(textsOf(three), (std::vector<std::string>{"two", "three"}));

  CStringArray assigned;
  assigned.add("old");
  assigned = copy;
  EXPECT_EQ(textsOf(assigned), textsOf(copy));
  EXPECT_EQ(assigned.capacity(), 4); // 0 → 1 → 2 → 4 by the growth rule
  // clear empties the array but keeps its capacity of 4.
  assigned.clear();
  EXPECT_EQ(assigned.count(), 0);
  EXPECT_EQ(assigned.capacity(), 4);
}

TEST(StringArray, AssignmentReusesTheStringsItHolds)
{
  CStringArray a;
  a.add(std::string(40, 'x').c_str());
  a.add("kept");
  a.add("cut");
  // The first string's address shows that assignment overwrites that string in place rather than
  // making a new one.
  const CString* first = &a[0];
  CStringArray two;
  two.add("short");
  // Appending a unit above 255 makes this string wide, and the assigned copy must keep that width.
  two.addNew()->append(CString("w")).appendUnit(0x4E2D);
  a = two;
  EXPECT_EQ(&a[0], first);
  ASSERT_EQ(a.count(), 2);
  EXPECT_EQ(a[0], CString("short"));
  EXPECT_TRUE(a[1].isWide());
  EXPECT_EQ(a[1], two[1]);
  // two[1] becomes narrow again, then four holds four strings, so the next assignment both reuses
  // a's two strings and adds two.
  two[1] = "narrow";
  CStringArray four(two);
  four.add("c");
  four.add(std::string(30, 'd').c_str());
  a = four;
  EXPECT_EQ(textsOf(a), textsOf(four));
  // == compares the texts element by element; changing a[3], or emptying a, makes the arrays
  // differ.
  EXPECT_TRUE(a == four);
  a[3] = "e";
  EXPECT_TRUE(a != four);
  a = CStringArray();
  EXPECT_EQ(a.count(), 0);
  EXPECT_TRUE(a != four);
}

// Assignment skips texts the array holds already, but only where the units
// and their width both agree: a narrow text over an equal wide one (and the
// reverse) still takes the other's width. Equality ignores the width.
TEST(StringArray, AssignmentAndEqualityFollowUnitsAndWidth)
{
  // Gives a wide string with the same units as text by widening its full length.
  auto wide = [](const char* text) {
    CString s(text);
    s.makeWide(s.length());
    return s;
  };
  struct Case
  {
    CString before;
    CString after;
  };
  // The cases cover equal, longer, differing, width-only changes in both directions, and empty
  // texts.
  const Case cases[] = {{"ab", "ab"},           {"ab", "abc"},       {"abc", "abd"}, {wide("ab"), "ab"},
                        {"ab", wide("ab")},     {wide("ab"), wide("ab")}, {"", ""},  {"x", ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.before.getNarrow().narrow()) + (k.before.isWide() ? " (wide)" : "") + " <- " +
                 k.after.getNarrow().narrow() + (k.after.isWide() ? " (wide)" : ""));
    CStringArray mine;
    *mine.addNew() = k.before;
    CStringArray theirs;
    *theirs.addNew() = k.after;
    // Equality of the one-element arrays must match equality of the strings, which ignores width.
    EXPECT_EQ(mine == theirs, k.before == k.after);
    mine = theirs;
    EXPECT_TRUE(mine == theirs);
    // After assignment the element takes the source's width and length even where the texts were
    // already equal.
    EXPECT_EQ(mine[0].isWide(), k.after.isWide());
    EXPECT_EQ(mine[0].length(), k.after.length());
  }
}

// --- byte buffers ---------------------------------------------------------------

TEST(ByteBuffer, ResizeKeepsSetSizeDoesNot)
{
  // A new buffer has no data pointer, and 10 bytes fit inline.
  CByteBuffer b;
  EXPECT_EQ(b.data(), nullptr);
  b.resize(10);
  EXPECT_TRUE(b.isInline());
  for (int i = 0; i < 10; ++i)
    b.data()[i] = uint8_t(i + 1);
  // Moving from inline room to a 100-byte block keeps the first 10 bytes.
  b.resize(100);
  EXPECT_FALSE(b.isInline());
  EXPECT_EQ(b.size(), 100u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(b.data()[i], i + 1);
  // Shrinking to 30 with resize stays in the block and keeps the bytes.
  b.resize(30);
  EXPECT_FALSE(b.isInline());
  EXPECT_EQ(b.size(), 30u);
  EXPECT_EQ(b.data()[9], 10);
  // setSize to the same 30 goes back to inline room, which resize did not do.
  b.setSize(30);
  EXPECT_TRUE(b.isInline());
  b.setSize(5000);
  EXPECT_FALSE(b.isInline());
  EXPECT_EQ(CMemPool::blockSize(b.data()), 5000u); // a large block

  // The copy gets its own block of the same 5000 bytes.
  CByteBuffer copy(b);
  EXPECT_EQ(copy.size(), 5000u);
  EXPECT_NE(copy.data(), b.data());
}

TEST(ByteBuffer, TakeFromHandsTheBlockOverAndEmptiesTheSource)
{
  CByteBuffer big;
  // 100 bytes need a block; its address shows takeFrom passes on that same block.
  big.setSize(100);
  big.data()[99] = 7;
  const uint8_t* block = big.data();
  CByteBuffer taker;
  taker.setSize(200); // its own block is released
  taker.takeFrom(big);
  EXPECT_EQ(taker.data(), block);
  EXPECT_EQ(taker.size(), 100u);
  EXPECT_EQ(taker.data()[99], 7);
  EXPECT_EQ(big.size(), 0u);
  EXPECT_EQ(big.data(), nullptr);

  CByteBuffer small;
  small.setSize(3);
  small.data()[2] = 9;
  taker.takeFrom(small); // inline bytes are copied into the taker's own room
  EXPECT_TRUE(taker.isInline());
  EXPECT_EQ(taker.size(), 3u);
  EXPECT_EQ(taker.data()[2], 9);
  EXPECT_EQ(small.data(), nullptr);
  // Taking from itself leaves size and contents as they were.
  taker.takeFrom(taker);
  EXPECT_EQ(taker.size(), 3u);
}

// --- maps -------------------------------------------------------------------------

using IntMap = CMap<int32_t, int32_t>;
using Node = IntMap::Node;

// Checks links, order, colours and black depth; returns the black height,
// or -1 with the fault in `fault`.
template <class N, class Less>
int checkSubtree(const N* n, const N* parent, Less less, size_t& count, std::string& fault)
{
  // An empty child counts as one black leaf, so heights include the leaves.
  if (!n)
    return 1;
  ++count;
  // As the fault texts show, colour 1 is red and 0 black.
  if (n->parent != parent)
    fault = "wrong parent link";
  else if (n->colour == 1 && ((n->left && n->left->colour == 1) || (n->right && n->right->colour == 1)))
    fault = "red node with a red child";
  else if ((n->left && !less(n->left->key, n->key)) || (n->right && !less(n->key, n->right->key)))
    fault = "keys out of order";
  // Checking stops at the first fault, so the message names a single problem.
  if (!fault.empty())
    return -1;
  const int l = checkSubtree(n->left, n, less, count, fault);
  const int r = checkSubtree(n->right, n, less, count, fault);
  if (l < 0 || r < 0)
    return -1;
  // Every path below a node must cross the same number of black nodes; a black node adds 1 to its
  // subtree's height.
  if (l != r) {
    fault = "unequal black depth";
    return -1;
  }
  return l + (n->colour == 0 ? 1 : 0);
}

template <class M, class Less>
testing::AssertionResult isValidRedBlack(const M& map, Less less)
{
  if (map.root() && map.root()->colour != 0)
    return testing::AssertionFailure() << "red root";
  size_t count = 0;
  std::string fault;
  // The root's parent must be null; the cast gives nullptr the node pointer type the template
  // needs.
  checkSubtree(map.root(), static_cast<decltype(map.root())>(nullptr), less, count, fault);
  if (!fault.empty())
    return testing::AssertionFailure() << fault;
  // A node count that differs from count() shows a lost or extra link.
  if (count != map.count())
    return testing::AssertionFailure() << "count " << map.count() << " but " << count << " nodes";
  return testing::AssertionSuccess();
}

auto intLess = [](int32_t a, int32_t b) { return a < b; };

TEST(Map, AscendingInsertsStayBalanced)
{
  IntMap m;
  // Ascending keys would leave a plain binary tree as one long chain; the check shows this tree
  // stays a valid red-black tree.
  for (int32_t k = 1; k <= 1000; ++k)
    m.findOrAdd(k)->value = k * 2;
  ASSERT_TRUE(isValidRedBlack(m, intLess));
  int32_t expected = 1;
  // Iteration runs in key order, 1 to 1000.
  for (auto& node : m) {
    EXPECT_EQ(node.key, expected);
    EXPECT_EQ(node.value, expected * 2);
    ++expected;
  }
  EXPECT_EQ(expected, 1001);

  // findOrAdd on a key already present returns that node and adds nothing.
  Node* existing = m.find(500);
  EXPECT_EQ(m.findOrAdd(500), existing);
  EXPECT_EQ(m.count(), 1000u);
  EXPECT_EQ(m.find(1001), nullptr);
}

TEST(Map, RemovingANodeWithTwoChildrenMovesNoOtherNode)
{
  IntMap m;
  std::map<int32_t, Node*> addresses;
  for (int32_t k = 0; k < 64; ++k)
    addresses[k] = m.findOrAdd(k);
  for (int round = 0; round < 8; ++round) {
    // The root of these trees has two children, so each round removes a two-child node; every
    // other node must keep both its address and its key.
    Node* victim = m.root();
    ASSERT_TRUE(victim->left && victim->right);
    const int32_t key = victim->key;
    m.remove(victim);
    addresses.erase(key);
    ASSERT_TRUE(isValidRedBlack(m, intLess));
    EXPECT_EQ(m.find(key), nullptr);
    for (auto& [k, address] : addresses) {
      ASSERT_EQ(m.find(k), address);
      ASSERT_EQ(address->key, k);
    }
  }
}

TEST(Map, RandomOperationsMatchStdMap)
{
  // A fixed seed makes the 40,000 steps repeat exactly from run to run.
  std::mt19937 rng(20261213);
  IntMap m;
  std::map<int32_t, Node*> oracle;
  for (int step = 0; step < 40000; ++step) {
    const int32_t key = int32_t(rng() % 1500);
    // About 55 in 100 steps add and the rest remove, over 1500 keys, so the map both grows and
    // shrinks.
    if (rng() % 100 < 55) {
      Node* n = m.findOrAdd(key);
      auto it = oracle.find(key);
      if (it == oracle.end()) {
        // The value depends only on the key, so the walk below can recompute it.
        n->value = key ^ 0x5A5A;
        oracle[key] = n;
      } else {
        ASSERT_EQ(n, it->second);
      }
    } else {
      const bool removed = m.removeKey(key);
      ASSERT_EQ(removed, oracle.erase(key) == 1);
    }
    ASSERT_TRUE(isValidRedBlack(m, intLess)) << "step " << step;
    // The tree is checked on every step, and a full walk against the oracle runs every 97th step.
    if (step % 97 == 0) {
      auto it = oracle.begin();
      for (auto& node : m) {
        ASSERT_EQ(&node, it->second); // nodes never move
        ASSERT_EQ(node.key, it->first);
        ASSERT_EQ(node.value, it->first ^ 0x5A5A);
        ++it;
      }
      ASSERT_EQ(it, oracle.end());
    }
  }
  EXPECT_EQ(m.count(), oracle.size());
}

TEST(Map, StringMapCopyIsIndependent)
{
  CStringMap source;
  const char* keys[] = {"beta", "alpha", "gamma", "delta"};
  for (const char* k : keys)
    source.findOrAdd(CString(k))->value = CString(k) + std::string(30, '!').c_str();
  // The copy must be deep: the changes made to it below leave source untouched.
  CStringMap copy(source);
  // Keys are ordered by CString::compare, which gives alpha, beta, delta, gamma.
  auto lessText = [](const CString& a, const CString& b) { return a.compare(b) < 0; };
  ASSERT_TRUE(isValidRedBlack(copy, lessText));
  EXPECT_EQ(copy.count(), 4u);
  copy.findOrAdd(CString("alpha"))->value = "changed";
  copy.removeKey(CString("beta"));
  copy.findOrAdd(CString("epsilon"));
  EXPECT_TRUE(source.find(CString("alpha"))->value == (CString("alpha") + std::string(30, '!').c_str()));
  EXPECT_NE(source.find(CString("beta")), nullptr);
  EXPECT_EQ(source.find(CString("epsilon")), nullptr);
  EXPECT_EQ(source.count(), 4u);

  std::vector<std::string> order;
  for (auto& node : source)
    order.push_back(node.key.narrow());
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));

  // A wide key finds its 8-bit twin.
  EXPECT_NE(source.find(zantest::wideOf("delta")), nullptr);

  // Assigning source again drops the copy's epsilon and restores the four keys.
  copy = source;
  EXPECT_EQ(copy.count(), 4u);
  EXPECT_EQ(copy.find(CString("epsilon")), nullptr);
}

TEST(Map, StringSetFlags)
{
  CStringSet names;
  // add returns the node for the key: a new one with value 0, or the one already there.
  EXPECT_EQ(names.add(CString("x"))->value, 0);
  names.add(CString("x"))->value = 1;
  EXPECT_EQ(names.add(CString("x"))->value, 1);
  EXPECT_TRUE(names.contains(CString("x")));
  EXPECT_FALSE(names.contains(CString("y")));
  EXPECT_EQ(names.count(), 1u);
}

} // namespace

// --- lists and owned pointers ---------------------------------------------------

namespace {

struct Counted
{
  // Counts the live instances so tests can prove that owners destroy everything.
  static int alive;
  CString name;
  explicit Counted(const char* n) : name(n) { ++alive; }
  // The virtual destructor makes deleting a Bigger through a Counted pointer run Bigger's
  // destructor as well.
  virtual ~Counted() { --alive; }
};
int Counted::alive = 0;

struct Bigger : Counted
{
  CString extra{std::string(100, 'e').c_str()};
  Bigger() : Counted("bigger") {}
};

TEST(List, OrderRemovalAndRelease)
{
  {
    zan::CList<Counted> list;
    // addLast and addFirst build the element from their argument and return it.
    list.addLast("b");
    list.addFirst("a");
    Counted* c = list.addLast("c");
    list.addLast("d");
    EXPECT_EQ(Counted::alive, 4);
    EXPECT_TRUE(list.remove(c));
    // A pointer that is not in the list is refused with false.
    EXPECT_FALSE(list.remove(c + 1));
    std::string order;
    for (Counted& x : list)
      order += x.name.narrow();
    EXPECT_EQ(order, "abd");
    EXPECT_TRUE(list.removeFirst());
    list.addLast("e"); // the tail is still right after removals
    order.clear();
    for (Counted& x : list)
      order += x.name.narrow();
    EXPECT_EQ(order, "bde");
  }
  // Leaving the scope destroys every element still listed, so alive is back at 0.
  EXPECT_EQ(Counted::alive, 0);
}

TEST(OwnedPtr, ReleasesWithItsOwner)
{
  {
    zan::COwnedPtr<Counted> p;
    EXPECT_FALSE(p);
    p.create("one");
    p.create<Bigger>(); // the first is released, a derived record replaces it
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_TRUE(p->name == "bigger");
    // release hands the pointer back without destroying it; the new owner keeps alive at 1 until
    // its scope ends.
    Counted* taken = p.release();
    EXPECT_FALSE(p);
    zan::COwnedPtr<Counted> again(taken);
  }
  EXPECT_EQ(Counted::alive, 0);
}

} // namespace
