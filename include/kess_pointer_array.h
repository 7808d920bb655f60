// Growable arrays of pointers that start with 64 slots inside the object.
//
// Up to 64 pointers never touch the heap; beyond that the storage doubles into
// a heap block. The arrays hold pointers only and never touch the objects they
// point at. They point at their own inline slots, so they cannot be copied.
// Callers read count and slots directly.
#pragma once

#include <cstdlib>
#include <cstring>

// Reports a failed growth (the pushed pointer is then dropped).
void kess_pointer_array_report_grow_failure(int wanted_capacity);

// Doubles the storage of a pointer array: copies the held pointers into a new
// heap block and frees the old one unless it is the inline storage. On failure
// the array is left as it was and false is returned.
template <class P>
bool kess_pointer_array_grow(P* inline_slots, P*& slots, int& capacity, int count) {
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

class VoidPointerArray {
 public:
  static constexpr int inline_capacity = 64;

  VoidPointerArray() : slots(inline_slots), capacity(inline_capacity), count(0) {}
  ~VoidPointerArray() {
    if (slots != inline_slots) std::free(slots);
  }
  VoidPointerArray(const VoidPointerArray&) = delete;
  VoidPointerArray& operator=(const VoidPointerArray&) = delete;

  // Appends a pointer; when the storage cannot grow, it is dropped and reported.
  void push(const void* pointer) {
    if (count >= capacity && !kess_pointer_array_grow(inline_slots, slots, capacity, count)) return;
    slots[count++] = const_cast<void*>(pointer);
  }

  void* inline_slots[inline_capacity];
  void** slots;  // inline_slots until the first growth, then a heap block
  int capacity;  // 64 at first, doubled at each growth
  int count;     // number of pointers held
};

// The same layout, typed for pointers to T.
template <class T>
class PointerArray {
 public:
  static constexpr int inline_capacity = 64;

  PointerArray() : slots(inline_slots), capacity(inline_capacity), count(0) {}
  ~PointerArray() {
    if (slots != inline_slots) std::free(slots);
  }
  PointerArray(const PointerArray&) = delete;
  PointerArray& operator=(const PointerArray&) = delete;

  void push(T* pointer) {
    if (count >= capacity && !kess_pointer_array_grow(inline_slots, slots, capacity, count)) return;
    slots[count++] = pointer;
  }
  T* operator[](int i) const { return slots[i]; }

  T* inline_slots[inline_capacity];
  T** slots;
  int capacity;
  int count;
};
