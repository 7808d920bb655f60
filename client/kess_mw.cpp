// The main frame: construction, layout and docking of the panels.
#include "kess_mw.h"

#include <wx/display.h>

#include <algorithm>

#include "character_config.h"
#include "kess_audio.h"
#include "kess_debug_log.h"
#include "tconfig.h"
#include "kess_font.h"
#include "kess_menu_marks.h"
#include "kess_terminal_prefs.h"
#include "kess_themes.h"

// The constructor sets this, and the destructor clears it only while it still points to that
// frame; forget_deleted_display reads it.
kess_mw* main_window = nullptr;
// Stays 0 until the constructor has built and laid out every panel; OnResize drops size events
// until it is 1.
int mw_constructor_finished = 0;
// Both are set by the constructor, and the destructor clears them when the floating frame is its
// child.
kess_automap_frame* global_automap_frame = nullptr;
kess_automap_display* global_automap_display = nullptr;

namespace {

// However small the frame is made, the main display keeps this much text.
constexpr int min_main_lines = 4;
// With min_main_lines, main_display_min_size turns these into pixels through the font's character
// cell size.
constexpr int min_main_columns = 20;

// Output never goes to a display that is gone.
void forget_deleted_display(kess_ansi_display* d) {
  // Only the display currently taking output matters; deleting any other display changes nothing.
  if (!main_window || main_window->current_display != d) return;
  // If the main display itself is going, output has nowhere left (null); otherwise it falls back
  // to the main display.
  main_window->current_display = d == main_window->main_display ? nullptr : main_window->main_display;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(kess_mw, kess_frame)
  EVT_MENU(1, kess_mw::menu_file_connect)
  EVT_MENU(2, kess_mw::menu_file_disconnect)
  EVT_MENU(3, kess_mw::menu_file_logfile_save)
  EVT_MENU(4, kess_mw::menu_file_save_and_quit)
  EVT_MENU(5, kess_mw::menu_file_quit)
  EVT_MENU(6, kess_mw::menu_view_clear_scrollback)
  EVT_MENU(7, kess_mw::menu_view_layout_embedded)
  EVT_MENU(8, kess_mw::menu_view_layout_left)
  EVT_MENU(9, kess_mw::menu_view_layout_left_bottom)
  EVT_MENU(10, kess_mw::menu_view_popup_display)
  EVT_MENU(11, kess_mw::menu_view_hint_buttons)
  EVT_MENU(12, kess_mw::menu_view_direction_buttons)
  EVT_MENU(13, kess_mw::menu_view_fkey_buttons)
  EVT_MENU(14, kess_mw::menu_pref_status_bar)
  EVT_MENU(15, kess_mw::menu_pref_sky_bar)
  EVT_MENU(16, kess_mw::menu_pref_hpbar)
  EVT_MENU(17, kess_mw::menu_pref_exp_display)
  EVT_MENU(18, kess_mw::menu_pref_enemy_hpbar)
  EVT_MENU(19, kess_mw::menu_view_group_status_off)
  EVT_MENU(20, kess_mw::menu_view_group_status_horizontal)
  EVT_MENU(21, kess_mw::menu_view_group_status_vertical)
  EVT_MENU(22, kess_mw::menu_view_group_status_inverted_bars)
  EVT_MENU(23, kess_mw::menu_pref_channel_window)
  EVT_MENU(24, kess_mw::menu_pref_channel_dupe)
  EVT_MENU(25, kess_mw::menu_pref_colorflash)
  EVT_MENU(26, kess_mw::menu_view_command_pushthrough)
  EVT_MENU(27, kess_mw::menu_view_command_separator)
  EVT_MENU(28, kess_mw::menu_view_local_echo)
  EVT_MENU(29, kess_mw::menu_view_keypad_walking)
  EVT_MENU(30, kess_mw::menu_view_mw_scrollbar)
  EVT_MENU(31, kess_mw::menu_view_locking_scrollback)
  EVT_MENU(32, kess_mw::menu_view_url_hotlinking)
  EVT_MENU(33, kess_mw::menu_pref_compact_mode)
  EVT_MENU(34, kess_mw::menu_view_audio_enable)
  EVT_MENU(35, kess_mw::menu_pref_default)
  EVT_MENU(36, kess_mw::menu_theme_background_red)
  EVT_MENU(37, kess_mw::menu_theme_background_brown)
  EVT_MENU(38, kess_mw::menu_theme_background_yellow)
  EVT_MENU(39, kess_mw::menu_theme_background_ygreen)
  EVT_MENU(40, kess_mw::menu_theme_background_green)
  EVT_MENU(41, kess_mw::menu_theme_background_cyan)
  EVT_MENU(42, kess_mw::menu_theme_background_blue)
  EVT_MENU(43, kess_mw::menu_theme_background_purple)
  EVT_MENU(44, kess_mw::menu_theme_background_grey)
  EVT_MENU(45, kess_mw::menu_theme_buttons_red)
  EVT_MENU(46, kess_mw::menu_theme_buttons_brown)
  EVT_MENU(47, kess_mw::menu_theme_buttons_yellow)
  EVT_MENU(48, kess_mw::menu_theme_buttons_ygreen)
  EVT_MENU(49, kess_mw::menu_theme_buttons_green)
  EVT_MENU(50, kess_mw::menu_theme_buttons_cyan)
  EVT_MENU(51, kess_mw::menu_theme_buttons_blue)
  EVT_MENU(52, kess_mw::menu_theme_buttons_purple)
  EVT_MENU(53, kess_mw::menu_theme_buttons_grey)
  EVT_MENU(54, kess_mw::menu_theme_bg_none)
  EVT_MENU(55, kess_mw::menu_theme_bg_solid)
  EVT_MENU(56, kess_mw::menu_theme_bg_maze1)
  EVT_MENU(57, kess_mw::menu_theme_bg_maze2)
  EVT_MENU(58, kess_mw::menu_theme_bg_maze3)
  EVT_MENU(59, kess_mw::menu_theme_bg_bubbles)
  EVT_MENU(60, kess_mw::menu_theme_default)
  EVT_MENU(61, kess_mw::menu_view_font_color_default)
  EVT_MENU(62, kess_mw::menu_view_font_color_zmud)
  EVT_MENU(63, kess_mw::menu_view_font_color_gmud)
  EVT_MENU(64, kess_mw::menu_view_font_color_bright)
  EVT_MENU(65, kess_mw::menu_view_font_incr)
  EVT_MENU(66, kess_mw::menu_view_font_decr)
  EVT_MENU(67, kess_mw::menu_view_change_font)
  EVT_MENU(68, kess_mw::menu_view_change_button_font)
  EVT_MENU(69, kess_mw::menu_view_automap_display)
  EVT_MENU(70, kess_mw::menu_view_automap_docked)
  EVT_MENU(71, kess_mw::menu_view_map_big)
  EVT_MENU(72, kess_mw::menu_view_map_med)
  EVT_MENU(73, kess_mw::menu_view_map_small)
  EVT_MENU(74, kess_mw::menu_view_map_incr)
  EVT_MENU(75, kess_mw::menu_view_map_decr)
  EVT_MENU(76, kess_mw::menu_help_kb_shortcuts)
  EVT_MENU(77, kess_mw::menu_help_mud_basic_help)
  EVT_MENU(78, kess_mw::menu_help_mud_more_help)
  EVT_MENU(79, kess_mw::menu_help_web_main)
  EVT_MENU(80, kess_mw::menu_help_web_forum)
  EVT_MENU(81, kess_mw::menu_help_web_guides)
  EVT_MENU(82, kess_mw::menu_help_web_help)
  EVT_MENU(83, kess_mw::menu_help_web_maps)
  EVT_MENU(84, kess_mw::menu_help_web_shops)
  EVT_MENU(85, kess_mw::menu_help_web_skills)
  EVT_MENU(86, kess_mw::menu_help_web_quests)
  EVT_MENU(87, kess_mw::menu_help_web_areas)
  EVT_MENU(88, kess_mw::menu_help_web_rules)
  EVT_MENU(89, kess_mw::menu_help_web_commands)
  EVT_MENU(90, kess_mw::menu_help_web_socials)
  EVT_MENU(91, kess_mw::menu_help_web_faq)
  EVT_MENU(92, kess_mw::menu_help_web_changes)
  EVT_MENU(93, kess_mw::menu_help_about)
  EVT_MENU_RANGE(94, 109, kess_mw::popup_menu_handler)
  EVT_MENU(111, kess_mw::popup_menu_reset)
  EVT_TIMER(KESS_ID_UPDATE_TIMER, kess_mw::OnTimer)
  EVT_TIMER(KESS_ID_PING_TIMER, kess_mw::PingTimer)
  EVT_TIMER(KESS_ID_SAVE_TIMER, kess_mw::SaveTimer)
  EVT_IDLE(kess_mw::OnIdle)
  EVT_SIZE(kess_mw::OnResize)
  EVT_SET_FOCUS(kess_mw::OnFocusGot)
  EVT_ACTIVATE(kess_mw::OnActivate)
  EVT_CLOSE(kess_mw::OnClose)
  EVT_PAINT(kess_mw::repaint_handler)
  EVT_ERASE_BACKGROUND(kess_mw::discard_erase_event_handler)
  EVT_MOUSE_EVENTS(kess_mw::mouse_event_handler)
wxEND_EVENT_TABLE()
// clang-format on

kess_mw::kess_mw(const wxString& title, const wxPoint& pos, const wxSize& size)
    : kess_frame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      shutdown_countdown(0),
      parser_sink(this),
      parser(&parser_sink),
      update_timer(this, KESS_ID_UPDATE_TIMER),
      save_timer(this, KESS_ID_SAVE_TIMER),
      ping_timer(this, KESS_ID_PING_TIMER) {
  deferred_message.clear();
  prefs_dirty = 0;
  // Set before any panel is created and before the deleted-display hook is installed, since that
  // hook reads main_window.
  main_window = this;
  login_state = 0;
  ping_send_time = 0;
  saved_scroll_position = 0;

  input_window = new kess_input_window(this, wxID_ANY, "main input window");
  main_display = new kess_main_window(this, wxID_ANY, "");
  // Output goes to the main display until something else sets current_display.
  current_display = main_display;
  // Installed after current_display is set, so any display deleted from here on clears or
  // redirects the pointer.
  kess_ansi_display::deleted_hook = forget_deleted_display;
  // Built before the panels, but attached by SetMenuBar further down; the check marks wait until
  // then.
  create_menu_bar();

  direction_buttons = new kess_direction_buttons(this, wxID_ANY);
  hint_buttons = new kess_hint_buttons(this, wxID_ANY);
  fkey_manager = new kess_fkey_manager(this, wxID_ANY);
  popup_manager = new kess_popup_manager(this, wxID_ANY);
  channel_window = new kess_channel_window(this);

  group_display = new kess_group_display(this, wxID_ANY, "main group display");
  // The main display is given the group display, and later the automap display, so it holds them.
  main_display->set_group_display(group_display);
  group_display->Hide();
  status_display = new kess_status_display(this, wxID_ANY, "main status display");
  status_bar = new kess_status_bar(this, wxID_ANY, "main status bar");
  status_bar->Hide();

  // The floating frame is made whether or not the map is docked; set_automap_dock_state moves the
  // map display into it or out of it.
  global_automap_frame = new kess_automap_frame(this, wxID_ANY, "Embermoor Map");
  automap_display = new kess_automap_display(this, wxID_ANY, "main automap");
  main_display->set_automap_display(automap_display);
  global_automap_display = automap_display;

  // All five dialogs are created once, up front, with this frame as parent.
  newbie_quit_dialog = new kess_newbie_quit_dialog(this, wxID_ANY, "Quit Embermoor?");
  save_quit_dialog = new kess_save_quit_dialog(this, wxID_ANY, "Save and Leave Embermoor?");
  pgm_exit_dialog = new kess_pgm_exit_dialog(this, wxID_ANY, "Logoff Warning");
  newbie_disconnect_dialog = new kess_newbie_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");
  disconnect_dialog = new kess_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");

  background_bitmap = nullptr;
  // With no bitmap, redraw_background passes -1 sizes to the planner, which then chooses a new
  // bitmap.
  background_width = background_height = -1;
  // -1 can never equal a real client size, so the first size event after construction is never
  // taken for a repeat.
  last_client_width = last_client_height = -1;
  login_time = 0;
  last_command_time = 0;
  // An empty rect: the click test needs x > 0 and x < 0, so no click opens the web page before the
  // first paint sets the logo's place.
  logo_rect = {0, 0, 0, 0};
  popup_menu_count = 0;
  deferred_message_pending = 0;
  take_early_client_text();
  reconnect_requested = 0;
  channel_divert_active = 0;

  // The bar is attached first so that kess_menu_check can find its items when set_menu_check_marks
  // runs.
  SetMenuBar(menu_bar);
  set_menu_check_marks();
  SetBackgroundColour(*wxBLACK);

  input_window->line_edit.set_initial_font(global_font);
  input_window->SetFocus();
  main_display->set_initial_font(global_font);

  // The dock states come first, so the automap and group displays have their parents before
  // enable_automap shows them and resize places them. enable_menu_items then greys the map-size
  // items according to the automap setting.
  set_automap_dock_state();
  set_group_display_dock_state();
  enable_automap();
  direction_buttons->initial_setup();
  enable_menu_items();
  // The first layout. mw_constructor_finished is still 0, so OnResize has dropped every size event
  // up to now and this call does the work.
  resize();
  Refresh();

  // The toolkit offers idle events only to windows that ask for them; the
  // frame takes them to go on reading a socket its tick did not drain.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
  // From here on OnResize acts on size events.
  mw_constructor_finished = 1;
  // Intervals are in milliseconds: a 20 ms update tick, a 15 s ping and a 5 minute save.
  update_timer.Start(20);
  ping_timer.Start(15000);
  save_timer.Start(300000);

  // start_audio is tried only when the setting asks for sound; on failure the setting is turned
  // off rather than left on with no audio path.
  if (TConfig::GetSystemAudio() && !start_audio()) {
    KESS_LOG(2, "Warning in kess_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
    // Also clears the check mark of the sound menu item.
    TConfig::SetSystemAudio(0);
  }
}

kess_mw::~kess_mw() {
  deferred_message.clear();
  // The timers stop before the connection closes and the panels are deleted, so no later tick runs
  // against deleted members.
  ping_timer.Stop();
  save_timer.Stop();
  update_timer.Stop();
  connection.disconnect_close();
  // The button groups are no windows; their buttons go with the frame.
  delete direction_buttons;
  delete hint_buttons;
  delete fkey_manager;
  delete popup_manager;
  // popup_manager and channel_window are nulled after deletion so that no dangling pointer is left
  // for the rest of the frame's teardown.
  popup_manager = nullptr;
  delete channel_window;
  channel_window = nullptr;
  delete background_bitmap;
  background_bitmap = nullptr;
  // Only the registered frame clears the globals, so deleting some other kess_mw leaves them
  // alone; zeroing mw_constructor_finished also makes OnResize drop late size events.
  if (main_window == this) {
    main_window = nullptr;
    mw_constructor_finished = 0;
  }
  // The floating automap frame is a child of this frame and goes with it.
  if (global_automap_frame && global_automap_frame->GetParent() == this) {
    global_automap_frame = nullptr;
    global_automap_display = nullptr;
  }
}

// The settings that shape the layout: the current character's record, or
// the record defaults before the settings are loaded.
kess_layout_input kess_mw::read_layout_settings() {
  // Built once; holds character_config's default values.
  static const character_config defaults;
  // Null until a character's settings are loaded.
  const character_config* c = TConfig::current();
  if (!c) c = &defaults;
  kess_layout_input in;
  // The live client size; last_client_* hold the last nonzero size OnResize saw.
  GetClientSize(&in.client_width, &in.client_height);
  in.last_client_width = last_client_width;
  in.last_client_height = last_client_height;
  in.layout = c->current_layout;
  in.direction_buttons_on = c->direction_button_enable;
  in.hint_buttons_on = c->hint_button_enable;
  // The direction button group's minimum size is the size of the button block.
  in.button_block_width = direction_buttons->get_min_xsize();
  in.button_block_height = direction_buttons->get_min_ysize();
  in.automap_docked = c->automap_docked;
  in.automap_enabled = c->automap_display;
  in.automap_width = automap_display->get_x_size();
  in.automap_height = automap_display->get_y_size();
  in.group_status = c->group_status_display;
  in.group_height = group_display->get_ysize();
  in.fkey_buttons_on = c->fkey_button_display;
  // The function-key width is worked out for one button row height.
  in.fkey_width = fkey_manager->calc_min_xsize(kess_button_row_height);
  in.popup_buttons_on = c->popup_display;
  in.status_bar_on = c->status_bar;
  in.input_height = c->input_height;
  in.hp_bar_on = c->hpbar_enable;
  in.enemy_hp_bar_on = c->enemy_hpbar_enable;
  in.experience_on = c->exp_display;
  // Only login_state 2 counts as logged in, the same test toggle_popup_window uses.
  in.logged_in = login_state == 2;
  in.channel_window_on = c->channel_window_enable;
  in.channel_height_percent = c->channel_window_height;
  return in;
}

kess_size kess_mw::main_display_min_size() {
  int column = 0, line = 0;
  // Pixel width and height of one character cell in the display's font.
  main_display->text->get_character_pixel_sizes(&column, &line);
  const int border = 2 * 2;
  const wxSize bar = main_display->scrollbar->GetBestSize();
  kess_size min;
  // With 8x16 pixel cells, a 16x40 scrollbar and 4 pixels of border: width 20*8 + 16 + 4 = 180,
  // height max(4*16 + 4, 40) = 68.
  min.width = min_main_columns * column + bar.GetWidth() + border;
  min.height = std::max(min_main_lines * line + border, bar.GetHeight());
  return min;
}

kess_size kess_mw::minimum_client_size(const kess_layout_input& in) {
  // kess_layout_min_client_size adds the panels' needs around the main display's own minimum.
  return kess_layout_min_client_size(in, main_display_min_size());
}

// The toolkit and the window manager keep the frame at least this size.
// The settings change it (the input line's height, the panels, the font),
// and so does the window manager's frame, which the toolkit counts in and
// learns only once the window is shown. It never asks for more than the
// screen's work area.
void kess_mw::keep_minimum_size(const kess_layout_input& in) {
  const kess_size min = minimum_client_size(in);
  wxSize frame_min = ClientToWindowSize(wxSize(min.width, min.height));
  const int screen = wxDisplay::GetFromWindow(this);
  // GetFromWindow gives wxNOT_FOUND when the frame is on no display, and display 0 is used then.
  // DecTo shrinks width and height separately, each to the work area's.
  frame_min.DecTo(wxDisplay(screen == wxNOT_FOUND ? 0 : unsigned(screen)).GetClientArea().GetSize());
  // SetMinSize is called only when the value changes, not on every resize.
  if (frame_min != GetMinSize()) SetMinSize(frame_min);
}

void kess_mw::resize() {
  // The settings are read once, so the minimum size and the layout come from the same values.
  const kess_layout_input in = read_layout_settings();
  keep_minimum_size(in);
  // With force 0 the background is rebuilt only when the cached bitmap no longer covers the client
  // area or the style or colour has changed.
  redraw_background(0);
  // When undocked, the floating frame's client area takes the map's size and the map fills it from
  // its origin; the layout does not place it.
  if (!in.automap_docked) {
    const int aw = automap_display->get_x_size(), ah = automap_display->get_y_size();
    global_automap_frame->SetClientSize(aw, ah);
    automap_display->SetSize(0, 0, aw, ah);
  }
  // kess_compute_layout works only from the gathered inputs; apply_layout then moves the windows.
  apply_layout(kess_compute_layout(in));
}

// A panel whose rect is not marked placed keeps its old position; visibility is set from separate
// flags.
void kess_mw::apply_layout(const kess_layout& l) {
  direction_buttons->Show(l.direction_buttons_shown != 0);
  hint_buttons->Show(l.hint_buttons_shown != 0);
  if (l.direction_buttons.placed) direction_buttons->place(l.direction_buttons.rect);
  if (l.hint_buttons.placed) hint_buttons->place(l.hint_buttons.rect);
  if (l.automap.placed) automap_display->place(l.automap.rect);
  if (l.group_display.placed) {
    group_display->place(l.group_display.rect);
    group_display->repaint();
  }
  fkey_manager->Show(l.fkey_shown != 0);
  if (l.fkey_manager.placed) fkey_manager->place(l.fkey_manager.rect);
  popup_manager->Show(l.popup_shown != 0);
  if (l.popup_manager.placed) popup_manager->place(l.popup_manager.rect);
  if (l.status_bar.placed) {
    status_bar->place(l.status_bar.rect);
    status_bar->repaint();
  }
  input_window->place(l.input_window);
  status_display->border_flags = 15;
  status_display->show_hp = l.status_show_hp;
  status_display->show_experience = l.status_show_experience;
  status_display->show_enemy = l.status_show_enemy;
  if (l.status_display.placed) {
    status_display->place(l.status_display.rect);
    status_display->repaint();
  }
  // The channel window is shown exactly when it was placed, since it has no separate shown flag.
  channel_window->Show(l.channel_window.placed != 0);
  if (l.channel_window.placed) channel_window->place(l.channel_window.rect);
  // The main display is sized last, into the rect left by the other panels.
  main_display->SetSize(l.main_display.x, l.main_display.y, l.main_display.width, l.main_display.height);
  main_display->enable_scrolling();
}

void kess_mw::OnResize(wxSizeEvent& event) {
  (void)event;
  // The constructor can trigger size events while it is still creating panels, before everything
  // resize reads exists.
  if (!mw_constructor_finished) {
    KESS_LOG(2, "kess_mw::OnResize() - windows bug triggered, constructor not yet finished.  Ignoring.\n");
    return;
  }
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  // A size already laid out is dropped: two events that both report 800x600 give one layout.
  if (w == last_client_width && h == last_client_height) {
    KESS_LOG(2, "kess_mw::OnResize() - ignoring double resize.\n");
    return;
  }
  // A zero width or height still gets a layout but is not remembered, so the next real size is
  // compared with the last nonzero one.
  if (w != 0 && h != 0) {
    last_client_width = w;
    last_client_height = h;
  }
  resize();
  Refresh();
}

void kess_mw::set_automap_dock_state() {
  const kess_layout_input in = read_layout_settings();
  // The map's visibility follows the enable setting, docked or not.
  automap_display->Show(in.automap_enabled != 0);
  if (!in.automap_docked) {
    // When undocked, the map becomes a child of the floating frame and sits at its origin at its
    // own size; that frame's visibility also follows the setting.
    automap_display->Reparent(global_automap_frame);
    automap_display->SetSize(0, 0, automap_display->get_x_size(), automap_display->get_y_size());
    global_automap_frame->Show(in.automap_enabled != 0);
    global_automap_frame->Refresh();
  } else {
    // When docked, the embedded layout puts the map inside the main display's text area; the other
    // layouts make it a direct child of the frame.
    automap_display->Reparent(in.layout == KESS_LAYOUT_EMBEDDED ? main_display->text_area()
                                                                : static_cast<wxWindow*>(this));
    global_automap_frame->Hide();
  }
}

void kess_mw::set_group_display_dock_state() {
  const int layout = read_layout_settings().layout;
  // In the two left layouts the group display is a child of the frame in mode 1; any other layout
  // puts it in the main display's text area in mode 2.
  if (layout == KESS_LAYOUT_LEFT_TOP || layout == KESS_LAYOUT_LEFT_BOTTOM) {
    group_display->Reparent(this);
    group_display->set_display_mode(1);
  } else {
    group_display->Reparent(main_display->text_area());
    group_display->set_display_mode(2);
  }
}

void kess_mw::enable_automap() {
  const kess_layout_input in = read_layout_settings();
  if (in.automap_enabled) {
    // The floating frame is shown only when the map is undocked; when the map is disabled, both
    // are hidden whatever the dock state.
    if (!in.automap_docked) global_automap_frame->Show();
    automap_display->Show();
  } else {
    automap_display->Hide();
    global_automap_frame->Hide();
  }
}

void kess_mw::set_automap_display_enable(int enable) {
  // Any non-zero argument is stored as 1.
  TConfig::SetAutomapEnable(enable ? 1 : 0);
  // The mark is set from the stored value read back, then the map-size items, the map's visibility
  // and the layout follow in that order.
  kess_menu_check(69, TConfig::GetAutomapEnable());
  enable_menu_items();
  enable_automap();
  resize();
}

void kess_mw::global_font_resync() {
  // Only the main display and the input line take the font as an argument; the other panels read
  // it themselves.
  main_display->change_font(global_font);
  input_window->line_edit.change_font(global_font);
  channel_window->change_font();
  // The current character keeps the font.
  if (character_config* c = TConfig::current()) c->set_font(global_font);
  popup_manager->change_font();
  automap_display->change_font();
}

void kess_mw::button_font_resync() {
  // The current character stores the button font before the panels restyle; the hint and
  // function-key buttons pick it up through change_theme.
  if (character_config* c = TConfig::current()) c->set_button_font(global_button_small_font);
  channel_window->change_button_font();
  popup_manager->change_button_font();
  status_display->change_button_font();
  status_bar->change_button_font();
  group_display->change_button_font();
  automap_display->change_button_font();
  hint_buttons->change_theme();
  fkey_manager->change_theme();
}

void kess_mw::global_change_theme(int redraw) {
  // The theme is reset first, so every panel below reads the new shades. A non-zero redraw forces
  // the background to be repainted even when the cached bitmap still covers the window.
  reset_theme();
  if (redraw) redraw_background(1);
  hint_buttons->change_theme();
  direction_buttons->change_theme();
  fkey_manager->change_theme();
  popup_manager->change_theme();
  automap_display->change_theme();
  status_display->change_theme();
  status_bar->change_theme();
  group_display->repaint();
  channel_window->change_theme();
  // Ends with a full layout and repaint.
  resize();
  Refresh();
}

// Applies the main-scrollbar setting, returns to following the newest text
// and lays the main display out again.
void kess_mw::reset_scrollbars() {
  // Applies the character's scrollbar setting, then resets scrolling and size so the display
  // follows the newest text again.
  main_display->set_scrollbar_enable(terminal_pref(&character_config::mw_scrollbar_enable, 1));
  main_display->enable_scrolling();
  main_display->ResetSize();
}

void kess_mw::menu_view_change_layout_helper() {
  // The dock states change first, so the panels have their new parents before resize places them.
  set_automap_dock_state();
  set_group_display_dock_state();
  redraw_background(0);
  resize();
  // The whole frame is repainted, because the logo's corner depends on the layout.
  Refresh(true);
}

void kess_mw::repaint_status_bar() { status_bar->repaint(); }

int kess_mw::has_mouse_selection() { return main_display->text->has_mouse_selection(); }

void kess_mw::clear_mouse_selection() { main_display->text->clear_mouse_selection(); }

void kess_mw::toggle_popup_window(int index) {
  // Outside login_state 2 the request is ignored.
  if (login_state != 2) return;
  popup_manager->toggle_window(index);
}

