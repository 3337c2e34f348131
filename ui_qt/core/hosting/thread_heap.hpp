#pragma once

#include <cstddef>

namespace desktop {

// Readies the calling thread's heap for about `bytes` of small allocations. The C library grows
// the heap of any thread but the main one a page at a time, with a system call for each page, so
// a thread that builds a large tree of small nodes spends much of its time growing its heap.
// Growing it once beforehand spares those calls. The room is handed straight back to the
// allocator and holds no lasting resident memory: its pages are filled only when used.
void reserve_thread_heap(std::size_t bytes);

}  // namespace desktop
