// Chained block queue with a process-wide free list of blocks.
#include "kess_socket_data_queue.h"

#include <cstring>
#include <mutex>

#include "buffer.h"
#include "kess_debug_log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Spare blocks are poisoned so that a stale pointer into one is caught.
#define KESS_POISON_BLOCK(b) ASAN_POISON_MEMORY_REGION((b)->data, sizeof((b)->data))
#define KESS_UNPOISON_BLOCK(b) ASAN_UNPOISON_MEMORY_REGION((b)->data, sizeof((b)->data))
#else
#define KESS_POISON_BLOCK(b) ((void)(b))
#define KESS_UNPOISON_BLOCK(b) ((void)(b))
#endif

// Process-wide stack of spare blocks linked through next. get_buffer pops one block from it and
// free_buffer_list pushes whole chains onto its front; nothing in this file deletes a block, so
// released blocks are reused by any queue.
private_socket_queue_buffer* private_socket_queue_buffer::empty_buffer_list = nullptr;

namespace {

// Guards empty_buffer_list only; held for one list operation, nothing else
// is locked while it is held.
std::mutex free_list_lock;

// Capacity of each block's data array; write_pos reaching it marks the block as full, and read_pos
// reaching a full block's write_pos lets the block be released.
constexpr int block_size = private_socket_queue_buffer::block_size;

void notify_state(const char* text) { library_code_notify(text, KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_SOCKETS); }

// Joins prefix, caller and suffix in one Buffer so each warning names the public method that found
// the problem.
void notify_state(const char* prefix, const char* caller, const char* suffix) {
  Buffer msg(prefix);
  msg.add(caller);
  msg.add(suffix);
  notify_state(msg.get_text());
}

}  // namespace

// Only the pop is done under the lock; unpoisoning and resetting happen after it, because the
// popped block is no longer reachable from the list. Positions and next are reset so a recycled
// block behaves exactly like a new one, and next must be null because try_create_new_buffer
// appends it as the tail.
private_socket_queue_buffer* private_socket_queue_buffer::get_buffer() {
  private_socket_queue_buffer* b = nullptr;
  {
    std::lock_guard<std::mutex> hold(free_list_lock);
    b = empty_buffer_list;
    if (b) empty_buffer_list = b->next;
  }
  if (b) {
    KESS_UNPOISON_BLOCK(b);
  } else {
    b = new private_socket_queue_buffer;
  }
  b->write_pos = 0;
  b->read_pos = 0;
  b->next = nullptr;
  b->data[0] = 0;
  return b;
}

// Walks to the tail and poisons every block outside the lock, then splices the whole chain onto
// the free list in a single locked step, so the time spent holding the lock does not grow with the
// chain length. A null list pointer or an empty chain does nothing; otherwise *list ends up null
// so the caller cannot reach the released blocks.
void private_socket_queue_buffer::free_buffer_list(private_socket_queue_buffer** list) {
  if (!list || !*list) return;
  private_socket_queue_buffer* first = *list;
  private_socket_queue_buffer* last = first;
  KESS_POISON_BLOCK(last);
  while (last->next) {
    last = last->next;
    KESS_POISON_BLOCK(last);
  }
  {
    std::lock_guard<std::mutex> hold(free_list_lock);
    last->next = empty_buffer_list;
    empty_buffer_list = first;
  }
  *list = nullptr;
}

// Returns every block to the shared free list instead of deleting it.
kess_socket_data_queue::~kess_socket_data_queue() { private_socket_queue_buffer::free_buffer_list(&head); }

// A max_buffers below 1 means there is no limit. At the limit, for example max_buffers 4 with
// buffer_count 4, nothing is allocated and overflow is set. A new block is appended at the tail by
// walking from head, which takes time linear in the chain length, and it becomes the block that
// later stores write into.
int kess_socket_data_queue::try_create_new_buffer() {
  if (max_buffers >= 1 && buffer_count >= max_buffers) {
    overflow = 1;
    return 0;
  }
  private_socket_queue_buffer* b = private_socket_queue_buffer::get_buffer();
  write_block = b;
  overflow = 0;
  if (!head) {
    head = b;
  } else {
    private_socket_queue_buffer* tail = head;
    while (tail->next) tail = tail->next;
    tail->next = b;
  }
  buffer_count++;
  return 1;
}

