// Services of the main frame for the panels: web addresses opened on the
// next tick (never inside a mouse handler) and client text queued for it.
#include <cstdio>

#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_process.h"

char delayed_url_buffer[1024] = "";
int delayed_url_available = 0;

void kess_mw::open_url(const char* url) {
  if (!url) return;
  std::snprintf(delayed_url_buffer, sizeof delayed_url_buffer, "%s", url);
  KESS_LOG(2, "open_url() - '%s'.\n", delayed_url_buffer);
  delayed_url_available = 1;
}

int kess_mw::http_fork(const char* url) {
  if (url && kess_http_fork(url)) return 1;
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
