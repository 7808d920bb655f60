// The command line on a real frame connected to the scripted TLS game server:
// the three histories, Enter, hidden typing, and the keyboard map driven by
// synthetic key events. What the line sends is read from the outgoing queue.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_mw.h"
#include "kess_ssl.h"
#include "kess_test_net.h"
#include "log_capture.h"
#include "socket_queue.h"
#include "tconfig.h"
#include "temp_home.h"
#include "x_selection.h"

namespace {

enum mods { none = 0, ctrl = 1, shift = 2, alt = 4 };

class LineEdit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kess_test::trust_test_ca();
    ASSERT_EQ(kess_ssl_startup(), 1);
  }
  void SetUp() override {
    TConfig::setup_default_config("");
    cfg = TConfig::current();
    kess_test::script s;
    s.hold();
    server = kess_test::start_tls_game_server(s);
    frame = kess_test::open_test_frame(server->port());
    kess_test::frame_tick(frame);
    ASSERT_TRUE(frame->connection.get_connection_status() & 8);
    socket_queue_clear();
  }
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  kess_line_edit& line() { return frame->input_window->line_edit; }
  // Presses a key; true when the key was passed on to the text control.
  bool press(int code, int m = none) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetControlDown(m & ctrl);
    e.SetShiftDown(m & shift);
    e.SetAltDown(m & alt);
    line().keyDownEvent(e);
    return e.GetSkipped();
  }
  void release() {
    wxKeyEvent e(wxEVT_KEY_UP);
    line().keyUpEvent(e);
  }
  // A press and its release.
  bool tap(int code, int m = none) {
    const bool skipped = press(code, m);
    release();
    return skipped;
  }
  void enter(const wxString& text) {
    line().SetValue(text);
    line().SetInsertionPointEnd();
    tap(WXK_RETURN);
  }
  // What was queued for the server since the last call.
  std::string sent() {
    std::string s(socket_write_buffer, size_t(socket_write_offset));
    socket_queue_clear();
    return s;
  }
  std::string shown() { return frame->main_display->text->get_all_text(); }
  std::string value() { return line().GetValue().ToStdString(); }

  kess_test::temp_home home;
  character_config* cfg = nullptr;
  std::unique_ptr<kess_test::script_server> server;
  kess_mw* frame = nullptr;
};

TEST_F(LineEdit, EnterSendsTheLineAndStoresItOnce) {
  enter("look");
  EXPECT_EQ(sent(), "look\n");
  EXPECT_EQ(value(), "");
  enter("look");
  enter("score");
  enter("look");
  enter("");
  EXPECT_EQ(sent(), "look\nscore\nlook\n\n");
  auto& set = line().history[1];
  ASSERT_TRUE(set[2] && set[3] && set[4]);
  EXPECT_EQ(*set[2], "look");
  EXPECT_EQ(*set[3], "score");
  EXPECT_EQ(*set[4], "look");
  EXPECT_FALSE(set[5]);

  // Typed text is converted to 8-bit text and cut at 4999 bytes.
  enter(wxString::FromUTF8("caf\u00e9"));
  EXPECT_EQ(sent(), "cafe\n");
  enter(wxString(6000, 'x'));
  EXPECT_EQ(sent(), std::string(4999, 'x') + "\n");

  frame->main_display->clear_scrollback();
  frame->handle_async_control_command("//history", 1, kess_line_origin::typed);
  EXPECT_NE(shown().find("Recent Command History:\n 5 - look\n 4 - score\n 3 - look\n 2 - cafe\n 1 - xxx"),
            std::string::npos)
      << shown();
}

