// Block queue: block boundaries, the shared free list, the limit, lines and copies.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "buffer.h"
#include "kess_socket_data_queue.h"

namespace {

constexpr int block = private_socket_queue_buffer::block_size;

std::string pattern(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back(char('a' + i % 26));
  return s;
}

std::string drain(kess_socket_data_queue& q, int piece) {
  std::string out;
  std::vector<char> buf(static_cast<size_t>(piece));
  for (int n; (n = q.read_block(buf.data(), piece)) > 0;) out.append(buf.data(), size_t(n));
  return out;
}

TEST(SocketDataQueue, FullBlockBoundaryAndReuseFromFreeList) {
  kess_socket_data_queue q;
  const std::string first = pattern(block);
  ASSERT_EQ(q.store(first.data(), block), block);
  EXPECT_EQ(q.buffer_count, 1);
  EXPECT_EQ(q.write_block, nullptr);

  ASSERT_EQ(q.store('!'), 1);
  EXPECT_EQ(q.buffer_count, 2);
  EXPECT_EQ(q.get_data_size(), block + 1);

  // Reading the full first block to its end gives it back at once.
  private_socket_queue_buffer* full = q.head;
  std::vector<char> out(block);
  ASSERT_EQ(q.read_block(out.data(), block), block);
  EXPECT_EQ(std::string(out.data(), block), first);
  EXPECT_EQ(q.buffer_count, 1);
  EXPECT_EQ(private_socket_queue_buffer::empty_buffer_list, full);

  // Another queue takes that very block from the free list.
  kess_socket_data_queue other;
  other.store('x');
  EXPECT_EQ(other.head, full);
  EXPECT_EQ(other.head->write_pos, 1);
  EXPECT_EQ(other.head->read_pos, 0);

  // Draining the partly filled last block keeps it in the chain.
  char c = 0;
  EXPECT_EQ(q.read_block(&c, 1), 1);
  EXPECT_EQ(c, '!');
  EXPECT_EQ(q.buffer_count, 1);
  EXPECT_NE(q.head, nullptr);
  EXPECT_EQ(q.is_empty(), 1);
  EXPECT_EQ(q.read_block(&c, 1), 0);

  q.clear();
  EXPECT_EQ(q.head, nullptr);
  EXPECT_EQ(q.buffer_count, 0);
  EXPECT_EQ(q.is_empty(), 1);
}

TEST(SocketDataQueue, BytesSurviveAnyPieceSizesAcrossBlocks) {
  std::string data = pattern(3 * block + 17);
  data[5] = 0;  // zero bytes are ordinary data
  for (int piece : {1, 7, block - 1, block, block + 1, 5 * block}) {
    kess_socket_data_queue q;
    ASSERT_EQ(q.store(data.data(), int(data.size())), int(data.size()));
    EXPECT_EQ(drain(q, piece), data) << "piece " << piece;
    EXPECT_EQ(q.is_empty(), 1);
    EXPECT_LE(q.buffer_count, 1);
  }
}

TEST(SocketDataQueue, LimitRefusesAndSetsOverflowUntilABlockIsFreed) {
  kess_socket_data_queue q;
  q.max_buffers = 2;
  const std::string two = pattern(2 * block);
  ASSERT_EQ(q.store(two.data(), int(two.size())), 2 * block);
  EXPECT_EQ(q.store("abc"), 0);
  EXPECT_EQ(q.overflow, 1);
  EXPECT_EQ(q.get_remaining_space(), 0);

  std::vector<char> out(block);
  ASSERT_EQ(q.read_block(out.data(), block), block);
  EXPECT_EQ(q.overflow, 0);
  EXPECT_EQ(q.store("abc"), 3);
  EXPECT_EQ(q.get_data_size(), block + 3);

  // A multi-byte store reports the exact cut.
  kess_socket_data_queue small;
  small.max_buffers = 1;
  const std::string more = pattern(block + 10);
  EXPECT_EQ(small.store(more.data(), int(more.size())), block);
  EXPECT_EQ(small.overflow, 1);
}

TEST(SocketDataQueue, RemainingSpaceCountsBytesReadFromTheFirstBlock) {
  kess_socket_data_queue q;
  EXPECT_EQ(q.get_remaining_space(), -1);
  q.max_buffers = 1;
  const std::string hundred = pattern(100);
  q.store(hundred.data(), 100);
  char out[50];
  q.read_block(out, 50);
  EXPECT_EQ(q.get_remaining_space(), block - 100);
  EXPECT_EQ(q.get_data_size(), 50);
}

TEST(SocketDataQueue, GetLineSplitsAtLineFeedOnly) {
  kess_socket_data_queue q;
  Buffer line;
  EXPECT_EQ(q.get_line(line), 0);

  q.store("ab\r\ncd");
  EXPECT_EQ(q.get_line(line), 3);
  EXPECT_STREQ(line.get_text(), "ab\r");
  EXPECT_EQ(q.get_line(line), 2);  // consumed although no LF followed
  EXPECT_STREQ(line.get_text(), "cd");
  EXPECT_EQ(q.is_empty(), 1);

  q.store("\n");
  EXPECT_EQ(q.get_line(line), 0);
  EXPECT_STREQ(line.get_text(), "");

  // A line across a block boundary.
  const std::string across = pattern(block + 20) + "\nrest";
  q.clear();
  q.store(across.c_str());
  EXPECT_EQ(q.get_line(line), block + 20);
  EXPECT_EQ(std::string(line.get_text()), pattern(block + 20));
  EXPECT_EQ(q.get_line(line), 4);
}

TEST(SocketDataQueue, OverlongLineStopsAtBufferSize) {
  kess_test::log_capture log;
  kess_socket_data_queue q;
  const std::string long_line(7000, 'x');
  q.store(long_line.c_str());
  Buffer line;
  EXPECT_EQ(q.get_line(line), 5999);
  EXPECT_TRUE(log.has("Warning in kess_socket_data_queue::get_line(), dest buffer full."));
  EXPECT_EQ(q.get_data_size(), 1001);
}

TEST(SocketDataQueue, CopyWithoutRemove) {
  kess_test::log_capture log;
  kess_socket_data_queue q;
  Buffer text("untouched");
  EXPECT_EQ(q.copy_text_without_remove(text), 1);
  EXPECT_STREQ(text.get_text(), "untouched");

  const std::string across = pattern(block + 5);
  q.store(across.c_str());
  char skip[3];
  q.read_block(skip, 3);
  EXPECT_EQ(q.copy_text_without_remove(text), 1);
  EXPECT_EQ(std::string(text.get_text()), across.substr(3));
  EXPECT_EQ(q.get_data_size(), block + 2);

  kess_socket_data_queue z;
  z.store("ab\0cd", 5);
  EXPECT_EQ(z.copy_text_without_remove(text), 0);
  EXPECT_TRUE(log.has("copy_text_without_remove(), bailing on data zero."));
  EXPECT_EQ(z.get_data_size(), 5);

  kess_socket_data_queue big;
  const std::string full(5999, 'y');
  big.store(full.c_str());
  EXPECT_EQ(big.copy_text_without_remove(text), 0);
  EXPECT_TRUE(log.has("copy_text_without_remove(), dest buffer full."));
}

// Queues in several threads share the free list; run under ASan this
// catches a block handed to two queues at once.
TEST(SocketDataQueue, QueuesInManyThreadsShareTheFreeList) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &ok] {
      const std::string data = pattern(2 * block + t);
      int good = 1;
      for (int round = 0; round < 200; round++) {
        kess_socket_data_queue q;
        q.store(data.data(), int(data.size()));
        if (drain(q, 1000 + t) != data) good = 0;
      }
      ok[size_t(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
