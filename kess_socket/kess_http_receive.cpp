// HTTP engine: construction and the receive path (line splitting, first line
// and header fields, body framing, message completion).
//
// Receive states:
//   idle       no head in progress; empty lines are skipped; a non-empty
//              line starts a head                       -> head
//   head       header lines until an empty line         -> body or idle
//   body       Content-Length bytes, or every byte until the owner reports
//              the close                                -> idle
//   chunked    chunk_state 1, 2 or 3 below, until the zero-size chunk -> idle
//   closing    server after queueing a 400: input swallowed -> failed
//   failed     every later call returns -1
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kess_http_data_processor.h"
#include "kess_http_internal.h"
#include "kess_string.h"

using namespace kess_http_detail;

namespace {

// Chunked body decoding.
enum chunk_states {
  // A chunk_state of 0 means the body is not chunked. clear_per_message_fields sets 0, and a
  // chunked Transfer-Encoding sets CHUNK_SIZE_LINE.
  CHUNK_SIZE_LINE = 1,  // waits for a hex size line; 0 ends the body, else -> CHUNK_DATA
  CHUNK_DATA = 2,       // passes chunk_remaining bytes on             -> CHUNK_DATA_END
  CHUNK_DATA_END = 3,   // waits for the empty line after the data     -> CHUNK_SIZE_LINE
};

// Interim responses carry no body and do not trigger a close requested by Connection: close.
bool is_1xx(int status) { return status >= 100 && status <= 199; }

// Points past the first word of s and the blanks after it ("" when none).
const char* value_after_first_word(const char* s) {
  // Example: "Content-Length:   42" yields "42".
  s = skip_blanks(s);
  while (*s && !is_blank(*s)) s++;
  return skip_blanks(s);
}

// Decimal Content-Length: digits with an optional sign, anything after them
// ignored. Refuses a negative value and one beyond the int range.
int parse_content_length(const char* v, int* out) {
  // Examples: "+12" gives 12, "12abc" gives 12, "-0" gives 0, "-5" is refused, and "2147483648" is
  // refused.
  const char* p = v;
  bool negative = false;
  if (*p == '+') {
    p++;
  } else if (*p == '-') {
    // A sign with no digit after it, such as "-" or "-x", is refused.
    if (!std::isdigit(static_cast<unsigned char>(p[1]))) return 0;
    negative = true;
    p++;
  } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
    return 0;
  }
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); p++) {
    value = value * 10 + (*p - '0');
    // The bound is checked after each digit, so the long long never exceeds INT_MAX * 10 + 9.
    if (value > INT_MAX) return 0;
  }
  if (negative && value > 0) return 0;
  *out = int(value);
  return 1;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Chunk size: leading white space skipped, an optional "0x", hex digits;
// an extension after the digits is ignored. Refuses sizes beyond the int range.
int parse_chunk_size(const char* s, int* out) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  if (*s == '+') s++;
  // "0x" is skipped only when a hex digit follows, so a lone "0" still parses as the last chunk.
  // Examples: "0x1A" and "1a;ext" both give 26.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hex_digit(s[2]) >= 0) s += 2;
  if (hex_digit(*s) < 0) return 0;
  long long value = 0;
  for (; hex_digit(*s) >= 0; s++) {
    value = value * 16 + hex_digit(*s);
    if (value > INT_MAX) return 0;
  }
  *out = int(value);
  return 1;
}

// Replaces ',' and ';' by blanks so that the value splits into words.
void commas_to_blanks(char* s) {
  for (; *s; s++)
    if (*s == ',' || *s == ';') *s = ' ';
}

// Everything a receive step may change; a step that consumes nothing must
// change some of it, or the receive loop would spin.
struct rx_progress {
  // line_length is included so that a step which only appends to the line still counts as
  // progress.
  int in_header, in_body, chunk_state, line_complete, previous_byte, header_lines, failed, closing, line_length;
  bool operator==(const rx_progress& o) const {
    return in_header == o.in_header && in_body == o.in_body && chunk_state == o.chunk_state &&
           line_complete == o.line_complete && previous_byte == o.previous_byte && header_lines == o.header_lines &&
           failed == o.failed && closing == o.closing && line_length == o.line_length;
  }
};

