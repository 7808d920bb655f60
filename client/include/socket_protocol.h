// The game server's stream split into text runs, tags and telnet echo control.
//
// The parser only reports what it finds to a sink; the main frame connects the
// sink to its displays, the tag dispatcher and the command line. Its state
// survives between blocks, so a tag or telnet sequence may arrive in any
// number of reads.
#pragma once

#include <cstdint>

// Receives what the stream parser finds, in stream order.
class kess_stream_sink {
 public:
  virtual ~kess_stream_sink() = default;
  // A run of plain text (at most kess_stream_parser::max_text_run bytes).
  virtual void stream_text(const char* text, int count) = 0;
  // A completed tag; data is NUL-terminated after `length` bytes.
  virtual void stream_tag(const char* name, const char* data, int length) = 0;
  // The server's IAC DO ECHO (on = 1) and IAC DONT ECHO (on = 0).
  virtual void stream_local_echo(int on) = 0;
  // A BEL byte in the text.
  virtual void stream_bell() = 0;
  // A protocol warning, already formatted as one or more log lines. Only
  // called while the debug level is 2 or above.
  virtual void stream_warning(const char* text) = 0;
};

class kess_stream_parser {
 public:
  // Parser states.
  enum {
    state_text = 1,            // plain text; ';' -> 20, IAC -> 10
    state_after_iac = 10,      // the byte after IAC; WILL..DONT -> 11, else -> 1
    state_telnet_option = 11,  // the option byte after IAC WILL/WONT/DO/DONT -> 1
    state_after_semicolon = 20,  // ';' -> text ';', 's' -> 21, 't' -> 30, 'e' -> 22, else text
    state_start_name = 21,     // start tag name up to ';' -> 23
    state_end_name = 22,       // end tag name up to ';' -> 1
    state_tag_data = 23,       // tag data up to ';' (dispatched) -> 20
    state_oneshot_name = 30,   // name of a tag without data up to ';' (dispatched) -> 1
  };

  static constexpr int max_name = 63;         // longest accepted tag name
  static constexpr int max_data = 14999;      // longest accepted tag data
  static constexpr int max_text_run = 2560;   // text is handed on in runs of at most this

  static constexpr unsigned char IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254;
  static constexpr unsigned char TELOPT_ECHO = 1;
  static constexpr unsigned char BEL = 7;

  explicit kess_stream_parser(kess_stream_sink* sink) : sink(sink) {}

  // Splits one block read from the server; text runs are flushed at its end.
  // Returns the number of bytes taken: len, or fewer when stop_after_tag()
  // was called during the call. The bytes not taken are the caller's to pass
  // in again, first, before anything read after them.
  int process(const char* data, int len);

  // Asks the running process() call to return right after the tag being
  // dispatched (called from the sink's stream_tag). The request lasts only
  // for that call: the stop is checked where a tag ends, never per byte.
  void stop_after_tag() { stop_requested = true; }

  // Back to plain text with both tag names emptied (the position and data are
  // left; the next tag resets them).
  void reset_to_text() {
    parse_state = state_text;
    start_tag_name[0] = 0;
    end_tag_name[0] = 0;
  }

  int parse_state = state_text;
  uint8_t telnet_command = 0;
  char start_tag_name[max_name + 2] = {};
  char end_tag_name[max_name + 2] = {};
  int tag_pos = 0;
  char tag_data[max_data + 1] = {};

 private:
  struct text_run;
  void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void warn_stray_semicolon(const char* block, int len);
  // Appends c to a name; on reaching 64 characters warns and drops the name.
  bool add_name_char(char* name, char c, const char* kind);
  void handle_semicolon_byte(unsigned char c, text_run& run, const char* block, int len);
  // The end of a call: the run handed on, a stop request spent; returns taken.
  int finish(text_run& run, int taken);

  kess_stream_sink* sink;
  bool stray_warned = false;  // the stray-';' note of this block was written
  bool stop_requested = false;  // return from process() after the tag just dispatched
};
