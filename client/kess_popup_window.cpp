// Popup windows: the frame around a popup's terminal view.
#include "kess_popup_window.h"

#include <wx/dcclient.h>
#include <wx/pen.h>

#include <algorithm>

#include "kess_ansi_display.h"
#include "kess_boot.h"
#include "kess_button.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_popup_manager.h"

namespace {

// The largest outer size of a popup: the display's.
wxSize largest_size() { return wxSize(std::max(1, global_display_xsize), std::max(1, global_display_ysize)); }

}  // namespace

kess_popup_window::kess_popup_window(wxWindow* parent, int id, const wxString& title)
    : kess_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER |
                     wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN),
      display(nullptr),
      controller(nullptr) {
  refresh_command[0] = 0;
  display = new kess_ansi_display(this, id, title);
  SetName("popup window " + title);
  display->SetName("popup window " + title + " display");
  display->set_initial_font(global_font);
  // A closed popup costs no pixels: the back buffers are made when the
  // window is painted and given back when it closes.
  display->set_buffer_only_when_painted(true);
  display->text->set_buffer_only_when_painted(true);
  // Neither the server nor the player makes the window larger than the
  // display.
  SetMaxSize(largest_size());
  Bind(wxEVT_SIZE, &kess_popup_window::OnResize, this);
  Bind(wxEVT_CLOSE_WINDOW, &kess_popup_window::OnClose, this);
  Bind(wxEVT_ICONIZE, &kess_popup_window::OnIconize, this);
  Bind(wxEVT_PAINT, &kess_popup_window::repaint_handler, this);
  Bind(wxEVT_ERASE_BACKGROUND, &kess_popup_window::discard_erase_event_handler, this);
}

kess_popup_window::~kess_popup_window() {
  if (controller) controller->unlink_window(this);
}

void kess_popup_window::change_font(kess_font* font) { display->change_font(font); }

void kess_popup_window::set_refresh_command(const char* text) {
  int i = 0;
  if (text)
    for (; i < kess_popup_command_max && text[i]; i++) refresh_command[i] = text[i];
  refresh_command[i] = 0;
}

void kess_popup_window::cmd_refresh() {
  if (main_window) main_window->handle_async_control_command(refresh_command, 0, kess_line_origin::server);
}

void kess_popup_window::set_text_size(int columns, int rows) {
  int cw = 0, lh = 0;
  display->text->get_character_pixel_sizes(&cw, &lh);
  const wxSize decorations = GetSize() - GetClientSize();
  const kess_popup_text_fit fit =
      kess_popup_fit_text(columns, rows, cw, lh, global_display_xsize - std::max(0, decorations.GetWidth()),
                          global_display_ysize - std::max(0, decorations.GetHeight()));
  SetClientSize(fit.client_width, fit.client_height);
}

void kess_popup_window::set_outer_size(int width, int height) {
  const wxSize most = largest_size();
  SetSize(std::clamp(width, 1, most.GetWidth()), std::clamp(height, 1, most.GetHeight()));
}

void kess_popup_window::setup_popup_display() {
  display->border = 0;
  display->resize(1);
  display->never_lock = 1;
  display->text->top_anchored = 1;
}

// An opened window comes to the front.
bool kess_popup_window::Show(bool show) {
  if (show && IsIconized()) Iconize(false);
  const bool changed = kess_frame::Show(show);
  if (show) {
    Raise();
  } else {
    display->release_back_buffer();
    display->text->release_back_buffer();
  }
  return changed;
}

void kess_popup_window::resize() {
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  display->SetSize(2, 0, std::max(1, cw - 4), ch < 24 ? 22 : ch - 2);
  Refresh(true);
}

void kess_popup_window::OnResize(wxSizeEvent& event) {
  (void)event;
  resize();
}

void kess_popup_window::close_window() {
  if (controller) {
    controller->close_window();
    return;
  }
  KESS_LOG(2, "Error in kess_popup_window::close_handler(), no controller?\n");
  Hide();
}

// Closing only hides: the window lives as long as its button.
void kess_popup_window::OnClose(wxCloseEvent& event) {
  (void)event;
  close_window();
}

void kess_popup_window::close_handler(wxCommandEvent& event) {
  (void)event;
  close_window();
}

void kess_popup_window::OnIconize(wxIconizeEvent& event) { event.Skip(); }

// Lines on the left, right and bottom frame the display.
void kess_popup_window::repaint_handler(wxPaintEvent& event) {
  (void)event;
  wxPaintDC dc(this);
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  auto pen_of = [](int slot) {
    const kess_color& c = button_theme_color(slot);
    return wxPen(wxColour(c.red, c.green, c.blue), 1, wxPENSTYLE_SOLID);
  };
  dc.SetPen(pen_of(3));
  dc.DrawLine(1, 0, 1, ch);
  dc.DrawLine(cw - 2, 0, cw - 2, ch);
  dc.DrawLine(0, ch - 2, cw, ch - 2);
  dc.SetPen(pen_of(0));
  dc.DrawLine(0, 0, 0, ch);
  dc.DrawLine(cw - 1, 0, cw - 1, ch);
  dc.DrawLine(0, ch - 1, cw, ch - 1);
}

// Not erasing keeps the window from flickering. The note comes with every
// repaint, so it is written only above the start-up level 3.
void kess_popup_window::discard_erase_event_handler(wxEraseEvent& event) {
  (void)event;
  KESS_LOG(4, "kess_popup_window::discard_erase_event()\n");
}
