#include "platform/foundation/chunks.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace foundation::chunks {
namespace {

// Chunks are mapped from the system, not cut from the allocator's heaps, and a chunk whose
// records are all gone waits in one pool for the next load of any thread. From the heaps, the
// window of records released while the next one was built stayed behind as free space in
// whichever heaps its threads had used, and every reload in a row raised the peak again.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Before each piece: its chunk, or none for a piece too large for one.
constexpr std::size_t kHeader = kAlign;
constexpr std::size_t kLargest = 4096;

constexpr std::size_t roundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

struct Chunk {
  // Pieces not yet released, plus kHeld while the chunk is its thread's current one: the
  // thread counts its own pieces and settles them when it moves on, so a piece costs no
  // atomic operation when it is made.
  std::atomic<std::ptrdiff_t> live;
};
constexpr std::ptrdiff_t kHeld = std::ptrdiff_t(1) << 40;
constexpr std::size_t kFirst = roundUp(sizeof(Chunk));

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
  void* block = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void release(Chunk* chunk, std::ptrdiff_t count) {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
    chunk->~Chunk();
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    p.blocks.push_back(chunk);
  }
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

void* allocate(std::size_t bytes) {
  const std::size_t need = kHeader + roundUp(bytes);
  if (bytes > kLargest) {
    void* block = std::malloc(need);
    if (!block) throw std::bad_alloc();
    *static_cast<Chunk**>(block) = nullptr;
    return static_cast<char*>(block) + kHeader;
  }
  Current& c = current;
  if (!c.chunk || c.used + need > kChunkBytes) {
    c.retire();
    c.chunk = new (takeBlock()) Chunk{kHeld};
    c.used = kFirst;
    c.made = 0;
  }
  char* piece = reinterpret_cast<char*>(c.chunk) + c.used;
  c.used += need;
  ++c.made;
  *reinterpret_cast<Chunk**>(piece) = c.chunk;
  return piece + kHeader;
}

void deallocate(void* pointer) noexcept {
  if (!pointer) return;
  char* piece = static_cast<char*>(pointer) - kHeader;
  Chunk* chunk = *reinterpret_cast<Chunk**>(piece);
  if (!chunk)
    std::free(piece);
  else
    release(chunk, 1);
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
