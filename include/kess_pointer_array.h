// Growable arrays of pointers that start with 64 slots inside the object.
//
// Up to 64 pointers never touch the heap; beyond that the storage doubles into
// a heap block. The arrays hold pointers only and never touch the objects they
// point at. They point at their own inline slots, so they cannot be copied.
#pragma once

#include <cstdlib>
#include <cstring>

// Reports a failed growth (the pushed pointer is then dropped).
void kess_pointer_array_report_grow_failure(int wanted_capacity);

// The storage shared by VoidPointerArray and PointerArray: callers read count
// and slots directly.
template <class P>
class kess_pointer_array_storage {
 public:
  static constexpr int inline_capacity = 64;

  kess_pointer_array_storage() : slots(inline_slots), capacity(inline_capacity), count(0) {}
  ~kess_pointer_array_storage() {
    if (slots != inline_slots) std::free(slots);
  }
  kess_pointer_array_storage(const kess_pointer_array_storage&) = delete;
  kess_pointer_array_storage& operator=(const kess_pointer_array_storage&) = delete;

  // Appends a pointer, doubling the storage when full. When the storage cannot
  // grow, the pointer is dropped and the failure reported.
  void push(P pointer) {
    if (count >= capacity && !grow()) return;
    slots[count++] = pointer;
  }

  P operator[](int i) const { return slots[i]; }

  P inline_slots[inline_capacity];
  P* slots;      // inline_slots until the first growth, then a heap block
  int capacity;  // 64 at first, doubled at each growth
  int count;     // number of pointers held

 private:
  bool grow() {
    if (capacity > (1 << 29)) {
      kess_pointer_array_report_grow_failure(-1);
      return false;
    }
    const int wanted = capacity * 2;
    P* block = static_cast<P*>(std::malloc(sizeof(P) * size_t(wanted)));
    if (!block) {
      kess_pointer_array_report_grow_failure(wanted);
      return false;
    }
    std::memcpy(static_cast<void*>(block), static_cast<const void*>(slots), sizeof(P) * size_t(count));
    if (slots != inline_slots) std::free(slots);
    slots = block;
    capacity = wanted;
    return true;
  }
};

class VoidPointerArray : public kess_pointer_array_storage<void*> {
 public:
  void push(const void* pointer) { kess_pointer_array_storage<void*>::push(const_cast<void*>(pointer)); }
};

template <class T>
class PointerArray : public kess_pointer_array_storage<T*> {};