TEST_F(LineEdit, UpAndDownWalkTheActiveSet) {
  // Offline the first Up shows "connect".
  frame->socket_disconnect("offline");
  tap(WXK_UP);
  EXPECT_EQ(value(), "connect");
  tap(WXK_DOWN);
  EXPECT_EQ(value(), "");
  frame->input_window->line_edit.swap_history(1);

  enter("one");
  enter("two");
  line().SetValue("lo");
  line().SetInsertionPointEnd();
  tap(WXK_UP);
  EXPECT_EQ(value(), "two");
  tap(WXK_UP);
  EXPECT_EQ(value(), "one");
  tap(WXK_UP);
  EXPECT_EQ(value(), "one") << "the oldest command is the end";
  tap(WXK_DOWN);
  tap(WXK_DOWN);
  EXPECT_EQ(value(), "lo");
  tap(WXK_DOWN);
  EXPECT_EQ(value(), "");
  tap(WXK_UP);
  EXPECT_EQ(value(), "lo");

  // Each set keeps its own position.
  tap(WXK_UP);
  EXPECT_EQ(line().history_position, 2);
  line().swap_history(2);
  EXPECT_EQ(line().history_position, 1);
  line().swap_history(1);
  EXPECT_EQ(line().history_position, 2);

  // 98 commands at most: the 99th pushes the oldest out.
  for (int i = 0; i < 99; i++) enter(wxString::Format("c%d", i));
  EXPECT_EQ(*line().history[1][99], "c1");
  for (int i = 0; i < 120; i++) tap(WXK_UP);
  EXPECT_EQ(line().history_position, 99);
  EXPECT_EQ(value(), "c1");
}

TEST_F(LineEdit, SelectLastCommandKeepsTheLineSelected) {
  cfg->cmd_pushthrough = 1;
  frame->login_state = 2;
  enter("first");
  enter("second");
  long from = -1, to = -1;
  line().GetSelection(&from, &to);
  EXPECT_EQ(value(), "second");
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 6);
  // Up shows the command before the one just sent.
  tap(WXK_UP);
  EXPECT_EQ(value(), "first");

  enter("third");
  tap(WXK_HOME);
  line().GetSelection(&from, &to);
  EXPECT_EQ(from, to);
  EXPECT_EQ(line().GetInsertionPoint(), 0);
}

TEST_F(LineEdit, HiddenTypingIsSentButNeverShownStoredLoggedOrCopied) {
  cfg->cmd_pushthrough = 1;
  frame->login_state = 2;
  enter("before");
  line().swap_history(1);
  const int position = line().history_position;
  kess_test::log_capture log(3);
  frame->disable_local_echo();
  EXPECT_EQ(line().GetForegroundColour(), wxColour(64, 64, 64));
  sent();

  frame->main_display->clear_scrollback();
  line().SetValue("hunter2");
  line().SetInsertionPointEnd();
  // Up and Down do nothing and save nothing.
  tap(WXK_UP);
  tap(WXK_DOWN);
  EXPECT_EQ(value(), "hunter2");
  // Copying hidden text copies nothing.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject("clip"));
    wxTheClipboard->Close();
  }
  line().SetSelection(0, 7);
  tap('C', ctrl);
  wxString clip;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    wxTheClipboard->GetData(data);
    clip = data.GetText();
    wxTheClipboard->Close();
  }
  EXPECT_EQ(clip, "clip");
  EXPECT_EQ(sent(), "") << "a copy is no break";

  tap(WXK_RETURN);
  EXPECT_EQ(sent(), "hunter2\n");
  EXPECT_EQ(value(), "") << "cleared even with Select Last Command on";
  EXPECT_EQ(line().GetForegroundColour(), wxColour(64, 64, 64));
  EXPECT_EQ(shown().find("hunter2"), std::string::npos) << "no local echo";
  EXPECT_FALSE(log.has("hunter2"));
  for (const auto& set : line().history)
    for (const auto& slot : set) EXPECT_FALSE(slot && slot->Contains("hunter2"));
  EXPECT_EQ(line().history_position, position);

  frame->enable_local_echo();
  EXPECT_EQ(line().GetForegroundColour(), wxColour(255, 255, 255));
}

