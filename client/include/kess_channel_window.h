// The channel window: a strip of tabs above the main text, one per chat
// channel, each with its own terminal view. Text between the server's
// "chdiv NAME" and "chudiv" goes to that channel and to the combined channel
// "(all)"; the tab of a channel that got text while another was shown lights
// up. The tabs are spread over two pages with a page-flip button, and each
// tab has a small button that moves it to the other page. At most 32
// channels; names are cut to 39 characters before they are looked up. A
// group of child windows of the main frame without a window of its own. GUI
// thread only.
#pragma once

#include "kess_ansi_display.h"
#include "kess_button.h"
#include "kess_mw_layout.h"
#include "kess_transparent_window.h"

class kess_font;
class kess_channel_window;
class kess_channel_button;
class kess_channel_display;

constexpr int kess_channel_name_max = 39;
constexpr int kess_channel_max = 32;

struct channel_item {
  char name[kess_channel_name_max + 1];
  kess_channel_button* tab;
  kess_channel_display* display;
  channel_item* next;
  int page;  // 0 or 1
};

// A tab's small button that moves it to the other page, and (without a
// channel) the window's page-flip button.
class kess_channel_paging_button : public kess_button {
 public:
  kess_channel_paging_button(wxWindow* parent, int id, kess_channel_window* window);
  void redraw_bitmaps() override;

  channel_item* channel;  // the channel whose tab holds it; null for the page-flip button
  kess_channel_window* channel_window;

 private:
  void clicked_handler(wxMouseEvent& event);
};

// A tab. State 0 when it is the current tab, else 1 when text arrived while
// it was not shown, else 2.
class kess_channel_button : public kess_button {
 public:
  kess_channel_button(kess_channel_window* window, wxWindow* parent, int id);
  void set_notify(int on);
  void set_active(int on);
  void SetSize(int x, int y, int w, int h) override;
  void SetSize(int w, int h) override;
  void redraw_bitmaps() override;

  kess_channel_window* channel_window;
  kess_channel_paging_button* page_toggle;  // a child window of the tab
  channel_item* channel;                    // the channel it shows; null for the placeholder tab
  int notify;
  int active;

 private:
  void apply_state();
  void clicked_handler(wxMouseEvent& event);
};

// A channel's view: its border opens under its tab.
class kess_channel_display : public kess_ansi_display {
 public:
  kess_channel_display(kess_channel_button* tab, wxWindow* parent, int id, const wxString& name);
  void repaint_dc(kess_bitmap& b) override;

  kess_channel_button* tab;
};

class kess_channel_window : public kess_transparent_window {
 public:
  explicit kess_channel_window(wxWindow* parent);
  ~kess_channel_window() override;

  channel_item* find_or_create_channel(const char* name, int is_all);
  channel_item* find_channel(const char* name);
  // "chdiv": the channel that the next text goes to; "chudiv" ends it.
  void set_divert_channel(const char* name);
  void clear_divert_channel();
  void display_socket_data(const char* text, int len);
  // Deletes every channel; the page stays.
  void clear();
  void clear_all_displays_changed_flag();
  void update_all_displays_changed_flag();
  void resize() override;
  void show_handler(int shown) override;
  void change_theme() override;
  void change_button_font();
  void change_font(kess_font* font);
  void change_font();
  int current_channel_scrolling_enabled();
  void set_current_channel_scrolling(int on);
  void clear_mouse_selection();
  void switch_tab(const char* name);
  void do_page_flip();
  channel_item* find_default_display_channel();
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }
  int channel_count() const { return count; }

  // The tab of that record was clicked, or its page button.
  void tab_clicked(channel_item* c);
  void page_toggle_clicked(channel_item* c);

  channel_item* channels;  // sorted by name (strcmp)
  channel_item* current;
  kess_channel_button* placeholder_tab;
  kess_ansi_display* placeholder_display;
  channel_item* divert;
  channel_item* all_channel;
  channel_item* other_current;
  int page;
  kess_channel_paging_button* page_button;
  int divert_to_all_only;  // a name beyond the cap: the text goes to "(all)" alone

 private:
  void delete_channels();
  void flip_page();
  kess_ansi_display* current_view();
  channel_item* first_on_page(int p);
  int count;
  int cap_noted;
};
