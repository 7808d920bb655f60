// Popup windows on the real main frame connected to the scripted TLS game
// server: creation from "window_create", opening and closing from the bar
// button, the menu and the close box with what reaches the server, text
// diverted into the popup, places kept in the character file, the menu's
// labels and ids, the caps, and deleting popups while they are in use.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>

#include "character_config.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_ansi_display.h"
#include "kess_boot.h"
#include "kess_config_dir.h"
#include "kess_mw.h"
#include "kess_popup_window.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "log_capture.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// Tests popup windows on a real main frame. The fixture empties the settings store and sets up the
// configuration directory before each test. It then either connects to the scripted server and
// logs in as Arwen, or opens a frame with no server and only the login tag. Tests feed
// "window_create" tags and raw socket bytes into the frame, click bar buttons or send menu events.
// They then check the server's received text, the manager's bar and menu lists, the Popups menu
// items and the settings store. TearDown closes the frame and empties the store again, so no test
// sees another's popups or saved places.
const kess_test::log_capture log_from_the_start(1);

class Popups : public ::testing::Test {
 protected:
  // Runs once for the whole suite; SSL start-up must report 1, and fonts are made only when none
  // exist yet.
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
    // Real glyph sizes, so that window sizes follow columns and rows.
    if (!global_font) kess_create_shared_fonts();
  }
  // The temp_home member is built before SetUp runs, so the configuration directory and the loaded
  // system settings live in that test's own home.
  void SetUp() override {
    TConfig::reset_store();
    kess_client_set_up_config_directory("Embermoor");
    load_system_config();
  }
  // A connected, logged-in frame whose tick is driven by hand.
  void connect(kess_test::script_server& server) {
    // The two ticks must get the first line to the server before the login tag is given.
    frame = kess_test::open_test_frame(server.port());
    tick();
    tick();
    ASSERT_TRUE(server.wait_received("\n", 20000));
    // Logging in makes the client send a line containing "tqlstatus". Waiting for it lets
    // sent_before hold everything up to login, so the tests' expected strings add only their own
    // lines.
    tag("login", "Arwen");
    tick();
    ASSERT_TRUE(kess_test::pump_until(
        [&] {
          tick();
          return server.received().find("tqlstatus") != std::string::npos;
        },
        2000));
    sent_before = server.received();
  }
  // A frame without a connection.
  void offline() {
    // No script server runs here; tests using this check client-side state only, and the pumped
    // events let the login tag take effect.
    frame = kess_test::open_test_frame(1);
    tag("login", "Arwen");
    kess_test::pump_events(30);
  }
  void TearDown() override {
    if (frame) kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  void tick() { kess_test::frame_tick(frame); }
  // Data is passed with its explicit length, as the frame receives tagged data.
  void tag(const char* name, const std::string& data) { frame->process_tagged_data(name, data.c_str(), int(data.size())); }
  // Bytes go through the same path as text read from the connection, markup included.
  void stream(const std::string& bytes) { frame->process_socket_data(bytes.data(), int(bytes.size())); }
  void click(kess_image_button* b) { kess_test::click_and_tick(frame, b); }
  // Dispatches a menu selection synchronously through the frame's handler, without opening the
  // menu.
  void menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
  }
  wxMenu* popups_menu() {
    // Returns null when the menu bar has no "&Popups" menu, so callers can assert on it.
    const int at = frame->menu_bar->FindMenu("&Popups");
    return at == wxNOT_FOUND ? nullptr : frame->menu_bar->GetMenu(size_t(at));
  }
  kess_popup_button* button(const char* name) {
    // Searches the bar list first, then the menu list, by exact label; null when neither has it.
    for (kess_popup_button* list : {frame->popup_manager->bar_buttons, frame->popup_manager->menu_buttons})
      for (kess_popup_button* b = list; b; b = b->next)
        if (std::string(b->label) == name) return b;
    return nullptr;
  }
  static kess_test::server_options tls() { return kess_test::tls_server_options(); }

  kess_test::temp_home home;
  kess_mw* frame = nullptr;
  std::string sent_before;
};

