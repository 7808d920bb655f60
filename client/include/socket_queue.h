// The single outgoing byte queue to the game server.
//
// Bytes are appended at the end and written from the front by the socket
// handler; the queue is not NUL-terminated. Only the GUI thread touches it.
//
// The waiting bytes lie in one block of memory, so that the handler writes
// them with one call. A write that takes only the front of them moves a read
// position forward; nothing is copied then. The block starts small and grows
// in steps (doubling) up to socket_write_queue_limit, which holds whatever a
// player types or pastes while the server takes nothing (a stalled link);
// the waiting bytes are moved to the block's front only when a line would
// not fit behind them and the block has room for it ahead of them.
#pragma once

// The most bytes that may wait for the server: past it a line is refused.
constexpr int socket_write_queue_limit = 4 * 1024 * 1024;

// The first waiting byte (never null) and the number of bytes waiting, 0 to
// socket_write_queue_limit. The pointer changes whenever the queue changes.
extern const char* socket_write_buffer;
extern int socket_write_offset;

// Queues text and a line feed. A line whose text and line feed do not both fit
// is refused whole (and logged), so the server never receives a fragment
// glued to the next command. Returns 1 when queued, 0 when refused.
int socket_queue_line(const char* text);
// Queues text without a line feed, whole or not at all.
int append_outgoing_string(const char* text);
// Removes the first `written` bytes after a write; the rest stays in order.
void socket_queue_consume(int written);
// Empties the queue (and gives a block grown past its first step back).
void socket_queue_clear();
