// A first-in first-out byte queue made of a chain of fixed-size blocks.
//
// Blocks that have been read to their end are not freed: they go onto one
// process-wide free list (guarded by its own mutex) from which later stores
// of any queue take them again, so steady-state use allocates nothing.
// A queue itself belongs to one thread at a time and takes no lock.
#pragma once

class Buffer;

struct private_socket_queue_buffer {
  static constexpr int block_size = 4072;

  int write_pos;  // bytes stored in data; the next byte goes here
  int read_pos;   // index of the next byte to read (0..write_pos)
  private_socket_queue_buffer* next;
  char data[block_size];

  // Spare blocks of every queue of the process, chained through next.
  static private_socket_queue_buffer* empty_buffer_list;

  // A block from the free list (or a new one) with both positions and next zero.
  static private_socket_queue_buffer* get_buffer();
  // Moves every block of the chain *list onto the free list and nulls *list.
  static void free_buffer_list(private_socket_queue_buffer** list);
};

class kess_socket_data_queue {
 public:
  kess_socket_data_queue() = default;
  ~kess_socket_data_queue();
  kess_socket_data_queue(const kess_socket_data_queue&) = delete;
  kess_socket_data_queue& operator=(const kess_socket_data_queue&) = delete;

  // Each returns how many bytes went in; a store stops at the first byte
  // refused by the block limit.
  int store(char c);
  int store(const char* data, int len);
  int store(const char* text);

  int read_block(char* out, int max);
  int get_line(Buffer& line);
  int copy_text_without_remove(Buffer& text);
  int get_data_size() const;
  int get_remaining_space() const;
  int is_empty();
  void clear();
  int try_create_new_buffer();

  private_socket_queue_buffer* head = nullptr;         // oldest data
  private_socket_queue_buffer* write_block = nullptr;  // last block while it has room
  int max_buffers = -1;                                // block limit; -1 unlimited
  int buffer_count = 0;
  int overflow = 0;  // a store was refused at the limit

 private:
  // Gives a fully read head block back; 1 when reading may go on.
  int advance_past_drained_head(const char* caller);
  int top_block_unreadable(const char* caller) const;
};
