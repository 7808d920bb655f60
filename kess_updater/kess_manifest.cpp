// Manifest records, the line parser, the local manifest and the exclude list.
#include "kess_manifest.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kess_atomic_file.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_string.h"

namespace {

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_UPDATER); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hash_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// The line is quoted inside the note, so that no line of the log begins
// with text from the list.
int syntax_error(const char* source, const char* what, const char* line) {
  // Always returns 0, so a parser can return it directly as its refusal.
  Buffer msg("Syntax error in ");
  msg.add(source);
  msg.add(" - ");
  msg.add(what);
  msg.add(" for line: '");
  rbq_append_printable(msg, line);
  msg.add("'");
  notify(msg.get_text(), KESS_NOTIFY_GIVE_UP);
  return 0;
}

// Sizes are decimal; anything beyond the int range is clamped to it.
int parse_size(const char* word) {
  // strtol stops at the first non-digit and accepts a leading sign. A value such as "3000000000"
  // on a 64-bit long clamps to INT_MAX.
  const long value = std::strtol(word, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

// Copies exactly length bytes and adds a terminator. Returns null if allocation fails.
char* copy_text(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

rbq_file_manifest_entry* new_entry(const char* name, const char* hash, int size) {
  auto* e = new rbq_file_manifest_entry;
  e->name = kess_string_dup(name);
  e->hash = kess_string_dup(hash);
  e->size = size;
  return e;
}

// The index compares names exactly.
uint32_t entry_hash(const hash_table_thing* thing) {
  // The index hashes a record by its name, and a lookup key is a bare name string.
  return calc_string_uint32_hash(reinterpret_cast<const rbq_file_manifest_entry*>(thing)->name);
}
uint32_t key_hash(const hash_table_key* key) { return calc_string_uint32_hash(reinterpret_cast<const char*>(key)); }
int key_compare(const hash_table_thing* thing, const hash_table_key* key) {
  const char* name = reinterpret_cast<const rbq_file_manifest_entry*>(thing)->name;
  // A record with a null name never matches.
  return name && std::strcmp(name, reinterpret_cast<const char*>(key)) == 0;
}

// Every header line starts with '#', which the parser treats as a comment.
const char* const header_lines =
    "# This is an automatically generated file - do not modify\n"
    "# It contains a list of the files currently managed by the\n"
    "# updater.  Changing or deleting it may cause your next\n"
    "# update to download far more things than it needs.\n"
    "\n";

int save_failed(const char* path) {
  Buffer msg("Error in rbq_file_manifest::save_file() - unable to save file '");
  rbq_append_printable(msg, path, 1000);
  msg.add("'.");
  notify(msg.get_text(), KESS_NOTIFY_GIVE_UP);
  return 0;
}

// A record whose manifest line could not be read back whole.
void too_long_note(const char* where, const char* name) {
  Buffer msg("Error in rbq_file_manifest::");
  msg.add(where);
  msg.add("(), the line for file '");
  rbq_append_printable(msg, name);
  msg.add_printf("' would be longer than %d characters; not recorded.", rbq_max_manifest_line);
  notify(msg.get_text(), KESS_NOTIFY_STORED_DATA);
}

// The limit is rbq_max_manifest_line, measured in the same way save_file writes the record.
bool too_long(const rbq_file_manifest_entry* e) { return rbq_manifest_line_length(e) > size_t(rbq_max_manifest_line); }

// Reads a list file line by line and appends the record that `parse` makes
// of each line (none for a comment). Returns the number of records, or -1
// when the file cannot be opened or `parse` refuses a line. Lines of the
// manifest's longest length are read whole: fget_line warns of a cut line
// when it fills the buffer, so the buffer has one byte to spare.
template <class Parse>
int read_entries(const char* path, rbq_file_manifest_entry*& head, Parse parse) {
  // A null path or an unopenable file gives -1. New records go after any the list already holds.
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return -1;
  rbq_file_manifest_entry** tail = &head;
  while (*tail) tail = &(*tail)->next;
  // Two more than the longest line: one byte for the terminator and one spare.
  constexpr int line_size = rbq_max_manifest_line + 2;
  const std::unique_ptr<char[]> line(new char[line_size]);
  int count = 0;
  while (fget_line(f, line.get(), line_size)) {
    rbq_file_manifest_entry* e = nullptr;
    // On a refused line, the records appended before it stay in the list.
    if (!parse(line.get(), &e)) {
      std::fclose(f);
      return -1;
    }
    if (!e) continue;
    *tail = e;
    tail = &e->next;
    count++;
  }
  std::fclose(f);
  return count;
}

}  // namespace

// ---------------------------------------------------------------- records

rbq_file_manifest_entry::~rbq_file_manifest_entry() {
  kess_string_free(&name);
  kess_string_free(&hash);
}

void rbq_file_manifest_entry::update_hash(const char* new_hash) {
  kess_string_free(&hash);
  hash = kess_string_dup(new_hash);
}

void rbq_delete_entries(rbq_file_manifest_entry* head) {
  while (head) {
    rbq_file_manifest_entry* next = head->next;
    delete head;
    head = next;
  }
}

// Each line holds a hash, a size and a name. For example, "0123456789abcdef 1234 dir/file.txt"
// gives hash "0123456789abcdef", size 1234 and name "dir/file.txt". The name is the rest of the
// line, spaces included. Blank and '#' lines return 1 with no record; only a syntax error returns
// 0.
int parse_manifest_entry(const char* source, const char* line, rbq_file_manifest_entry** out) {
  *out = nullptr;
  if (!line) return 1;
  const char* p = line;
  while (is_blank(*p)) p++;
  if (*p == 0 || *p == '#') return 1;
  // The first 10 characters must be 0-9 or a-f. A shorter line hits its terminator and fails
  // before reading past it.
  for (int i = 0; i < 10; i++)
    if (!is_hash_digit(p[i])) return syntax_error(source, "bad or missing hash field", line);
  const char* hash = p;
  while (!ends_word(*p)) p++;
  size_t hash_length = size_t(p - hash);
  // The hash is cut to rbq_max_hash_length, and the rest of the word is skipped.
  if (hash_length > size_t(rbq_max_hash_length)) hash_length = size_t(rbq_max_hash_length);
  while (is_blank(*p) || *p == '\n') p++;
  // A sign is accepted; '-' needs a digit after it, but a lone '+' is read as size 0.
  if (!(is_digit(*p) || *p == '+' || (*p == '-' && is_digit(p[1]))))
    return syntax_error(source, "bad or missing file size", line);
  const int size = parse_size(p);
  while (!ends_word(*p)) p++;
  while (is_blank(*p)) p++;
  if (*p == 0) return syntax_error(source, "missing file name", line);
  auto* e = new rbq_file_manifest_entry;
  e->name = kess_string_dup(p);
  e->hash = copy_text(hash, hash_length);
  e->size = size;
  *out = e;
  return 1;
}

// Returns null when the name is accepted, otherwise a short reason.
const char* kess_relative_path_refusal(const char* name) {
  if (!name || !*name) return "empty name";
  if (*name == '/') return "absolute path";
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++) {
    if (*c < 32 || *c == 127) return "control character in name";
    if (*c == '\\') return "backslash in name";
  }
  // Components are checked one by one.
  for (const char* part = name; part;) {
    const char* slash = std::strchr(part, '/');
    const size_t length = slash ? size_t(slash - part) : std::strlen(part);
    if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.'))
      return "'.' or '..' in path";
    part = slash ? slash + 1 : nullptr;
  }
  return nullptr;
}

size_t rbq_manifest_line_length(const rbq_file_manifest_entry* e) {
  // Measures the record as save_file prints it. The size takes at least 10 characters: 5 takes 10
  // and INT_MIN takes 11. The newline is not counted.
  const int size_length = std::snprintf(nullptr, 0, "%10d", e->size);
  return (e->hash ? std::strlen(e->hash) : 0) + 1 + size_t(size_length) + 1 + (e->name ? std::strlen(e->name) : 0);
}

const char* rbq_manifest_entry_refusal(const rbq_file_manifest_entry* entry) {
  if (const char* refusal = rbq_manifest_name_refusal(entry->name)) return refusal;
  if (too_long(entry)) return "too long for the manifest";
  return nullptr;
}

const char* rbq_manifest_name_refusal(const char* name) {
  if (const char* refusal = kess_relative_path_refusal(name)) return refusal;
  // Matched as prefixes, so "custom/x" is refused but a file named "custom" is not.
  if (!std::strncmp(name, "custom/", 7) || !std::strncmp(name, "tmp/", 4)) return "reserved folder";
  static const char* const own_files[] = {"update_manifest.lst", "update_exclude.lst", "download.lck"};
  for (const char* own : own_files)
    if (!std::strcmp(name, own)) return "updater's own file";
  return nullptr;
}

// Every source byte counts once toward cap, however wide its escape. For example, cap 3 on "abcd"
// gives "abc...".
void rbq_append_printable(Buffer& out, const char* text, int cap) {
  if (!text) {
    out.add("(null)");
    return;
  }
  int shown = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++, shown++) {
    if (shown >= cap) {
      out.add("...");
      return;
    }
    if (*c < 32 || *c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", *c);
      out.add(hex);
    } else {
      out.add_char(char(*c));
    }
  }
}

