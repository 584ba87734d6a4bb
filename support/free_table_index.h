#pragma once
// An ordered index of the pool's free table, kept beside the table in general memory. It names the entry that best
// fit takes for a block of T bytes: the smallest entry of at least T bytes, the first in table order of equal ones
// (the lowest key at or above (T, 0) when entries are ordered by (totalSize, position)). It costs O(log n) where a
// scan of the table reads every entry. The index only follows the table's changes, in the same order: an entry
// appended at the end, and the removal of an entry, whose gap the last entry fills.
//
// Entries of one totalSize form a size class: a min-heap of their table positions, so that the first in table
// order stands on top. The classes stand in an AVL tree by size. A class that runs empty may stay in the tree,
// skipped by searches, until another one empties or a new size can take it over without changing the tree's
// order: most pool operations take one entry and add one of another size (a split, a merge), and then reuse the
// class instead of rebalancing the tree twice.
#include <cstdint>
#include <vector>

namespace deskflip::support {

class FreeTableIndex {
 public:
  // The table gained an entry of `totalSize` bytes at its end, at position size() + 1.
  void append(std::int32_t totalSize);
  // Entry `position` (1 to size()) left the table; unless it was the last one, the last entry moved into its place.
  void remove(std::int32_t position);
  // The position best fit takes for a block of `totalSize` bytes, or 0 when no entry is large enough.
  std::int32_t bestFit(std::int32_t totalSize) const;
  std::int32_t size() const { return static_cast<std::int32_t>(places_.size()); }

 private:
  using ClassId = std::int32_t;
  static constexpr ClassId kNoClass = -1;

  struct SizeClass {
    std::int32_t totalSize = 0;
    ClassId left = kNoClass;
    ClassId right = kNoClass;
    std::int32_t height = 1;
    std::vector<std::int32_t> positions;  // a min-heap
  };

  // Where an entry's position stands: its class and its slot in the class's heap.
  struct Place {
    ClassId sizeClass;
    std::int32_t slot;
  };

  // The class of `totalSize` for a new entry: found, taken over from the empty class, or added to the tree.
  ClassId classFor(std::int32_t totalSize);
  ClassId newClass(std::int32_t totalSize);
  void classEmptied(ClassId id);
  // The class with the smallest size of at least `totalSize` in the tree, empty or not.
  ClassId lowerBound(std::int32_t totalSize) const;

  void takeFromHeap(Place place);

  // The rare paths, kept out of line so that the common ones save no registers for them.
  ClassId addClass(std::int32_t totalSize);
  void dropEmptyClass();
  // Puts `position` into the hole at `slot` and restores the heap's order.
  void fillHeapSlot(ClassId id, std::int32_t slot, std::int32_t position);

  void siftUp(ClassId id, std::int32_t slot);
  void siftDown(ClassId id, std::int32_t slot);
  void placeAt(ClassId id, std::int32_t slot, std::int32_t position);

  std::int32_t height(ClassId id) const { return id == kNoClass ? 0 : classes_[id].height; }
  ClassId rebalance(ClassId id);
  ClassId rotateLeft(ClassId id);
  ClassId rotateRight(ClassId id);
  ClassId insertNode(ClassId subtree, ClassId id);
  ClassId eraseNode(ClassId subtree, std::int32_t totalSize);
  ClassId detachSmallest(ClassId subtree, ClassId& smallest);

  std::vector<SizeClass> classes_;  // the tree's nodes, by id; unused ones keep their heap's room
  std::vector<ClassId> unusedClasses_;
  ClassId root_ = kNoClass;
  ClassId emptyClass_ = kNoClass;  // a class in the tree without entries
  std::vector<Place> places_;      // by table position - 1
};

}  // namespace deskflip::support
