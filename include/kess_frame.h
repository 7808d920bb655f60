// kess_frame: the base of every top-level frame of the client.
#pragma once

#include <wx/frame.h>

class kess_frame : public wxFrame {
 public:
  // Creates the frame (its window name is "kess frame " followed by the
  // title) and gives it the application's frame icons when there are any.
  kess_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~kess_frame() override;
};