// ---------------------------------------------------------------- local manifest

rbq_file_manifest::rbq_file_manifest() : index(&entry_hash, &key_hash, &key_compare) {}

// The index is cleared first, so it holds no pointer to a freed record.
rbq_file_manifest::~rbq_file_manifest() {
  index.clear();
  rbq_delete_entries(entries);
}

void rbq_file_manifest::add_to_index(rbq_file_manifest_entry* entry) {
  index.add(reinterpret_cast<hash_table_thing*>(entry));
}

// A record too long to be written back is noted and dropped. Every kept record is indexed.
int rbq_file_manifest::load_file(const char* path) {
  return read_entries(path, entries, [this](const char* line, rbq_file_manifest_entry** out) {
    if (!parse_manifest_entry("file manifest", line, out)) return 0;
    if (*out && too_long(*out)) {
      too_long_note("load_file", (*out)->name);
      delete *out;
      *out = nullptr;
    }
    if (*out) add_to_index(*out);
    return 1;
  });
}

// A short hash is only noted; the record is still written, in the format parse_manifest_entry
// reads. commit receives whether every write succeeded.
int rbq_file_manifest::save_file(const char* path) {
  kess_atomic_file_writer file;
  if (!file.open(path)) return save_failed(path);
  FILE* f = file.stream();
  int ok = std::fputs(header_lines, f) >= 0;
  for (const rbq_file_manifest_entry* e = entries; e && ok; e = e->next) {
    const char* hash = e->hash ? e->hash : "";
    const int hash_length = int(std::strlen(hash));
    if (hash_length < 20) {
      Buffer msg("Error in rbq_file_manifest::save_file(), file '");
      rbq_append_printable(msg, e->name);
      msg.add_printf("' had short hash len of %d.\n", hash_length);
      notify(msg.get_text(), KESS_NOTIFY_STORED_DATA);
    }
    ok = std::fprintf(f, "%s %10d %s\n", hash, e->size, e->name ? e->name : "") > 0;
  }
  return file.commit(ok) ? 1 : save_failed(path);
}

