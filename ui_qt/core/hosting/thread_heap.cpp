#include "ui_qt/core/hosting/thread_heap.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace desktop {

void reserve_thread_heap(std::size_t bytes) {
#if defined(__GLIBC__)
  // Each piece is below the size from which the allocator maps a request on its own, so the
  // pieces come from the thread's heap and make it grow; freed, they merge back into its top.
  constexpr std::size_t PIECE = 120 * 1024;
  // A thread's heap spans at most 64 MiB; beyond that the allocator starts another one anyway.
  constexpr std::size_t MOST = 48 * 1024 * 1024;
  const std::size_t room = std::min(bytes, MOST);
  std::vector<void*> pieces;
  pieces.reserve(room / PIECE + 1);
  for (std::size_t reserved = 0; reserved < room; reserved += PIECE) {
    void* piece = std::malloc(PIECE);
    if (piece == nullptr) break;
    pieces.push_back(piece);
  }
  // Freed in the order taken, the pieces coalesce into one free stretch that joins the top last.
  for (void* piece : pieces) std::free(piece);
#else
  (void)bytes;
#endif
}

}  // namespace desktop
