#pragma once
// The best-fit search that reads the whole free table, in table order: what the pool's index must agree with.
#include <cstdint>

namespace deskflip::testing {

// The position of the smallest entry of at least `totalSize` bytes, the first of equal ones (an exact fit ends the
// search), or 0. `sizeAt(k)` is the totalSize of entry k, for k from 1 to `entries`.
template <class SizeAt>
std::int32_t linearBestFit(std::int32_t entries, std::int32_t totalSize, SizeAt sizeAt) {
  std::int32_t best = 0;
  std::int32_t bestSize = 0;
  for (std::int32_t position = 1; position <= entries; ++position) {
    const std::int32_t size = sizeAt(position);
    if (size < totalSize || (best != 0 && size >= bestSize)) continue;
    best = position;
    bestSize = size;
    if (size == totalSize) break;
  }
  return best;
}

}  // namespace deskflip::testing