// On X11 a selection in a text control is offered to other programs as the
// PRIMARY selection (middle-click paste) by the toolkit itself, and clipboard
// managers read it the moment it changes hands. Seen from another X client:
// while typing is hidden, a selection in the line never takes PRIMARY from
// its owner, and the toolkit's copy and cut put nothing on the clipboard.
TEST_F(LineEdit, HiddenTypingNeverReachesThePrimarySelectionOrTheClipboard) {
  // As in the program: update-UI events only for windows that ask for them.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  struct restore_mode {
    ~restore_mode() { wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL); }
  } restore;
  auto other_program_reads = [](const char* selection) {
    return kess_test::x_selection_read(selection, "UTF8_STRING").value_or("(nothing)");
  };
  auto theirs = std::make_unique<kess_test::x_selection_owner>("PRIMARY", std::vector<std::string>{"UTF8_STRING"},
                                                              "their words");
  kess_test::x_selection_owner clipboard("CLIPBOARD", {"UTF8_STRING"}, "their clip");
  ASSERT_TRUE(theirs->owns() && clipboard.owns());

  // A selection made before the password prompt is withdrawn by it.
  line().SetValue("name");
  line().SetSelection(0, 4);
  EXPECT_EQ(other_program_reads("PRIMARY"), "name");
  frame->disable_local_echo();
  EXPECT_EQ(other_program_reads("PRIMARY"), "(nothing)");

  // Each read below is answered by the selection's owner of the moment; the
  // events pumped first let the toolkit send any claim it made.
  theirs = std::make_unique<kess_test::x_selection_owner>("PRIMARY", std::vector<std::string>{"UTF8_STRING"},
                                                         "their words");
  line().SetValue("hunter2");
  line().SetSelection(0, 7);  // as a mouse drag, a double click or Shift Home leave it
  line().Copy();
  line().Cut();
  kess_test::pump_events(5);
  EXPECT_EQ(other_program_reads("PRIMARY"), "their words");
  EXPECT_EQ(other_program_reads("CLIPBOARD"), "their clip");
  EXPECT_TRUE(theirs->owns());
  EXPECT_EQ(value(), "hunter2") << "nothing was cut";
  long from = 0, to = 0;
  line().GetSelection(&from, &to);
  EXPECT_EQ(from, to) << "hidden text does not stay selected";

  // With typing shown again, selections are offered and copied as usual.
  frame->enable_local_echo();
  line().SetValue("north");
  line().SetSelection(0, 5);
  kess_test::pump_events(5);
  line().GetSelection(&from, &to);
  EXPECT_EQ(to - from, 5);
  EXPECT_EQ(other_program_reads("PRIMARY"), "north");
  line().Copy();
  EXPECT_EQ(other_program_reads("CLIPBOARD"), "north");
}

// The server may repeat an echo toggle any number of times: one that changes
// nothing leaves the line alone (a style set on it stays), and one toggle
// back is enough.
TEST_F(LineEdit, RepeatedEchoTogglesLeaveTheLineAlone) {
  const std::string hide = "\xff\xfe\x01", show = "\xff\xfd\x01";
  const wxColour marker(1, 2, 3);
  frame->process_socket_data(hide.data(), 3);
  line().SetDefaultStyle(wxTextAttr(marker, marker));
  for (int i = 0; i < 3; i++) frame->process_socket_data(hide.data(), 3);
  EXPECT_EQ(line().GetDefaultStyle().GetTextColour(), marker);
  EXPECT_EQ(line().local_echo_enabled(), 0);

  frame->process_socket_data(show.data(), 3);
  EXPECT_EQ(line().GetForegroundColour(), wxColour(255, 255, 255));
  EXPECT_EQ(line().GetDefaultStyle().GetTextColour(), wxColour(255, 255, 255));
  line().SetDefaultStyle(wxTextAttr(marker, marker));
  for (int i = 0; i < 3; i++) frame->process_socket_data(show.data(), 3);
  EXPECT_EQ(line().GetDefaultStyle().GetTextColour(), marker);
  EXPECT_EQ(line().local_echo_enabled(), 1);
}

struct paste_case {
  const char* what;
  std::vector<std::string> targets;  // what the other program offers
  std::string bytes;
  const char* line;  // the line after "say " and the paste
};

