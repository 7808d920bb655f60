// Storage for the terminal's text: 8-bit text in large append-only blocks, a
// text stream addressed by 64-bit positions over such blocks (possibly over
// blocks that belong to another stream), and an array that grows in fixed
// pages. Appending copies the bytes once and takes the heap only when a block
// or a page is full, never per run or per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Memory for large blocks: `bytes` bytes aligned to 2 MiB, which the kernel
// may back with huge pages (one page fault per 2 MiB instead of 512). Ends
// the process when memory runs out; released with std::free.
void* kess_large_block(size_t bytes);

// Append-only blocks of text. Blocks start small and double up to 2 MiB; text
// added in one call never straddles two blocks. Nothing moves until the pool
// is destroyed.
class kess_text_pool {
 public:
  static constexpr size_t first_block_size = 4096;
  static constexpr size_t largest_block_size = size_t(2) << 20;

  kess_text_pool() = default;
  ~kess_text_pool();
  kess_text_pool(const kess_text_pool&) = delete;
  kess_text_pool& operator=(const kess_text_pool&) = delete;

  // Copies n bytes in and returns where they are.
  const char* add(const char* text, size_t n);
  // Forgets all text; the last block is kept for what comes next.
  void reset();
  // Bytes taken from the heap.
  size_t bytes_held() const { return held; }

 private:
  std::vector<char*> blocks;
  char* free_at = nullptr;  // next free byte of the last block
  size_t free_left = 0;
  size_t next_size = first_block_size;
  size_t held = 0;
};

// A logical stream of text: positions 0..size() - 1, stored as extents of
// contiguous bytes in the stream's own pool or in the pools of others (kept
// alive while they are referred to).
class kess_text_stream {
 public:
  kess_text_stream() : own(std::make_shared<kess_text_pool>()) {}

  uint64_t size() const { return total; }
  // Copies n bytes to the end of the stream; returns where they now live (in
  // the pool shared through pool()).
  const char* append(const char* text, size_t n);
  // Appends n bytes that already live at `text` inside `owner`, without
  // copying them.
  void append_borrowed(const char* text, size_t n, const std::shared_ptr<const kess_text_pool>& owner);
  // Empties the stream. Its old pool lives on while another stream borrows
  // from it.
  void clear();
  const std::shared_ptr<kess_text_pool>& pool() const { return own; }

  // Calls piece(const char* bytes, size_t n) for the stored pieces of the
  // positions from..to - 1, in order.
  template <typename F>
  void for_each_piece(uint64_t from, uint64_t to, F piece) const {
    if (from >= to) return;
    size_t e = extent_index(from);
    while (from < to) {
      const uint64_t end = e + 1 < extents.size() ? extents[e + 1].start : total;
      const uint64_t stop = end < to ? end : to;
      piece(extents[e].data + (from - extents[e].start), size_t(stop - from));
      from = stop;
      e++;
    }
  }
  // The text of the positions from..to - 1.
  std::string text(uint64_t from, uint64_t to) const;

 private:
  struct extent {
    uint64_t start;    // stream position of data[0]
    const char* data;  // bytes up to the next extent's start
  };
  size_t extent_index(uint64_t position) const;
  void add_extent(const char* data, size_t n);

  std::vector<extent> extents;
  std::shared_ptr<kess_text_pool> own;
  std::vector<std::shared_ptr<const kess_text_pool>> borrowed;
  uint64_t total = 0;
};

// An array that grows by pages of 2^page_bits elements: appending never moves
// what is stored, and a page is taken from the heap only when the last one is
// full. Elements must be trivially copyable.
template <typename T, int page_bits = 16>
class kess_paged_array {
 public:
  static constexpr size_t page_size = size_t(1) << page_bits;

  kess_paged_array() = default;
  ~kess_paged_array() {
    for (T* page : pages) std::free(page);
  }
  kess_paged_array(const kess_paged_array&) = delete;
  kess_paged_array& operator=(const kess_paged_array&) = delete;

  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  size_t capacity() const { return pages.size() * page_size; }
  T& operator[](size_t i) { return pages[i >> page_bits][i & (page_size - 1)]; }
  const T& operator[](size_t i) const { return pages[i >> page_bits][i & (page_size - 1)]; }
  T& back() { return (*this)[count - 1]; }
  const T& back() const { return (*this)[count - 1]; }
  void push_back(const T& value) {
    if (count == capacity()) add_page();
    (*this)[count++] = value;
  }
  // Makes room for at least n elements without storing any.
  void reserve(size_t n) {
    while (capacity() < n) add_page();
  }
  // Keeps the first n elements (and every page).
  void truncate(size_t n) {
    if (n < count) count = n;
  }
  // Empties the array and gives back all pages but the first.
  void clear() {
    count = 0;
    while (pages.size() > 1) {
      std::free(pages.back());
      pages.pop_back();
    }
  }
  // The index of the first element e for which below(e) is false, searching
  // the elements first..last - 1 that are ordered so that below is true
  // for a leading part of them.
  template <typename Below>
  size_t partition_point(size_t first, size_t last, Below below) const {
    while (first < last) {
      const size_t middle = first + (last - first) / 2;
      if (below((*this)[middle]))
        first = middle + 1;
      else
        last = middle;
    }
    return first;
  }

 private:
  void add_page() {
    // The first page comes from the heap; later ones of 2 MiB and more are
    // large blocks.
    const size_t bytes = sizeof(T) * page_size;
    T* page = static_cast<T*>(!pages.empty() && bytes >= (size_t(2) << 20) ? kess_large_block(bytes)
                                                                           : std::malloc(bytes));
    if (!page) std::abort();
    pages.push_back(page);
  }

  std::vector<T*> pages;
  size_t count = 0;
};
