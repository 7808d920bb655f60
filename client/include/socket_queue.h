// The single outgoing byte queue to the game server.
//
// Bytes are appended at the end and written from the front by the socket
// handler; the queue is not NUL-terminated. Only the GUI thread touches it.
#pragma once

constexpr int socket_write_buffer_size = 10000;

extern char socket_write_buffer[socket_write_buffer_size];
extern int socket_write_offset;  // bytes waiting, 0 to socket_write_buffer_size

// Queues text and a line feed. A line whose text and line feed do not both fit
// is dropped whole (and logged), so the server never receives a fragment glued
// to the next command. Returns 1 when queued, 0 when dropped.
int socket_queue_line(const char* text);
// Queues text without a line feed, whole or not at all.
int append_outgoing_string(const char* text);
// Removes the first `written` bytes after a write; the rest moves to the front.
void socket_queue_consume(int written);
// Empties the queue.
void socket_queue_clear();