rx_progress progress_of(const kess_http_data_processor_oline& e) {
  return {e.in_header,    e.in_body, e.chunk_state, e.line_complete,         e.previous_byte,
          e.header_lines, e.failed,  e.closing,     e.line.get_length()};
}

}  // namespace

// Authentication fields and cookie_prefix are emptied only here; reset leaves them, so they
// survive a reset.
kess_http_data_processor_oline::kess_http_data_processor_oline()
    : owner(nullptr),
      connection_close_callback(nullptr),
      message_received_callback(nullptr),
      content_body_received_callback(nullptr),
      content_data_received_callback(nullptr),
      content_body_get_tx_data_callback(nullptr),
      received_cookies(nullptr),
      outgoing_cookies(nullptr) {
  auth_user[0] = 0;
  auth_password[0] = 0;
  cookie_prefix[0] = 0;
  reset();
}

kess_http_data_processor_oline::~kess_http_data_processor_oline() {
  delete_cookie_list(&received_cookies);
  delete_cookie_list(&outgoing_cookies);
}

// Unlinks each node before deleting it, which leaves *list null.
void kess_http_data_processor_oline::delete_cookie_list(kess_http_cookie** list) {
  while (*list) {
    kess_http_cookie* c = *list;
    *list = c->next;
    delete c;
  }
}

// Clears what one message head sets, so values from a previous message cannot carry over. A
// content_length of -1 means the field is absent.
void kess_http_data_processor_oline::clear_per_message_fields() {
  receive_chunked = 0;
  chunk_state = 0;
  chunk_remaining = 0;
  version_text[0] = 0;
  transfer_encoding[0] = 0;
  content_type[0] = 0;
  reason[0] = 0;
  method[0] = 0;
  host[0] = 0;
  path[0] = 0;
  args[0] = 0;
  first_line.clear();
  version = KESS_HTTP_VERSION_UNKNOWN;
  expect_continue = 0;
  content_type_index = 0;
  status = 0;
  content_length = -1;
}

void kess_http_data_processor_oline::clear_message_header_fields() {
  clear_per_message_fields();
  header_lines = 0;
  head_bytes = 0;
  in_header = 0;
}

// Full reset: role and close flags, the partial line, both cookie lists and queued output.
// Authentication fields and cookie_prefix are kept.
void kess_http_data_processor_oline::reset() {
  send_expect_continue = 0;
  use_http_1_0 = 0;
  allow_chunked_send = 0;
  failed = 0;
  closing = 0;
  client_role = 0;
  tx_body_remaining = 0;
  close_after_send = 0;
  close_after_receive = 0;
  close_requested = 0;
  send_chunked = 0;
  in_body = 0;
  body_received = 0;
  sent_method[0] = 0;
  line.clear();
  line_complete = 0;
  previous_byte = 0;
  clear_message_header_fields();
  delete_cookie_list(&received_cookies);
  delete_cookie_list(&outgoing_cookies);
  tx_queue.clear();
}

// ---------------------------------------------------------------- lines

// Lines end at CRLF, LFCR, a lone CR or a lone LF. A lone CR or LF is known
// only when the next byte arrives; that byte is then left for the next line.
int kess_http_data_processor_oline::read_line(const unsigned char* data, int len) {
  // Returns the number of bytes consumed. Example: "ab\r\ncd" consumes 4 and completes "ab". With
  // "ab\nc", the first call consumes 3 without completing. The next call sees 'c' after '\n',
  // completes the line and returns 0, which is a zero-byte step the caller must accept. "\n\r"
  // counts as one pair.
  int i = 0;
  while (i < len) {
    const int c = data[i];
    if ((c == '\n' && previous_byte == '\r') || (c == '\r' && previous_byte == '\n')) {
      i++;
      line_complete = 1;
      previous_byte = 0;
      return i;
    }
    if (previous_byte == '\r' || previous_byte == '\n') {
      line_complete = 1;
      previous_byte = 0;
      return i;
    }
    i++;
    if (c != '\r' && c != '\n') line.add_char(char(c));  // cut at 5999 characters
    previous_byte = c;
  }
  return i;
}

