// Per-type memory pools for small objects that are created and released often.
//
// A pool keeps a free list threaded through the first word of its free
// objects and refills it by carving one large block from the heap. Pool memory
// is never given back to the system: released objects only return to the free
// list. Pools are constant-initialised, so they may be used from the
// constructors of other static objects.
//
// When built with KESS_POOL_USE_NEW, allocate() and release() map to plain
// operator new/delete so that AddressSanitizer sees every pooled object on its
// own (use after release, double release, overruns). The free-list operations
// stay available for tests in either build.
#pragma once

// Returns the head of a new chain of free objects of object_size bytes (padded
// to a multiple of 8), carved from one block of about chunk_bytes. Never
// returns null: when memory runs out the process ends with status 1.
void* kess_bulk_allocate(int object_size, const char* type_name, int chunk_bytes);

// Bytes and blocks taken by kess_bulk_allocate so far; either pointer may be null.
void kess_bulk_allocate_get_chunk_statistics(int* bytes, int* chunks);

class kess_memory_pool_base {
 public:
  constexpr kess_memory_pool_base(const char* name, int chunk, int size)
      : free_list(nullptr), type_name(name), chunk_bytes(chunk), object_size(size) {}

  // Refills the free list with a new block and returns its head.
  void* bulk_allocate();

  void* free_list;        // first free object; each free object's first word links to the next
  const char* type_name;  // names the object type in the allocator's messages
  int chunk_bytes;        // size of each block taken from the heap
  int object_size;        // size of one object
};

template <class T>
class kess_memory_pool : public kess_memory_pool_base {
 public:
  constexpr kess_memory_pool(const char* name, int chunk) : kess_memory_pool_base(name, chunk, int(sizeof(T))) {}
  ~kess_memory_pool() {
    free_list = nullptr;
    type_name = nullptr;
  }
  kess_memory_pool(const kess_memory_pool&) = delete;
  kess_memory_pool& operator=(const kess_memory_pool&) = delete;

  // Uninitialised storage for one T; the caller sets every field.
  T* allocate() {
#if defined(KESS_POOL_USE_NEW) && KESS_POOL_USE_NEW
    return static_cast<T*>(::operator new(sizeof(T)));
#else
    return take_from_free_list();
#endif
  }

  // Gives storage back; the caller first frees whatever the object owns.
  void release(T* object) {
    if (!object) return;
#if defined(KESS_POOL_USE_NEW) && KESS_POOL_USE_NEW
    ::operator delete(static_cast<void*>(object));
#else
    put_on_free_list(object);
#endif
  }

  T* take_from_free_list() {
    if (!free_list) bulk_allocate();
    void* head = free_list;
    free_list = *static_cast<void**>(head);
    return static_cast<T*>(head);
  }

  void put_on_free_list(T* object) {
    *reinterpret_cast<void**>(object) = free_list;
    free_list = object;
  }
};
