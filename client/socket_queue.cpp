// The outgoing byte queue to the game server.
#include "socket_queue.h"

#include <cstring>

#include "kess_debug_log.h"

char socket_write_buffer[socket_write_buffer_size];
int socket_write_offset = 0;

namespace {

// Appends `len` bytes and, when asked, a line feed: all of it or nothing.
int queue_bytes(const char* text, bool line_feed) {
  if (!text) text = "";
  const size_t len = std::strlen(text);
  const size_t need = len + (line_feed ? 1 : 0);
  const size_t free_space = size_t(socket_write_buffer_size - socket_write_offset);
  if (need > free_space) {
    KESS_LOG(2, "Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
    return 0;
  }
  std::memcpy(socket_write_buffer + socket_write_offset, text, len);
  socket_write_offset += int(len);
  if (line_feed) socket_write_buffer[socket_write_offset++] = '\n';
  return 1;
}

}  // namespace

int socket_queue_line(const char* text) { return queue_bytes(text, true); }

int append_outgoing_string(const char* text) { return queue_bytes(text, false); }

void socket_queue_consume(int written) {
  if (written <= 0) return;
  if (written >= socket_write_offset) {
    socket_write_offset = 0;
    return;
  }
  std::memmove(socket_write_buffer, socket_write_buffer + written, size_t(socket_write_offset - written));
  socket_write_offset -= written;
}

void socket_queue_clear() { socket_write_offset = 0; }