// ---------------------------------------------------------------- receiving

int kess_http_data_processor_oline::process_rx_data_block(const unsigned char* data, int len) {
  // Feeds steps until the block is used up. It returns 1 when all of the block is consumed, 0 once
  // closing begins and -1 on failure.
  if (!data || len < 1) return -1;
  int done = 0;
  while (done < len) {
    const rx_progress before = progress_of(*this);
    const int n = process_rx_data_block_internal(data + done, len - done);
    if (n < 0) return -1;
    // A step may consume nothing only if it changed state, for example when a lone CR or LF
    // completes a line. A zero step with no change would repeat forever.
    if (n == 0) {
      if (closing) return 0;
      if (progress_of(*this) == before) {
        library_code_notify("Error in kess_http_data_processor_oline::process_rx_data_block(), receive step made no "
                            "progress.",
                            KESS_NOTIFY_BAD_ARGUMENT, KESS_MODULE_HTTP);
        failed = 1;
        return -1;
      }
    }
    done += n;
  }
  return 1;
}

int kess_http_data_processor_oline::process_rx_data_block_internal(const unsigned char* data, int len) {
  // failed stays set, so every later call fails.
  if (!data || len < 1 || failed) return -1;
  if (closing) return len;
  // Body bytes skip line splitting entirely.
  if (in_body) return receive_chunked ? receive_chunked_body(data, len) : receive_body_by_length(data, len);

  const int n = read_line(data, len);
  // An incomplete line stays in line until more bytes arrive.
  if (!line_complete) return n;
  if (line.get_length() > 0) {
    header_lines++;
    // The first line of a head starts a new byte count. The +2 counts the terminator, so "Host: a"
    // adds 9.
    if (!in_header) head_bytes = 0;
    head_bytes += line.get_length() + 2;
    // Past the bounds, the line is treated as malformed without being parsed.
    const int result = head_within_bounds() ? header_line_parse(line.get_text()) : 1;
    // A server answers any nonzero result with a 400 and then swallows input. A client fails only
    // on 1 and skips fields that return 2.
    if (!client_role && result != 0) {
      if (!send_response_400_bad_request("Bad Request")) {
        failed = 1;
        return -1;
      }
      close_after_send = 1;
      closing = 1;
      return 0;
    }
    if (client_role && result == 1) {
      failed = 1;
      return -1;
    }
    line.clear();
    line_complete = 0;
    return n;
  }
  // Empty lines between messages are skipped.
  if (!in_header) {
    line_complete = 0;
    return n;
  }
  // Inside a head, an empty line ends it.
  return end_of_message_head(n);
}

// A head over the bounds is refused as a whole, so that a peer cannot make
// the engine parse (and keep cookies from) a head of any length.
bool kess_http_data_processor_oline::head_within_bounds() {
  if (!in_header || (header_lines <= max_head_lines && head_bytes <= max_head_bytes)) return true;
  library_code_notify("Warning in kess_http_data_processor_oline::process_rx_data_block(), message head too long.",
                      KESS_NOTIFY_MALFORMED, KESS_MODULE_HTTP);
  return false;
}

int kess_http_data_processor_oline::end_of_message_head(int consumed) {
  header_lines++;
  // A client needs a status line, so status must be above 0. A server needs a request line, so
  // status must stay 0.
  if ((client_role && status < 1) || (!client_role && status > 0)) {
    failed = 1;
    return -1;
  }
  const int body = expecting_content_body();
  if (body) {
    in_body = 1;
    body_received = 0;
    line.clear();
    line_complete = 0;
    previous_byte = 0;
  }
  // A refused callback gives -1, and an engine failed by the callback gives 0.
  const int go_on = callback_outcome(handle_message_header_completion());
  if (go_on < 1) return go_on;
  // With a body, the following bytes go to the body readers. Without one, end_body runs at once,
  // so the body-complete callback also fires for bodyless messages.
  if (body) {
    in_header = 0;
    line.clear();
    line_complete = 0;
    return consumed;
  }
  return end_body(consumed);
}

