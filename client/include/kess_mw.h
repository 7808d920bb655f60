// The client's one main frame: owner of the game connection, the stream
// parser's state, every panel, the exit dialogs, the menu bar and the timers.
// Other parts of the client reach it through `main_window`.
#pragma once

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>

#include "buffer.h"
#include "control_commands.h"
#include "kess_automap_display.h"
#include "kess_channel_window.h"
#include "kess_dialogs.h"
#include "kess_direction_buttons.h"
#include "kess_fkey_manager.h"
#include "kess_frame.h"
#include "kess_group_display.h"
#include "kess_hint_buttons.h"
#include "kess_lineedit.h"
#include "kess_main_window.h"
#include "kess_mw_layout.h"
#include "kess_popup_manager.h"
#include "kess_status_bar.h"
#include "kess_status_display.h"
#include "kess_tcp_socket.h"
#include "socket_protocol.h"

class kess_bitmap;
class wxDC;

// Timer ids of the frame.
enum {
  KESS_ID_UPDATE_TIMER = 112,
  KESS_ID_PING_TIMER = 113,
  KESS_ID_SAVE_TIMER = 114,
};

class kess_mw : public kess_frame {
 public:
  kess_mw(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~kess_mw() override;

  // Layout, docking and pushing font or theme changes to the panels.
  void resize();
  void OnResize(wxSizeEvent& event);
  void set_automap_dock_state();
  void set_group_display_dock_state();
  void enable_automap();
  void set_automap_display_enable(int enable);
  void global_font_resync();
  void button_font_resync();
  void global_change_theme(int redraw_background);
  void reset_scrollbars();
  void repaint_status_bar();
  int has_mouse_selection();
  void clear_mouse_selection();
  void toggle_popup_window(int index);
  // The "&Popups" menu: an item per popup (ids 94..109, newest first, at most
  // 16), found by id; the bar gets the menu when it has none yet.
  void add_popup_menu_item(kess_popup_button* button);
  void clear_popup_menu();
  void check_popup_menu_item(const kess_popup_button* button, int checked);
  void popup_menu_handler(wxCommandEvent& event);
  void popup_menu_reset(wxCommandEvent& event);
  // Keyboard operations of the menus' family.
  void toggle_automap_display();
  void zoom_in();
  void zoom_out();
  void incr_automap_size();
  void decr_automap_size();
  void incr_input_window_size();
  void decr_input_window_size();
  void incr_chan_window_size();
  void decr_chan_window_size();
  // After a layout change: docking, background and layout again.
  void menu_view_change_layout_helper();
  kess_layout_input read_layout_settings();
  // The least room of the main display: a few lines of text in the current
  // font. The frame's minimum client size for these settings gives it that
  // room and the input line its full height.
  kess_size main_display_min_size();
  kess_size minimum_client_size(const kess_layout_input& in);

  // Tick, timers, closing and focus.
  void OnTimer(wxTimerEvent& event);
  void PingTimer(wxTimerEvent& event);
  void SaveTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  // The desktop session ends: save at once, then the orderly exit.
  void OnEndSession(wxCloseEvent& event);
  void OnFocusGot(wxFocusEvent& event);
  void OnActivate(wxActivateEvent& event);
  void system_shutdown_handler();
  // The decision on quitting: asks first while a character is in the game.
  void verify_program_exit();
  // The exit and disconnect dialogs: centred over the frame and shown modeless.
  void raise_dialog(wxDialog* d);
  void verify_disconnect();
  void menu_file_quit(wxCommandEvent& event);
  void menu_file_save_and_quit(wxCommandEvent& event);
  void menu_file_disconnect(wxCommandEvent& event);
  // The menu bar: the seven menus with their fixed item ids, then (once the
  // bar is attached) the check marks from the settings. The "&Popups" menu
  // (popups_menu()) belongs to the popup manager.
  void create_menu_bar();
  void set_menu_check_marks();
  wxMenu* popups_menu();
  // The map size items are usable only while the automap is on.
  void enable_menu_items();
  // Preferences menu.
  void menu_view_layout_embedded(wxCommandEvent& event);
  void menu_view_layout_left(wxCommandEvent& event);
  void menu_view_layout_left_bottom(wxCommandEvent& event);
  void menu_view_group_status_off(wxCommandEvent& event);
  void menu_view_group_status_horizontal(wxCommandEvent& event);
  void menu_view_group_status_vertical(wxCommandEvent& event);
  void menu_view_group_status_inverted_bars(wxCommandEvent& event);
  void menu_pref_status_bar(wxCommandEvent& event);
  void menu_pref_sky_bar(wxCommandEvent& event);
  void menu_pref_hpbar(wxCommandEvent& event);
  void menu_pref_enemy_hpbar(wxCommandEvent& event);
  void menu_pref_exp_display(wxCommandEvent& event);
  void menu_pref_colorflash(wxCommandEvent& event);
  void menu_pref_channel_window(wxCommandEvent& event);
  void menu_pref_channel_dupe(wxCommandEvent& event);
  void menu_view_popup_display(wxCommandEvent& event);
  void menu_view_fkey_buttons(wxCommandEvent& event);
  void menu_view_direction_buttons(wxCommandEvent& event);
  void menu_view_hint_buttons(wxCommandEvent& event);
  void menu_view_command_pushthrough(wxCommandEvent& event);
  void menu_view_local_echo(wxCommandEvent& event);
  void menu_view_command_separator(wxCommandEvent& event);
  void menu_view_keypad_walking(wxCommandEvent& event);
  void menu_view_mw_scrollbar(wxCommandEvent& event);
  void menu_view_locking_scrollback(wxCommandEvent& event);
  void menu_view_url_hotlinking(wxCommandEvent& event);
  void menu_view_audio_enable(wxCommandEvent& event);
  void menu_pref_default(wxCommandEvent& event);
  // Themes menu.
  void menu_theme_buttons_red(wxCommandEvent& event);
  void menu_theme_buttons_brown(wxCommandEvent& event);
  void menu_theme_buttons_yellow(wxCommandEvent& event);
  void menu_theme_buttons_ygreen(wxCommandEvent& event);
  void menu_theme_buttons_green(wxCommandEvent& event);
  void menu_theme_buttons_cyan(wxCommandEvent& event);
  void menu_theme_buttons_blue(wxCommandEvent& event);
  void menu_theme_buttons_purple(wxCommandEvent& event);
  void menu_theme_buttons_grey(wxCommandEvent& event);
  void menu_theme_background_red(wxCommandEvent& event);
  void menu_theme_background_brown(wxCommandEvent& event);
  void menu_theme_background_yellow(wxCommandEvent& event);
  void menu_theme_background_ygreen(wxCommandEvent& event);
  void menu_theme_background_green(wxCommandEvent& event);
  void menu_theme_background_cyan(wxCommandEvent& event);
  void menu_theme_background_blue(wxCommandEvent& event);
  void menu_theme_background_purple(wxCommandEvent& event);
  void menu_theme_background_grey(wxCommandEvent& event);
  void menu_theme_bg_none(wxCommandEvent& event);
  void menu_theme_bg_solid(wxCommandEvent& event);
  void menu_theme_bg_maze1(wxCommandEvent& event);
  void menu_theme_bg_maze2(wxCommandEvent& event);
  void menu_theme_bg_maze3(wxCommandEvent& event);
  void menu_theme_bg_bubbles(wxCommandEvent& event);
  void menu_theme_default(wxCommandEvent& event);
  void menu_view_font_color_default(wxCommandEvent& event);
  void menu_view_font_color_zmud(wxCommandEvent& event);
  void menu_view_font_color_gmud(wxCommandEvent& event);
  void menu_view_font_color_bright(wxCommandEvent& event);
  void menu_view_font_incr(wxCommandEvent& event);
  void menu_view_font_decr(wxCommandEvent& event);
  void menu_pref_compact_mode(wxCommandEvent& event);
  void menu_view_change_font(wxCommandEvent& event);
  void menu_view_change_button_font(wxCommandEvent& event);
  // What the two font dialogs do with the font chosen.
  void apply_chosen_font(const wxFont& chosen);
  void apply_chosen_button_font(const wxFont& chosen);
  // The palette message of the font colour items, with the palette's name.
  void send_ansi_palette_change_notify(const char* name);
  // Maps menu.
  void menu_view_automap_display(wxCommandEvent& event);
  void menu_view_automap_docked(wxCommandEvent& event);
  void menu_view_map_big(wxCommandEvent& event);
  void menu_view_map_med(wxCommandEvent& event);
  void menu_view_map_small(wxCommandEvent& event);
  void menu_view_map_incr(wxCommandEvent& event);
  void menu_view_map_decr(wxCommandEvent& event);
  // The frame's own background (kess_mw_background.cpp): the cached bitmap,
  // the logo with the site text, the frame lines and the logo click.
  void redraw_background(int force);
  void repaint_handler(wxPaintEvent& event);
  // What a paint draws, on any device context of the client area's size.
  void paint_background_to(wxDC& dc);
  void discard_erase_event_handler(wxEraseEvent& event);
  void mouse_event_handler(wxMouseEvent& event);
  // Fill all of b (w by h) with one background style in the current
  // background theme's shades.
  static void paint_black_background(kess_bitmap* b, int w, int h);
  static void paint_solid_background(kess_bitmap* b, int w, int h);
  static void paint_maze1_background(kess_bitmap* b, int w, int h);
  static void paint_maze2_background(kess_bitmap* b, int w, int h);
  static void paint_maze3_background(kess_bitmap* b, int w, int h);
  static void paint_circles_background(kess_bitmap* b, int w, int h);

  // Game connection.
  void socket_connect(int port);
  void socket_disconnect(const char* reason);
  // Queues a line of the player's for the server; a line the full queue
  // refuses is reported in the main display.
  void socket_send_command(const char* text);
  // One tick of the connection; false when it found nothing to do.
  bool socket_handler();
  // One turn of reading: blocks are read and parsed until the socket has
  // nothing more or the turn's time budget is spent (then
  // socket_read_unfinished is set). The budget is checked between blocks and
  // after every tag, so a turn may end in the middle of a block: the rest
  // waits in the read buffer and is parsed first by the next turn. 1
  // something was read, 0 nothing, -1 the connection ended (and was
  // reported).
  int socket_read_turn();
  // Called after each tag the parser dispatched: ends the parse there when
  // the running turn has spent its budget.
  void socket_check_read_budget();
  // Writes what is queued for the server: 1 a write was made, 0 nothing
  // queued, -1 the connection ended (and was reported).
  int socket_write_queued();
  // The toolkit's idle pass, after the keys, timers and paints that were
  // waiting: the next turn of reading while the last one was cut short.
  void OnIdle(wxIdleEvent& event);
  void socket_clear_all_queues();
  static void socket_shutdown();
  static void start_reconnect();

  // Stream parser and what it feeds.
  void process_socket_data(const char* data, int len);
  void display_socket_data(const char* text, int count);
  void process_tagged_data(const char* name, const char* data, int length);
  // Tag handlers (the "hp", "enemyhp", "xpp" and "group" data; popup and
  // channel output selection).
  void display_hp(const char* data);
  void display_enemy_hp(const char* data);
  void display_xp_percentages(const char* data);
  void display_group(const char* data);
  void tq_divert(const char* name);
  void tq_undivert();
  void tq_append(const char* name);
  void tq_unappend();
  void channel_divert(const char* name);
  void channel_undivert();
  // The "config" tag: a panel word and an action word ("enable", "disable",
  // "flash"); each parse function takes the action and its rest of the data.
  void config_cmd_process(const char* data);
  void parse_cmd_automap(const char* action);
  void parse_cmd_hint_buttons(const char* action);
  void parse_cmd_fkey_buttons(const char* action);
  void parse_cmd_status_bar(const char* action);
  void parse_cmd_popup_display(const char* action);
  void parse_cmd_main_display(const char* action);
  void parse_cmd_input_window(const char* action);
  void parse_cmd_direction_buttons(const char* action);
  void parse_cmd_exp_bar(const char* action);
  // Output goes back to the main display and no channel divert is left over.
  void reset_output_selection();
  // The preference report ("tqlstatus ...") to the server.
  void send_config_update_to_server();
  void clear_all_displays_changed_flag();
  void update_all_displays_changed_flag();
  void enable_local_echo();
  void disable_local_echo();

  // Client messages on the main display.
  void display_write(const char* text);
  // Opens a web address in the browser on the next tick (never inside a
  // mouse handler); when the browser starts, `confirmation` (a text that
  // lives for the run, or null) is written to the main display.
  void open_url(const char* url, const char* confirmation = nullptr);
  int http_fork(const char* url);
  void delayed_write(const char* text);
  // Client text for the main display from code that may run before the main
  // frame exists (the settings load at start-up): printed by the frame's
  // next tick, or by its first one when it is made later.
  static void queue_client_text(const char* text);
  void display_set_default_colors();

  // Every line for the server or for the client's own commands: echoed when
  // asked, run as a client command when its origin allows, else sent.
  void handle_async_control_command(const char* line, int echo, kess_line_origin origin);
  void send_command_help();
  void dump_debug_logfile_status();
  void handle_debug_level_command(const char* arg);
  void handle_debug_filename_command(const char* name);
  void menu_help_kb_shortcuts(wxCommandEvent& event);

  // The File, Help and web-page commands.
  void menu_file_connect(wxCommandEvent& event);
  void menu_file_logfile_save(wxCommandEvent& event);
  // Writes the main display's scrollback to `path` (HTML or plain text) and
  // reports the result on the display; 1 when the whole file was written.
  int save_logfile(const wxString& path, int html);
  // The save dialog's answer: a name without an extension gets the type's
  // (".html" or ".txt"), and a file that already has that longer name is
  // replaced only when the player says so. 1 when the log was saved.
  int save_logfile_as(const wxString& chosen, int html);
  void menu_view_clear_scrollback(wxCommandEvent& event);
  void menu_help_mud_basic_help(wxCommandEvent& event);
  void menu_help_mud_more_help(wxCommandEvent& event);
  void menu_help_about(wxCommandEvent& event);
  void display_write_menu_separator();
  void menu_help_web_main(wxCommandEvent& event);
  void menu_help_web_forum(wxCommandEvent& event);
  void menu_help_web_guides(wxCommandEvent& event);
  void menu_help_web_help(wxCommandEvent& event);
  void menu_help_web_maps(wxCommandEvent& event);
  void menu_help_web_shops(wxCommandEvent& event);
  void menu_help_web_skills(wxCommandEvent& event);
  void menu_help_web_quests(wxCommandEvent& event);
  void menu_help_web_areas(wxCommandEvent& event);
  void menu_help_web_rules(wxCommandEvent& event);
  void menu_help_web_commands(wxCommandEvent& event);
  void menu_help_web_socials(wxCommandEvent& event);
  void menu_help_web_faq(wxCommandEvent& event);
  void menu_help_web_changes(wxCommandEvent& event);
  // Opens one of the game's web pages (a menu id 79 to 92) and says so; the
  // later form does it on the next tick.
  void open_web_page(int id);
  void open_web_page_later(int id);
  // The note that a web page is opening, on the main display.
  void confirm_web_page(const char* confirmation);

  // Break and abort bytes, scroll lock and scrolling, the channel window's
  // scroll state, the command history listing.
  void handle_async_control_break();
  void handle_async_control_abort();
  void history_display();
  void enable_scrolling();
  void disable_scrolling();
  int scrolling_enabled();
  void handle_async_tty_stop();
  void handle_async_tty_start();
  void scroll_up(int lines);
  void scroll_down(int lines);
  void scroll_up();
  void scroll_down();
  void clear_channel_window_selection();
  void set_channel_window_scrolling(int on);
  int channel_window_scrolling_enabled();

  int shutdown_countdown;
  int reconnect_requested;
  kess_tcp_socket connection;
  int prefs_dirty;

  // The stream parser's state (the parse state, the telnet command, both tag
  // names, the tag position and data) lives in the parser the frame holds.
  class stream_sink : public kess_stream_sink {
   public:
    explicit stream_sink(kess_mw* frame) : frame(frame) {}
    void stream_text(const char* text, int count) override;
    void stream_tag(const char* name, const char* data, int length) override;
    void stream_local_echo(int on) override;
    void stream_bell() override;
    void stream_warning(const char* text) override;

   private:
    kess_mw* frame;
  };
  stream_sink parser_sink;
  kess_stream_parser parser;

  kess_main_window* main_display;
  kess_ansi_display* current_display;
  int saved_scroll_position;
  kess_input_window* input_window;
  wxTimer update_timer;
  wxTimer save_timer;
  wxTimer ping_timer;
  int64_t ping_send_time;
  kess_group_display* group_display;
  kess_status_display* status_display;
  kess_status_bar* status_bar;
  kess_popup_manager* popup_manager;
  kess_automap_display* automap_display;
  kess_fkey_manager* fkey_manager;
  kess_direction_buttons* direction_buttons;
  kess_hint_buttons* hint_buttons;
  kess_channel_window* channel_window;
  Buffer deferred_message;
  int deferred_message_pending;
  kess_newbie_quit_dialog* newbie_quit_dialog;
  kess_save_quit_dialog* save_quit_dialog;
  kess_pgm_exit_dialog* pgm_exit_dialog;
  kess_newbie_disconnect_dialog* newbie_disconnect_dialog;
  kess_disconnect_dialog* disconnect_dialog;
  int login_state;  // 0 not logged in, 1 creating a character, 2 logged in, 3 logging off
  // The character the last full log-in switched to (the title shows it);
  // emptied at every disconnect.
  Buffer login_name;
  int last_client_width, last_client_height;
  int login_time;
  int last_command_time;
  wxMenuBar* menu_bar;
  kess_bitmap* background_bitmap;
  int background_width, background_height;
  struct {
    int x, y, width, height;
  } logo_rect;
  int popup_menu_count;
  int channel_divert_active;

  // Connection flags of the socket handler: the first call connects; the
  // second flag is set once the connection was seen connected.
  int socket_startup_done = 0;
  int socket_seen_connected = 0;
  // The last turn of reading stopped on its time budget: the idle pass
  // reads next, and the tick only writes until the socket is drained and
  // no rest of a block waits.
  int socket_read_unfinished = 0;
  // The block read last, and the part of it not parsed yet (from
  // socket_rest_start, socket_rest_length bytes) when a turn stopped in its
  // middle. Nothing new is read while a rest waits.
  static constexpr int socket_read_block = 10000;
  char socket_read_buffer[socket_read_block];
  int socket_rest_start = 0;
  int socket_rest_length = 0;
  // Counts the times the read state was dropped (connect, disconnect), so
  // that a turn does not keep a rest dropped while its block was parsed.
  int socket_read_resets = 0;
  // A turn is parsing; it ends its parse once socket_read_until has passed.
  bool socket_turn_running = false;
  std::chrono::steady_clock::time_point socket_read_until;
  // How long one turn of reading may hold the GUI thread before the event
  // loop gets it back (keys, timers with the exit on a signal, painting): a
  // server that never lets the socket drain would otherwise keep it for
  // good. The rest is read on the next turn of the loop (OnIdle), not a tick
  // later. Every turn costs a repaint and an idle pass (some ms), so a
  // shorter turn would cost a flood's throughput more than a few percent.
  int socket_read_budget_ms = 200;
  // Consecutive ticks that found a pending trigger line.
  int force_trigger_counter = 0;

 private:
  // Moves the client text queued before the frame existed to its deferred message.
  void take_early_client_text();
  void apply_layout(const kess_layout& layout);
  void keep_minimum_size(const kess_layout_input& in);
  void select_popup_display(const char* name, int keep_text);
  void handle_event_tag(const char* data);
  void handle_login_tag(const char* data);
  // Drops what a turn of reading left for the next (the connection ends or
  // starts again).
  void socket_forget_read();
  void handle_dirs_tag(const char* data);
  wxDECLARE_EVENT_TABLE();
};

// The address handed to the browser for url: "http://", "https://" and
// "ftp://" addresses as they are, an address without a scheme with "http://"
// in front; 0 (and out empty) for anything else: paths, other schemes, text
// that could be read as an option.
int kess_browser_address(const char* url, Buffer& out);

extern kess_mw* main_window;
extern int mw_constructor_finished;
extern kess_automap_frame* global_automap_frame;
extern kess_automap_display* global_automap_display;
// Set when a panel handed the focus to the command line; the next tick
// repeats the hand-over once.
extern int force_transfer_focus;

// A web address the next tick opens in the browser.
extern char delayed_url_buffer[1024];
extern int delayed_url_available;
// What the next tick writes once the browser started; null for nothing.
extern const char* delayed_url_confirmation;

// The client's version: in the identification line and the About text.
extern const char* const kess_client_version;

// The game server; the port may be changed by the offline connect command.
extern const char* connect_address;
extern int connect_port;

int transfer_focus_main(wxWindow* w);
