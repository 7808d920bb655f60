// The game connection: connecting with the identification line, closing with
// the panels reset, queuing lines for the server and the socket handler that
// the tick calls to read and write. There is no network thread: reading goes
// in turns of bounded time on the GUI thread, continued in its idle passes.
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstring>

#include "buffer.h"
#include "kess_debug_log.h"
#include "kess_mw.h"
#include "kess_network_socket.h"
#include "tconfig.h"
#include "socket_queue.h"

const char* connect_address = EMBERMOOR_GAME_HOST;
const char* const kess_client_version = "1.096-mac-rc4";
int connect_port = 3102;

namespace {

constexpr int connect_timeout_ms = 5000;
constexpr int state_connected = 8;

// The line under a failed lookup's message that says why.
void add_lookup_reason(Buffer& out, int lookup_error) {
  if (lookup_error == EAI_NONAME || lookup_error == EAI_NODATA || lookup_error == EAI_ADDRFAMILY)
    out.add_printf("The host name '%s' does not exist.", connect_address);
  else if (lookup_error == EAI_AGAIN)
    out.add_printf("The host name '%s' could not be looked up: no name server answered.", connect_address);
  else
    out.add_printf("The host name '%s' could not be looked up.", connect_address);
}

// The line under a failed connect's message that says why.
void add_connect_reason(Buffer& out, const kess_tcp_socket& connection) {
  if (connection.certificate_error != X509_V_OK) {
    out.add_printf("The server's certificate was not accepted: %s.",
                   X509_verify_cert_error_string(connection.certificate_error));
    return;
  }
  switch (connection.connect_error) {
    case 0:
      out.add("The secure connection to the server could not be set up.");
      break;
    case KESS_NET_REFUSED:
      out.add("The server refused the connection.");
      break;
    case KESS_NET_TIMEOUT:
      out.add_printf("The server did not answer within %d seconds.", connect_timeout_ms / 1000);
      break;
    case KESS_NET_HOST_DOWN:
    case KESS_NET_HOST_UNREACHABLE:
    case KESS_NET_NETWORK_DOWN:
    case KESS_NET_NETWORK_UNREACHABLE:
      out.add("The server cannot be reached from this network.");
      break;
    default:
      out.add_printf("The connection failed: %s.",
                     kess_network_socket::get_error_code_string(connection.connect_error));
  }
}

}  // namespace

void kess_mw::socket_connect(int port) {
  // A port that cannot exist is taken as no port given, never wrapped into another.
  if (port < 1 || port > 65535) port = connect_port;
  connection.enable_ssl();
  reset_output_selection();
  // The emptied buttons leave the column now, not at the next resize.
  hint_buttons->disable_cmd_buttons();
  hint_buttons->resize();
  display_set_default_colors();
  display_write("\n");
  display_write("Connecting to server...\n");

  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  int lookup_error = 0;
  if (!kess_dns_blocking_lookup(connect_address, &address, &lookup_error)) {
    Buffer reason("Unable to look up address for game server.\n");
    add_lookup_reason(reason, lookup_error);
    socket_disconnect(reason.get_text());
    main_display->refresh_text();
    return;
  }
  KESS_LOG(2, "kess_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n", connect_address, port);

  // The certificate must be issued for the host name we asked for.
  connection.set_ssl_host_name(connect_address);
  // Anything but 1 is a failure: a TLS object that could not be made (TLS
  // start-up failed) leaves the socket half-open, and it would never come up.
  if (connection.blocking_connect(&address, port, connect_timeout_ms) != 1) {
    connection.disconnect_close();
    Buffer reason("Unable to connect to server.\n");
    add_connect_reason(reason, connection);
    socket_disconnect(reason.get_text());
    main_display->refresh_text();
    return;
  }
  KESS_LOG(2, "kess_mw::socket_connect() - socket connect ok.\n");
  TConfig::connection_started();

  parser.parse_state = kess_stream_parser::state_text;
  socket_queue_clear();
  socket_forget_read();
  // Loading the settings makes a provisional identifier; never send an empty one.
  if (!global_uuid[0]) create_default_uuid();
  Buffer line;
  line.add("_Tessary ");
  line.add(global_uuid);
  line.add(" ");
  line.add(kess_client_version);
  socket_send_command(line.get_text());

  main_display->refresh_text();
  input_window->line_edit.swap_history(1);
}

