#include "platform/foundation/chunks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <vector>

#include "platform/foundation/dispatch.h"

using namespace foundation;

namespace {

std::atomic<int> alive{0};

template <size_t Bytes>
struct Record {
  explicit Record(int v) : value(v) { ++alive; }
  ~Record() { --alive; }
  int value;
  std::array<char, Bytes> payload{};
};

}  // namespace

// Records made on the pool's threads, small ones from chunks and large ones on their own, then
// released on another thread in a different order: each lives exactly as long as its last owner,
// keeps its value, and weak references see it go.
TEST(Chunks, recordsMadeOnManyThreadsLiveUntilTheirLastOwnerLetsGo) {
  constexpr int kParts = 16, kPerPart = 3000;
  std::vector<std::vector<std::shared_ptr<Record<200>>>> small(kParts);
  std::vector<std::shared_ptr<Record<20000>>> large(kParts);
  dispatch::concurrentPerform(kParts, [&](size_t part) {
    for (int i = 0; i < kPerPart; ++i)
      small[part].push_back(makeChunked<Record<200>>(int(part) * kPerPart + i));
    large[part] = makeChunked<Record<20000>>(-int(part));
  });
  EXPECT_EQ(alive.load(), kParts * kPerPart + kParts);
  for (int p = 0; p < kParts; ++p) {
    for (int i = 0; i < kPerPart; ++i) ASSERT_EQ(small[p][i]->value, p * kPerPart + i);
    EXPECT_EQ(large[p]->value, -p);
  }
  // One record of each part outlives the rest of its chunk.
  std::vector<std::shared_ptr<Record<200>>> kept;
  std::weak_ptr<Record<200>> watched = small[3][10];
  for (auto& part : small) kept.push_back(part[kPerPart / 2]);
  dispatch::globalAsync([&] {
    for (int p = kParts - 1; p >= 0; --p) small[p].clear();
    large.clear();
  });
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_EQ(alive.load(), kParts);
  EXPECT_TRUE(watched.expired());
  for (int p = 0; p < kParts; ++p) EXPECT_EQ(kept[p]->value, p * kPerPart + kPerPart / 2);
  kept.clear();
  EXPECT_EQ(alive.load(), 0);
}

// Chunks whose records are gone are handed back to the system; a chunk that still holds a
// record stays, and chunks made after the hand-back serve new records as before.
TEST(Chunks, handingBackUnusedChunksKeepsThoseInUse) {
  constexpr int kParts = 8, kPerPart = 5000;
  std::vector<std::vector<std::shared_ptr<Record<200>>>> made(kParts);
  dispatch::concurrentPerform(kParts, [&](size_t part) {
    for (int i = 0; i < kPerPart; ++i)
      made[part].push_back(makeChunked<Record<200>>(int(part) * kPerPart + i));
  });
  std::vector<std::shared_ptr<Record<200>>> kept;
  for (auto& part : made) kept.push_back(part[kPerPart - 1]);
  made.clear();
  chunks::returnUnused();
  for (int p = 0; p < kParts; ++p) EXPECT_EQ(kept[p]->value, p * kPerPart + kPerPart - 1);
  std::vector<std::shared_ptr<Record<200>>> again;
  for (int i = 0; i < kPerPart; ++i) again.push_back(makeChunked<Record<200>>(i));
  for (int i = 0; i < kPerPart; ++i) ASSERT_EQ(again[i]->value, i);
  kept.clear();
  again.clear();
  chunks::returnUnused();
  EXPECT_EQ(alive.load(), 0);
}
