// Pointer arrays, the 32-bit hashes and the chained hash table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kess_hash_table.h"
#include "kess_pointer_array.h"
#include "log_capture.h"

// The first 64 pointers live in the array's own inline slots; the 65th push moves them to heap
// storage of twice that size, and each later overflow doubles again: 64 to 128 at push 65, 128 to
// 256 at push 129.
TEST(PointerArray, StaysInlineUpTo64ThenDoubles) {
  VoidPointerArray a;
  std::vector<int> values(300);
  for (int i = 0; i < 64; i++) a.push(&values[i]);
  EXPECT_EQ(a.slots, a.inline_slots);
  EXPECT_EQ(a.capacity, 64);
  a.push(&values[64]);
  EXPECT_NE(a.slots, a.inline_slots);
  EXPECT_EQ(a.capacity, 128);
  for (int i = 65; i < 129; i++) a.push(&values[i]);
  EXPECT_EQ(a.capacity, 256);
  ASSERT_EQ(a.count, 129);
  // Order and values survive both moves out of and between storage blocks.
  for (int i = 0; i < 129; i++) EXPECT_EQ(a.slots[i], &values[i]) << i;

  // The typed wrapper follows the same rule: 70 entries overflow the 64 inline slots once, giving
  // capacity 128.
  PointerArray<const std::string> typed;
  std::vector<std::string> names(70, "x");
  for (auto& n : names) typed.push(&n);
  EXPECT_EQ(typed.count, 70);
  EXPECT_EQ(typed.capacity, 128);
  EXPECT_EQ(typed[69], &names[69]);
  EXPECT_EQ(typed.slots[0], &names[0]);
}

TEST(Hash, KnownValues) {
  struct {
    const char* text;
    uint32_t string_hash, data_hash;
  } cases[] = {
      {"", 0x1aad0981u, 0xc6b3ff46u},
      {"a", 0x5a8f2298u, 0x00e941c9u},
      {"abc", 0x4af578a2u, 0x98e230ccu},
      {"sounds/bell.ogg", 0x2eae2fe7u, 0x019ce22cu},
      {"\xff\x80", 0xf1049a6au, 0x15077051u},  // bytes taken as unsigned
  };
  for (auto& c : cases) {
    // The string and data hashes give different values for the same bytes, so a table's record
    // hash and key hash must both use the same one of them.
    EXPECT_EQ(calc_string_uint32_hash(c.text), c.string_hash) << c.text;
    EXPECT_EQ(calc_data_uint32_hash(reinterpret_cast<const unsigned char*>(c.text), int(std::strlen(c.text))),
              c.data_hash)
        << c.text;
  }
}

namespace {

// A record keyed by name; the key is a plain C string.
struct named {
  const char* name;
};

// thing_hash and key_hash must agree: a record and a key equal to its name hash alike, or get()
// would search the wrong bucket.
uint32_t thing_hash(const hash_table_thing* t) {
  return calc_string_uint32_hash(reinterpret_cast<const named*>(t)->name);
}
uint32_t key_hash(const hash_table_key* k) { return calc_string_uint32_hash(reinterpret_cast<const char*>(k)); }
// Returns nonzero on a match, the opposite sense of strcmp's result.
int compare(const hash_table_thing* t, const hash_table_key* k) {
  return std::strcmp(reinterpret_cast<const named*>(t)->name, reinterpret_cast<const char*>(k)) == 0;
}
// Every record in one bucket.
uint32_t constant_hash(const hash_table_thing*) { return 7; }

// The casts only relabel pointers; the table stores and returns the same addresses, which is what
// the equality checks compare.
hash_table_thing* thing(named& n) { return reinterpret_cast<hash_table_thing*>(&n); }
const hash_table_key* key(const char* s) { return reinterpret_cast<const hash_table_key*>(s); }

}  // namespace

