// HTTP engine: request and response heads, body framing on the way out,
// cookies and basic authentication.
#include <strings.h>

#include <cstring>

#include "kess_base64.h"
#include "kess_http_data_processor.h"
#include "kess_http_internal.h"
#include "kess_string.h"

using namespace kess_http_detail;

namespace {

// Builds outgoing HTTP messages and hands their bytes to the transport, and keeps the cookie lists
// and basic-auth credentials those messages carry. A message starts with start_http_GET/HEAD/POST,
// send_response or one of the send_response_NNN helpers. Each checks that the previous message is
// finished, refuses text with line breaks, and builds the head in a Buffer. The head is queued in
// tx_queue, and the body is then pulled through content_body_get_tx_data_callback by
// fill_content_body. get_tx_data_block drains the queue for the caller, pulls more body while
// tx_body_remaining is nonzero, and runs the close callback once a message that asked for close
// has fully drained.
constexpr int tx_scratch_size = 8192;
const char* const last_chunk = "0\r\n\r\n";

// Refuses a caller's text that would end a head line early.
int refuse_line_break(const char* operation, const char* what, const char* text) {
  // Returns 0 so callers go on, and returns 1 only after the error has been reported, so callers
  // can write "if (refuse_line_break(...)) return 0;".
  if (!has_line_break(text)) return 0;
  Buffer msg("Error in kess_http_data_processor_oline::");
  msg.add(operation);
  msg.add("(), ");
  msg.add(what);
  msg.add(" holds a line break.");
  notify(msg, KESS_NOTIFY_BAD_ARGUMENT);
  return 1;
}

// Stores text into a cookie field of size bytes when it fits.
int set_cookie_field(char* field, int size, const char* text, const char* setter, bool secret) {
  // A null text clears the field and counts as success.
  if (!text) {
    field[0] = 0;
    return 1;
  }
  const size_t n = std::strlen(text);
  // n < size leaves room for the terminator, so a 64-byte field takes at most 63 characters. On
  // refusal the field keeps its old contents and 0 is returned.
  if (n < size_t(size) && !has_line_break(text)) {
    std::memcpy(field, text, n + 1);
    return 1;
  }
  Buffer msg("Error in kess_http_cookie::");
  msg.add(setter);
  if (has_line_break(text)) {
    msg.add("() - incoming string holds a line break.");
  } else if (secret) {
    // A cookie value may be a session secret: only its length is reported.
    msg.add_printf("() - incoming string of length '%d' too long.", int(n > 0x7fffffff ? 0x7fffffff : n));
  } else {
    msg.add("() - incoming string '");
    msg.add(text);
    msg.add("' too long.");
  }
  notify(msg, KESS_NOTIFY_RUNTIME);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- cookies

int kess_http_cookie::set_key(const char* text) { return set_cookie_field(key, sizeof key, text, "set_key", false); }

// Goes through set_cookie_field, so a null domain clears the field. extract_received_cookies
// relies on this when it passes nullptr.
int kess_http_cookie::set_domain(const char* text) {
  return set_cookie_field(domain, sizeof domain, text, "set_domain", false);
}

int kess_http_cookie::set_value(const char* text) {
  return set_cookie_field(value, sizeof value, text, "set_value", true);
}

// Finds or makes the cookie named key in *list, then overwrites its value, domain, max_age and
// secure. The list therefore never holds two cookies with the same key.
void kess_http_data_processor_oline::create_cookie_internal(kess_http_cookie** list, const char* key, const char* value,
                                                            const char* domain, int max_age, int secure) {
  kess_http_cookie* c = *list;
  int count = 0;
  // When no key matches, the walk reaches the end of the list, so count is then the list's full
  // length and max_cookies caps it.
  for (; c && !wordcmp(c->key, key); c = c->next) count++;
  if (!c) {
    if (count >= max_cookies) {
      library_code_notify("Warning in kess_http_data_processor_oline::create_cookie_internal(), too many cookies, "
                          "a new one was dropped.",
                          KESS_NOTIFY_PEER, KESS_MODULE_HTTP);
      return;
    }
    // New cookies are put at the head, so print_outgoing_cookies emits the newest first.
    c = new kess_http_cookie;
    c->next = *list;
    *list = c;
    c->set_key(key);
  }
  c->set_value(value);
  c->set_domain(domain);
  c->max_age = max_age;
  c->secure = secure;
}

void kess_http_data_processor_oline::create_outgoing_cookie(const char* key, const char* value, const char* domain,
                                                            int max_age, int secure) {
  create_cookie_internal(&outgoing_cookies, key, value, domain, max_age, secure);
}

// The cookie stays and is sent as a deletion (Max-Age=0).
void kess_http_data_processor_oline::destroy_outgoing_cookie(const char* key, const char* domain) {
  // If no cookie with this key exists, one is created, subject to the max_cookies cap, so the peer
  // is still told to drop it.
  create_cookie_internal(&outgoing_cookies, key, "", domain, 0, 0);
}

void kess_http_data_processor_oline::create_received_cookie(const char* key, const char* value) {
  create_cookie_internal(&received_cookies, key, value, "", 0, 0);
}

void kess_http_data_processor_oline::destroy_received_cookie(const char* key) {
  // Walks the address of each next pointer, so unlinking the head and unlinking an inner node are
  // the same step. Only the first match is removed; create_cookie_internal never makes duplicates.
  for (kess_http_cookie** link = &received_cookies; *link; link = &(*link)->next) {
    if (wordcmp((*link)->key, key)) {
      kess_http_cookie* gone = *link;
      *link = gone->next;
      delete gone;
      return;
    }
  }
}

namespace {
// Returns a pointer into the cookie's own storage, valid until that cookie is destroyed or its
// value reset. Returns nullptr when the key is absent.
const char* cookie_value_in(const kess_http_cookie* list, const char* key) {
  for (; list; list = list->next)
    if (wordcmp(list->key, key)) return list->value;
  return nullptr;
}
}  // namespace

const char* kess_http_data_processor_oline::get_received_cookie_value(const char* key) const {
  return cookie_value_in(received_cookies, key);
}

const char* kess_http_data_processor_oline::get_outgoing_cookie_value(const char* key) const {
  return cookie_value_in(outgoing_cookies, key);
}

// Parses a Cookie header value such as "sid=a=b; lang=en". Tokens are split on spaces and
// semicolons. The first '=' separates key from value, so sid gets "a=b", and a token without '='
// gets an empty value. The result counts every token passed to create_cookie_internal, including
// updates and cookies dropped by the cap.
int kess_http_data_processor_oline::extract_received_cookies(const char* text) {
  if (!text || !*text) return 0;
  const size_t prefix_length = std::strlen(cookie_prefix);
  int count = 0;
  const char* p = text;
  while (*p) {
    Buffer key;
    Buffer value;
    bool in_value = false;
    for (; *p && *p != ' ' && *p != ';'; p++) {
      if (!in_value && *p == '=') {
        in_value = true;
      } else {
        (in_value ? value : key).add_char(*p);
      }
    }
    while (*p == ' ' || *p == ';') p++;
    // With a prefix set, only keys that start with it, compared without regard to case, are kept,
    // and the prefix is stripped before storing. With prefix "app_", "APP_sid=1" is stored as sid.
    if (prefix_length && strncasecmp(key.get_text(), cookie_prefix, prefix_length) != 0) continue;
    create_cookie_internal(&received_cookies, key.get_text() + prefix_length, value.get_text(), nullptr, 0, 0);
    count++;
  }
  return count;
}

// Writes one Set-Cookie line per cookie, for example "Set-Cookie: app_sid=1; Domain=host; Path=/;
// Max-Age=0; HttpOnly". The prefix given to extract_received_cookies is added back in front of the
// key.
void kess_http_data_processor_oline::print_outgoing_cookies(Buffer& out) {
  for (const kess_http_cookie* c = outgoing_cookies; c; c = c->next) {
    out.add("Set-Cookie: ");
    out.add(cookie_prefix);
    out.add(c->key);
    out.add("=");
    out.add(c->value);
    out.add("; Domain=");
    out.add(c->domain);
    out.add("; Path=/;");
    out.add_printf(" Max-Age=%d;", c->max_age);
    out.add(" HttpOnly");
    if (c->secure) out.add("; Secure");
    out.add("\r\n");
  }
}

int kess_http_data_processor_oline::set_cookie_prefix(const char* prefix) {
  if (!prefix) {
    cookie_prefix[0] = 0;
    return 1;
  }
  const size_t n = std::strlen(prefix);
  // A refused prefix leaves the current one in place and returns 0.
  if (n >= sizeof cookie_prefix || has_line_break(prefix)) {
    notify3("Error in kess_http_cookie::set_cookie_prefix() - incoming string '", prefix, "' too long.",
            KESS_NOTIFY_RUNTIME);
    return 0;
  }
  std::memcpy(cookie_prefix, prefix, n + 1);
  return 1;
}

// Too-long credentials are cut to 63 characters and reported by field name
// and length only, never with their text.
int kess_http_data_processor_oline::set_basic_authenticaion_credentials(const char* user, const char* password) {
  // Both fields are cleared first, so a failing call leaves credentials only in their cut form,
  // never the previous pair.
  auth_user[0] = 0;
  auth_password[0] = 0;
  int result = 1;
  const struct {
    const char* text;
    char* field;
    const char* name;
  } parts[] = {{user, auth_user, "user name"}, {password, auth_password, "password"}};
  for (const auto& part : parts) {
    // Both fields are copied with auth_user's size, so auth_password is expected to be at least
    // that large. A cut credential is still stored, but the result becomes 0.
    copy_cut(part.field, part.text, sizeof auth_user);
    const size_t n = part.text ? std::strlen(part.text) : 0;
    if (n >= sizeof auth_user) {
      Buffer msg("Error in kess_http_data_processor_oline::set_basic_authenticaion_credentials() - incoming ");
      msg.add(part.name);
      msg.add_printf(" of length '%d' too long.", int(n > 0x7fffffff ? 0x7fffffff : n));
      notify(msg, KESS_NOTIFY_RUNTIME);
      result = 0;
    }
  }
  return result;
}

// ---------------------------------------------------------------- heads

const char* kess_http_data_processor_oline::get_http_version_string() const {
  return use_http_1_0 ? "HTTP/1.0" : "HTTP/1.1";
}

int kess_http_data_processor_oline::previous_message_incomplete_fail_check(const char* operation) {
  // A failed processor, or one whose request asked to close after the reply, accepts no further
  // message without logging anything. A negative tx_body_remaining (unknown length) does not block
  // a new message.
  if (failed || close_after_receive) return 1;
  if (tx_body_remaining > 0) {
    notify3("Error in kess_http_data_processor_oline, attempt to '", operation,
            "' without completing previous message.", KESS_NOTIFY_RUNTIME);
    return 1;
  }
  return 0;
}

// Picks the body framing and connection fields from length. 0 gives "Content-Length: 0". Any other
// length on HTTP/1.1 with chunking allowed gives chunked encoding, even when the length is known.
// A positive length otherwise gives Content-Length. A negative one otherwise gives no length
// field.
void kess_http_data_processor_oline::print_global_header_fields(Buffer& out, int is_request, int length) {
  // Reset on every head so one message's chunking never leaks into the next one, which
  // fill_content_body reads.
  send_chunked = 0;
  const bool speaks_1_1 = version >= KESS_HTTP_VERSION_1_1 && !use_http_1_0;
  if (length == 0) {
    out.add("Content-Length: 0\r\n");
  } else if (allow_chunked_send && speaks_1_1) {
    send_chunked = 1;
    out.add("Transfer-Encoding: chunked\r\n");
  } else if (length > 0) {
    out.add_printf("Content-Length: %d\r\n", length);
  }
  if (!is_request) {
    // A response with no length field can only be ended by closing the connection, so a negative
    // length forces close, as do a close request and HTTP/1.0. close_after_send makes
    // get_tx_data_block run the close callback once the queue drains.
    if (close_requested || !speaks_1_1 || length < 0) {
      out.add("Connection: close\r\n");
      close_after_send = 1;
    }
    return;
  }
  // Sent when either part is set. The header carries base64 of "user:password".
  if (auth_user[0] || auth_password[0]) {
    Buffer credentials(auth_user);
    credentials.add(":");
    credentials.add(auth_password);
    out.add("Authorization: Basic ");
    base64_encode(out, credentials.get_text());
    out.add("\r\n");
  }
  out.add("Accept-Encoding: identity\r\n");
  if (send_expect_continue) out.add("Expect: 100-continue\r\n");
  // For a request, the close happens after the reply is read. close_after_receive also makes
  // previous_message_incomplete_fail_check refuse further messages.
  if (close_requested || !speaks_1_1) {
    out.add("Connection: close\r\n");
    close_after_receive = 1;
  }
}

void kess_http_data_processor_oline::add_content_type_line(Buffer& head, int type) {
  head.add("Content-Type: ");
  head.add(lookup_content_type_string(type));
  head.add("; charset=utf-8\r\n");
}

// Ends a head with the framing and connection fields, the cookies and the
// empty line, and queues it.
void kess_http_data_processor_oline::queue_head_with_fields(Buffer& head, int is_request, int length) {
  // Order matters: the framing fields and cookies must come before the empty line that ends the
  // head.
  print_global_header_fields(head, is_request, length);
  print_outgoing_cookies(head);
  head.add("\r\n");
  tx_queue.store(head.get_text());
}

int kess_http_data_processor_oline::start_request(const char* name, const char* host_name, const char* target,
                                                  int type, int length) {
  const bool is_get = std::strcmp(name, "GET") == 0;
  Buffer operation("start_http_");
  operation.add(name);
  if (previous_message_incomplete_fail_check(operation.get_text())) return 0;
  if (refuse_line_break(operation.get_text(), "host", host_name)) return 0;
  if (!is_get && refuse_line_break(operation.get_text(), "path", target)) return 0;
  if (!target || !*target) target = "/";
  copy_cut(sent_method, name, sizeof sent_method);

  Buffer head(name);
  head.add(" ");
  // GET targets are escaped instead of checked, because CR and LF are below 0x21 and so cannot end
  // the line. For example, "/a b" becomes "/a%20b".
  if (is_get) {
    // Blanks, control bytes, DEL and high bytes travel percent-escaped.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(target); *p; p++) {
      if (*p < 0x21 || *p >= 0x7f)
        head.add_printf("%%%02x", *p);
      else
        head.add_char(char(*p));
    }
  } else {
    head.add(target);
  }
  head.add(" ");
  head.add(get_http_version_string());
  head.add("\r\nHost: ");
  head.add(host_name);
  head.add("\r\n");
  if (std::strcmp(name, "POST") == 0) {
    add_content_type_line(head, type);
  }
  client_role = 1;
  queue_head_with_fields(head, 1, length);
  // GET and HEAD pass length 0, so they announce "Content-Length: 0" and have no body to pull.
  if (std::strcmp(name, "POST") != 0) return 1;
  tx_body_remaining = length;
  return fill_content_body();
}

int kess_http_data_processor_oline::start_http_GET(const char* host_name, const char* target) {
  return start_request("GET", host_name, target, 0, 0);
}

int kess_http_data_processor_oline::start_http_HEAD(const char* host_name, const char* target) {
  return start_request("HEAD", host_name, target, 0, 0);
}

int kess_http_data_processor_oline::start_http_POST(const char* host_name, const char* target, int type, int length) {
  return start_request("POST", host_name, target, type, length);
}

int kess_http_data_processor_oline::send_response(int code, int type, int length, const char* reason_text) {
  if (previous_message_incomplete_fail_check("send_response")) return 0;
  if (refuse_line_break("send_response", "reason", reason_text)) return 0;
  // The head always includes a Content-Type line, and queue_head_with_fields adds the outgoing
  // cookies.
  Buffer head(get_http_version_string());
  head.add_printf(" %d ", code);
  head.add(reason_text);
  head.add("\r\n");
  add_content_type_line(head, type);
  queue_head_with_fields(head, 0, length);
  // A response to HEAD announces the length but carries no body.
  tx_body_remaining = wordcmp(method, "HEAD") ? 0 : length;
  return fill_content_body();
}

// Builds a bodyless head with "Content-Length: 0". Unlike send_response it adds no Content-Type
// and no cookies, and it leaves tx_body_remaining untouched.
int kess_http_data_processor_oline::send_fixed_response(const char* name, const char* first_line_rest,
                                                        const char* location) {
  if (previous_message_incomplete_fail_check(name)) return 0;
  if (refuse_line_break(name, "reason", first_line_rest)) return 0;
  if (location && refuse_line_break(name, "location", location)) return 0;
  Buffer head(get_http_version_string());
  head.add(" ");
  head.add(first_line_rest);
  head.add("\r\n");
  if (location) {
    head.add("Location: ");
    head.add(location);
    head.add("\r\n");
  }
  print_global_header_fields(head, 0, 0);
  head.add("\r\n");
  tx_queue.store(head.get_text());
  return 1;
}

namespace {
// "<code> <reason>", with the default reason for a null or empty one.
Buffer status_text(const char* code, const char* reason, const char* fallback) {
  // The Buffer is returned by value. Callers use get_text() on the temporary, which lives until
  // the end of the enclosing send_fixed_response call.
  Buffer b(code);
  b.add(" ");
  b.add(reason && *reason ? reason : fallback);
  return b;
}
}  // namespace

int kess_http_data_processor_oline::send_response_100_continue() {
  return send_fixed_response("send_response_100", "100 continue", nullptr);
}

int kess_http_data_processor_oline::send_response_301_moved_permanently(const char* location) {
  // A null location is still sent, as the literal text "(null)".
  return send_fixed_response("send_response_301", "301 Moved Permanently", location ? location : "(null)");
}

int kess_http_data_processor_oline::send_response_400_bad_request(const char* reason_text) {
  // Set before building the head, so print_global_header_fields adds "Connection: close" and the
  // connection closes once the reply has drained.
  close_requested = 1;
  return send_fixed_response("send_response_400", status_text("400", reason_text, "Bad request").get_text(), nullptr);
}

int kess_http_data_processor_oline::send_response_413_content_too_large(const char* reason_text) {
  return send_fixed_response("send_response_413",
                             status_text("413", reason_text, "Content Body Too Large").get_text(), nullptr);
}

int kess_http_data_processor_oline::send_response_415_bad_content_type(const char* reason_text) {
  return send_fixed_response("send_response_415",
                             status_text("415", reason_text, "Content Body in Unsupported Format").get_text(), nullptr);
}

int kess_http_data_processor_oline::send_response_501_unimplemented() {
  return send_fixed_response("send_response_501", "501 Unimplemented", nullptr);
}

// ---------------------------------------------------------------- bodies

void kess_http_data_processor_oline::queue_last_chunk() { tx_queue.store(last_chunk); }

// Pulls body bytes from the callback into the queue until the announced length is met, the
// callback has nothing more yet, or the body ends. It returns 1 when the processor can go on and 0
// on an error.
int kess_http_data_processor_oline::fill_content_body() {
  if (tx_body_remaining == 0) return 1;
  if (!content_body_get_tx_data_callback) {
    library_code_notify("Error in kess_http_data_processor_oline::fill_content_body(), tx callback function was NULL.",
                        KESS_NOTIFY_RUNTIME, KESS_MODULE_HTTP);
    return 0;
  }
  unsigned char scratch[tx_scratch_size];
  for (;;) {
    // Asks for no more than remains, in steps of the scratch size. A remaining 10000 gives asks of
    // 8192, then 1808. A negative remaining (unknown length) always asks 8192.
    const int ask =
        (tx_body_remaining >= 1 && tx_body_remaining < tx_scratch_size) ? tx_body_remaining : tx_scratch_size;
    const int n = content_body_get_tx_data_callback(this, owner, scratch, ask);
    if (n < -1) return 0;
    // Zero means no data for now. The method returns 1, and get_tx_data_block calls again while
    // tx_body_remaining is nonzero.
    if (n == 0) return 1;
    // -1 ends the body. In chunked mode this queues the last chunk. With a known length still
    // unmet it is an error. With an unknown length it just ends the message.
    if (n == -1) {
      if (send_chunked) {
        queue_last_chunk();
        tx_body_remaining = 0;
        return 1;
      }
      if (tx_body_remaining > 0) return 0;
      tx_body_remaining = 0;  // a body of unknown length has ended
      return 1;
    }
    if (n > ask) {
      Buffer msg;
      msg.add_printf(
          "Error in kess_http_data_processor_oline::fill_content_body(), tx callback claimed '%d' bytes of '%d' "
          "asked.",
          n, ask);
      notify(msg, KESS_NOTIFY_BAD_ARGUMENT);
      return 0;
    }
    if (send_chunked) {
      char size_line[16];
      // Each chunk is preceded by its length in hex: 8192 bytes give "2000\r\n".
      std::snprintf(size_line, sizeof size_line, "%x%s", unsigned(n), "\r\n");
      tx_queue.store(size_line);
    }
    tx_queue.store(reinterpret_cast<const char*>(scratch), n);
    // Only a known length counts down. An unknown one stays negative until the callback returns
    // -1.
    if (tx_body_remaining > 0) tx_body_remaining -= n;
    if (send_chunked) tx_queue.store("\r\n");
    // A chunked body with a known length gets its last chunk here, without waiting for -1 from the
    // callback.
    if (tx_body_remaining == 0) {
      if (send_chunked) queue_last_chunk();
      return 1;
    }
  }
}

// Returns the byte count copied into buf, 0 when nothing is queued, or -1 for bad arguments, a
// failed processor or a body error.
int kess_http_data_processor_oline::get_tx_data_block(unsigned char* buf, int max) {
  if (!buf || max < 1 || failed) return -1;
  if (tx_body_remaining != 0 && !fill_content_body()) return -1;
  // The message has fully drained. If it asked for close, the close callback runs once and the
  // connection flags are reset.
  if (!in_body && tx_queue.is_empty()) {
    if (close_after_send) {
      if (connection_close_callback) connection_close_callback(this, owner);
      close_after_send = 0;
      close_after_receive = 0;
      close_requested = 0;
      in_header = 0;
    }
    // A closing processor becomes failed here, so every later call returns -1.
    if (closing) failed = 1;
    return 0;
  }
  return tx_queue.read_block(reinterpret_cast<char*>(buf), max);
}
