// The block allocator behind the memory pools.
#include "kess_memory_pool.h"

#include <cstdlib>

#include "buffer.h"
#include "kess_debug_log.h"

namespace {

// Only ever increasing; plain ints so that they are ready before any static
// constructor runs.
int bulk_bytes_allocated = 0;
int bulk_chunks_allocated = 0;

void report(int category, const char* format, int count, int size, int total, const char* type_name) {
  Buffer msg;
  msg.add_printf(format, count, size, total, type_name ? type_name : "(null)");
  library_code_notify(msg.get_text(), category, KESS_MODULE_BULK_ALLOCATOR);
}

}  // namespace

void* kess_bulk_allocate(int object_size, const char* type_name, int chunk_bytes) {
  // Sizes round up to a multiple of 8, at least 8, so each slot can hold the next-object pointer.
  // Size 13 gives 16, and chunk_bytes 1000 then gives 62 objects, 992 bytes.
  int padded = (object_size + 7) / 8 * 8;
  if (padded < 8) padded = 8;
  int count = chunk_bytes / padded;
  // A chunk too small for one object still gets one.
  if (count < 1) count = 1;
  int total = count * padded;
  report(KESS_NOTIFY_VERBOSE, "Allocating %6d objects of size %6d (%9d bytes), type '%s'", count, padded, total,
         type_name);

  char* block = static_cast<char*>(std::malloc(size_t(total)));
  if (!block) {
    report(KESS_NOTIFY_STARTUP,
           "Error in kess_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type '%s'.  "
           "Trying single object.",
           count, padded, total, type_name);
    // On failure a single object is tried before giving up.
    count = 1;
    total = padded;
    block = static_cast<char*>(std::malloc(size_t(total)));
    if (!block) {
      report(KESS_NOTIFY_STARTUP,
             "Error in kess_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type '%s'.  "
             "Failing and exiting.",
             1, padded, padded, type_name);
      // The process exits here, so callers never receive null.
      std::exit(1);
    }
  }
  bulk_bytes_allocated += total;
  bulk_chunks_allocated += 1;

  // Link the objects in address order; the last one ends the chain.
  for (int i = 0; i < count; i++) {
    // Each object's first bytes hold the address of the next, making the block a free list headed
    // by its first object.
    void* next = (i + 1 < count) ? block + size_t(i + 1) * size_t(padded) : nullptr;
    *reinterpret_cast<void**>(block + size_t(i) * size_t(padded)) = next;
  }
  return block;
}

void kess_bulk_allocate_get_chunk_statistics(int* bytes, int* chunks) {
  if (bytes) *bytes = bulk_bytes_allocated;
  if (chunks) *chunks = bulk_chunks_allocated;
}

void* kess_memory_pool_base::bulk_allocate() {
  // The new chain replaces free_list outright; nothing free_list held before is joined to it.
  free_list = kess_bulk_allocate(object_size, type_name, chunk_bytes);
  return free_list;
}
