// Program entry: hands the command line to the GUI toolkit.
#include <wx/app.h>

// Placeholder application until the boot sequence lands.
class kess_gui_app : public wxApp {
 public:
  bool OnInit() override { return false; }
};

wxIMPLEMENT_APP(kess_gui_app);