// A null write_block means the last block is full or none exists, so a new one is needed. Returns
// 0 only when the block limit stops it.
int kess_socket_data_queue::store(char c) {
  if (!write_block && !try_create_new_buffer()) return 0;
  write_block->data[write_block->write_pos++] = c;
  // Once a store fills the block, write_block is dropped so the next store appends a fresh block
  // instead of writing past the end.
  if (write_block->write_pos >= block_size) write_block = nullptr;
  return 1;
}

// Copies in chunks that fill the current block and then move on. For example, with 10 bytes free
// and len 25, it copies 10, drops write_block, then copies 15 into a new block. The result can be
// less than len when the block limit stops it, in which case overflow is set; a null pointer or
// len below 1 returns 0.
int kess_socket_data_queue::store(const char* data, int len) {
  if (!data || len < 1) return 0;
  int stored = 0;
  while (stored < len) {
    if (!write_block && !try_create_new_buffer()) break;
    int n = block_size - write_block->write_pos;
    if (n > len - stored) n = len - stored;
    std::memcpy(write_block->data + write_block->write_pos, data + stored, size_t(n));
    write_block->write_pos += n;
    stored += n;
    if (write_block->write_pos >= block_size) write_block = nullptr;
  }
  return stored;
}

// Stores the characters without the terminator.
int kess_socket_data_queue::store(const char* text) {
  if (!text) return 0;
  return store(text, int(std::strlen(text)));
}

// A drained first block cannot be read; when more blocks follow it the chain
// is inconsistent, which is reported.
int kess_socket_data_queue::top_block_unreadable(const char* caller) const {
  // An empty queue counts as unreadable, so callers may dereference head only after this returns
  // 0.
  if (!head) return 1;
  if (head->read_pos < head->write_pos) return 0;
  if (head->next)
    notify_state("Warning in kess_socket_data_queue::", caller, "(), top buffer empty in list of other buffers.");
  return 1;
}

// Returns 1 when head holds unread bytes and 0 when nothing more can be read. Each full, drained
// block is released and head moves on. A drained block that is only partly filled stays, because
// stores continue at its write_pos.
int kess_socket_data_queue::advance_past_drained_head(const char* caller) {
  for (;;) {
    private_socket_queue_buffer* b = head;
    if (!b) return 0;
    if (b->read_pos < b->write_pos) return 1;
    if (b->write_pos < block_size) {
      // The partly filled last block stays as the place for the next store.
      if (b->next)
        notify_state("Warning in kess_socket_data_queue::", caller, "(), more buffers in list than expected.");
      return 0;
    }
    head = b->next;
    // Clears write_block when it is the released block, so no store can write into a block that is
    // back on the free list.
    if (write_block == b) write_block = nullptr;
    // Cuts the block off the chain so free_buffer_list releases only this block and not the blocks
    // after it.
    b->next = nullptr;
    private_socket_queue_buffer::free_buffer_list(&b);
    buffer_count--;
    // Releasing a block makes room under max_buffers, so the overflow flag no longer holds.
    overflow = 0;
  }
}

// Copies up to max bytes across block boundaries and stops early once the queue runs dry. The
// check on top_block_unreadable makes head valid for the first pass, and each later pass runs only
// after advance_past_drained_head has returned 1.
int kess_socket_data_queue::read_block(char* out, int max) {
  if (!out || max < 1 || top_block_unreadable("read_block")) return 0;
  int copied = 0;
  while (copied < max) {
    private_socket_queue_buffer* b = head;
    int n = b->write_pos - b->read_pos;
    if (n > max - copied) n = max - copied;
    std::memcpy(out + copied, b->data + b->read_pos, size_t(n));
    b->read_pos += n;
    copied += n;
    if (!advance_past_drained_head("read_block")) break;
  }
  return copied;
}