TEST_F(Popups, LifeCycleFromCreationToASavedPlace) {
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls());
  connect(server);

  // The tag's lines are the name, the title, columns and rows, the refresh command and an optional
  // flag. An empty flag puts the popup on the bar.
  tag("window_create", "stats\nStatistics\n40 12\nscore\n\n");
  kess_popup_button* b = frame->popup_manager->bar_buttons;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->window, nullptr);
  EXPECT_STREQ(b->label, "stats");
  EXPECT_FALSE(b->window->IsShown());
  EXPECT_EQ(b->window->GetTitle(), "Statistics");
  EXPECT_STREQ(b->window->refresh_command, "score");
  EXPECT_EQ(frame->popup_manager->find_display("stats"), b->window->display);
  // Lookup needs the whole name; a prefix finds nothing.
  EXPECT_EQ(frame->popup_manager->find_display("stat"), nullptr);
  // A second creation of the same name changes nothing.
  tag("window_create", "stats\nOther\n1 1\nlook\n");
  EXPECT_EQ(frame->popup_manager->popup_count(), 1);
  EXPECT_STREQ(b->window->refresh_command, "score");

  // Opening sends "tqlwindow open" with the name, then the refresh command on its own line. It
  // also checks menu item 94, the id of the first popup created.
  click(b);
  EXPECT_TRUE(server.wait_received(sent_before + "tqlwindow open stats\nscore\n", 20000)) << server.received();
  EXPECT_TRUE(b->window->IsShown());
  EXPECT_EQ(b->button_state, 1);
  wxMenu* m = popups_menu();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->FindItem(94), nullptr);
  EXPECT_TRUE(m->FindItem(94)->IsChecked());

  // Diverted text goes to the popup alone, from its top line.
  stream(";sdivert;stats;edivert;\x1b[32mscore: 12\r\n;tundivert;after\r\n");
  // Text between ";edivert;" and ";tundivert;" goes to the named popup; afterwards the main
  // display is current again.
  kess_ansi_display* d = b->window->display;
  EXPECT_NE(d->text->get_all_text().find("score: 12"), std::string::npos);
  EXPECT_EQ(d->text->get_all_text().find("after"), std::string::npos);
  EXPECT_NE(frame->main_display->text->get_all_text().find("after"), std::string::npos);
  EXPECT_EQ(frame->main_display->text->get_all_text().find("score: 12"), std::string::npos);
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_EQ(d->text->get_anchor(), 0);

  // The close box closes as the button does; the window stays.
  const std::string before_close = server.received();
  // A vetoable close event is dispatched as the close box would send it. The handler hides the
  // window, so the same button stays at the head of the bar list.
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, b->window->GetId());
  close.SetCanVeto(true);
  b->window->GetEventHandler()->ProcessEvent(close);
  tick();
  tick();
  EXPECT_TRUE(server.wait_received(before_close + "tqlwindow close stats\n", 20000)) << server.received();
  EXPECT_FALSE(b->window->IsShown());
  EXPECT_EQ(b->button_state, 0);
  EXPECT_FALSE(m->FindItem(94)->IsChecked());
  ASSERT_EQ(frame->popup_manager->bar_buttons, b);

  // The place is saved by the disconnect and reaches the character file.
  b->window->SetSize(210, 160, 300, 200);
  kess_test::pump_events(50);
  int x = 0, y = 0, w = 0, h = 0;
  b->window->GetPosition(&x, &y);
  b->window->GetSize(&w, &h);
  // Disconnecting saves places and removes every popup. Item 110 appears when the list is empty,
  // while the offline test shows it absent while popups exist.
  frame->socket_disconnect("test over");
  EXPECT_EQ(frame->popup_manager->bar_buttons, nullptr);
  EXPECT_EQ(popups_menu()->FindItem(94), nullptr);
  EXPECT_NE(popups_menu()->FindItem(110), nullptr);
  // Saving, emptying the store and reloading makes the check read the file rather than memory;
  // UseConfig picks the character named at login.
  save_system_config();
  TConfig::reset_store();
  load_system_config();
  TConfig::UseConfig("Arwen");
  const popup_data r = TConfig::GetPopupData("stats");
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);

  // The next creation of the popup takes its place back.
  tag("window_create", "stats\nStatistics\n40 12\nscore\n");
  ASSERT_NE(frame->popup_manager->bar_buttons, nullptr);
  kess_popup_window* again = frame->popup_manager->bar_buttons->window;
  int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
  again->GetPosition(&x2, &y2);
  again->GetSize(&w2, &h2);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
}

