#include "platform/foundation/chunks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace foundation::chunks {
namespace {

// Chunks are mapped from the system, not cut from the allocator's heaps, and a chunk whose
// records are all gone waits in one pool for the next load of any thread. From the heaps, the
// window of records released while the next one was built stayed behind as free space in
// whichever heaps its threads had used, and every reload in a row raised the peak again.
// Every mapping starts at a multiple of kChunkBytes, so a piece finds its chunk from its own
// address and carries no header.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kLargest = 4096;

constexpr std::size_t roundUp(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

struct Chunk {
  // Pieces not yet released, plus kHeld while the chunk is its thread's current one: the
  // thread counts its own pieces and settles them when it moves on, so a piece costs no
  // atomic operation when it is made.
  std::atomic<std::ptrdiff_t> live;
  // The mapping's length: kChunkBytes, or more for the one piece too large for a chunk.
  std::size_t bytes;
};
constexpr std::ptrdiff_t kHeld = std::ptrdiff_t(1) << 40;
constexpr std::size_t kFirst = roundUp(sizeof(Chunk), alignof(std::max_align_t));

// `bytes` (a multiple of kChunkBytes) mapped at a multiple of kChunkBytes.
void* mapAligned(std::size_t bytes) {
  void* raw = mmap(nullptr, bytes + kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = roundUp(start, kChunkBytes);
  if (aligned > start) munmap(raw, aligned - start);
  if (const std::size_t tail = kChunkBytes - (aligned - start))
    munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<void*>(aligned);
}

// Chunks no record uses, for the next to need one; handed back to the system when idle.
struct Pool {
  std::mutex mutex;
  std::vector<void*> blocks;
};
Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: threads may release chunks while the program ends
  return *p;
}

void* takeBlock() {
  {
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    if (!p.blocks.empty()) {
      void* block = p.blocks.back();
      p.blocks.pop_back();
      return block;
    }
  }
  return mapAligned(kChunkBytes);
}

void release(Chunk* chunk, std::ptrdiff_t count) {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  const std::size_t bytes = chunk->bytes;
  chunk->~Chunk();
  if (bytes != kChunkBytes) {
    munmap(chunk, bytes);
    return;
  }
  Pool& p = pool();
  const std::lock_guard lock(p.mutex);
  p.blocks.push_back(chunk);
}

struct Current {
  Chunk* chunk = nullptr;
  std::size_t used = 0;
  std::ptrdiff_t made = 0;

  // Lets go of the chunk: its pieces were counted as kHeld, `made` of them exist.
  void retire() {
    if (chunk) release(chunk, kHeld - made);
    chunk = nullptr;
  }
  ~Current() { retire(); }
};
thread_local Current current;

}  // namespace

void* allocate(std::size_t bytes, std::size_t align) {
  if (align > kFirst) throw std::bad_alloc();
  bytes = std::max<std::size_t>(bytes, 1);  // a piece lies inside its chunk, also an empty one
  if (bytes > kLargest) {
    const std::size_t mapped = roundUp(kFirst + bytes, kChunkBytes);
    auto* chunk = new (mapAligned(mapped)) Chunk{1, mapped};
    return reinterpret_cast<char*>(chunk) + kFirst;
  }
  Current& c = current;
  std::size_t at = roundUp(c.used, align);
  if (!c.chunk || at + bytes > kChunkBytes) {
    c.retire();
    c.chunk = new (takeBlock()) Chunk{kHeld, kChunkBytes};
    c.made = 0;
    at = kFirst;
  }
  c.used = at + bytes;
  ++c.made;
  return reinterpret_cast<char*>(c.chunk) + at;
}

void deallocate(void* pointer) noexcept {
  if (!pointer) return;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  release(reinterpret_cast<Chunk*>(address / kChunkBytes * kChunkBytes), 1);
}

void returnUnused() {
  std::vector<void*> blocks;
  {
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    blocks.swap(p.blocks);
  }
  for (void* block : blocks) munmap(block, kChunkBytes);
}

}  // namespace foundation::chunks