// -1 when the callback refused (the engine fails), 0 when it failed the
// engine itself, 1 to go on.
int kess_http_data_processor_oline::callback_outcome(int result) {
  if (!result) {
    failed = 1;
    return -1;
  }
  return failed ? 0 : 1;
}

int kess_http_data_processor_oline::end_body(int consumed) {
  in_header = 0;
  in_body = 0;
  const int go_on = callback_outcome(handle_content_body_completion());
  return go_on < 1 ? go_on : complete_message(consumed);
}

int kess_http_data_processor_oline::complete_message(int consumed) {
  // A close asked for by a response header takes effect only after a final response, never after a
  // 1xx. The close flags are cleared once the callback has run.
  if (close_after_receive && !is_1xx(status)) {
    if (connection_close_callback) connection_close_callback(this, owner);
    close_after_send = 0;
    close_after_receive = 0;
    close_requested = 0;
  }
  // Resets line state so the next message starts clean.
  in_header = 0;
  line.clear();
  line_complete = 0;
  previous_byte = 0;
  header_lines = 0;
  head_bytes = 0;
  return consumed;
}

int kess_http_data_processor_oline::receive_body_by_length(const unsigned char* data, int len) {
  int n = len;
  // Takes no more than the bytes still owed. Example: length 100, 90 received and 30 offered gives
  // 10; the other 20 bytes go to the next message. With an unknown length, every byte is body.
  if (content_length >= 0 && n > content_length - body_received) n = content_length - body_received;
  if (n > 0) {
    const int go_on = callback_outcome(handle_content_body_data(data, n));
    if (go_on < 1) return go_on;
    body_received = (body_received > INT_MAX - n) ? INT_MAX : body_received + n;
  }
  // A body of unknown length never ends here; indicate_connection_closed ends it.
  if (content_length < 0 || body_received < content_length) return n;
  return end_body(n);
}

int kess_http_data_processor_oline::receive_chunked_body(const unsigned char* data, int len) {
  // Passes on min(chunk_remaining, len) bytes.
  if (chunk_state == CHUNK_DATA) {
    const int n = (chunk_remaining < len) ? chunk_remaining : len;
    const int go_on = callback_outcome(handle_content_body_data(data, n));
    if (go_on < 1) return go_on;
    chunk_remaining -= n;
    if (chunk_remaining == 0) {
      // The data must be followed by an empty line.
      chunk_state = CHUNK_DATA_END;
      line.clear();
    }
    return n;
  }

  const int n = read_line(data, len);
  if (!line_complete) return n;
  const bool empty = line.get_length() == 0;
  int size = 0;
  // The size is parsed only while a size line is expected.
  const bool size_ok = chunk_state == CHUNK_SIZE_LINE && !empty && parse_chunk_size(line.get_text(), &size);
  line.clear();
  line_complete = 0;
  // After chunk data, only an empty line is accepted.
  if (chunk_state == CHUNK_DATA_END) {
    if (!empty) return -1;
    chunk_state = CHUNK_SIZE_LINE;
    return n;
  }
  // A bad size fails the body without a notice.
  if (!size_ok) return -1;
  // Example: "1a" sends the next 26 bytes to CHUNK_DATA.
  if (size > 0) {
    chunk_remaining = size;
    chunk_state = CHUNK_DATA;
    return n;
  }
  // The zero-size chunk ends the body; trailer fields are not read.
  return end_body(n);
}

// ---------------------------------------------------------------- head lines