TEST(HashTable, GrowsOnlyPastHalfLoadAndKeepsEveryRecord) {
  VoidPointerHashTable table(thing_hash, key_hash, compare);
  std::vector<std::string> names;
  for (int i = 0; i < 300; i++) names.push_back("file" + std::to_string(i));
  std::vector<named> records(names.size());
  for (size_t i = 0; i < names.size(); i++) records[i].name = names[i].c_str();

  for (int i = 0; i < 129; i++) table.add(thing(records[i]));
  EXPECT_EQ(table.get_bucket_count(), 256u);  // 128 is not more than half of 256
  // The 130th add finds 129 records, more than 128, and doubles to 512; the add that finds 257
  // records doubles again to 1024.
  table.add(thing(records[129]));
  EXPECT_EQ(table.get_bucket_count(), 512u);
  for (size_t i = 130; i < records.size(); i++) table.add(thing(records[i]));
  EXPECT_EQ(table.get_thing_count(), 300u);
  EXPECT_EQ(table.get_bucket_count(), 1024u);
  for (size_t i = 0; i < records.size(); i++) EXPECT_EQ(table.get(key(names[i].c_str())), thing(records[i]));
  EXPECT_EQ(table.get(key("missing")), nullptr);
}

// The same pointer added twice is refused with a logged error, but a different record with an
// equal name is accepted and found ahead of the older one.
TEST(HashTable, DuplicatesNewestFirstRemoveAndClear) {
  VoidPointerHashTable table(thing_hash, key_hash, compare);
  named older{"bell"}, newer{"bell"}, never{"never"};
  {
    kess_test::log_capture log(1);
    table.add(thing(older));
    table.add(thing(older));
    EXPECT_TRUE(log.has("Error in VoidPointerHashTable::add(), attempt to add duplicate thing.\n"));
    EXPECT_EQ(table.get_thing_count(), 1u);
  }
  table.add(thing(newer));
  EXPECT_EQ(table.get(key("bell")), thing(newer));

  // Removal matches the record pointer, not its name: "never" was never added, and removing newer
  // a second time gives 0 although older still has the name "bell".
  EXPECT_EQ(table.remove(thing(never)), 0);
  EXPECT_EQ(table.get_thing_count(), 2u);
  EXPECT_EQ(table.remove(thing(newer)), 1);
  EXPECT_EQ(table.get(key("bell")), thing(older));
  EXPECT_EQ(table.remove(thing(newer)), 0);

  // After clear the table takes records again, with the 256 buckets seen at the start of the
  // growth test.
  table.clear();
  EXPECT_EQ(table.get_thing_count(), 0u);
  EXPECT_EQ(table.get(key("bell")), nullptr);
  table.add(thing(newer));
  EXPECT_EQ(table.get(key("bell")), thing(newer));
  EXPECT_EQ(table.get_bucket_count(), 256u);
}

// With a constant hash every record lands in bucket 7; the 52nd add finds 51 already there, logs
// that count, and still inserts.
TEST(HashTable, ReportsOverloadedChainButStillInserts) {
  VoidPointerHashTable table(constant_hash, key_hash, compare);
  std::vector<named> records(52, named{"same"});
  kess_test::log_capture log(1);
  for (int i = 0; i < 51; i++) table.add(thing(records[i]));
  EXPECT_FALSE(log.has("things in bucket"));
  table.add(thing(records[51]));
  EXPECT_TRUE(log.has("Error in VoidPointerHashTable::add(), found 51 things in bucket 7.\n")) << log.text();
  EXPECT_EQ(table.get_thing_count(), 52u);
  EXPECT_EQ(table.remove(thing(records[0])), 1);
}

// A memberwise copy taken while an array is inline would keep slots pointing at the source's
// inline_slots, so copying is ruled out at compile time.
static_assert(!std::is_copy_constructible<VoidPointerArray>::value && !std::is_copy_assignable<VoidPointerArray>::value,
              "pointer arrays point at their own slots");
static_assert(!std::is_copy_constructible<PointerArray<int>>::value, "pointer arrays point at their own slots");
static_assert(!std::is_copy_constructible<VoidPointerHashTable>::value &&
                  !std::is_copy_assignable<VoidPointerHashTable>::value,
              "the table owns its nodes");