TEST_F(Popups, ServerDefinedLinesReachTheServerUnchangedAndRunNothing) {
  kess_test::script s;
  s.expect("\n").hold();
  kess_test::script_server server(s, tls());
  connect(server);
  // Both the name and the refresh command are "//quit". With "menuonly" the popup is in the menu
  // list only, and its button is hidden.
  tag("window_create", "//quit\nQ\n10 5\n//quit\nmenuonly\n");
  kess_popup_button* b = frame->popup_manager->menu_buttons;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(frame->popup_manager->bar_buttons, nullptr);
  EXPECT_FALSE(b->IsShown());
  menu(94);
  tick();
  // The line is sent verbatim; the frame does not start shutting down, and the status bit checked
  // in the other files stays set.
  EXPECT_TRUE(server.wait_received(sent_before + "tqlwindow open //quit\n//quit\n", 20000)) << server.received();
  EXPECT_EQ(frame->shutdown_countdown, 0);
  EXPECT_TRUE(frame->connection.get_connection_status() & 8);
  EXPECT_TRUE(b->window->IsShown());
}

// Created A, R&D, C in that order, the menu lists C (96), R&D (95), A (94), then a separator and
// item 111. Ids grow from 94 in creation order, and menu-only popups are listed too.
TEST_F(Popups, MenuListsNewestFirstByIdWithEscapedLabels) {
  offline();
  for (const char* name : {"A", "R&D", "C\tCtrl+Q"})
    tag("window_create", std::string(name) + "\nT\n10 5\nlook\n" + (name[0] == 'A' ? "menuonly" : ""));
  wxMenu* m = popups_menu();
  ASSERT_NE(m, nullptr);
  ASSERT_GE(m->GetMenuItemCount(), 5u);
  EXPECT_EQ(m->FindItemByPosition(0)->GetId(), 96);
  EXPECT_EQ(m->FindItemByPosition(0)->GetItemLabel(), "C Ctrl+Q");
  EXPECT_EQ(m->FindItemByPosition(1)->GetId(), 95);
  // "&" is doubled so it shows as a character rather than marking a key, and the tab becomes a
  // space so no accelerator is parsed.
  EXPECT_EQ(m->FindItemByPosition(1)->GetItemLabel(), "R&&D");
  EXPECT_EQ(m->FindItemByPosition(2)->GetId(), 94);
  EXPECT_TRUE(m->FindItemByPosition(3)->IsSeparator());
  EXPECT_EQ(m->FindItemByPosition(4)->GetId(), 111);
  EXPECT_EQ(m->FindItem(110), nullptr);

  // Item 94 toggles A; the keys count the bar's buttons first, newest first.
  menu(94);
  EXPECT_TRUE(button("A")->window->IsShown());
  EXPECT_TRUE(m->FindItem(94)->IsChecked());
  // The bar holds C at 1 and R&D at 2, and A follows at 3. Indices 0 and 4 match nothing and carry
  // no expectation.
  frame->toggle_popup_window(3);
  EXPECT_FALSE(button("A")->window->IsShown());
  frame->toggle_popup_window(1);
  EXPECT_TRUE(button("C\tCtrl+Q")->window->IsShown());
  frame->toggle_popup_window(0);
  frame->toggle_popup_window(4);

  // Reset Window Positions: back to 48, 48 at the text size.
  button("R&D")->window->Move(300, 300);
  // Item 111 moves every popup to 48, 48 and clears the saved width in the store to 0.
  menu(111);
  int x = 0, y = 0;
  button("R&D")->window->GetPosition(&x, &y);
  EXPECT_EQ(x, 48);
  EXPECT_EQ(y, 48);
  EXPECT_EQ(TConfig::GetPopupData("R&D").width, 0);
}

