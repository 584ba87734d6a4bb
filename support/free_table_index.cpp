/*
 * Indexes 1-based table positions by their total size, so that bestFit finds the lowest position
 * in the smallest size class large enough. Size classes are nodes of an AVL tree keyed by
 * totalSize, held in classes_ and linked by ClassId; each class keeps a min-heap of its positions.
 * places_ maps each position back to its class and heap slot, and placeAt updates both together.
 * One emptied class may stay in the tree as emptyClass_, to be renamed, reused or dropped later;
 * dropped ids go to unusedClasses_.
 */
#include "support/free_table_index.h"

#include <algorithm>
#include <limits>

namespace deskflip::support {

// For example, with four entries the new position is 5, larger than every other, so pushing it at
// the heap's end keeps the min-heap order without sifting.
void FreeTableIndex::append(std::int32_t totalSize) {
  const ClassId id = classFor(totalSize);
  std::vector<std::int32_t>& heap = classes_[id].positions;
  const std::int32_t position = size() + 1;
  heap.push_back(position);
  places_.push_back({id, static_cast<std::int32_t>(heap.size()) - 1});
  // The highest position in the table: it stays at the bottom of its heap.
}

// `position` must lie in 1..size(). The table's last entry takes over the removed position's
// number, as in a swap-remove.
void FreeTableIndex::remove(std::int32_t position) {
  const Place gone = places_[position - 1];
  const Place moved = places_.back();
  places_.pop_back();
  if (moved.sizeClass == gone.sizeClass) {
    // The same size, or the last entry itself: the heap already holds `position`, which now names the moved entry;
    // the last position leaves the heap.
    takeFromHeap(moved);
  } else {
    takeFromHeap(gone);
    // The moved entry's position falls from the last one to `position`: it can only rise in its heap.
    placeAt(moved.sizeClass, moved.slot, position);
    if (moved.slot > 0) siftUp(moved.sizeClass, moved.slot);
  }
}

std::int32_t FreeTableIndex::bestFit(std::int32_t totalSize) const {
  ClassId found = lowerBound(totalSize);
  // The kept empty class has no positions, so the search restarts just above its size; the
  // maximum-size check keeps emptySize + 1 from overflowing. Example: classes 8 (empty) and 12
  // with a request of 6 find 8, then lowerBound(9) finds 12.
  if (found != kNoClass && found == emptyClass_) {
    const std::int32_t emptySize = classes_[found].totalSize;
    found = emptySize == std::numeric_limits<std::int32_t>::max() ? kNoClass : lowerBound(emptySize + 1);
  }
  // Positions start at 1, so 0 means nothing fits.
  return found == kNoClass ? 0 : classes_[found].positions.front();
}

FreeTableIndex::ClassId FreeTableIndex::classFor(std::int32_t totalSize) {
  // On the way down: the classes just below and just above the new size in size order.
  ClassId below = kNoClass;
  ClassId above = kNoClass;
  for (ClassId id = root_; id != kNoClass;) {
    const SizeClass& node = classes_[id];
    if (totalSize == node.totalSize) {
      // An equal-sized class is reused; if it was the empty one, it stops being empty.
      if (id == emptyClass_) emptyClass_ = kNoClass;
      return id;
    }
    if (totalSize < node.totalSize) {
      above = id;
      id = node.left;
    } else {
      below = id;
      id = node.right;
    }
  }
  // Example: with the empty class at 10 between classes 4 and 20, a new size of 15 is reached with
  // 10 as `below`, so 10 is renamed 15 and the order 4 < 15 < 20 holds.
  if (emptyClass_ != kNoClass && (emptyClass_ == below || emptyClass_ == above)) {
    // No other class lies between the empty class's size and the new one: renamed, the tree stays ordered.
    const ClassId id = emptyClass_;
    emptyClass_ = kNoClass;
    classes_[id].totalSize = totalSize;
    return id;
  }
  return addClass(totalSize);
}

[[gnu::noinline]] FreeTableIndex::ClassId FreeTableIndex::addClass(std::int32_t totalSize) {
  const ClassId id = newClass(totalSize);
  root_ = insertNode(root_, id);
  return id;
}

// Dropped ids are reused before classes_ grows; such a class's heap is already empty. The node is
// reset as a leaf of height 1.
FreeTableIndex::ClassId FreeTableIndex::newClass(std::int32_t totalSize) {
  ClassId id;
  if (unusedClasses_.empty()) {
    id = static_cast<ClassId>(classes_.size());
    classes_.emplace_back();
  } else {
    id = unusedClasses_.back();
    unusedClasses_.pop_back();
  }
  SizeClass& node = classes_[id];
  node.totalSize = totalSize;
  node.left = kNoClass;
  node.right = kNoClass;
  node.height = 1;
  return id;
}

// At most one empty class stays in the tree, so that a search skips at most one.
void FreeTableIndex::classEmptied(ClassId id) {
  // Any earlier empty class leaves the tree before the new one is remembered.
  if (emptyClass_ != kNoClass) dropEmptyClass();
  emptyClass_ = id;
}

[[gnu::noinline]] void FreeTableIndex::dropEmptyClass() {
  // Erased by its size; its id can then be handed out again by newClass.
  root_ = eraseNode(root_, classes_[emptyClass_].totalSize);
  unusedClasses_.push_back(emptyClass_);
  emptyClass_ = kNoClass;
}

// Finds the smallest class of size at least `totalSize`, possibly the empty one, or kNoClass if
// none.
FreeTableIndex::ClassId FreeTableIndex::lowerBound(std::int32_t totalSize) const {
  ClassId found = kNoClass;
  for (ClassId id = root_; id != kNoClass;) {
    const SizeClass& node = classes_[id];
    if (node.totalSize >= totalSize) {
      found = id;
      id = node.left;
    } else {
      id = node.right;
    }
  }
  return found;
}

// The heap's last element fills the vacated slot; when the vacated slot was the last one, nothing
// is refilled, and a heap left empty makes its class the empty class.
void FreeTableIndex::takeFromHeap(Place place) {
  std::vector<std::int32_t>& heap = classes_[place.sizeClass].positions;
  const std::int32_t tail = heap.back();
  heap.pop_back();
  if (place.slot < static_cast<std::int32_t>(heap.size())) {
    fillHeapSlot(place.sizeClass, place.slot, tail);
  } else if (heap.empty()) {
    classEmptied(place.sizeClass);
  }
}

// The moved position may be smaller than its new parent or larger than a child, so it sifts
// whichever way applies.
[[gnu::noinline]] void FreeTableIndex::fillHeapSlot(ClassId id, std::int32_t slot, std::int32_t position) {
  placeAt(id, slot, position);
  if (slot > 0 && classes_[id].positions[(slot - 1) / 2] > position) {
    siftUp(id, slot);
  } else {
    siftDown(id, slot);
  }
}

// Parents larger than the position move down one level until a smaller parent or the root is
// reached; positions are distinct, so ties never occur.
void FreeTableIndex::siftUp(ClassId id, std::int32_t slot) {
  std::vector<std::int32_t>& heap = classes_[id].positions;
  const std::int32_t position = heap[slot];
  while (slot > 0) {
    const std::int32_t parent = (slot - 1) / 2;
    if (heap[parent] < position) break;
    placeAt(id, slot, heap[parent]);
    slot = parent;
  }
  placeAt(id, slot, position);
}

void FreeTableIndex::siftDown(ClassId id, std::int32_t slot) {
  std::vector<std::int32_t>& heap = classes_[id].positions;
  const auto count = static_cast<std::int32_t>(heap.size());
  const std::int32_t position = heap[slot];
  for (;;) {
    std::int32_t child = 2 * slot + 1;
    if (child >= count) break;
    // The smaller of the two children is the one compared and raised.
    if (child + 1 < count && heap[child + 1] < heap[child]) ++child;
    if (position < heap[child]) break;
    placeAt(id, slot, heap[child]);
    slot = child;
  }
  placeAt(id, slot, position);
}

// Keeps places_ pointing at the slot that now holds `position`.
void FreeTableIndex::placeAt(ClassId id, std::int32_t slot, std::int32_t position) {
  classes_[id].positions[slot] = position;
  places_[position - 1] = {id, slot};
}

FreeTableIndex::ClassId FreeTableIndex::rebalance(ClassId id) {
  SizeClass& node = classes_[id];
  // Example: a left height of 3 and a right height of 1 give balance 2 and a right rotation,
  // preceded by a left rotation of the child if that child leans right.
  const std::int32_t balance = height(node.left) - height(node.right);
  if (balance > 1) {
    const SizeClass& left = classes_[node.left];
    if (height(left.left) < height(left.right)) node.left = rotateLeft(node.left);
    return rotateRight(id);
  }
  if (balance < -1) {
    const SizeClass& right = classes_[node.right];
    if (height(right.right) < height(right.left)) node.right = rotateRight(node.right);
    return rotateLeft(id);
  }
  node.height = 1 + std::max(height(node.left), height(node.right));
  return id;
}

// Returns the subtree's new root, which the caller must store in place of `id`.
FreeTableIndex::ClassId FreeTableIndex::rotateLeft(ClassId id) {
  SizeClass& node = classes_[id];
  const ClassId up = node.right;
  SizeClass& raised = classes_[up];
  node.right = raised.left;
  raised.left = id;
  node.height = 1 + std::max(height(node.left), height(node.right));
  raised.height = 1 + std::max(height(raised.left), height(raised.right));
  return up;
}

FreeTableIndex::ClassId FreeTableIndex::rotateRight(ClassId id) {
  SizeClass& node = classes_[id];
  const ClassId up = node.left;
  SizeClass& raised = classes_[up];
  node.left = raised.right;
  raised.right = id;
  node.height = 1 + std::max(height(node.left), height(node.right));
  raised.height = 1 + std::max(height(raised.left), height(raised.right));
  return up;
}

FreeTableIndex::ClassId FreeTableIndex::insertNode(ClassId subtree, ClassId id) {
  if (subtree == kNoClass) return id;
  // Equal sizes would go right, but classFor never inserts a size that is already present.
  if (classes_[id].totalSize < classes_[subtree].totalSize) {
    const ClassId left = insertNode(classes_[subtree].left, id);
    classes_[subtree].left = left;
  } else {
    const ClassId right = insertNode(classes_[subtree].right, id);
    classes_[subtree].right = right;
  }
  return rebalance(subtree);
}

FreeTableIndex::ClassId FreeTableIndex::eraseNode(ClassId subtree, std::int32_t totalSize) {
  // The size must be present in the tree: the descent does not check for an empty subtree.
  const std::int32_t size = classes_[subtree].totalSize;
  if (totalSize < size) {
    const ClassId left = eraseNode(classes_[subtree].left, totalSize);
    classes_[subtree].left = left;
  } else if (totalSize > size) {
    const ClassId right = eraseNode(classes_[subtree].right, totalSize);
    classes_[subtree].right = right;
  } else {
    const ClassId left = classes_[subtree].left;
    const ClassId right = classes_[subtree].right;
    if (left == kNoClass) return right;
    if (right == kNoClass) return left;
    // The next larger class takes the erased one's place.
    ClassId successor = kNoClass;
    const ClassId rest = detachSmallest(right, successor);
    classes_[successor].left = left;
    classes_[successor].right = rest;
    return rebalance(successor);
  }
  return rebalance(subtree);
}

// Returns what remains of `subtree` after its leftmost node is unlinked and stored in `smallest`,
// rebalancing on the way back up.
FreeTableIndex::ClassId FreeTableIndex::detachSmallest(ClassId subtree, ClassId& smallest) {
  const ClassId left = classes_[subtree].left;
  if (left == kNoClass) {
    smallest = subtree;
    return classes_[subtree].right;
  }
  const ClassId rest = detachSmallest(left, smallest);
  classes_[subtree].left = rest;
  return rebalance(subtree);
}

}  // namespace deskflip::support
