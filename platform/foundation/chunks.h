#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace foundation {

// Memory for the records a load makes by the ten thousand on the pool's threads and
// releases all together. Each thread cuts them from chunks of its own, so making one takes
// no lock (the threads share only a few of the allocator's arenas, and a load's threads
// would queue for them); a chunk is free again when its last record is released, from any
// thread. Only for records that live and die as a batch: one kept long keeps its chunk.
namespace chunks {
// `align` at most that of std::max_align_t.
void* allocate(std::size_t bytes, std::size_t align);
void deallocate(void* pointer) noexcept;
// Hands the chunks that no record uses back to the system (see memory::returnFreedSoon).
void returnUnused();
}  // namespace chunks

template <typename T>
struct ChunkAllocator {
  using value_type = T;
  ChunkAllocator() = default;
  template <typename U>
  ChunkAllocator(const ChunkAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(chunks::allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* pointer, std::size_t) noexcept { chunks::deallocate(pointer); }
  template <typename U>
  bool operator==(const ChunkAllocator<U>&) const noexcept {
    return true;
  }
};

// make_shared, with the object and its count cut from the calling thread's chunk.
template <typename T, typename... Args>
std::shared_ptr<T> makeChunked(Args&&... args) {
  return std::allocate_shared<T>(ChunkAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace foundation