int kess_http_data_processor_oline::header_line_parse(const char* text) {
  // Returns 0 when the line is fine, 1 when it is malformed (fatal for both roles), and 2 for a
  // bad field (fatal only for a server).
  if (!text) return 2;
  // The first line of a head clears the old fields. "HTTP/" marks a response; anything else is a
  // request.
  if (!in_header) {
    clear_per_message_fields();
    header_lines = 1;
    in_header = 1;
    if (strncasecmp(text, "HTTP/", 5) == 0) {
      if (parse_response_args(text)) return 0;
      notify3("Warning in kess_http_data_processor_oline::header_line_parse(), failed to parse response line '", text,
              "'.", KESS_NOTIFY_MALFORMED);
      return 1;
    }
    return parse_request_args(text) ? 0 : 1;
  }

  const char* value = value_after_first_word(text);
  // Reports a field's problem with the whole line and gives the result back.
  auto problem = [text](const char* what, int category, int result) {
    notify3("Warning in kess_http_data_processor_oline::header_line_parse(), ", what, text, category);
    return result;
  };

  if (wordcmp(text, "Content-Length:")) {
    int length = 0;
    if (!parse_content_length(value, &length)) {
      return problem("got bad content length, line: ", KESS_NOTIFY_MALFORMED, 1);
    }
    // A later Content-Length overrides an earlier one.
    content_length = length;
    return 0;
  }
  if (wordcmp(text, "Content-Type:")) {
    if (!*value) {
      return problem("got bad content type line: ", KESS_NOTIFY_MALFORMED, 2);
    }
    copy_cut(content_type, value, sizeof content_type);
    content_type_index = try_extract_content_type_index(content_type);
    return 0;
  }
  if (wordcmp(text, "Connection:")) {
    if (!*value) {
      return problem("got bad Connection: line: ", KESS_NOTIFY_MALFORMED, 2);
    }
    char words[Buffer::capacity];
    // Example: "keep-alive, close" becomes "keep-alive  close", and close then sets the flags.
    copy_cut(words, value, sizeof words);
    commas_to_blanks(words);
    for (const char* w = skip_blanks(words); w && *w; w = next_arg(w)) {
      if (wordcmp(w, "close")) {
        // Status 0 means this head is a request, so the connection closes after the reply is sent.
        // Otherwise it is a response, and the connection closes after it is received.
        if (status == 0) {
          close_after_send = 1;
          close_requested = 1;
        } else {
          close_after_receive = 1;
        }
      } else if (!wordcmp(w, "te") && !wordcmp(w, "keep-alive")) {
        problem("got questionable Connection: line: ", KESS_NOTIFY_PEER, 0);
      }
    }
    return 0;
  }
  if (wordcmp(text, "Expect:")) {
    for (const char* w = *value ? value : nullptr; w && *w; w = next_arg(w)) {
      char word[32];
      int i = 0;
      // Each word is cut at 31 characters, at ';' or at a blank before the comparison.
      while (i < int(sizeof word) - 1 && w[i] && w[i] != ';' && !is_blank(w[i])) {
        word[i] = w[i];
        i++;
      }
      word[i] = 0;
      if (wordcmp(word, "100-continue")) {
        expect_continue = 1;
        return 0;
      }
    }
    return problem("got bad Expect: line: ", KESS_NOTIFY_MALFORMED, 2);
  }
  if (wordcmp(text, "Transfer-Encoding:")) {
    if (!*value) {
      return problem("got bad transfer encoding line: ", KESS_NOTIFY_MALFORMED, 2);
    }
    copy_cut(transfer_encoding, value, sizeof transfer_encoding);
    commas_to_blanks(transfer_encoding);
    // Only the first listed coding is compared. "chunked, gzip" counts as chunked; "gzip, chunked"
    // does not.
    if (wordcmp(skip_blanks(transfer_encoding), "chunked")) {
      receive_chunked = 1;
      chunk_state = CHUNK_SIZE_LINE;
    }
    return 0;
  }
  if (wordcmp(text, "Host:")) {
    if (!*value) {
      notify3("Warning in kess_http_data_processor_oline::header_line_parse(), got empty host line '", text, "'.",
              KESS_NOTIFY_PEER);
      return 2;
    }
    char given[sizeof host];
    copy_cut(given, value, sizeof given);
    // The first Host value, or a host from an absolute request target, is kept. A later different
    // value returns 2.
    if (!host[0]) {
      std::memcpy(host, given, sizeof host);
      return 0;
    }
    return std::strcmp(host, given) == 0 ? 0 : 2;
  }
  if (wordcmp(text, "Cookie:")) {
    extract_received_cookies(value);
    return 0;
  }
  // Unlisted fields are ignored.
  return 0;
}

