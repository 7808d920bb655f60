// Pointer arrays' growth report, the 32-bit hashes and the chained hash table.
#include "kess_hash_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_pointer_array.h"

void kess_pointer_array_report_grow_failure(int wanted_capacity) {
  Buffer msg;
  // The size wanted is named in the message; the pointer being pushed is not kept.
  msg.add_printf("Error in VoidPointerArray::push(), unable to grow to %d slots.  Pointer dropped.", wanted_capacity);
  library_code_notify(msg.get_text(), KESS_NOTIFY_STARTUP, KESS_MODULE_LIBRARY);
}

// ---------------------------------------------------------------- hashes

namespace {

constexpr uint32_t hash_seed = 0x5D3B915Du;

inline uint32_t mix_byte(uint32_t h, unsigned char c) {
  // Adds the byte, multiplies by 1025 (h plus h shifted left by 10) and folds high bits down by 6.
  // All of it is uint32 arithmetic, so overflow wraps.
  h = (h + c) * 1025u;
  return h ^ (h >> 6);
}

inline uint32_t final_mix(uint32_t h) {
  // 9 and 32769 are h plus h shifted left by 3 and by 15. This last step spreads high bits into
  // the low bits, which are the only ones the table's mask keeps.
  h *= 9u;
  h ^= h >> 11;
  return h * 32769u;
}

}  // namespace

uint32_t calc_string_uint32_hash(const char* text) {
  // A null text hashes like the empty string.
  if (!text) text = "";
  uint32_t h = hash_seed;
  uint32_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++, n++) h = mix_byte(h, *p);
  // The length is mixed in after the characters, as four bytes, low byte first.
  for (int shift = 0; shift < 32; shift += 8) h = mix_byte(h, (unsigned char)((n >> shift) & 0xFFu));
  return final_mix(h);
}

uint32_t calc_data_uint32_hash(const unsigned char* data, int length) {
  // Here the length seeds the hash instead, so a null data pointer gives a value that depends on
  // length alone.
  uint32_t h = hash_seed + uint32_t(length);
  if (data) {
    for (int i = 0; i < length; i++) h = mix_byte(h, data[i]);
  }
  return final_mix(h);
}

// ---------------------------------------------------------------- hash table

namespace {
void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_LIBRARY); }
}  // namespace

VoidPointerHashTable::VoidPointerHashTable(thing_hash_function thing_hash_in, key_hash_function key_hash_in,
                                           compare_function compare_in)
    : buckets(nullptr),
      bucket_count(initial_buckets),
      mask(initial_buckets - 1),
      thing_count(0),
      thing_hash(thing_hash_in),
      key_hash(key_hash_in),
      compare(compare_in) {
  // calloc leaves every bucket an empty chain. If it fails, the table has no buckets, and add, get
  // and remove do nothing.
  buckets = static_cast<node**>(std::calloc(initial_buckets, sizeof(node*)));
  if (!buckets) {
    notify("Error in VoidPointerHashTable(), initial table alloc failed.", KESS_NOTIFY_STARTUP);
    bucket_count = 0;
    mask = 0;
  }
}

VoidPointerHashTable::~VoidPointerHashTable() {
  thing_hash = nullptr;
  key_hash = nullptr;
  compare = nullptr;
  delete_nodes();
  std::free(buckets);
  buckets = nullptr;
}

void VoidPointerHashTable::delete_nodes() {
  if (!buckets) return;
  for (uint32_t b = 0; b < bucket_count; b++) {
    node* n = buckets[b];
    while (n) {
      node* next = n->next;
      delete n;
      n = next;
    }
    buckets[b] = nullptr;
  }
  // Only the nodes are freed; the things they point to stay with their owner.
  thing_count = 0;
}

void VoidPointerHashTable::clear() { delete_nodes(); }

void VoidPointerHashTable::add(hash_table_thing* thing) {
  if (!buckets) return;
  // The table grows before inserting once it holds more than half as many things as buckets. With
  // 16 buckets, adding the tenth thing (9 held) doubles it to 32.
  if (thing_count > bucket_count / 2) expand_hash_table();
  const uint32_t h = thing_hash(thing);
  const uint32_t b = h & mask;
  int chain_length = 0;
  // Duplicates are found by pointer identity, not by compare, so two things with equal keys may
  // both be stored.
  for (node* n = buckets[b]; n; n = n->next, chain_length++) {
    if (n->thing == thing) {
      notify("Error in VoidPointerHashTable::add(), attempt to add duplicate thing.", KESS_NOTIFY_BAD_ARGUMENT);
      return;
    }
  }
  // A long chain is only reported; the thing is still added.
  if (chain_length >= overload_chain_length) {
    Buffer msg;
    msg.add_printf("Error in VoidPointerHashTable::add(), found %d things in bucket %d.", chain_length, int(b));
    notify(msg.get_text(), KESS_NOTIFY_HASH_OVERLOAD);
  }
  // The new node goes to the chain head with its hash kept, so get meets the latest of several
  // equal keys first.
  node* fresh = new (std::nothrow) node{h, thing, buckets[b]};
  if (!fresh) {
    notify("Error in VoidPointerHashTable::add(), node alloc failed.", KESS_NOTIFY_STARTUP);
    return;
  }
  buckets[b] = fresh;
  thing_count++;
}

hash_table_thing* VoidPointerHashTable::get(const hash_table_key* key) const {
  if (!buckets) return nullptr;
  // key_hash must give the value thing_hash gives for the matching thing; otherwise get searches
  // the wrong bucket.
  const uint32_t h = key_hash(key);
  for (node* n = buckets[h & mask]; n; n = n->next) {
    if (compare(n->thing, key)) return n->thing;
  }
  return nullptr;
}

int VoidPointerHashTable::remove(const hash_table_thing* thing) {
  if (!buckets) return 0;
  // The thing must hash as it did when added, and is found by pointer; 0 when it is not in the
  // table.
  const uint32_t h = thing_hash(thing);
  for (node** link = &buckets[h & mask]; *link; link = &(*link)->next) {
    if ((*link)->thing == thing) {
      node* gone = *link;
      *link = gone->next;
      delete gone;
      thing_count--;
      return 1;
    }
  }
  return 0;
}

void VoidPointerHashTable::expand_hash_table() {
  if (!buckets) return;
  const uint32_t new_count = bucket_count * 2;
  // A doubled count that wrapped to 0 is treated like a failed allocation, and the old table
  // stays.
  node** fresh = new_count ? static_cast<node**>(std::calloc(new_count, sizeof(node*))) : nullptr;
  if (!fresh) {
    Buffer msg;
    msg.add_printf(
        "Error in VoidPointerHashTable::expand_hash_table(), unable to allocate table of size %d.  Using old table.",
        int(new_count));
    notify(msg.get_text(), KESS_NOTIFY_RUNTIME);
    return;
  }
  const uint32_t new_mask = new_count - 1;
  // Stored hashes move each node without calling the hash functions again.
  for (uint32_t b = 0; b < bucket_count; b++) {
    node* n = buckets[b];
    while (n) {
      node* next = n->next;
      node** head = &fresh[n->hash & new_mask];
      // Each node is pushed on the head of its new chain, so the order inside a chain may reverse.
      n->next = *head;
      *head = n;
      n = next;
    }
  }
  std::free(buckets);
  buckets = fresh;
  bucket_count = new_count;
  mask = new_mask;
}