// Text copied in another program: the clipboard is owned by another X client
// that offers it the way programs do, and Control V (or the toolkit's own
// paste, Shift Insert) turns it into 8-bit text as typed text is.
TEST_F(LineEdit, PasteTakesTextOtherProgramsOffer) {
  const paste_case cases[] = {
      {"UTF-8 only, as most programs offer", {"UTF8_STRING"}, "hi there", "say hi there"},
      {"UTF-8 only, beyond ASCII", {"UTF8_STRING"}, "caf\xc3\xa9 \xe2\x82\xac" "5 \xce\xb1", "say cafe EU5 [945]"},
      {"both, the UTF-8 form is taken", {"UTF8_STRING", "STRING"}, "na\xc3\xafve", "say naive"},
      {"STRING in Latin-1", {"STRING"}, "caf\xe9 \xdf", "say cafe ss"},
      {"STRING in Windows-1252 quotes", {"STRING"}, "\x93hi\x94", "say \"hi\""},
      {"STRING holding UTF-8", {"STRING"}, "caf\xc3\xa9", "say cafe"},
      {"no text at all", {"image/png"}, "\x89PNG", "say "},
  };
  for (const paste_case& c : cases) {
    SCOPED_TRACE(c.what);
    kess_test::x_selection_owner clipboard("CLIPBOARD", c.targets, c.bytes);
    ASSERT_TRUE(clipboard.owns());
    line().SetValue("say ");
    line().SetInsertionPointEnd();
    tap('V', ctrl);
    EXPECT_EQ(value(), c.line);
  }

  // The toolkit's paste replaces a selection the same way.
  kess_test::x_selection_owner clipboard("CLIPBOARD", {"UTF8_STRING"}, "\xc3\xa9t\xc3\xa9");
  line().SetValue("say winter");
  line().SetSelection(4, 10);
  line().Paste();
  EXPECT_EQ(value(), "say ete");
}

struct key_case {
  const char* what;
  int code;
  int mods;
  int walking;
  int logged_in;
  const char* sends;
  bool passed_on;
};

TEST_F(LineEdit, KeyMapSendsWalksFunctionWordsAndControlBytes) {
  const key_case cases[] = {
      {"keypad 8, NumLock on", WXK_NUMPAD8, none, 1, 0, "north\n", false},
      {"keypad 8, NumLock off", WXK_NUMPAD_UP, none, 1, 0, "north\n", false},
      {"keypad 1, NumLock off", WXK_NUMPAD_END, none, 1, 0, "southwest\n", false},
      {"keypad 5, NumLock off", WXK_NUMPAD_BEGIN, none, 1, 0, "scan -tq\n", false},
      {"keypad plus", WXK_NUMPAD_ADD, none, 1, 0, "up\n", false},
      {"keypad Enter", WXK_NUMPAD_ENTER, none, 1, 0, "down\n", false},
      {"keypad 8 with Shift types", WXK_NUMPAD8, shift, 1, 0, "", true},
      {"keypad 8 without walking types", WXK_NUMPAD8, none, 0, 0, "", true},
      {"keypad plus without walking types", WXK_NUMPAD_ADD, none, 0, 0, "", true},
      {"F5 logged in", WXK_F5, none, 1, 1, "f05\n", false},
      {"Shift F5", WXK_F5, shift, 1, 1, "sf05\n", false},
      {"Control F12", WXK_F12, ctrl, 1, 1, "cf12\n", false},
      {"Alt F5 is passed on", WXK_F5, alt, 1, 1, "", true},
      {"F5 offline from the game", WXK_F5, none, 1, 0, "", true},
      {"Control D", 'D', ctrl, 1, 0, "\x03\n", false},
      {"Control backslash", '\\', ctrl, 1, 0, "\x1a\n", false},
      {"a letter", 'A', none, 1, 0, "", true},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    cfg->keypad_walking = c.walking;
    frame->login_state = c.logged_in ? 2 : 0;
    cfg->local_echo = 0;
    EXPECT_EQ(tap(c.code, c.mods), c.passed_on);
    EXPECT_EQ(sent(), c.sends);
  }
}

