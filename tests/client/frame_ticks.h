// GUI tests run the main frame's 20 ms tick by hand and wait for what a
// scripted game server receives.
#pragma once

#include <memory>
#include <string>

#include "gui_test.h"
#include "character_config.h"
#include "kess_bitmap.h"
#include "kess_button.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_test_net.h"
#include "kess_themes.h"
#include "tconfig.h"

namespace kess_test {

// One tick of the frame's update timer, run at once.
inline void frame_tick(kess_mw* frame) {
  wxTimerEvent event(frame->update_timer);
  frame->OnTimer(event);
}

// Ticks the frame and runs events until the server has received bytes that
// end in `tail`; false after 20 s (a loaded machine takes seconds for a TLS
// handshake under the sanitizers).
inline bool tick_until_received(kess_mw* frame, script_server& server, const std::string& tail) {
  const long long end = now_ms() + 20000;
  for (;;) {
    const std::string got = server.received();
    if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) return true;
    if (now_ms() >= end) return false;
    frame_tick(frame);
    pump_events(20);
  }
}

// The background a text control paints now (no text is drawn at x = 0).
inline kess_color painted_background(kess_textctrl* text) {
  kess_bitmap b(2, 2);
  text->repaint_dc(b);
  kess_color c;
  int alpha = 0;
  b.ReadPixel(0, 0, &c, &alpha);
  return c;
}

// Sends the game connection of the frames made from now on to the test
// servers on 127.0.0.1 at `port`, whatever game host the build names:
// "localhost" is the name the test certificates are issued for.
inline void use_test_game_server(int port) {
  connect_address = "localhost";
  connect_port = port;
}

// The build's game host and port again.
inline void use_built_game_host() {
  connect_address = EMBERMOOR_GAME_HOST;
  connect_port = 3102;
}

// The options of a game server on 127.0.0.1 speaking TLS.
inline server_options tls_server_options() {
  server_options o;
  o.tls = true;
  return o;
}

// A game server on 127.0.0.1 speaking TLS that runs `s`.
inline std::unique_ptr<script_server> start_tls_game_server(const script& s) {
  return std::make_unique<script_server>(s, tls_server_options());
}

// A left click on a button of the frame, its posted event handled, then two
// ticks (the click's line goes out on them).
inline void click_and_tick(kess_mw* frame, kess_image_button* b) {
  wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
  b->GetEventHandler()->ProcessEvent(down);
  b->GetEventHandler()->ProcessEvent(up);
  pump_events(30);
  frame_tick(frame);
  frame_tick(frame);
}

// An empty settings store with one new character record, current, and the
// shared fonts and themes the frame draws with; returns the record.
inline character_config* use_new_character_record() {
  TConfig::reset_store();
  if (!global_font) kess_create_shared_fonts();
  initialize_themes();
  character_config* record = TConfig::add(character_config());
  TConfig::Instance()->current_char_cfg = record;
  return record;
}

// A shown frame (its timer stopped) that connects to `port` on its first tick.
inline kess_mw* open_test_frame(int port, wxSize size = wxSize(984, 728)) {
  use_test_game_server(port);
  auto* frame = new kess_mw("Embermoor", wxDefaultPosition, size);
  frame->update_timer.Stop();
  frame->Show();
  return frame;
}

// A frame connected to `server`; null when its identification line did not
// arrive.
inline kess_mw* open_connected_frame(script_server& server) {
  kess_mw* frame = open_test_frame(server.port());
  if (tick_until_received(frame, server, " 1.096-mac-rc4\n")) return frame;
  frame->Destroy();
  return nullptr;
}

// Disconnects and destroys a test frame, and puts the game host back.
inline void close_test_frame(kess_mw* frame) {
  frame->socket_disconnect("test over");
  frame->shutdown_countdown = 0;
  frame->Destroy();
  pump_events(20);
  use_built_game_host();
}

}  // namespace kess_test
