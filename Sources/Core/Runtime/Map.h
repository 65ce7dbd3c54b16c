#pragma once
// The ordered map of the framework: a red-black tree with parent links whose
// nodes are single pool blocks holding key and value. Rebalancing relinks
// nodes, so a node's address stays valid while it is in the map.

#include "Sources/Core/Runtime/CheckedObject.h"
#include "Sources/Core/Runtime/MemPool.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <new>

namespace zan {

inline int32_t compareKeys(const CString& a, const CString& b)
{
  return a.compare(b);
}

template <class K>
inline int32_t compareKeys(const K& a, const K& b)
{
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class K, class V>
class CMap : public CCheckedObject
{
public:
  static constexpr uint32_t kBlack = 0;
  static constexpr uint32_t kRed = 1;

  struct Node
  {
    Node* left;
    Node* right;
    Node* parent;
    uint32_t colour;
    K key;
    V value;

    Node(const K& k, const V& v, Node* p, uint32_t c) : left(nullptr), right(nullptr), parent(p), colour(c), key(k), value(v) {}
    explicit Node(const K& k, Node* p, uint32_t c) : left(nullptr), right(nullptr), parent(p), colour(c), key(k), value() {}
  };

  CMap() noexcept : mRoot(nullptr), mCount(0) {}
  CMap(const CMap& other) : mRoot(copyNodes(other.mRoot, nullptr)), mCount(other.mCount) {}
  CMap& operator=(const CMap& other)
  {
    if (this != &other) {
      clear();
      mRoot = copyNodes(other.mRoot, nullptr);
      mCount = other.mCount;
    }
    return *this;
  }
  ~CMap() { destroyNodes(mRoot); }

  // Exchanges the contents: nodes stay where they are, nothing is copied.
  void swap(CMap& other) noexcept
  {
    Node* root = mRoot;
    mRoot = other.mRoot;
    other.mRoot = root;
    const uint32_t count = mCount;
    mCount = other.mCount;
    other.mCount = count;
  }

  uint32_t count() const { return mCount; }
  bool isEmpty() const { return mCount == 0; }
  Node* root() const { return mRoot; }

  // The node with an equal key, or a new one with a default value.
  Node* findOrAdd(const K& key)
  {
    if (!mRoot) {
      mRoot = newNode(key, nullptr, kBlack);
      mCount = 1;
      return mRoot;
    }
    Node* node = mRoot;
    for (;;) {
      const int32_t c = compareKeys(node->key, key);
      if (c == 0)
        return node;
      Node*& link = c < 0 ? node->right : node->left;
      if (!link) {
        Node* added = newNode(key, node, kRed);
        link = added;
        ++mCount;
        balanceAfterInsert(added, node);
        return added;
      }
      node = link;
    }
  }

  Node* find(const K& key) const
  {
    Node* node = mRoot;
    while (node) {
      const int32_t c = compareKeys(node->key, key);
      if (c == 0)
        return node;
      node = c < 0 ? node->right : node->left;
    }
    return nullptr;
  }

  // Unlinks, destroys and releases the node.
  void remove(Node* node)
  {
    removeNode(node);
    --mCount;
    releaseNode(node);
  }

  bool removeKey(const K& key)
  {
    Node* node = find(key);
    if (node)
      remove(node);
    return node != nullptr;
  }

  void clear()
  {
    destroyNodes(mRoot);
    mRoot = nullptr;
    mCount = 0;
  }

  // Ascending key order.
  Node* first() const { return mRoot ? leftmost(mRoot) : nullptr; }
  static Node* next(Node* node)
  {
    if (node->right)
      return leftmost(node->right);
    while (node->parent && node == node->parent->right)
      node = node->parent;
    return node->parent;
  }

  class Iterator
  {
  public:
    explicit Iterator(Node* n) : mNode(n) {}
    Node& operator*() const { return *mNode; }
    Node* operator->() const { return mNode; }
    Iterator& operator++()
    {
      mNode = next(mNode);
      return *this;
    }
    bool operator!=(const Iterator& other) const { return mNode != other.mNode; }
    bool operator==(const Iterator& other) const { return mNode == other.mNode; }

  private:
    Node* mNode;
  };
  Iterator begin() const { return Iterator(first()); }
  Iterator end() const { return Iterator(nullptr); }

  // The red-black fix-up after linking the red node x under parent.
  void balanceAfterInsert(Node* x, Node* parent)
  {
    (void)parent; // x is linked, so its parent link says the same
    while (x->parent && x->parent->colour == kRed) {
      Node* p = x->parent;
      Node* g = p->parent; // a red parent is never the root
      const bool parentIsLeft = p == g->left;
      Node* u = parentIsLeft ? g->right : g->left;
      if (u && u->colour == kRed) {
        p->colour = kBlack;
        u->colour = kBlack;
        if (g == mRoot)
          return;
        g->colour = kRed;
        x = g;
        continue;
      }
      // An inner x is first rotated to the outside.
      const Link outer = parentIsLeft ? &Node::left : &Node::right;
      if (x != p->*outer) {
        rotate(p, outer);
        x = p;
        p = x->parent;
      }
      p->colour = kBlack;
      g->colour = kRed;
      rotate(g, opposite(outer));
      return;
    }
  }

  // Unlinks z and rebalances; z is neither destroyed nor released and the
  // count is left to the caller. Returns z's former parent.
  Node* removeNode(Node* z)
  {
    if (z->left && z->right)
      exchangeWithSuccessor(z);
    Node* c = z->right ? z->right : z->left;
    if (z->colour == kBlack)
      fixAfterRemoval(z);
    Node* parent = z->parent;
    replaceChild(parent, z, c);
    if (c) {
      c->parent = parent;
      if (!parent)
        c->colour = kBlack;
    }
    return parent;
  }

  // Releases a subtree, children before their parent.
  static void destroyNodes(Node* node)
  {
    if (!node)
      return;
    destroyNodes(node->left);
    destroyNodes(node->right);
    releaseNode(node);
  }

  // Copies of every node of a subtree, same colours, parents relinked.
  static Node* copyNodes(const Node* node, Node* parent)
  {
    if (!node)
      return nullptr;
    Node* copy = new (CMemPool::allocateOrAbort(sizeof(Node))) Node(node->key, node->value, parent, node->colour);
    copy->left = copyNodes(node->left, copy);
    copy->right = copyNodes(node->right, copy);
    return copy;
  }

private:
  static Node* leftmost(Node* node)
  {
    while (node->left)
      node = node->left;
    return node;
  }

  static Node* newNode(const K& key, Node* parent, uint32_t colour)
  {
    return new (CMemPool::allocateOrAbort(sizeof(Node))) Node(key, parent, colour);
  }

  static void releaseNode(Node* node)
  {
    node->~Node(); // value, then key
    CMemPool::free(node);
  }

  void replaceChild(Node* parent, Node* old, Node* now)
  {
    if (!parent)
      mRoot = now;
    else if (parent->left == old)
      parent->left = now;
    else
      parent->right = now;
  }

  using Link = Node* Node::*;

  static Link opposite(Link side) { return side == &Node::left ? &Node::right : &Node::left; }

  // Rotates x down toward `side`: its child on the other side takes its place.
  void rotate(Node* x, Link side)
  {
    const Link other = opposite(side);
    Node* y = x->*other;
    x->*other = y->*side;
    if (y->*side)
      (y->*side)->parent = x;
    y->parent = x->parent;
    replaceChild(x->parent, x, y);
    y->*side = x;
    x->parent = y;
  }

  // Puts z's in-order successor y in z's place and z in y's, colours
  // exchanged; keys and values stay in their nodes.
  void exchangeWithSuccessor(Node* z)
  {
    Node* y = leftmost(z->right);
    Node* zp = z->parent;
    Node* zl = z->left;
    Node* zr = z->right;
    Node* yp = y->parent;
    Node* yr = y->right;

    replaceChild(zp, z, y);
    y->parent = zp;
    y->left = zl;
    zl->parent = y;
    if (yp == z) {
      y->right = z;
      z->parent = y;
    } else {
      y->right = zr;
      zr->parent = y;
      yp->left = z;
      z->parent = yp;
    }
    z->left = nullptr;
    z->right = yr;
    if (yr)
      yr->parent = z;
    const uint32_t colour = z->colour;
    z->colour = y->colour;
    y->colour = colour;
  }

  static bool isBlack(const Node* n) { return !n || n->colour == kBlack; }

  // Deletion fix-up with x (still linked, black) as the doubly black node.
  void fixAfterRemoval(Node* x)
  {
    while (x != mRoot && x->colour == kBlack) {
      Node* p = x->parent;
      const Link side = x == p->left ? &Node::left : &Node::right;
      const Link other = opposite(side);
      Node* w = p->*other;
      if (w->colour == kRed) {
        w->colour = kBlack;
        p->colour = kRed;
        rotate(p, side);
        w = p->*other;
      }
      if (isBlack(w->left) && isBlack(w->right)) {
        w->colour = kRed;
        x = p;
        continue;
      }
      if (isBlack(w->*other)) {
        (w->*side)->colour = kBlack;
        w->colour = kRed;
        rotate(w, other);
        w = p->*other;
      }
      w->colour = p->colour;
      p->colour = kBlack;
      (w->*other)->colour = kBlack;
      rotate(p, side);
      x = mRoot;
    }
    x->colour = kBlack;
  }

  Node* mRoot;
  uint32_t mCount;
};

// Strings to strings.
class CStringMap : public CMap<CString, CString>
{
};

// A set of names: the flag is set to 1 after adding, membership is finding.
class CStringSet : public CMap<CString, uint8_t>
{
public:
  Node* add(const CString& name) { return findOrAdd(name); }
  bool contains(const CString& name) const { return find(name) != nullptr; }
};

} // namespace zan
