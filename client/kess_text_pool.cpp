// Text blocks and streams over them.
#include "kess_text_pool.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <string>

// Blocks are aligned to 2 MiB and advised for huge pages; a failed allocation aborts.
void* kess_large_block(size_t bytes) {
  const size_t huge = size_t(2) << 20;
  void* block = nullptr;
  if (posix_memalign(&block, huge, bytes) != 0 || !block) std::abort();
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

kess_text_pool::~kess_text_pool() {
  // Both kinds of block are released with std::free.
  for (char* block : blocks) std::free(block);
}

// A bump allocator: the returned pointer stays valid until reset or destruction, as blocks never
// move. When n does not fit, a new block of next_size, or of n if larger, is opened and the old
// block's tail goes unused; an n of 0 reserves nothing.
const char* kess_text_pool::add(const char* text, size_t n) {
  if (n > free_left) {
    size_t size = next_size;
    // The doubling takes effect from the next new block on.
    if (next_size < largest_block_size) next_size *= 2;
    if (size < n) size = n;
    char* block = static_cast<char*>(size >= largest_block_size ? kess_large_block(size) : std::malloc(size));
    if (!block) std::abort();
    blocks.push_back(block);
    held += size;
    free_at = block;
    free_left = size;
  }
  char* at = free_at;
  if (n > 0) std::memcpy(at, text, n);
  free_at += n;
  free_left -= n;
  return at;
}

// Keeps only the newest block, rewound to its start; every pointer add returned earlier now points
// at freed or reusable memory.
void kess_text_pool::reset() {
  if (blocks.empty()) return;
  char* last = blocks.back();
  const size_t size = size_t(free_at - last) + free_left;
  for (size_t i = 0; i + 1 < blocks.size(); i++) std::free(blocks[i]);
  blocks.assign(1, last);
  held = size;
  free_at = last;
  free_left = size;
}

void kess_text_stream::add_extent(const char* data, size_t n) {
  if (n == 0) return;
  // Bytes that continue the last extent in memory extend it.
  if (extents.empty() || extents.back().data + (total - extents.back().start) != data)
    extents.push_back(extent{total, data});
  total += n;
}

const char* kess_text_stream::append(const char* text, size_t n) {
  const char* at = own->add(text, n);
  add_extent(at, n);
  return at;
}

void kess_text_stream::append_borrowed(const char* text, size_t n,
                                       const std::shared_ptr<const kess_text_pool>& owner) {
  if (n == 0) return;
  // Each pool is held once, which keeps the borrowed bytes alive as long as this stream; the last
  // one is checked before a full scan.
  if (owner != own && (borrowed.empty() || borrowed.back() != owner) &&
      std::find(borrowed.begin(), borrowed.end(), owner) == borrowed.end())
    borrowed.push_back(owner);
  add_extent(text, n);
}

void kess_text_stream::clear() {
  extents.clear();
  // Dropping borrowed releases this stream's hold on other pools.
  borrowed.clear();
  total = 0;
  // A pool that another stream still borrows from is left to it.
  if (own.use_count() > 1)
    own = std::make_shared<kess_text_pool>();
  else
    own->reset();
}

// Finds the last extent that starts at or before position: starts 0, 10, 25 and position 12 give
// 1; an empty list also gives 0.
size_t kess_text_stream::extent_index(uint64_t position) const {
  const auto after = std::upper_bound(extents.begin(), extents.end(), position,
                                      [](uint64_t p, const extent& e) { return p < e.start; });
  return after == extents.begin() ? 0 : size_t(after - extents.begin()) - 1;
}

std::string kess_text_stream::text(uint64_t from, uint64_t to) const {
  std::string out;
  for_each_piece(from, to, [&](const char* bytes, size_t n) { out.append(bytes, n); });
  return out;
}
