// Description lists and the hex dump.
#include "kess_extra_desc.h"

#include <memory>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_memory_pool.h"
#include "kess_string.h"

// Files and the pool rely on records having exactly this size, so adding or widening a field
// breaks the build here on purpose.
static_assert(sizeof(extra_desc) == 48, "description records are 48 bytes");

namespace {

// Every record handed out by get_extra_struct comes from this pool and goes back to it in
// free_extra_struct.
kess_memory_pool<extra_desc> extra_desc_pool("struct extra_desc", 65536);

void free_texts(extra_desc* record) {
  kess_string_free(&record->s_text);
  kess_string_free(&record->l_text);
  kess_string_free(&record->a_text);
}

}  // namespace

// Every field is set here, so a new record starts with zero numbers, no texts and no successor,
// and is not yet linked into any list.
extra_desc* get_extra_struct() {
  extra_desc* record = extra_desc_pool.allocate();
  record->number1 = 0;
  record->number2 = 0;
  record->number3 = 0;
  record->s_text = nullptr;
  record->l_text = nullptr;
  record->a_text = nullptr;
  record->next = nullptr;
  return record;
}

void free_extra_struct(extra_desc* record) {
  if (!record) return;
  free_texts(record);
  extra_desc_pool.release(record);
}

// The head is cleared first and each successor is saved before its record is freed, so the list is
// never read after release; a null list pointer is ignored.
void free_string_list(extra_desc** list) {
  if (!list) return;
  extra_desc* record = *list;
  *list = nullptr;
  while (record) {
    extra_desc* next = record->next;
    free_extra_struct(record);
    record = next;
  }
}

// A null source empties the destination and returns null; otherwise the destination ends up
// holding the deep copy, whose head is also returned.
extra_desc* copy_string_list(extra_desc** destination, const extra_desc* source) {
  if (!destination) return nullptr;
  // The copy is built before the old list goes, so a source that is (part of)
  // the destination list is still intact while it is read.
  extra_desc* head = nullptr;
  extra_desc** tail = &head;
  for (const extra_desc* s = source; s; s = s->next) {
    extra_desc* copy = get_extra_struct();
    copy->number1 = s->number1;
    copy->number2 = s->number2;
    copy->number3 = s->number3;
    copy->s_text = kess_string_dup(s->s_text);
    copy->l_text = kess_string_dup(s->l_text);
    copy->a_text = kess_string_dup(s->a_text);
    *tail = copy;
    tail = &copy->next;
  }
  free_string_list(destination);
  *destination = head;
  return head;
}

// The record is appended as it is, so any chain already hanging from its next link comes along;
// each append walks the whole list.
void add_extra_desc_to_list_tail(extra_desc** list, extra_desc* record) {
  if (!list) return;
  extra_desc** link = list;
  while (*link) link = &(*link)->next;
  *link = record;
}

// Fields are written in the order E, A, S, L, the same order tag_rank uses, so fget_extra_list
// reads each record back as one. The #E line is left out only when a record has text and all three
// numbers are zero; a record with no text always writes it, e.g. "#E 0 0 0".
void save_extra_list(FILE* stream, const extra_desc* list) {
  if (!stream) return;
  for (const extra_desc* r = list; r; r = r->next) {
    const bool has_text = r->s_text || r->l_text || r->a_text;
    const bool zero_numbers = r->number1 == 0 && r->number2 == 0 && r->number3 == 0;
    if (!(has_text && zero_numbers)) std::fprintf(stream, "#E %d %d %d\n", r->number1, r->number2, r->number3);
    if (r->a_text) std::fprintf(stream, "#A %s\n", r->a_text);
    if (r->s_text) std::fprintf(stream, "#S %s\n", r->s_text);
    if (r->l_text) std::fprintf(stream, "#L %s;\n", r->l_text);
  }
  std::fprintf(stream, "#end\n");
}

void post_file_load_anomaly() {}