// The lookup uses only the name of like.
rbq_file_manifest_entry* rbq_file_manifest::get(const rbq_file_manifest_entry* like) const {
  if (!like || !like->name) return nullptr;
  return reinterpret_cast<rbq_file_manifest_entry*>(index.get(reinterpret_cast<const hash_table_key*>(like->name)));
}

// An existing record is changed in place, and a new one goes at the head of the list.
int rbq_file_manifest::update_entry(const rbq_file_manifest_entry* from) {
  if (!from || !from->name) return 0;
  // The file must read back every line it holds.
  if (too_long(from)) {
    too_long_note("update_entry", from->name);
    return 0;
  }
  if (rbq_file_manifest_entry* e = get(from)) {
    e->update_hash(from->hash);
    e->size = from->size;
    return 1;
  }
  rbq_file_manifest_entry* e = new_entry(from->name, from->hash, from->size);
  e->next = entries;
  entries = e;
  add_to_index(e);
  return 1;
}

// A record is unlinked and removed from the index before it is freed. Returns how many records
// remain.
int rbq_file_manifest::remove_entries_for_deleted_files(const char* directory) {
  int kept = 0;
  for (rbq_file_manifest_entry** link = &entries; *link;) {
    rbq_file_manifest_entry* e = *link;
    Buffer path;
    if (directory && *directory) {
      path.add(directory);
      path.add("/");
    }
    path.add(e->name);
    if (kess_filename_is_regular_file(path.get_text())) {
      kept++;
      link = &e->next;
      continue;
    }
    *link = e->next;
    index.remove(reinterpret_cast<hash_table_thing*>(e));
    delete e;
  }
  return kept;
}

// ---------------------------------------------------------------- exclude list

rbq_exclude_manifest::~rbq_exclude_manifest() { rbq_delete_entries(entries); }

// The whole line after leading blanks becomes a name, with no hash or size.
int rbq_exclude_manifest::load_file(const char* path) {
  return read_entries(path, entries, [](const char* line, rbq_file_manifest_entry** out) {
    while (is_blank(*line)) line++;
    if (*line != 0 && *line != '#') {
      *out = new rbq_file_manifest_entry;
      (*out)->name = kess_string_dup(line);
    }
    return 1;
  });
}

// A linear scan comparing names exactly.
int rbq_exclude_manifest::contains(const rbq_file_manifest_entry* entry) const {
  if (!entry || !entry->name) return 0;
  for (const rbq_file_manifest_entry* e = entries; e; e = e->next)
    if (e->name && std::strcmp(e->name, entry->name) == 0) return 1;
  return 0;
}
