// 32-bit string and data hashes, and a chained hash table over records that
// the caller owns.
//
// The table never looks inside a record or a key: the caller describes them by
// three functions (hash of a record, hash of a key, compare). It owns only its
// nodes and its bucket array, never frees a record, and doubles its buckets
// once it holds more records than half their number.
#pragma once

#include <cstdint>

uint32_t calc_string_uint32_hash(const char* text);
uint32_t calc_data_uint32_hash(const unsigned char* data, int length);

// Opaque record and key types: callers cast their own records and keys to them.
struct hash_table_thing;
struct hash_table_key;

class VoidPointerHashTable {
 public:
  typedef uint32_t (*thing_hash_function)(const hash_table_thing*);
  typedef uint32_t (*key_hash_function)(const hash_table_key*);
  typedef int (*compare_function)(const hash_table_thing*, const hash_table_key*);

  static constexpr uint32_t initial_buckets = 256;
  // A chain this long is reported as a sign of a bad hash.
  static constexpr int overload_chain_length = 51;

  VoidPointerHashTable(thing_hash_function thing_hash, key_hash_function key_hash, compare_function compare);
  ~VoidPointerHashTable();
  VoidPointerHashTable(const VoidPointerHashTable&) = delete;
  VoidPointerHashTable& operator=(const VoidPointerHashTable&) = delete;

  // Inserts a record; a pointer already in the table is reported and not added again.
  void add(hash_table_thing* thing);
  // The most recently added record that compares equal to the key, or null.
  hash_table_thing* get(const hash_table_key* key) const;
  // Removes this very record; 1 when it was there, else 0.
  int remove(const hash_table_thing* thing);
  // Forgets every record; the bucket array keeps its size.
  void clear();
  // Doubles the bucket array; on failure the old one stays.
  void expand_hash_table();

  uint32_t get_thing_count() const { return thing_count; }
  uint32_t get_bucket_count() const { return bucket_count; }

 private:
  struct node {
    uint32_t hash;
    hash_table_thing* thing;
    node* next;
  };

  void delete_nodes();

  node** buckets;
  uint32_t bucket_count;
  uint32_t mask;
  uint32_t thing_count;
  thing_hash_function thing_hash;
  key_hash_function key_hash;
  compare_function compare;
};
