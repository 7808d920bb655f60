// kess_frame: the base of every top-level frame of the client.
#include "kess_frame.h"

#include "kess_gui_app.h"

kess_frame::kess_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, id, title, pos, size, style, title) {
  SetName("kess frame " + title);
  if (wxIconBundle* icons = kess_gui_app::kess_gui_app_get_frame_icon_bundle()) SetIcons(*icons);
}

kess_frame::~kess_frame() = default;
