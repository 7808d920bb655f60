// The outgoing byte queue.
#include <gtest/gtest.h>

#include <string>

#include "socket_queue.h"

namespace {

std::string queued() { return std::string(socket_write_buffer, size_t(socket_write_offset)); }

class SocketQueue : public ::testing::Test {
 protected:
  void SetUp() override { socket_queue_clear(); }
};

TEST_F(SocketQueue, PartialWriteKeepsTheRestInOrderAtTheFront) {
  std::string all;
  for (int i = 0; i < 8000; i++) all += char('a' + i % 26);
  ASSERT_TRUE(append_outgoing_string(all.c_str()));
  socket_queue_consume(3000);
  EXPECT_EQ(socket_write_offset, 5000);
  EXPECT_EQ(queued(), all.substr(3000));
  socket_queue_consume(5000);
  EXPECT_EQ(socket_write_offset, 0);
}

TEST_F(SocketQueue, LinesAreQueuedWholeOrDroppedWhole) {
  struct row {
    int free_space;
    int text_length;
    bool queued;
  } rows[] = {
      {5, 20, false},  // far too long
      {20, 20, false}, // the text fits but its line feed does not
      {21, 20, true},  // text and line feed fill the queue exactly
      {100, 20, true},
  };
  for (const row& r : rows) {
    socket_queue_clear();
    const std::string filler(size_t(socket_write_buffer_size - r.free_space), 'f');
    ASSERT_TRUE(append_outgoing_string(filler.c_str()));
    const std::string text(size_t(r.text_length), 'c');
    EXPECT_EQ(socket_queue_line(text.c_str()), r.queued ? 1 : 0) << r.free_space;
    EXPECT_EQ(queued(), r.queued ? filler + text + "\n" : filler) << r.free_space;
  }
}

TEST_F(SocketQueue, StringsWithoutLineFeedAndNull) {
  EXPECT_TRUE(socket_queue_line(nullptr));
  EXPECT_TRUE(append_outgoing_string("ab"));
  EXPECT_TRUE(socket_queue_line("cd"));
  EXPECT_EQ(queued(), "\nabcd\n");
  const std::string big(size_t(socket_write_buffer_size), 'x');
  EXPECT_FALSE(append_outgoing_string(big.c_str()));
  EXPECT_EQ(queued(), "\nabcd\n");
}

}  // namespace
