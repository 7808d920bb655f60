// Stream parser for the game server's byte stream.
//
// Wire forms (names and data are 8-bit text, nothing is escaped):
//   ';' 's' name ';' data ';' 'e' name ';'   a tag with data; the data ends at
//                                             its first ';', CRs in it are dropped
//   ';' 't' name ';'                          a tag without data
//   ';' ';'                                   one literal ';' in the text
//   ';' other                                 both bytes shown as text (logged)
//   IAC DO ECHO / IAC DONT ECHO               show / hide the player's typing
//   IAC WILL|WONT ECHO, other IAC sequences   ignored; no telnet reply is sent
//   BEL                                       rings the bell, not shown
#include "socket_protocol.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kess_byte_scan.h"
#include "kess_debug_log.h"

// The text gathered during one call; handed on when full, before any
// non-text event and at the end of the block. While the run is one stretch
// of the block it is handed on from the block itself, without a copy.
struct kess_stream_parser::text_run {
  explicit text_run(kess_stream_sink* sink) : sink(sink) {}
  void add(char c) {
    own_copy();
    bytes[count++] = c;
    if (count == max_text_run) flush();
  }
  // Appends n bytes of the block at p.
  void add_stretch(const char* p, int n) {
    while (n > 0) {
      if (count == 0) {
        direct = p;
      } else if (!direct || direct + count != p) {
        own_copy();
      }
      const int room = max_text_run - count;
      const int take = n < room ? n : room;
      if (!direct) std::memcpy(bytes + count, p, size_t(take));
      count += take;
      p += take;
      n -= take;
      if (count == max_text_run) flush();
    }
  }
  void flush() {
    if (count > 0) sink->stream_text(direct ? direct : bytes, count);
    count = 0;
    direct = nullptr;
  }
  // The run goes on in its own buffer.
  void own_copy() {
    if (!direct) return;
    std::memcpy(bytes, direct, size_t(count));
    direct = nullptr;
  }
  kess_stream_sink* sink;
  int count = 0;
  const char* direct = nullptr;  // the run's bytes in the block, while it is one stretch of it
  char bytes[max_text_run];
};

namespace {

// The length of the stretch of text bytes (all but ';', BEL and IAC) at the
// start of the n bytes at p.
int text_stretch(const unsigned char* p, int n) {
  using namespace kess_byte_scan;
  return static_cast<int>(stretch(
      p, size_t(n),
      [](uint64_t x) { return any_equal(x, ';') | any_equal(x, kess_stream_parser::BEL) | any_equal(~x, 0); },
      [](unsigned char b) { return b != ';' && b != kess_stream_parser::BEL && b != kess_stream_parser::IAC; }));
}

}  // namespace

void kess_stream_parser::warn(const char* format, ...) {
  if (kess_client_debug_log_level.load(std::memory_order_relaxed) < 2) return;
  char text[3 * sizeof(kess_log_text)];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  sink->stream_warning(text);
}

// Logs a stray ';' with the block it came in, escaped and cut; once per block.
void kess_stream_parser::warn_stray_semicolon(const char* block, int len) {
  if (stray_warned) return;
  stray_warned = true;
  if (kess_client_debug_log_level.load(std::memory_order_relaxed) < 2) return;
  sink->stream_warning("Warning in kess_mw::process_socket_data(), semicolon found?\n");
  kess_log_text shown;
  warn("Current string data ->%s<-\n", kess_log_escape(shown, block, len));
}

bool kess_stream_parser::add_name_char(char* name, char c, const char* kind) {
  if (tag_pos < 0 || tag_pos > max_name) tag_pos = 0;  // the position is public; never trust it
  name[tag_pos++] = c;
  name[tag_pos] = 0;
  if (tag_pos <= max_name) return true;
  kess_log_text shown;
  warn("Warning in kess_mw::process_socket_data(), %s tag '%s' too long?\n", kind, kess_log_escape(shown, name));
  tag_pos = 0;
  name[0] = 0;
  parse_state = state_text;
  return false;
}

