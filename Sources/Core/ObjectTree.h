#pragma once
// The record shared by the objects of one root tree: a process-unique
// instance number and the object-id counter. Trees are found by instance
// number through the tree registry. The listener registry joins later.

#include "Sources/Core/CheckedObject.h"
#include "Sources/Platform/UnfairLock.h"

#include <cstdint>

namespace zan {

class CObjectTree : public CCheckedObject
{
public:
  // Takes the next instance number and enters the tree in the registry.
  CObjectTree();
  // Leaves the registry.
  ~CObjectTree();
  CObjectTree(const CObjectTree&) = delete;
  CObjectTree& operator=(const CObjectTree&) = delete;

  // A pool block; null when out of memory.
  static CObjectTree* create();
  static void destroy(CObjectTree* tree);

  uint32_t getInstanceNumber() const { return mInstanceNumber; }
  // The current id, then counts on; any thread.
  uint32_t takeObjectId();

  // Pass the result on only while the tree is known to live.
  static CObjectTree* findByInstance(uint32_t instanceNumber);

private:
  uint32_t mInstanceNumber;
  CUnfairLock mIdLock;
  uint32_t mNextObjectId;
};

} // namespace zan
