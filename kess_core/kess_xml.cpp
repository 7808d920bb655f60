// The XML dialect of the settings files: writer and pull reader.
//
// Written form (two blanks of indentation per open element):
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <container>
//     <leaf>escaped &lt;text&gt; with a tab&#9;and caf&#233;</leaf>
//     <empty attributes />
//   </container>
// Binary blocks are "<![CDATA[", rows of 32 bytes as lower-case hex, "]]>".
#include "kess_xml.h"

#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_string.h"

namespace {

void notify(const char* text, int category) { library_code_notify(text, category, KESS_MODULE_XML); }

void notify_quoted(const char* before, const char* value, const char* after, int category) {
  Buffer msg(before);
  msg.add(value);
  msg.add(after);
  notify(msg.get_text(), category);
}

bool is_printable(int c) { return c >= 0x20 && c <= 0x7E; }

// Where the n characters at `text`, the first of them '&', stand against the
// escapes the reader knows: 1 when they are a whole one (*value set to the
// byte it stands for), 0 while they can still become one, -1 when they
// cannot. The escapes are &lt; &gt; &amp; and the character references of a
// byte 1..255, "&#N;" (at most three decimal digits) or "&#xH;" (at most two
// hexadecimal digits).
int escape_status(const char* text, int n, int* value) {
  static const struct {
    const char* name;
    int length;
    char value;
  } entities[] = {{"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}};
  for (const auto& e : entities) {
    if (n > e.length || std::strncmp(text, e.name, size_t(n)) != 0) continue;
    if (n < e.length) return 0;
    *value = e.value;
    return 1;
  }
  if (n < 2 || text[1] != '#') return -1;
  const bool hex = n > 2 && (text[2] == 'x' || text[2] == 'X');
  int at = hex ? 3 : 2;
  int number = 0;
  int digits = 0;
  for (; at < n; at++) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    if (++digits > (hex ? 2 : 3)) return -1;
    number = number * (hex ? 16 : 10) + digit;
  }
  if (at == n) return 0;
  if (text[at] != ';' || !digits || number < 1 || number > 255) return -1;
  *value = number;
  return 1;
}

kess_xml_tag_stack_entry* new_entry(const char* text, kess_xml_tag_stack_entry* next) {
  auto* entry = new kess_xml_tag_stack_entry;
  std::strncpy(entry->name, text, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = 0;
  entry->next = next;
  return entry;
}

void free_stack(kess_xml_tag_stack_entry*& stack) {
  while (stack) {
    kess_xml_tag_stack_entry* next = stack->next;
    delete stack;
    stack = next;
  }
}

constexpr char bogus_end_tag[] = "_BOGUS_ENDING_TAG_";

// A closing tag read to be popped: the '/' and as much of the name as an
// open element keeps, so that the longest name kept still matches.
constexpr int closing_tag_size = int(sizeof(kess_xml_tag_stack_entry::name)) + 1;

// Reports a missing or zero-sized destination of the reader operation `where`.
bool usable_destination(const void* buffer, int size, const char* where) {
  const char* problem = !buffer ? ", NULL dest?" : size < 1 ? ", dest is too small?" : nullptr;
  if (!problem) return true;
  Buffer msg("Error in kess_xml_reader::");
  msg.add(where);
  msg.add(problem);
  notify(msg.get_text(), KESS_NOTIFY_BAD_ARGUMENT);
  return false;
}

}  // namespace

// ------------------------------------------------------------------ writer

kess_xml_writer::~kess_xml_writer() { free_stack(tag_stack); }

int kess_xml_writer::print(const char* text) {
  const int written = internal_print_function(text);
  if (written < 0 || size_t(written) != std::strlen(text)) {
    write_error = 1;
    return 0;
  }
  return written;
}

// Escapes in chunks so that a long value costs few sink calls.
void kess_xml_writer::print_escaped(const char* text) {
  char chunk[1024];
  size_t used = 0;
  for (const char* p = text; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const char* piece = nullptr;
    switch (c) {
      case '&': piece = "&amp;"; break;
      case '<': piece = "&lt;"; break;
      case '>': piece = "&gt;"; break;
      default: break;
    }
    // The longest piece, "&#255;", and the terminator always fit.
    if (used + 7 > sizeof chunk) {
      chunk[used] = 0;
      print(chunk);
      used = 0;
    }
    if (piece) {
      const size_t n = std::strlen(piece);
      std::memcpy(chunk + used, piece, n);
      used += n;
    } else if (!is_printable(c)) {
      // The reader takes only printable ASCII as it is: every other byte
      // becomes its decimal character reference.
      used += size_t(std::snprintf(chunk + used, sizeof chunk - used, "&#%u;", unsigned(c)));
    } else {
      chunk[used++] = *p;
    }
  }
  if (used) {
    chunk[used] = 0;
    print(chunk);
  }
}

int kess_xml_writer::print_standard_header() {
  return print("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
}

void kess_xml_writer::print_blank_line() { print("\n"); }

void kess_xml_writer::print_indent() {
  for (int i = 0; i < depth; i++) print("  ");
}

void kess_xml_writer::start_tag(const char* tag, int newline, const char* attributes) {
  if (!tag) {
    notify("Error in kess_xml_writer::write_tag(), NULL tag.", KESS_NOTIFY_BAD_ARGUMENT);
    return;
  }
  tag_stack = new_entry(tag, tag_stack);
  print_indent();
  print("<");
  print_escaped(tag);
  if (attributes) {
    print(" ");
    print(attributes);
  }
  print(newline ? ">\n" : ">");
  depth++;
}

void kess_xml_writer::write_string(const char* text) {
  if (!text) {
    notify("Error in kess_xml_writer::write_string(), NULL data.", KESS_NOTIFY_BAD_ARGUMENT);
    return;
  }
  print_escaped(text);
}

void kess_xml_writer::end_tag(const char* tag, int indent) {
  // An unbalanced end tag never takes the depth below 0.
  if (depth > 0) depth--;
  if (indent && depth >= 1) print_indent();
  print("</");
  if (!tag_stack) {
    notify("Error in kess_xml_writer::end_tag(), tag stack empty.", KESS_NOTIFY_BAD_ARGUMENT);
    print(bogus_end_tag);
  } else {
    kess_xml_tag_stack_entry* entry = tag_stack;
    tag_stack = entry->next;
    if (tag && std::strcmp(tag, entry->name) != 0)
      notify("Warning in kess_xml_writer::end_tag(), tried to close wrong tag.", KESS_NOTIFY_MALFORMED);
    print_escaped(entry->name);
    delete entry;
  }
  print(">\n");
}

void kess_xml_writer::write_isolated_tag(const char* tag, const char* attributes) {
  print_indent();
  print("<");
  write_string(tag);
  if (attributes) {
    print(" ");
    print(attributes);
  }
  print(" />\n");
}

void kess_xml_writer::write_cdata(const unsigned char* data, int length) {
  static const char digits[] = "0123456789abcdef";
  if (!data && length > 0) {
    notify("Error in kess_xml_writer::write_cdata(), NULL data.", KESS_NOTIFY_BAD_ARGUMENT);
    length = 0;
  }
  print("<![CDATA[\n");
  char row[32 * 2 + 2];
  int used = 0;
  for (int i = 0; i < length; i++) {
    row[used++] = digits[data[i] >> 4];
    row[used++] = digits[data[i] & 15];
    if ((i + 1) % 32 == 0 || i + 1 == length) {
      row[used++] = '\n';
      row[used] = 0;
      print(row);
      used = 0;
    }
  }
  print("]]>\n");
}

kess_xml_file_writer::kess_xml_file_writer(FILE* s) : stream(s) {
  if (!stream)
    notify("Error in kess_xml_file_writer::kess_xml_file_writer(), NULL file handle.", KESS_NOTIFY_STARTUP);
}

kess_xml_file_writer::~kess_xml_file_writer() = default;

int kess_xml_file_writer::internal_print_function(const char* text) {
  if (!stream) return -1;
  const int written = std::fprintf(stream, "%s", text);
  if (written < 0 || std::ferror(stream)) return -1;
  return written;
}

// ------------------------------------------------------------------ reader

kess_xml_reader::~kess_xml_reader() { free_stack(tag_stack); }

int kess_xml_reader::get_character() {
  const int c = internal_get_character_function();
  return c < 0 ? -1 : (c & 0xFF);
}

void kess_xml_reader::note_malformed(const char* text) {
  malformed = 1;
  notify(text, KESS_NOTIFY_MALFORMED);
}

void kess_xml_reader::note_malformed(const char* before, const char* value, const char* after) {
  malformed = 1;
  notify_quoted(before, value, after, KESS_NOTIFY_MALFORMED);
}

int kess_xml_reader::push_stack_entry(const char* text) {
  if (depth >= max_depth) {
    note_malformed("Warning in kess_xml_reader, elements nested too deeply - giving up on this document.");
    refused = 1;
    return 0;
  }
  tag_stack = new_entry(text, tag_stack);
  depth++;
  return 1;
}

int kess_xml_reader::pop_stack_entry(const char* text, const kess_xml_tag_stack_entry* expected) {
  if (text[0] == '/') {
    text++;
  } else {
    note_malformed("Warning in kess_xml_reader::pop_stack_entry() - got bad closing tag '", text, "'?");
  }
  kess_xml_tag_stack_entry* entry = tag_stack;
  if (!entry) {
    note_malformed("Warning in kess_xml_reader::pop_stack_entry() - closing tag '", text, "' with no open tag.");
    return 0;
  }
  tag_stack = entry->next;
  depth--;
  if (std::strcmp(entry->name, text) != 0) {
    Buffer msg("Warning in kess_xml_reader::pop_stack_entry() - popped tag '");
    msg.add(text);
    msg.add("' did not match expected tag '");
    msg.add(entry->name);
    msg.add("'.");
    note_malformed(msg.get_text());
  }
  const int was_expected = entry == expected;
  delete entry;
  return was_expected;
}

int kess_xml_reader::read_block(char* buffer, int size, int tag_mode) {
  if (!usable_destination(buffer, size, "read_block()")) return 0;
  // Escapes are decoded as the run comes in, so that the buffer's size bounds
  // the decoded text: whatever the writer wrote from at most size - 1 bytes
  // reads back whole, however long its escaped form. Once the buffer is full
  // the rest of the run is read and dropped unexamined.
  int stored = 0;
  bool bad = false;
  // An escape begun and not yet whole ("&", "&#23", "&am"); six at most.
  char escape[8];
  int pending = 0;
  const auto store = [&](char c) {
    if (stored < size - 1) buffer[stored++] = c;
  };
  // The pending characters are no escape: the '&' stands for itself and the
  // characters after it (letters, digits, '#') are plain text.
  const auto give_up_escape = [&] {
    note_malformed("Warning in kess_xml_reader::compact_string(), unknown '&' conversion found?");
    for (int i = 0; i < pending; i++) store(escape[i]);
    pending = 0;
  };
  int c;
  for (;;) {
    c = get_character();
    if (c < 0 || c == '<' || c == '>') break;
    if (stored >= size - 1) continue;
    if (pending) {
      escape[pending++] = char(c);
      int value = 0;
      const int status = escape_status(escape, pending, &value);
      if (status == 0) continue;
      if (status == 1) {
        store(char(value));
        pending = 0;
        continue;
      }
      // The character that ended it is taken on its own below.
      pending--;
      give_up_escape();
      if (stored >= size - 1) continue;
    }
    if (c == '&') {
      escape[pending++] = '&';
      continue;
    }
    if (!is_printable(c)) bad = true;
    store(char(c));
  }
  if (pending && c >= 0) give_up_escape();
  buffer[stored] = 0;
  if (c < 0) {
    note_malformed("Warning in kess_xml_reader::read_block(), file corruption - got EOF before trailing bracket.");
    return 0;
  }
  if (tag_mode && c == '<')
    note_malformed("Warning in kess_xml_reader::read_block(), got second open bracket?");
  if (!tag_mode && c == '>')
    note_malformed("Warning in kess_xml_reader::read_block(), got second closing bracket?");
  if (bad) {
    // A written document escapes every such byte.
    malformed = 1;
    return 0;
  }
  return 1;
}

int kess_xml_reader::skip_past_open_bracket() {
  int c;
  do {
    c = get_character();
  } while (c >= 0 && c != '<');
  return c >= 0;
}

int kess_xml_reader::read_tag(char* buffer, int size) {
  if (!usable_destination(buffer, size, "read_tag()")) return 0;
  buffer[0] = 0;
  if (refused) return 0;
  if (!skip_past_open_bracket()) return 0;
  if (!read_block(buffer, size, 1)) return 0;
  if (buffer[0] == '/') {
    pop_stack_entry(buffer);
    return 0;
  }
  return push_stack_entry(buffer);
}

int kess_xml_reader::read_data(char* buffer, int size) {
  if (!usable_destination(buffer, size, "read_data(char[])")) return 0;
  if (refused) {
    buffer[0] = 0;
    return 0;
  }
  if (!read_block(buffer, size, 0)) return 0;
  char closing[closing_tag_size];
  read_block(closing, sizeof closing, 1);
  pop_stack_entry(closing);
  return 1;
}

int kess_xml_reader::read_data(int* value) {
  if (!value) {
    notify("Error in kess_xml_reader::read_data(int), NULL dest?", KESS_NOTIFY_BAD_ARGUMENT);
    return 0;
  }
  if (refused) return 0;
  char text[100];
  if (!read_block(text, sizeof text, 0)) return 0;
  int result = 0;
  if (is_int(text, value)) {
    result = 1;
  } else {
    note_malformed("Warning in kess_xml_reader::read_data(int) - got non-number'", text, "'.");
  }
  char closing[closing_tag_size];
  read_block(closing, sizeof closing, 1);
  pop_stack_entry(closing);
  return result;
}

int kess_xml_reader::read_cdata(unsigned char* buffer, int size) {
  if (!usable_destination(buffer, size, "read_cdata()")) return 0;
  if (refused) return 0;
  if (!skip_past_open_bracket()) return 0;
  static const char header[] = "![CDATA[";
  const int header_length = size - 1 < 8 ? size - 1 : 8;
  char got[9];
  int c;
  for (int i = 0; i < header_length; i++) {
    c = get_character();
    if (c < 0) return 0;
    got[i] = char(c);
  }
  got[header_length] = 0;
  if (std::strcmp(got, header) != 0) {
    note_malformed("Warning in kess_xml_reader::read_cdata(), did not get ![CDATA[ header.");
    return 0;
  }
  int stored = 0;
  int high = -1;
  while (stored < size) {
    c = get_character();
    if (c < 0) return 0;
    if (c == '<' || c == '>') break;
    int nibble;
    if (c >= '0' && c <= '9')
      nibble = c - '0';
    else if (c >= 'a' && c <= 'f')
      nibble = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      nibble = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = nibble;
    } else {
      buffer[stored++] = (unsigned char)((high << 4) | nibble);
      high = -1;
    }
  }
  skip_data();
  return stored;
}

void kess_xml_reader::skip_data() {
  if (!tag_stack) {
    notify("Error in kess_xml_reader::skip_data() - you must read at least the opening tag before skipping data.",
           KESS_NOTIFY_BAD_ARGUMENT);
    return;
  }
  const kess_xml_tag_stack_entry* target = tag_stack;
  char tag[closing_tag_size];
  while (!refused) {
    if (!skip_chunk()) {
      note_malformed("Warning in kess_xml_reader::skip_data() - unable to read chunk?");
      return;
    }
    if (!read_block(tag, sizeof tag, 1)) {
      note_malformed("Warning in kess_xml_reader::skip_data() - unable to read block?");
      return;
    }
    if (tag[0] == '!') continue;
    if (tag[0] == '/') {
      // The element is done when its own entry is popped, matching or not.
      if (pop_stack_entry(tag, target)) return;
    } else {
      push_stack_entry(tag);
    }
  }
}

int kess_xml_reader::skip_chunk() {
  for (;;) {
    const int c = get_character();
    if (c < 0) return 0;
    if (c == '<') return 1;
    if (c == '>') note_malformed("Warning in kess_xml_reader::skip_chunk(), got closing bracket?");
  }
}

// Checks one attribute value: blanks, '=', blanks, a quoted value, blanks.
// Returns the text after it, or null after reporting what was missing.
static const char* skip_header_attribute(const char* p, const char* name) {
  while (*p == ' ' || *p == '\t') p++;
  Buffer msg("Warning in kess_xml_reader::check_xml_header_string(), '");
  msg.add(name);
  msg.add("' tag found, but no ");
  if (*p != '=') {
    msg.add(name);
    msg.add(".");
    notify(msg.get_text(), KESS_NOTIFY_PEER);
    return nullptr;
  }
  p++;
  while (*p == ' ' || *p == '\t') p++;
  if (*p != '"') {
    msg.add_printf("opening %s quote.", name);
    notify(msg.get_text(), KESS_NOTIFY_PEER);
    return nullptr;
  }
  p++;
  while (*p && *p != '"' && *p != '\n' && *p != '\r') p++;
  if (*p != '"') {
    msg.add_printf("closing %s quote.", name);
    notify(msg.get_text(), KESS_NOTIFY_PEER);
    return nullptr;
  }
  p++;
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

int kess_xml_reader::check_xml_header_string(const char* line) {
  constexpr char prefix[] = "Warning in kess_xml_reader::check_xml_header_string(), ";
  if (!line || !wordcmp(line, "<?xml")) {
    notify_quoted(prefix, "missing opening '<?xml' tag.", "", KESS_NOTIFY_PEER);
    return 0;
  }
  const char* p = next_arg(line);
  if (!p) {
    notify_quoted(prefix, "didn't get either version or encoding.", "", KESS_NOTIFY_PEER);
    return 0;
  }
  bool got_version = false;
  bool got_encoding = false;
  while (*p && *p != '\n' && *p != '\r') {
    if (std::strncmp(p, "version", 7) == 0) {
      p = skip_header_attribute(p + 7, "version");
      got_version = true;
    } else if (std::strncmp(p, "encoding", 8) == 0) {
      p = skip_header_attribute(p + 8, "encoding");
      got_encoding = true;
    } else {
      notify_quoted(prefix, "unknown tag found.", "", KESS_NOTIFY_PEER);
      return 0;
    }
    if (!p) return 0;
    if (p[0] == '?' && p[1] == '>') break;
  }
  if (got_version && got_encoding) return 1;
  if (!got_version && !got_encoding) {
    notify_quoted(prefix, "didn't get either version or encoding.", "", KESS_NOTIFY_PEER);
  } else {
    notify_quoted(prefix, got_version ? "didn't get encoding." : "didn't get version.", "", KESS_NOTIFY_PEER);
  }
  return 0;
}

kess_xml_file_reader::kess_xml_file_reader(FILE* s) : stream(s) {
  if (!stream)
    notify("Error in kess_xml_file_reader::kess_xml_file_reader(), NULL file handle.", KESS_NOTIFY_STARTUP);
}

kess_xml_file_reader::~kess_xml_file_reader() = default;

int kess_xml_file_reader::internal_get_character_function() {
  if (!stream) return -1;
  return std::fgetc(stream);
}
