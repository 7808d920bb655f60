// Stand-ins for panels that are not built yet.
#include "kess_mw_placeholders.h"

#include "kess_boot.h"
#include "kess_mw.h"

// Stand-in until the help menu's About text is written: the client's version.
void kess_mw::menu_help_about(wxCommandEvent& event) {
  (void)event;
  display_set_default_colors();
  display_write("Embermoor client, launcher version ");
  display_write(bootloader_version[0] ? bootloader_version : "(none)");
  display_write("\n");
  main_display->refresh_text();
}