void kess_stream_parser::handle_semicolon_byte(unsigned char c, text_run& run, const char* block, int len) {
  kess_log_text shown;
  switch (c) {
    case ';':
      run.add(';');
      parse_state = state_text;
      break;
    case 's':
    case 't':
      if (start_tag_name[0])
        warn("Warning in kess_mw::process_socket_data(), double start tags?  Previous was '%s'.\n",
             kess_log_escape(shown, start_tag_name));
      tag_pos = 0;
      start_tag_name[0] = 0;
      end_tag_name[0] = 0;
      parse_state = c == 's' ? state_start_name : state_oneshot_name;
      break;
    case 'e':
      if (end_tag_name[0])
        warn("Warning in kess_mw::process_socket_data(), double end tags?  Previous was '%s'.\n",
             kess_log_escape(shown, end_tag_name));
      if (!start_tag_name[0])
        warn("Warning in kess_mw::process_socket_data(), end tag '%s' without start tag.\n",
             kess_log_escape(shown, end_tag_name));
      tag_pos = 0;
      end_tag_name[0] = 0;
      parse_state = state_end_name;
      break;
    default:
      warn_stray_semicolon(block, len);
      run.add(';');
      run.add(char(c));
      parse_state = state_text;
      break;
  }
}

int kess_stream_parser::process(const char* data, int len) {
  if (!data || len <= 0) return 0;
  stray_warned = false;
  stop_requested = false;
  text_run run(sink);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  int i = 0;
  while (i < len) {
    if (parse_state == state_text) {
      // Plain text is the bulk of the stream: take it in stretches.
      const int n = text_stretch(p + i, len - i);
      run.add_stretch(data + i, n);
      i += n;
      if (i == len) break;
    }
    unsigned char c = p[i++];
    switch (parse_state) {
      case state_text:
        if (c == ';') {
          run.flush();
          parse_state = state_after_semicolon;
        } else if (c == BEL) {
          sink->stream_bell();
        } else {  // IAC
          run.flush();
          parse_state = state_after_iac;
        }
        break;
      case state_after_iac:
        if (c >= WILL && c <= DONT) {
          telnet_command = c;
          parse_state = state_telnet_option;
        } else {
          parse_state = state_text;
        }
        break;
      case state_telnet_option:
        if (c == TELOPT_ECHO) {
          run.flush();
          if (telnet_command == DO) {
            sink->stream_local_echo(1);
          } else if (telnet_command == DONT) {
            sink->stream_text("\n", 1);
            sink->stream_local_echo(0);
          }
        }
        parse_state = state_text;
        break;
      case state_after_semicolon:
        handle_semicolon_byte(c, run, data, len);
        break;
      case state_start_name:
        if (c == ';') {
          tag_pos = 0;
          parse_state = state_tag_data;
        } else {
          add_name_char(start_tag_name, char(c), "tqs");
        }
        break;
      case state_end_name:
        if (c == ';') {
          if (std::strcmp(end_tag_name, start_tag_name) != 0) {
            kess_log_text end_shown, start_shown;
            warn("Warning kess_mw::process_socket_data(), tqe tag '%s' does not match tqs tag '%s'.\n",
                 kess_log_escape(end_shown, end_tag_name), kess_log_escape(start_shown, start_tag_name));
          }
          tag_pos = 0;
          start_tag_name[0] = 0;
          end_tag_name[0] = 0;
          parse_state = state_text;
        } else {
          add_name_char(end_tag_name, char(c), "tqe");
        }
        break;
      case state_tag_data:
        if (c == '\r') break;
        if (c == ';') {
          tag_data[tag_pos] = 0;
          sink->stream_tag(start_tag_name, tag_data, tag_pos);
          parse_state = state_after_semicolon;
          if (stop_requested) return finish(run, i);
          break;
        }
        if (tag_pos < 0 || tag_pos > max_data) tag_pos = 0;
        tag_data[tag_pos++] = char(c);
        if (tag_pos > max_data) {
          warn("Warning in kess_mw::process_socket_data(), tagged data was too long, discarding.\n");
          tag_pos = 0;
          tag_data[0] = 0;
          end_tag_name[0] = 0;
          parse_state = state_text;
        }
        break;
      case state_oneshot_name:
        if (c == ';') {
          sink->stream_tag(start_tag_name, "", 0);
          tag_pos = 0;
          start_tag_name[0] = 0;
          parse_state = state_text;
          if (stop_requested) return finish(run, i);
        } else {
          add_name_char(start_tag_name, char(c), "tqt");
        }
        break;
      default:
        // A state set from outside that the parser does not know: start over.
        parse_state = state_text;
        break;
    }
  }
  return finish(run, len);
}

int kess_stream_parser::finish(text_run& run, int taken) {
  run.flush();
  stop_requested = false;
  return taken;
}