void kess_mw::socket_disconnect(const char* reason) {
  connection.disconnect_close();
  // A later tick must not report this connection as lost a second time.
  socket_seen_connected = 0;
  socket_forget_read();
  // Before any popup display is deleted.
  reset_output_selection();
  parser.parse_state = kess_stream_parser::state_text;
  socket_queue_clear();
  input_window->line_edit.swap_history(0);
  login_state = 0;
  login_name.clear();
  SetTitle("Embermoor");
  enable_automap();
  fkey_manager->enable_buttons(false);
  status_bar->reset();
  status_display->reset();
  status_display->repaint();
  group_display->reset();

  main_display->set_color(0, 55);
  display_write("\n\n");
  display_write(reason);
  display_write("\n\n");
  display_write("To log in again, type '");
  main_display->set_color(1, 51);
  display_write("connect");
  main_display->set_color(0, 55);
  display_write("' or use the ");
  main_display->set_color(1, 51);
  display_write("File / Connect");
  main_display->set_color(0, 55);
  display_write(" menu option.\n");
  display_write("\n");
  main_display->refresh_text();

  direction_buttons->disable();
  hint_buttons->disable_cmd_buttons();
  hint_buttons->enable_disconnected_buttons();
  automap_display->full_clear();
  popup_manager->clear();
  resize();
  Refresh();
}

void kess_mw::socket_send_command(const char* text) {
  if (socket_queue_line(text)) return;
  // The player's line is never dropped unseen: the note follows its echo.
  display_set_default_colors();
  Buffer note;
  note.add_printf("The line was not sent: the server is not taking what is sent, and the %d MB kept for it "
                  "are full.\n",
                  socket_write_queue_limit / (1024 * 1024));
  display_write(note.get_text());
  main_display->refresh_text();
}

bool kess_mw::socket_handler() {
  bool started = false;
  if (!socket_startup_done) {
    socket_startup_done = 1;
    socket_connect(0);
    started = true;
  }
  const int status = connection.get_connection_status();
  if (!socket_seen_connected) {
    // Waiting for a connection (or offline) changes nothing until it stands.
    if (status & state_connected) socket_seen_connected = 1;
    return started || socket_seen_connected;
  }
  if (!(status & state_connected)) {
    KESS_LOG(1, "kess_mw::socket_handler() - abnormal connection failure?\n");
    socket_disconnect("Connection to server lost.");
    return true;
  }

  // A turn that stopped on its budget is followed up by the idle pass, which
  // goes on reading until the socket is drained; meanwhile the tick only
  // writes, so that it stays short and keys and paints get their turn.
  if (socket_read_unfinished) {
    socket_write_queued();
    return true;
  }
  const int read = socket_read_turn();
  if (read < 0) return true;
  return socket_write_queued() != 0 || read > 0;
}

