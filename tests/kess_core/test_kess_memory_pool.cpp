// Memory pools and the block allocator behind them.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "kess_memory_pool.h"
#include "log_capture.h"

namespace {

struct record56 {
  char bytes[56];
};

struct tiny {
  char c;
};

// Counts the objects of a chain and checks they lie in address order, spaced
// by the padded size.
int chain_length(void* head, int padded) {
  int n = 0;
  for (char* p = static_cast<char*>(head); p; n++) {
    char* next = *reinterpret_cast<char**>(p);
    if (next) {
      EXPECT_EQ(next - p, padded);
    }
    p = next;
  }
  return n;
}

// A pool used by the constructor of a static object that is built before the
// pool's own definition is reached: only constant initialisation makes the
// pool hold its settings by then.
extern kess_memory_pool<record56> early_pool;
struct early_user {
  early_user() : object(early_pool.allocate()), chunk_bytes(early_pool.chunk_bytes) {}
  record56* object;
  int chunk_bytes;
};
early_user early;
kess_memory_pool<record56> early_pool("struct record56", 4096);

}  // namespace

TEST(BulkAllocate, ObjectCountsAndPadding) {
  struct {
    int object_size, chunk_bytes, padded, count;
  } cases[] = {
      {56, 262144, 56, 4681},  // as many whole objects as fit
      {1, 64, 8, 8},           // padded up to 8
      {0, 64, 8, 8},           // never below 8
      {13, 64, 16, 4},         // next multiple of 8
      {100, 50, 104, 1},       // a block smaller than one object still gives one
  };
  for (auto& c : cases) {
    kess_test::log_capture log;
    int bytes0 = 0, chunks0 = 0, bytes1 = 0, chunks1 = 0;
    kess_bulk_allocate_get_chunk_statistics(&bytes0, &chunks0);
    void* head = kess_bulk_allocate(c.object_size, "struct test", c.chunk_bytes);
    kess_bulk_allocate_get_chunk_statistics(&bytes1, &chunks1);
    EXPECT_EQ(chain_length(head, c.padded), c.count) << c.object_size << "/" << c.chunk_bytes;
    EXPECT_EQ(bytes1 - bytes0, c.count * c.padded);
    EXPECT_EQ(chunks1 - chunks0, 1);
    char expected[200];
    std::snprintf(expected, sizeof expected, "Allocating %6d objects of size %6d (%9d bytes), type 'struct test'",
                  c.count, c.padded, c.count * c.padded);
    EXPECT_TRUE(log.has(expected)) << log.text();
    std::free(head);  // test-only: pools themselves never give blocks back
  }
  kess_bulk_allocate_get_chunk_statistics(nullptr, nullptr);
}

TEST(MemoryPool, FreeListReusesReleasedObjectAndRefillsByBlocks) {
  kess_memory_pool<tiny> pool("struct tiny", 64);  // 8 objects per block
  int bytes0 = 0, chunks0 = 0;
  kess_bulk_allocate_get_chunk_statistics(&bytes0, &chunks0);

  tiny* first = pool.take_from_free_list();
  pool.put_on_free_list(first);
  EXPECT_EQ(pool.take_from_free_list(), first);

  std::set<tiny*> seen{first};
  for (int i = 0; i < 7; i++) seen.insert(pool.take_from_free_list());
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(pool.free_list, nullptr);
  int bytes1 = 0, chunks1 = 0;
  kess_bulk_allocate_get_chunk_statistics(&bytes1, &chunks1);
  EXPECT_EQ(chunks1 - chunks0, 1);
  EXPECT_EQ(bytes1 - bytes0, 64);

  // The ninth object needs a second block; it is that block's first object.
  tiny* ninth = pool.take_from_free_list();
  seen.insert(ninth);
  EXPECT_EQ(seen.size(), 9u);
  kess_bulk_allocate_get_chunk_statistics(&bytes1, &chunks1);
  EXPECT_EQ(chunks1 - chunks0, 2);
  EXPECT_EQ(bytes1 - bytes0, 128);
  std::free(first);  // test-only: pools themselves never give blocks back
  std::free(ninth);
}

TEST(MemoryPool, AllocateAndReleaseServeUsableObjects) {
  // In the sanitizer build these are plain new/delete; otherwise the free list.
  static kess_memory_pool<record56> pool("struct record56", 1024);
  record56* a = pool.allocate();
  for (char& c : a->bytes) c = 'x';
  pool.release(a);
  pool.release(nullptr);
  record56* b = pool.allocate();
#if !(defined(KESS_POOL_USE_NEW) && KESS_POOL_USE_NEW)
  EXPECT_EQ(a, b);
#endif
  pool.release(b);
}

TEST(MemoryPool, ConstantInitialisedBeforeOtherStaticConstructors) {
  EXPECT_EQ(early.chunk_bytes, 4096);
  ASSERT_NE(early.object, nullptr);
  early_pool.release(early.object);
  EXPECT_STREQ(early_pool.type_name, "struct record56");
  EXPECT_EQ(early_pool.object_size, 56);
}
