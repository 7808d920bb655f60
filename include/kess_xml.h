// The small XML dialect of the settings files: a writer and a pull reader.
//
// The writer emits start tags, escaped text, end tags, empty ("isolated")
// elements and hexadecimal binary blocks, indented by two blanks per level.
// The reader hands its caller one tag or one text at a time and keeps a stack
// of the open tags, so that it can tell where an element ends and skip whole
// elements it does not know. Besides the entities &lt; &gt; &amp; the
// writer escapes every byte outside printable ASCII as its decimal character
// reference ("&#9;", "&#233;"), which the reader decodes (also in the "&#xE9;"
// form), so that any text without NUL bytes reads back as it was written;
// raw bytes outside printable ASCII are not read. The reader decodes as it
// reads and its buffer sizes count decoded bytes, so a text of N bytes reads
// back whole into a buffer of N + 1, whatever its escaped length. Attributes
// stay part of the tag text.
//
// Both sides work over an abstract character sink or source; the file forms
// borrow an open stdio stream and never close it. Diagnostics go through
// library_code_notify (module KESS_MODULE_XML).
#pragma once

#include <cstdio>

// One open element: its tag text (at most 999 characters) and the next older one.
struct kess_xml_tag_stack_entry {
  char name[1000];
  kess_xml_tag_stack_entry* next;
};

class kess_xml_writer {
 public:
  kess_xml_writer() = default;
  virtual ~kess_xml_writer();
  kess_xml_writer(const kess_xml_writer&) = delete;
  kess_xml_writer& operator=(const kess_xml_writer&) = delete;

  // The XML declaration line; returns the number of characters written (0 on failure).
  int print_standard_header();
  void print_blank_line();
  // Two blanks per open element.
  void print_indent();
  // Opens an element: indentation, "<tag attributes>", and a newline when asked.
  void start_tag(const char* tag, int newline, const char* attributes);
  // Element text with '&', '<', '>' and every byte outside printable ASCII escaped.
  void write_string(const char* text);
  // Closes the newest open element ("</name>" and a newline); the name written is
  // always the popped one. With indent set the end tag is indented.
  void end_tag(const char* tag, int indent);
  // An empty element "<tag attributes />" on a line of its own.
  void write_isolated_tag(const char* tag, const char* attributes);
  // A binary block as lower-case hexadecimal, 32 bytes per row.
  void write_cdata(const unsigned char* data, int length);

  int get_depth() const { return depth; }
  // 1 once any write failed (a short or refused write to the sink); never cleared.
  int has_write_error() const { return write_error; }

 protected:
  // Emits the text as it is; returns the number of characters written, or a
  // negative value when the sink refused it.
  virtual int internal_print_function(const char* text) = 0;

 private:
  int print(const char* text);
  void print_escaped(const char* text);

  int depth = 0;
  kess_xml_tag_stack_entry* tag_stack = nullptr;
  int write_error = 0;
};

class kess_xml_file_writer : public kess_xml_writer {
 public:
  explicit kess_xml_file_writer(FILE* stream);
  ~kess_xml_file_writer() override;

 protected:
  int internal_print_function(const char* text) override;

 private:
  FILE* stream;
};

class kess_xml_reader {
 public:
  // Deepest nesting the reader follows; a deeper document is refused as malformed.
  static constexpr int max_depth = 256;

  kess_xml_reader() = default;
  virtual ~kess_xml_reader();
  kess_xml_reader(const kess_xml_reader&) = delete;
  kess_xml_reader& operator=(const kess_xml_reader&) = delete;

  // 1 when the line is an acceptable XML declaration (version and encoding).
  int check_xml_header_string(const char* line);
  // 1 with the text of an opening tag in buffer; 0 at a closing tag (consumed
  // and popped), at the end of the input, or on failure.
  int read_tag(char* buffer, int size);
  // 1 with the element's decoded text; consumes the element's closing tag.
  // The size bounds the decoded text (at most size - 1 bytes are kept, the
  // rest of a longer text is dropped), never its escaped form: a text the
  // writer wrote from at most size - 1 bytes reads back whole.
  int read_data(char* buffer, int size);
  // 1 with the element's integer (clamped to the int range); consumes the closing tag.
  int read_data(int* value);
  // Number of bytes decoded from a hexadecimal block; 0 on failure.
  int read_cdata(unsigned char* buffer, int size);
  // Skips to the end of the element most recently opened.
  void skip_data();
  // 1 after moving past the next '<', 0 at the end of the input.
  int skip_chunk();

  int get_depth() const { return depth; }
  // 1 once the reader met anything a written document never holds: a byte
  // outside printable ASCII, an unknown entity, a missing, stray or
  // mismatched bracket or tag, the end of the input inside a tag or text, a
  // non-number where a number was asked for, nesting too deep. A document
  // that merely ends with elements still open is told by get_depth().
  int met_malformed_data() const { return malformed; }

 protected:
  // The next character as 0..255, or -1 at the end of the input.
  virtual int internal_get_character_function() = 0;

 private:
  int get_character();
  // Reads up to and including the next '<'; 0 at the end of the input.
  int skip_past_open_bracket();
  // One run of text up to the next '<' or '>', its escapes decoded; at most
  // size - 1 decoded bytes are kept.
  int read_block(char* buffer, int size, int tag_mode);
  // Report malformed data and remember that the document held some.
  void note_malformed(const char* text);
  void note_malformed(const char* before, const char* value, const char* after);
  int push_stack_entry(const char* text);
  // Pops the newest entry; returns 1 when the popped entry was `expected`
  // (compared by identity), 0 otherwise.
  int pop_stack_entry(const char* closing_tag_text, const kess_xml_tag_stack_entry* expected = nullptr);

  kess_xml_tag_stack_entry* tag_stack = nullptr;
  int depth = 0;
  // Set when the document nests too deeply; every later read then gives 0.
  int refused = 0;
  int malformed = 0;
};

class kess_xml_file_reader : public kess_xml_reader {
 public:
  explicit kess_xml_file_reader(FILE* stream);
  ~kess_xml_file_reader() override;

 protected:
  int internal_get_character_function() override;

 private:
  FILE* stream;
};