// Removes bytes up to and including '\n'. The newline is consumed but not stored, and the count
// excludes it. For example, with "ab\ncd" queued, line becomes "ab", the call returns 2 and "cd"
// stays. When no newline is queued, all the bytes are taken anyway. A line holding only "\n" also
// returns 0.
int kess_socket_data_queue::get_line(Buffer& line) {
  if (top_block_unreadable("get_line")) return 0;
  line.clear();
  int count = 0;
  for (;;) {
    private_socket_queue_buffer* b = head;
    const char c = b->data[b->read_pos++];
    // Advances before looking at c, so a block that this byte drained is released even when the
    // line ends here.
    const int more = advance_past_drained_head("get_line");
    if (c == '\n') return count;
    line.add_char(c);
    count++;
    // Stops one short of capacity so the Buffer keeps room for its terminator; the remaining bytes
    // stay queued.
    if (line.get_length() >= Buffer::capacity - 1) {
      notify_state("Warning in kess_socket_data_queue::get_line(), dest buffer full.");
      return count;
    }
    if (!more) return count;
  }
}

// With no blocks, returns 1 and leaves text untouched without clearing it. Otherwise copies every
// unread byte without moving read_pos. A zero byte or a full Buffer ends the copy with 0, and the
// partial text is left in place.
int kess_socket_data_queue::copy_text_without_remove(Buffer& text) {
  if (!head) return 1;
  if (top_block_unreadable("copy_text_without_remove")) return 0;
  text.clear();
  for (const private_socket_queue_buffer* b = head; b; b = b->next) {
    for (int i = b->read_pos; i < b->write_pos; i++) {
      if (b->data[i] == 0) {
        notify_state("Warning in kess_socket_data_queue::copy_text_without_remove(), bailing on data zero.");
        return 0;
      }
      text.add_char(b->data[i]);
      if (text.get_length() >= Buffer::capacity - 1) {
        notify_state("Warning in kess_socket_data_queue::copy_text_without_remove(), dest buffer full.");
        return 0;
      }
    }
  }
  return 1;
}

int kess_socket_data_queue::get_data_size() const {
  if (top_block_unreadable("get_data_size")) return 0;
  int size = 0;
  // Sums write_pos minus read_pos over the chain; bytes already read in a block are not counted.
  for (const private_socket_queue_buffer* b = head; b; b = b->next) size += b->write_pos - b->read_pos;
  return size;
}

int kess_socket_data_queue::get_remaining_space() const {
  // A negative max_buffers returns -1.
  if (max_buffers < 0) return -1;
  // Uses long long so multiplying max_buffers by block_size cannot overflow. Bytes already read
  // still count as used, because a block's read space is not reused. For example, max_buffers 2
  // with one block at write_pos 100 gives 2*block_size-100.
  long long space = static_cast<long long>(max_buffers) * block_size;
  for (const private_socket_queue_buffer* b = head; b; b = b->next) space -= b->write_pos;
  if (space < 0) {
    notify_state("Warning in kess_socket_data_queue::get_remaining_space(), negative available space?");
    return 0;
  }
  // Clamped to 0x7fffffff so the value fits the int return.
  return space > 0x7fffffff ? 0x7fffffff : int(space);
}

int kess_socket_data_queue::is_empty() {
  if (!head) return 1;
  // A second block counts as data without checking, because only the last block can be left
  // drained.
  if (head->next) return 0;
  return head->read_pos == head->write_pos;
}

// Resets the count and the overflow flag together with the chain, so the block limit starts over.
void kess_socket_data_queue::clear() {
  private_socket_queue_buffer::free_buffer_list(&head);
  write_block = nullptr;
  buffer_count = 0;
  overflow = 0;
}
