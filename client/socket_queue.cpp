// The outgoing byte queue to the game server.
#include "socket_queue.h"

#include <cstring>
#include <memory>
#include <new>

#include "kess_debug_log.h"

namespace {

// The block's first step; each further step doubles it, up to the limit.
constexpr size_t first_block_size = 64 * 1024;
constexpr size_t queue_limit = size_t(socket_write_queue_limit);

std::unique_ptr<char[]> block;  // null until the first byte is queued
size_t block_size = 0;
size_t read_pos = 0;   // the first waiting byte
size_t write_pos = 0;  // just past the last waiting byte

// What socket_write_buffer points to while there is no block.
const char no_bytes[1] = {0};

}  // namespace

const char* socket_write_buffer = no_bytes;
int socket_write_offset = 0;

namespace {

void publish() {
  socket_write_buffer = block ? block.get() + read_pos : no_bytes;
  socket_write_offset = int(write_pos - read_pos);
}

// Room for `need` more bytes behind the waiting ones, which the limit allows:
// the waiting bytes move to the front when that makes the room, else they
// move into a block of the next step large enough. False when no memory.
bool make_room(size_t need) {
  if (write_pos + need <= block_size) return true;
  const size_t waiting = write_pos - read_pos;
  if (waiting + need <= block_size) {
    std::memmove(block.get(), block.get() + read_pos, waiting);
  } else {
    size_t size = block_size ? block_size : first_block_size;
    while (size < waiting + need) size *= 2;
    if (size > queue_limit) size = queue_limit;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    if (!grown) return false;
    if (waiting) std::memcpy(grown.get(), block.get() + read_pos, waiting);
    block = std::move(grown);
    block_size = size;
  }
  read_pos = 0;
  write_pos = waiting;
  return true;
}

// Appends `len` bytes and, when asked, a line feed: all of it or nothing.
int queue_bytes(const char* text, bool line_feed) {
  if (!text) text = "";
  const size_t len = std::strlen(text);
  const size_t need = len + (line_feed ? 1 : 0);
  if (need == 0) return 1;
  const size_t waiting = write_pos - read_pos;
  if (need > queue_limit - waiting || !make_room(need)) {
    KESS_LOG(2, "Error in append_outgoing_string() - %zu bytes refused, %zu bytes already wait for the server.\n",
             need, waiting);
    return 0;
  }
  std::memcpy(block.get() + write_pos, text, len);
  write_pos += len;
  if (line_feed) block[write_pos++] = '\n';
  publish();
  return 1;
}

}  // namespace

int socket_queue_line(const char* text) { return queue_bytes(text, true); }

int append_outgoing_string(const char* text) { return queue_bytes(text, false); }

void socket_queue_consume(int written) {
  if (written <= 0) return;
  if (size_t(written) >= write_pos - read_pos) {
    read_pos = 0;
    write_pos = 0;
  } else {
    read_pos += size_t(written);
  }
  publish();
}

void socket_queue_clear() {
  read_pos = 0;
  write_pos = 0;
  // A block grown while a link stalled is not kept for the rest of the session.
  if (block_size > first_block_size) {
    block.reset();
    block_size = 0;
  }
  publish();
}