TEST_F(LineEdit, HeldKeysRepeatOnlyWhereTheyShould) {
  // A held walking key walks once; a release allows the next step.
  press(WXK_NUMPAD8);
  press(WXK_NUMPAD8);
  press(WXK_NUMPAD8);
  EXPECT_EQ(sent(), "north\n");
  release();
  press(WXK_NUMPAD8);
  EXPECT_EQ(sent(), "north\n");
  // A release that went to another window: losing the focus ends the hold.
  wxFocusEvent lost(wxEVT_KILL_FOCUS);
  line().focusLostEvent(lost);
  press(WXK_NUMPAD8);
  EXPECT_EQ(sent(), "north\n");
  wxActivateEvent away(wxEVT_ACTIVATE, false);
  frame->OnActivate(away);
  EXPECT_EQ(line().key_held, 0);
  release();

  // Held Control S freezes once; Control Backspace is passed on every time.
  EXPECT_FALSE(press('S', ctrl));
  EXPECT_FALSE(frame->scrolling_enabled());
  frame->handle_async_tty_start();
  EXPECT_FALSE(press('S', ctrl));
  EXPECT_TRUE(frame->scrolling_enabled()) << "the repeat did nothing";
  release();
  EXPECT_TRUE(press(WXK_BACK, ctrl));
  EXPECT_TRUE(press(WXK_BACK, ctrl));
  release();
}

TEST_F(LineEdit, FreezingUnfreezingAndTheLine) {
  // Enough text to scroll back through.
  for (int i = 0; i < 300; i++) frame->display_write("a line of text\n");
  frame->main_display->refresh_text();
  // Page Up freezes; a letter unfreezes unless Locking Scrollback is on.
  tap(WXK_PAGEUP);
  EXPECT_FALSE(frame->scrolling_enabled());
  cfg->locking_scrollback_enable = 1;
  EXPECT_TRUE(tap('A'));
  EXPECT_FALSE(frame->scrolling_enabled());
  cfg->locking_scrollback_enable = 0;
  EXPECT_TRUE(tap('A'));
  EXPECT_TRUE(frame->scrolling_enabled());

  // Escape on a frozen display only unfreezes; the next one clears the line.
  line().SetValue("draft");
  tap('Z', ctrl);
  EXPECT_FALSE(frame->scrolling_enabled());
  tap(WXK_ESCAPE);
  EXPECT_TRUE(frame->scrolling_enabled());
  EXPECT_EQ(value(), "draft");
  tap(WXK_ESCAPE);
  EXPECT_EQ(value(), "");

  // Control Q unfreezes; Control K clears.
  tap('S', ctrl);
  tap('Q', ctrl);
  EXPECT_TRUE(frame->scrolling_enabled());
  line().SetValue("draft");
  tap('K', ctrl);
  EXPECT_EQ(value(), "");

  // Control C with nothing selected clears the line and sends the break.
  line().SetValue("draft");
  tap('C', ctrl);
  EXPECT_EQ(value(), "");
  EXPECT_EQ(sent(), "\x03\n");

  // A wheel movement smaller than one notch scrolls down.
  frame->scroll_up(40);
  const int back = frame->main_display->get_scroll_position();
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = 10;
  wheel.m_wheelDelta = 120;
  line().mouseWheelEvent(wheel);
  EXPECT_FALSE(frame->scrolling_enabled());
  EXPECT_GT(frame->main_display->get_scroll_position(), back);
  EXPECT_EQ(line().wheel_rotation, 10);
}

TEST_F(LineEdit, ControlShiftDigitsTogglePanelsAndTheGroupDisplay) {
  cfg->group_status_display = 2;
  tap('2', ctrl | shift);
  EXPECT_EQ(cfg->group_status_display, 0);
  tap('2', ctrl | shift);
  EXPECT_EQ(cfg->group_status_display, 1);
  const int hp = cfg->hpbar_enable;
  tap('P', ctrl);
  EXPECT_EQ(cfg->hpbar_enable, !hp);
  tap('#', ctrl | shift);  // a toolkit that reports the shifted symbol
  EXPECT_EQ(cfg->hpbar_enable, hp);
  const int height = cfg->input_height;
  tap(']', ctrl | shift);
  EXPECT_EQ(cfg->input_height, height + 12);
}

