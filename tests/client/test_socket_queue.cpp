// The outgoing byte queue.
#include <gtest/gtest.h>

#include <string>

#include "socket_queue.h"

namespace {

std::string queued() { return std::string(socket_write_buffer, size_t(socket_write_offset)); }

// Queues `bytes` in lines of `length` bytes (line feed included), each
// naming its place, and returns what they add up to.
std::string queue_numbered_lines(int first, size_t bytes, size_t length) {
  std::string all;
  for (int n = first; all.size() < bytes; n++) {
    std::string line = "L" + std::to_string(n) + " ";
    line.resize(length - 1, char('a' + n % 26));
    EXPECT_TRUE(socket_queue_line(line.c_str())) << n;
    all += line + "\n";
  }
  return all;
}

class SocketQueue : public ::testing::Test {
 protected:
  void SetUp() override { socket_queue_clear(); }
  void TearDown() override { socket_queue_clear(); }
};

TEST_F(SocketQueue, PartialWritesKeepTheRestInOrderWhileLinesKeepComing) {
  // Lines keep arriving while the server takes only part of what waits, as
  // on a slow link: the queue grows past its first steps, moves what waits
  // to the front where that makes room, and never reorders or loses a byte.
  std::string expected = queue_numbered_lines(0, 100000, 4000);
  std::string sent;
  for (int round = 1; round <= 40; round++) {
    const int take = 3000 + round * 997;
    ASSERT_TRUE(queued() == expected.substr(sent.size())) << round;
    sent += queued().substr(0, size_t(take));
    socket_queue_consume(take);
    expected += queue_numbered_lines(round * 1000, size_t(round % 3) * 40000, 4000 - size_t(round));
  }
  sent += queued();
  socket_queue_consume(socket_write_offset);
  EXPECT_EQ(socket_write_offset, 0);
  EXPECT_TRUE(sent == expected);
}

TEST_F(SocketQueue, LinesAreQueuedWholeOrRefusedWholeAtTheLimit) {
  struct row {
    int free_space;
    int text_length;
    int consumed;  // bytes written from the front before the line comes
    bool queued;
  } rows[] = {
      {5, 20, 0, false},   // far too long
      {20, 20, 0, false},  // the text fits but its line feed does not
      {21, 20, 0, true},   // text and line feed fill the queue exactly
      {100, 20, 0, true},
      {0, 20, 20, false},  // a write from the front frees too little
      {0, 20, 21, true},   // ... or just enough
  };
  for (const row& r : rows) {
    socket_queue_clear();
    std::string filler(size_t(socket_write_queue_limit - r.free_space), 'f');
    for (size_t i = 0; i < filler.size(); i += 4096) filler[i] = char('0' + i / 4096 % 10);
    ASSERT_TRUE(append_outgoing_string(filler.c_str()));
    socket_queue_consume(r.consumed);
    const std::string waiting = filler.substr(size_t(r.consumed));
    const std::string text(size_t(r.text_length), 'c');
    EXPECT_EQ(socket_queue_line(text.c_str()), r.queued ? 1 : 0) << r.free_space;
    EXPECT_TRUE(queued() == (r.queued ? waiting + text + "\n" : waiting)) << r.free_space;
  }
}

TEST_F(SocketQueue, StringsWithoutLineFeedAndNull) {
  EXPECT_TRUE(socket_queue_line(nullptr));
  EXPECT_TRUE(append_outgoing_string("ab"));
  EXPECT_TRUE(append_outgoing_string(""));
  EXPECT_TRUE(socket_queue_line("cd"));
  EXPECT_EQ(queued(), "\nabcd\n");
  const std::string big(size_t(socket_write_queue_limit), 'x');
  EXPECT_FALSE(append_outgoing_string(big.c_str()));
  EXPECT_EQ(queued(), "\nabcd\n");
  socket_queue_clear();
  EXPECT_EQ(queued(), "");
  EXPECT_TRUE(append_outgoing_string(big.c_str()));
  EXPECT_EQ(socket_write_offset, socket_write_queue_limit);
}

}  // namespace