// Example: "HTTP/1.1 200 OK" gives version 1.1, status 200 and reason "OK". A status that is not
// positive, or a missing reason, returns 0.
int kess_http_data_processor_oline::parse_response_args(const char* text) {
  first_line.clear();
  first_line.add(text);
  Buffer word;
  word.add_word(text);
  copy_cut(version_text, word.get_text(), sizeof version_text);
  version = try_extract_http_version_number(version_text);
  const char* code = next_arg(text);
  if (!code) return 0;
  status = kess_parse_int_clamped(code);
  if (status <= 0) return 0;
  const char* phrase = next_arg(code);
  if (!phrase) return 0;
  copy_cut(reason, phrase, sizeof reason);
  return 1;
}

int kess_http_data_processor_oline::parse_request_args(const char* text) {
  first_line.clear();
  first_line.add(text);
  Buffer word;
  word.add_word(skip_blanks(text));
  copy_cut(method, word.get_text(), sizeof method);
  const char* target = next_arg(text);
  const char* version_word = target ? next_arg(target) : nullptr;
  // The request line needs three words.
  if (!version_word) return 0;

  while (*target == '/') target++;
  Buffer work;
  work.add_word(target);
  // Only the local copy in work is edited in place.
  char* t = const_cast<char*>(work.get_text());
  if (char* query = std::strchr(t, '?')) {
    *query = 0;
    if (query[1]) copy_cut(args, query + 1, sizeof args);
  }
  char* scheme_end = std::strstr(t, "://");
  if (scheme_end && scheme_end[3]) {
    char* name = scheme_end + 3;
    if (char* slash = std::strchr(name, '/')) {
      *slash = 0;
      if (slash[1]) copy_cut(path, slash + 1, sizeof path);
    }
    copy_cut(host, name, sizeof host);
  } else {
    copy_cut(path, t, sizeof path);
  }

  word.clear();
  word.add_word(version_word);
  copy_cut(version_text, word.get_text(), sizeof version_text);
  version = try_extract_http_version_number(version_text);
  return 1;
}

// Examples: "HTTP/1.0" gives 1_0, "HTTP/0.9" gives 0_X, and "HTTP/2" gives UNKNOWN.
int kess_http_data_processor_oline::try_extract_http_version_number(const char* word) {
  if (!word || strncasecmp(word, "HTTP/", 5) != 0) {
    notify3("Warning in kess_http_data_processor_oline::try_extract_http_version_number(), got bad http version '",
            word, "'.", KESS_NOTIFY_MALFORMED);
    return KESS_HTTP_VERSION_UNKNOWN;
  }
  const char* number = word + 5;
  if (wordcmp(number, "1.0")) return KESS_HTTP_VERSION_1_0;
  if (wordcmp(number, "1.1")) return KESS_HTTP_VERSION_1_1;
  const double x = std::strtod(number, nullptr);
  if (x <= 0) return KESS_HTTP_VERSION_UNKNOWN;
  if (x + 0.000001 < 1.0) return KESS_HTTP_VERSION_0_X;
  return KESS_HTTP_VERSION_UNKNOWN;
}

// Compares only the media type before any blank or ';', ignoring case. "text/html; charset=utf-8"
// gives TEXT_HTML.
int kess_http_data_processor_oline::try_extract_content_type_index(const char* value) {
  static const struct {
    const char* text;
    int code;
  } types[] = {
      {"text/plain", KESS_HTTP_CONTENT_TEXT_PLAIN},
      {"text/html", KESS_HTTP_CONTENT_TEXT_HTML},
      {"application/x-www-form-urlencoded", KESS_HTTP_CONTENT_FORM_URLENCODED},
      {"application/xml", KESS_HTTP_CONTENT_XML},
      {"application/rss+xml", KESS_HTTP_CONTENT_RSS_XML},
      {"application/json", KESS_HTTP_CONTENT_JSON},
      {"application/octet-stream", KESS_HTTP_CONTENT_OCTET_STREAM},
  };
  if (!value) return KESS_HTTP_CONTENT_OTHER;
  size_t n = 0;
  while (value[n] && value[n] != '\t' && value[n] != ' ' && value[n] != ';') n++;
  for (const auto& t : types)
    if (std::strlen(t.text) == n && strncasecmp(value, t.text, n) == 0) return t.code;
  return KESS_HTTP_CONTENT_OTHER;
}

