// Services of the main frame for the panels: web addresses opened on the
// next tick (never inside a mouse handler) and client text queued for it,
// also from before the frame exists.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_process.h"

char delayed_url_buffer[1024] = "";
int delayed_url_available = 0;
const char* delayed_url_confirmation = nullptr;

namespace {

// Client text queued while there is no main frame (as much as one deferred
// message holds).
Buffer early_client_text;

bool starts_with_folded(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

// At most 200 bytes of text for the log, bytes outside 32..126 as \xNN.
void add_escaped(Buffer& out, const char* text) {
  for (int n = 0; *text && n < 200; text++, n++) {
    const unsigned char c = static_cast<unsigned char>(*text);
    if (c >= 32 && c < 127)
      out.add_printf("%c", c);
    else
      out.add_printf("\\x%02X", c);
  }
}

}  // namespace

int kess_browser_address(const char* url, Buffer& out) {
  out.clear();
  if (!url || !url[0]) return 0;
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    if (starts_with_folded(url, scheme)) {
      out.add(url);
      return 1;
    }
  }
  // Paths and anything an opener could take for an option.
  if (std::strchr("-/.~\\", url[0])) return 0;
  // Another scheme ("file:", "mailto:", ...); a host with a port ("host:8080") is none.
  const char* p = url;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') p++;
  if (p > url && *p == ':' && !std::isdigit(static_cast<unsigned char>(p[1]))) return 0;
  out.add("http://");
  out.add(url);
  return 1;
}

void kess_mw::open_url(const char* url, const char* confirmation) {
  if (!url) return;
  std::snprintf(delayed_url_buffer, sizeof delayed_url_buffer, "%s", url);
  delayed_url_confirmation = confirmation;
  if (kess_client_debug_log_level >= 2) {
    Buffer msg("open_url() - '");
    add_escaped(msg, delayed_url_buffer);
    msg.add("'.\n");
    kess_client_debug_log_function("%s", msg.get_text());
  }
  delayed_url_available = 1;
}

int kess_mw::http_fork(const char* url) {
  Buffer address;
  if (kess_browser_address(url, address)) {
    if (kess_http_fork(address.get_text())) return 1;
  } else if (kess_client_debug_log_level >= 1) {
    Buffer msg("kess_mw::http_fork() - refusing address '");
    if (url) add_escaped(msg, url);
    msg.add("'.\n");
    kess_client_debug_log_function("%s", msg.get_text());
  }
  delayed_write("\n");
  delayed_write("\n");
  delayed_write("Sorry, but I can't seem open your browser.\n");
  delayed_write("\n");
  delayed_write(url);
  delayed_write("\n");
  delayed_write("\n");
  return 0;
}

void kess_mw::delayed_write(const char* text) {
  deferred_message.add(text);
  deferred_message_pending = 1;
}

void kess_mw::queue_client_text(const char* text) {
  if (main_window)
    main_window->delayed_write(text);
  else
    early_client_text.add(text);
}

void kess_mw::take_early_client_text() {
  if (!early_client_text.get_length()) return;
  delayed_write(early_client_text.get_text());
  early_client_text.clear();
}

// The break byte 0x03 and the abort byte 0x1A, each sent as a line; the main
// display follows the newest text again.
void kess_mw::handle_async_control_break() {
  static const char control_c[2] = {0x03, 0x00};
  socket_send_command(control_c);
  enable_scrolling();
}

void kess_mw::handle_async_control_abort() {
  static const char control_ab[2] = {0x1A, 0x00};
  socket_send_command(control_ab);
  enable_scrolling();
}

void kess_mw::history_display() { input_window->line_edit.history_display(); }

void kess_mw::enable_scrolling() { main_display->enable_scrolling(); }

void kess_mw::disable_scrolling() { main_display->disable_scrolling(); }

int kess_mw::scrolling_enabled() { return !main_display->is_scroll_locked(); }

void kess_mw::handle_async_tty_stop() { disable_scrolling(); }

void kess_mw::handle_async_tty_start() { enable_scrolling(); }

void kess_mw::scroll_up(int lines) {
  disable_scrolling();
  main_display->scroll_up(lines);
}

void kess_mw::scroll_down(int lines) {
  disable_scrolling();
  main_display->scroll_down(lines);
}

void kess_mw::scroll_up() {
  disable_scrolling();
  main_display->scroll_up();
}

void kess_mw::scroll_down() {
  disable_scrolling();
  main_display->scroll_down();
}

void kess_mw::clear_channel_window_selection() { channel_window->clear_mouse_selection(); }

void kess_mw::set_channel_window_scrolling(int on) { channel_window->set_current_channel_scrolling(on); }

int kess_mw::channel_window_scrolling_enabled() { return channel_window->current_channel_scrolling_enabled(); }
