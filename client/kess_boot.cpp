// Process-wide values of the boot, the command line and the exit countdown.
#include "kess_boot.h"

#include <cstdio>

#include "kess_debug_log.h"
#include "kess_string.h"

// Stays empty unless the command line carries "-n", or "-l" with a value after it; snprintf cuts a
// longer value to 256 characters.
char bootloader_version[257] = "";
int global_display_xsize = 640;
int global_display_ysize = 480;

// Later arguments overwrite earlier ones: "-n -l 7" leaves "7", and "-l 7 -n" leaves the
// old-launcher text. A null argv entry is logged as "(null)".
void kess_read_command_line(int argc, const char* const* argv) {
  bool launcher_flag = false;
  for (int i = 0; i < argc; i++) {
    const char* arg = argv[i] ? argv[i] : "(null)";
    if (i == 0) {
      KESS_LOG(2, "DEBUG - Command line executable name:  %s\n", arg);
    } else if (launcher_flag) {
      // The flag is tested first: "-l -n" makes "-n" the version.
      KESS_LOG(2, "DEBUG - Command line launcher version: %s\n", arg);
      std::snprintf(bootloader_version, sizeof bootloader_version, "%s", arg);
      launcher_flag = false;
    } else if (wordcmp(arg, "-l")) {
      KESS_LOG(2, "DEBUG - Command line launcher flag:    %s\n", arg);
      launcher_flag = true;
    } else if (wordcmp(arg, "-n")) {
      KESS_LOG(2, "DEBUG - Command line old launcher:     %s\n", arg);
      std::snprintf(bootloader_version, sizeof bootloader_version, "%s", "(old style launcher)");
    } else {
      KESS_LOG(2, "DEBUG - Unknown command line arg:      %s\n", arg);
    }
  }
}

void kess_request_shutdown(int& countdown) {
  KESS_LOG(2, "kess_mw system_shutdown_handler.\n");
  countdown = kess_shutdown_ticks;
}

// Each call with a positive countdown lowers it by one: from 3 the calls return none, then
// run_exit at 1, then exit_now at 0. A countdown of zero or less is left unchanged and returns
// none.
kess_shutdown_step kess_shutdown_tick(int& countdown) {
  if (countdown > 0) {
    countdown--;
    if (countdown == 0) {
      KESS_LOG(2, "kess_mw::shutdown - exit forced.\n");
      return kess_shutdown_step::exit_now;
    }
  }
  if (countdown == 1) {
    KESS_LOG(2, "kess_mw::shutdown - requested exit\n");
    return kess_shutdown_step::run_exit;
  }
  return kess_shutdown_step::none;
}