// The reverse of the table above; other codes give "binary/unknown".
const char* kess_http_data_processor_oline::lookup_content_type_string(int code) {
  switch (code) {
    case KESS_HTTP_CONTENT_TEXT_PLAIN: return "text/plain";
    case KESS_HTTP_CONTENT_TEXT_HTML: return "text/html";
    case KESS_HTTP_CONTENT_FORM_URLENCODED: return "application/x-www-form-urlencoded";
    case KESS_HTTP_CONTENT_XML: return "application/xml";
    case KESS_HTTP_CONTENT_RSS_XML: return "application/rss+xml";
    case KESS_HTTP_CONTENT_JSON: return "application/json";
    case KESS_HTTP_CONTENT_OCTET_STREAM: return "application/octet-stream";
    default: return "binary/unknown";
  }
}

// Responses with a 1xx status, 204 or 304, or answering a HEAD, have no body. On HTTP/1.1, a
// transfer coding without identity means a body. Otherwise Content-Length decides; with no length,
// a response reads until close and a request has no body.
int kess_http_data_processor_oline::expecting_content_body() {
  if (status > 0) {
    if (is_1xx(status) || status == 204 || status == 304 || wordcmp(sent_method, "HEAD")) return 0;
  }
  if (version >= KESS_HTTP_VERSION_1_1 && transfer_encoding[0]) {
    bool identity = false;
    for (const char* w = skip_blanks(transfer_encoding); w && *w; w = next_arg(w))
      if (wordcmp(w, "identity")) identity = true;
    if (!identity) return 1;
  }
  if (content_length > 0) return 1;
  if (content_length == 0) return 0;
  return status > 0;
}

// ---------------------------------------------------------------- callbacks

void kess_http_data_processor_oline::indicate_connection_closed() {
  // Nothing happens once the engine has failed.
  if (failed) return;
  if (send_chunked && tx_body_remaining == 0) queue_last_chunk();
  // Only a body that runs until the close is complete now; one that fell
  // short of its Content-Length is not reported as received.
  if (in_body && body_received > 0 && !receive_chunked && content_length < 0) {
    if (content_body_received_callback) content_body_received_callback(this, owner);
    in_header = 0;
  }
}

int kess_http_data_processor_oline::handle_message_header_completion() {
  // On HTTP/1.1, a server sends 100 Continue before the head callback for Expect, PUT or POST. If
  // that send fails, 0 is returned and the engine fails.
  if (!client_role && version >= KESS_HTTP_VERSION_1_1 && !use_http_1_0 &&
      (expect_continue || wordcmp(method, "PUT") || wordcmp(method, "POST"))) {
    if (!send_response_100_continue()) return 0;
  }
  // A missing callback returns 0, which fails the engine. The same holds for the two callbacks
  // below.
  return message_received_callback ? message_received_callback(this, owner) : 0;
}

int kess_http_data_processor_oline::handle_content_body_data(const unsigned char* data, int len) {
  return content_data_received_callback ? content_data_received_callback(this, owner, data, len) : 0;
}

int kess_http_data_processor_oline::handle_content_body_completion() {
  return content_body_received_callback ? content_body_received_callback(this, owner) : 0;
}

// The close flags and in_header are cleared whatever the callback returns.
int kess_http_data_processor_oline::run_connection_close_callback() {
  const int result = connection_close_callback ? connection_close_callback(this, owner) : 0;
  close_after_send = 0;
  close_after_receive = 0;
  close_requested = 0;
  in_header = 0;
  return result;
}