TEST_F(Popups, CapsOnMenuItemsAndPopupsAndLongNames) {
  offline();
  kess_test::log_capture log(2);
  // Seventy creations stop at two separate caps: 64 popups, of which only 16 get menu items. Each
  // cap logs once as it is hit, and the 65th, p64, is refused.
  for (int i = 0; i < 70; i++) tag("window_create", "p" + std::to_string(i) + "\nT\n2 2\n\n");
  EXPECT_EQ(frame->popup_manager->popup_count(), 64);
  EXPECT_EQ(frame->popup_menu_count, 16);
  EXPECT_TRUE(log.has("kess_mw::add_popup_menu_item : too many popup windows!\n"));
  EXPECT_TRUE(log.has("Warning in kess_popup_manager::create_window(), 64 popups already, 'p64' refused.\n"));
  EXPECT_NE(button("p17"), nullptr);
  EXPECT_EQ(button("p64"), nullptr);
  // Clearing all popups also brings the menu item count back to 0.
  frame->popup_manager->clear();
  EXPECT_EQ(frame->popup_menu_count, 0);

  // A name past 99 characters is one popup, found by its long name too.
  const std::string long_name(150, 'x');
  // Names are stored cut to 99 characters. The 150 x's and the same name with "y" share those 99,
  // so the second creation counts as a duplicate.
  tag("window_create", long_name + "\nT\n2 2\n\n");
  tag("window_create", long_name + "y\nT\n2 2\n\n");
  EXPECT_EQ(frame->popup_manager->popup_count(), 1);
  EXPECT_NE(frame->popup_manager->find_display(long_name.c_str()), nullptr);
  EXPECT_EQ(std::string(TConfig::current()->popup_list->name), long_name.substr(0, 99));
}

TEST_F(Popups, DeletingPopupsWhileDivertedAndFlashing) {
  offline();
  tag("window_create", "who\nWho\n20 5\n\n");
  tag("window_create", "map\nMap\n20 5\n\nmenuonly\n");
  // The bar is placed and shown and its buttons flash. Text is diverted part-way into "who", and
  // main-display updates are suspended, so clearing happens mid-use.
  frame->popup_manager->place(kess_rect{0, 600, 900, 30});
  frame->popup_manager->Show(1);
  frame->popup_manager->start_newbie_demo_mode_flashing();
  stream(";sdivert;who;edivert;half a list\r\n");
  ASSERT_EQ(frame->current_display, frame->popup_manager->find_display("who"));
  frame->main_display->suspend_updates();

  // Clearing must point output back at the main display and resume its updates, or later text
  // would go nowhere.
  frame->popup_manager->clear();
  EXPECT_EQ(frame->current_display, frame->main_display);
  EXPECT_EQ(frame->main_display->updates_suspended, 0);
  // The flashing buttons left the animation list with their windows.
  for (int i = 0; i < 20; i++) kess_embedded_window::animation_update(200);
  // The undivert for the deleted popup is still consumed, and the text before it lands in the main
  // display.
  stream("rest of the list\r\n;tundivert;");
  EXPECT_NE(frame->main_display->text->get_all_text().find("rest of the list"), std::string::npos);
  kess_test::pump_events(30);
}