int kess_mw::socket_read_turn() {
  // What the server has sent is handled before anything is written, for
  // the read budget at most. The blocks of one turn are one batch: the
  // displays they changed are refreshed once, after the last of them.
  // Never within a turn (a tag handler running an event loop): the block
  // being parsed is in the read buffer.
  if (socket_turn_running) return 0;
  bool batch = false;
  socket_read_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(socket_read_budget_ms);
  socket_read_unfinished = 0;
  for (;;) {
    if (batch && std::chrono::steady_clock::now() >= socket_read_until) {
      socket_read_unfinished = 1;
      break;
    }
    // The rest of a block cut short by the last turn goes first.
    if (socket_rest_length == 0) {
      const int got = connection.nonblocking_read(socket_read_buffer, socket_read_block);
      if (got == 0) break;
      if (got < 0) {
        if (batch) update_all_displays_changed_flag();
        socket_disconnect(connection.read_error == 0 ? "Connection closed by server."
                                                           : "Connection to server lost.");
        return -1;
      }
      socket_rest_start = 0;
      socket_rest_length = got;
    }
    if (!batch) clear_all_displays_changed_flag();
    batch = true;
    const int resets = socket_read_resets;
    socket_turn_running = true;
    const int taken = parser.process(socket_read_buffer + socket_rest_start, socket_rest_length);
    socket_turn_running = false;
    if (resets == socket_read_resets) {
      socket_rest_start += taken;
      socket_rest_length -= taken;
    }
    // A tag handled above may have closed the connection.
    if (!(connection.get_connection_status() & state_connected)) {
      update_all_displays_changed_flag();
      return -1;
    }
  }
  if (batch) update_all_displays_changed_flag();
  return batch ? 1 : 0;
}

void kess_mw::socket_check_read_budget() {
  if (socket_turn_running && std::chrono::steady_clock::now() >= socket_read_until) parser.stop_after_tag();
}

void kess_mw::socket_forget_read() {
  socket_read_unfinished = 0;
  socket_rest_start = 0;
  socket_rest_length = 0;
  socket_read_resets++;
}

int kess_mw::socket_write_queued() {
  if (socket_write_offset < 1) return 0;
  const int wrote = connection.nonblocking_write(socket_write_buffer, socket_write_offset);
  if (wrote < 0) {
    socket_disconnect("Connection to server lost.");
    return -1;
  }
  socket_queue_consume(wrote);
  return 1;
}

void kess_mw::OnIdle(wxIdleEvent& event) {
  // A frame closed and waiting to be deleted reads nothing more.
  if (!socket_read_unfinished || IsBeingDeleted()) return;
  if (socket_read_turn() >= 0) socket_write_queued();
  if (socket_read_unfinished) event.RequestMore();
}

void kess_mw::socket_clear_all_queues() {
  parser.parse_state = kess_stream_parser::state_text;
  socket_queue_clear();
  socket_forget_read();
}

void kess_mw::socket_shutdown() {
  if (!main_window) return;
  main_window->connection.disconnect_close();
  main_window->socket_clear_all_queues();
}

void kess_mw::start_reconnect() {
  if (main_window) main_window->reconnect_requested = 1;
}

// ---------------------------------------------------------------- stream

void kess_mw::process_socket_data(const char* data, int len) {
  clear_all_displays_changed_flag();
  parser.process(data, len);
  update_all_displays_changed_flag();
}

void kess_mw::stream_sink::stream_text(const char* text, int count) { frame->display_socket_data(text, count); }

void kess_mw::stream_sink::stream_tag(const char* name, const char* data, int length) {
  frame->process_tagged_data(name, data, length);
  frame->socket_check_read_budget();
}

void kess_mw::stream_sink::stream_local_echo(int on) {
  if (on)
    frame->enable_local_echo();
  else
    frame->disable_local_echo();
}

void kess_mw::stream_sink::stream_bell() { wxBell(); }

void kess_mw::stream_sink::stream_warning(const char* text) { KESS_LOG(2, "%s", text); }

void kess_mw::clear_all_displays_changed_flag() {
  main_display->display_changed = 0;
  channel_window->clear_all_displays_changed_flag();
}

void kess_mw::update_all_displays_changed_flag() {
  if (main_display->display_changed) main_display->refresh_text();
  channel_window->update_all_displays_changed_flag();
}

void kess_mw::enable_local_echo() { input_window->line_edit.enable_echo(); }

void kess_mw::disable_local_echo() { input_window->line_edit.disable_echo(); }