// The panel keys act as the menu items do: the panel appears or goes and the
// item's check mark follows, with nothing left stale.
TEST_F(LineEdit, PanelKeysShowThePanelAndTickItsMenuItem) {
  frame->login_state = 2;  // the gauges are shown only in the game
  wxMenuBar& menu = *frame->menu_bar;
  auto status_shown = [](kess_mw& f) { return f.status_display->IsShownOnScreen(); };
  // Off, whatever the record held and the panels showed.
  auto gauges_off = [] {
    for (void (*set)(int) : {TConfig::SetHpbarEnable, TConfig::SetEnemyHpbarEnable, TConfig::SetExpDisplay}) {
      set(1);
      set(0);
    }
  };
  struct row {
    const char* what;
    int code, mods;
    void (*set_off)();
    int item;
    bool (*shown)(kess_mw&);
  } rows[] = {
      {"Ctrl+P hp bar", 'P', ctrl, gauges_off, 16, status_shown},
      {"Ctrl+Shift+3 hp bar", '3', ctrl | shift, gauges_off, 16, status_shown},
      {"Ctrl+Shift+4 enemy hp bar", '4', ctrl | shift, gauges_off, 18, status_shown},
      {"Ctrl+Shift+5 experience bar", '5', ctrl | shift, gauges_off, 17, status_shown},
      {"Ctrl+Shift+7 function keys", '7', ctrl | shift,
       [] {
         TConfig::SetFkeyButton(1);
         TConfig::SetFkeyButton(0);
       },
       13, [](kess_mw& f) { return f.fkey_manager->buttons[0]->IsShownOnScreen(); }},
      // Without popups the row shows no button; the text column makes room for it.
      {"Ctrl+Shift+8 popup buttons", '8', ctrl | shift,
       [] {
         TConfig::SetFkeyButton(0);
         TConfig::SetPopupDisplay(1);
         TConfig::SetPopupDisplay(0);
       },
       10, [](kess_mw& f) { return f.input_window->GetRect().GetBottom() < f.GetClientSize().y - 46; }},
      {"Ctrl+Shift+9 main scroll bar", '9', ctrl | shift,
       [] {
         TConfig::SetMwScrollbar(1);
         TConfig::SetMwScrollbar(0);
       },
       30, [](kess_mw& f) { return f.main_display->scrollbar->IsShownOnScreen(); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.set_off();
    ASSERT_FALSE(r.shown(*frame));
    ASSERT_FALSE(menu.IsChecked(r.item));
    tap(r.code, r.mods);
    EXPECT_TRUE(r.shown(*frame));
    EXPECT_TRUE(menu.IsChecked(r.item));
    tap(r.code, r.mods);
    EXPECT_FALSE(r.shown(*frame));
    EXPECT_FALSE(menu.IsChecked(r.item));
  }

  // The group display: off from horizontal, then vertical (shown again by
  // the next group list).
  TConfig::SetGroupStatus(2);
  frame->display_group("10 20 5 10 30 40 Bob\n1 1 1 1 1 1 Al");
  ASSERT_TRUE(frame->group_display->IsShownOnScreen());
  ASSERT_TRUE(menu.IsChecked(20));
  tap('2', ctrl | shift);
  EXPECT_FALSE(frame->group_display->IsShownOnScreen());
  EXPECT_TRUE(menu.IsChecked(19));
  tap('2', ctrl | shift);
  EXPECT_TRUE(menu.IsChecked(21));
}

// The demonstration flash: sixteen frames of 200 ms, then the normal border.
TEST_F(LineEdit, PanelFlashesSixteenFramesAndKeepsTheLinePlaced) {
  kess_input_window& panel = *frame->input_window;
  panel.SetSize(10, 10, 300, 30);
  EXPECT_EQ(line().GetRect(), wxRect(2, 1, 296, 28));
  EXPECT_EQ(line().GetName(), "main input window input window");
  panel.start_newbie_demo_mode_flashing();
  EXPECT_EQ(panel.frame_shown, 16);
  int ticks = 1;
  while (panel.animation_callback(20)) ticks++;
  EXPECT_EQ(ticks, 16 * 10);
  EXPECT_EQ(panel.frames_remaining, 0);
}

}  // namespace