TEST_F(Popups, WindowSizesFromColumnsAndRows) {
  offline();
  tag("window_create", "s\nS\n40 12\n\n");
  kess_popup_window* w = frame->popup_manager->find_window("s");
  ASSERT_NE(w, nullptr);
  int cw = 0, lh = 0;
  w->display->text->get_character_pixel_sizes(&cw, &lh);
  // Client width is columns times the glyph width plus 4; height is rows times the line height,
  // plus half a line, plus 2. Zero and negative counts become 1, so with an 8-pixel glyph and
  // 16-pixel line, 40 by 12 gives 324 by 202.
  struct row {
    int columns, rows, width, height;
  } rows[] = {
      {40, 12, 40 * cw + 4, 12 * lh + lh / 2 + 2},
      {0, 0, cw + 4, lh + lh / 2 + 2},
      {-7, 8, cw + 4, 8 * lh + lh / 2 + 2},
  };
  for (const row& r : rows) {
    w->set_text_size(r.columns, r.rows);
    int width = 0, height = 0;
    w->GetClientSize(&width, &height);
    EXPECT_EQ(width, r.width) << r.columns;
    EXPECT_EQ(height, r.height) << r.rows;
  }
  // More than the display shows: as many columns and rows as fit on it.
  w->set_text_size(400, 100000);
  // The window is at most the display size, one more cell would pass it, and the client area still
  // holds whole cells.
  const wxSize outer = w->GetSize(), client = w->GetClientSize();
  EXPECT_LE(outer.GetWidth(), global_display_xsize);
  EXPECT_LE(outer.GetHeight(), global_display_ysize);
  EXPECT_GT(outer.GetWidth() + cw, global_display_xsize);
  EXPECT_GT(outer.GetHeight() + lh, global_display_ysize);
  EXPECT_EQ((client.GetWidth() - 4) % cw, 0);
  EXPECT_EQ((client.GetHeight() - lh / 2 - 2) % lh, 0);
  // The display keeps a height of 22 in a very low window.
  w->SetClientSize(100, 10);
  // In a window 10 pixels high the display keeps 22 pixels, inset 2 from the left.
  w->resize();
  EXPECT_EQ(w->display->GetSize().GetHeight(), 22);
  EXPECT_EQ(w->display->GetPosition().x, 2);
  EXPECT_EQ(w->display->border, 0);
  EXPECT_EQ(w->display->never_lock, 1);
  EXPECT_EQ(w->display->text->top_anchored, 1);

  // The refresh command keeps 400 characters.
  w->set_refresh_command(std::string(450, 'r').c_str());
  EXPECT_EQ(std::string(w->refresh_command), std::string(400, 'r'));
}