namespace {

constexpr int max_field = 16384;

// Replaces a record's text with a copy of value.
void set_text(const char** field, const char* value) {
  kess_string_free(field);
  *field = kess_string_dup(value);
}

// The order of the tags within one record: a tag that does not come later
// than the previous one starts a new record.
int tag_rank(char tag) {
  switch (tag) {
    case 'E':
      return 0;
    case 'A':
      return 1;
    case 'S':
      return 2;
    case 'L':
      return 3;
    default:
      return -1;
  }
}

}  // namespace

// Returns the number of records read. The old list is freed even when stream is null, and reading
// stops at "end", at the first unknown tag, or when no tag is read.
int fget_extra_list(FILE* stream, extra_desc** list) {
  if (!list) return 0;
  free_string_list(list);
  if (!stream) return 0;
  std::unique_ptr<char[]> tag(new char[max_field]);
  std::unique_ptr<char[]> text(new char[max_field]);
  int count = 0;
  int previous_rank = -1;
  extra_desc* record = nullptr;
  while (fget_tag(stream, tag.get(), max_field) > 0) {
    if (wordcmp(tag.get(), "end")) break;
    const int rank = tag_rank(tag[0]);
    if (rank < 0) {
      Buffer msg;
      msg.add_printf("Error in fget_extra_list(), invalid tag '%s' found.", tag.get());
      library_code_notify(msg.get_text(), KESS_NOTIFY_RUNTIME, KESS_MODULE_LIBRARY);
      post_file_load_anomaly();
      break;
    }
    // Example: tags E A S E give two records, and A S A also give two, because the second A (rank
    // 1) is not later than S (rank 2).
    if (!record || rank == 0 || rank <= previous_rank) {
      record = get_extra_struct();
      add_extra_desc_to_list_tail(list, record);
      count++;
    }
    previous_rank = rank;
    // The buffer is emptied before each read, so a text is never taken over from the previous tag.
    text[0] = 0;
    switch (tag[0]) {
      case 'E': {
        fblock numbers;
        fget_block(stream, &numbers);
        record->number1 = numbers[0];
        record->number2 = numbers[1];
        record->number3 = numbers[2];
        break;
      }
      case 'A':
        fget_line(stream, text.get(), max_field);
        set_text(&record->a_text, text.get());
        break;
      case 'S':
        fget_line(stream, text.get(), max_field);
        set_text(&record->s_text, text.get());
        break;
      // Only L reaches here, because tag_rank already rejected every other tag.
      default:
        fget_long(stream, text.get(), max_field);
        set_text(&record->l_text, text.get());
        break;
    }
  }
  return count;
}

// Reads name and text pairs until an END name; the name goes to s_text, the text to l_text, and
// the numbers stay zero.
void fget_user_entered_string_list(FILE* stream, extra_desc** list) {
  if (!list) return;
  free_string_list(list);
  if (!stream) return;
  std::unique_ptr<char[]> name(new char[max_field]);
  std::unique_ptr<char[]> text(new char[kess_tilde_string_size]);
  while (fget_pound_string(stream, name.get(), max_field) > 0) {
    if (wordcmp(name.get(), "END")) break;
    extra_desc* record = get_extra_struct();
    record->s_text = kess_string_dup(name.get());
    fget_tilde_string(stream, text.get());
    record->l_text = kess_string_dup(text.get());
    add_extra_desc_to_list_tail(list, record);
  }
}

// Newlines and printable ASCII are logged as they are, and every other byte is logged as '.'. The
// final fflush of a null stream flushes every output stream.
void hexdump_data(const char* data, int length) {
  for (int i = 0; data && i < length; i++) {
    const unsigned char c = (unsigned char)data[i];
    const char shown = (c == '\n' || (c >= 32 && c < 127)) ? char(c) : '.';
    KESS_LOG(2, "%c", shown);
  }
  std::fflush(nullptr);
}
