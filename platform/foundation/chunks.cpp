#include "platform/foundation/chunks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace foundation::chunks {
namespace {

constexpr std::size_t kChunkBytes = 32 * 1024;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Before each piece: its chunk, or none for a piece too large for one.
constexpr std::size_t kHeader = kAlign;
constexpr std::size_t kLargest = kChunkBytes / 8;

constexpr std::size_t roundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

struct Chunk {
  // Pieces not yet released, plus kHeld while the chunk is its thread's current one: the
  // thread counts its own pieces and settles them when it moves on, so a piece costs no
  // atomic operation when it is made.
  std::atomic<std::ptrdiff_t> live;
};
constexpr std::ptrdiff_t kHeld = std::ptrdiff_t(1) << 40;
constexpr std::size_t kFirst = roundUp(sizeof(Chunk));

void release(Chunk* chunk, std::ptrdiff_t count) {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
    chunk->~Chunk();
    std::free(chunk);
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
    void* block = std::malloc(kChunkBytes);
    if (!block) throw std::bad_alloc();
    c.chunk = new (block) Chunk{kHeld};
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

}  // namespace foundation::chunks