// The most a server can ask for: 64 popups of 400 by 400 characters, one of
// them with a saved size far beyond the display. Every window fits the
// display, and only an open popup holds back-buffer pixels.
TEST_F(Popups, HugePopupsFitTheDisplayAndHoldPixelsOnlyWhileOpen) {
  offline();
  popup_data saved;
  std::snprintf(saved.name, sizeof saved.name, "p0");
  saved.width = saved.height = 100000;
  // A saved size of 100000 for p0 must still end up within the display.
  TConfig::SavePopupData(saved);
  for (int i = 0; i < kess_popup_manager::max_popups; i++)
    tag("window_create", "p" + std::to_string(i) + "\nHuge\n400 400\nlook\n");
  ASSERT_EQ(frame->popup_manager->popup_count(), kess_popup_manager::max_popups);

  auto pixels = [](const kess_embedded_window* e) {
    return (long long)e->back_buffer->GetWidth() * e->back_buffer->GetHeight();
  };
  auto popup_pixels = [&](const kess_popup_window* w) { return pixels(w->display) + pixels(w->display->text); };
  long long closed_pixels = 0;
  for (kess_popup_button* b = frame->popup_manager->bar_buttons; b; b = b->next) {
    const wxSize size = b->window->GetSize();
    EXPECT_LE(size.GetWidth(), global_display_xsize) << b->label;
    EXPECT_LE(size.GetHeight(), global_display_ysize) << b->label;
    closed_pixels += popup_pixels(b->window);
  }
  // Each closed popup keeps 1 by 1 buffers for its display and its text, so 64 popups total 128
  // pixels.
  EXPECT_EQ(closed_pixels, 2 * kess_popup_manager::max_popups);

  // An open popup paints into buffers of its own size, and closing gives them back.
  kess_popup_button* b = button("p0");
  ASSERT_NE(b, nullptr);
  b->toggle_state();
  ASSERT_TRUE(b->window->IsShown());
  b->window->display->text->repaint();
  // Painting happens asynchronously, so the test pumps events until the text buffer is larger than
  // 1 pixel.
  EXPECT_TRUE(kess_test::pump_until([&] { return pixels(b->window->display->text) > 1; }, 10000));
  const wxSize text_size = b->window->display->text->GetSize();
  EXPECT_EQ(b->window->display->text->back_buffer->GetWidth(), text_size.GetWidth());
  EXPECT_EQ(b->window->display->text->back_buffer->GetHeight(), text_size.GetHeight());
  // Both of an open popup's buffers together stay within twice the display area.
  EXPECT_LE(popup_pixels(b->window), 2LL * global_display_xsize * global_display_ysize);
  b->toggle_state();
  EXPECT_FALSE(b->window->IsShown());
  EXPECT_EQ(popup_pixels(b->window), 2);

  // The saved size that reaches the file is the bounded one.
  frame->popup_manager->save_positions();
  const popup_data r = TConfig::GetPopupData("p0");
  EXPECT_LE(r.width, global_display_xsize);
  EXPECT_LE(r.height, global_display_ysize);
}

TEST_F(Popups, OpeningResetsPlacesNearTheDisplayEdge) {
  offline();
  popup_data far;
  std::snprintf(far.name, sizeof far.name, "far");
  far.x = -500;
  far.y = 100;
  far.width = 300;
  far.height = 200;
  TConfig::SavePopupData(far);
  popup_data near = far;
  std::snprintf(near.name, sizeof near.name, "near");
  near.x = -100;
  TConfig::SavePopupData(near);
  // Both are saved at y 100 with the same size; only x differs, -500 for "far" and -100 for
  // "near".
  tag("window_create", "far\nF\n10 5\n\n");
  tag("window_create", "near\nN\n10 5\n\n");
  for (const char* name : {"far", "near"}) {
    kess_popup_button* b = button(name);
    ASSERT_NE(b, nullptr);
    b->window->Move(std::string(name) == "far" ? -500 : -100, 100);
    b->toggle_state();
    kess_test::pump_events(30);
    int x = 0, y = 0;
    b->window->GetPosition(&x, &y);
    // Opening moves the popup at -500 back to 48 and leaves the one at -100 where it was.
    EXPECT_EQ(x, std::string(name) == "far" ? 48 : -100) << name;
  }
}

TEST_F(Popups, OrphanWindowClosesAndRepaintsQuietly) {
  offline();
  kess_test::log_capture log(3);
  // A popup built directly has no manager behind it; the test owns it and deletes it at the end.
  kess_popup_window* w = new kess_popup_window(frame, wxID_ANY, "orphan");
  w->Show();
  kess_test::pump_events(50);
  wxEraseEvent erase;
  w->GetEventHandler()->ProcessEvent(erase);
  w->Refresh();
  kess_test::pump_events(50);
  // The erase event is handled without logging "discard_erase_event".
  EXPECT_FALSE(log.has("discard_erase_event"));
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, w->GetId());
  close.SetCanVeto(true);
  w->GetEventHandler()->ProcessEvent(close);
  EXPECT_FALSE(w->IsShown());
  // Closing still hides the window, and the missing controller is logged as an error.
  EXPECT_TRUE(log.has("Error in kess_popup_window::close_handler(), no controller?\n"));
  delete w;
}

}  // namespace
