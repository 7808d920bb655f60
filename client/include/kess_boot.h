// Process-wide values set at boot, the command line, and the countdown of the
// orderly exit.
#pragma once

// The launcher's version from the command line ("-l <version>"), or
// "(old style launcher)" for "-n"; empty otherwise.
extern char bootloader_version[257];
// Client area of the display that shows the main frame.
extern int global_display_xsize;
extern int global_display_ysize;
// Progress output of the sound-pack updater (defined by the updater library).
extern int downloader_verbose_level;

// Reads the command line (already in 8-bit form), logging every argument:
// "-l" takes the next argument as the launcher version, "-n" marks an old
// launcher; other arguments are only logged.
void kess_read_command_line(int argc, const char* const* argv);

// Ticks of the 20 ms timer from an exit request to the exit.
constexpr int kess_shutdown_ticks = 10;

enum class kess_shutdown_step {
  none,      // keep running
  run_exit,  // save, destroy the main frame and exit with status 0
  exit_now,  // the countdown ran out: exit with status 0 at once
};

// Requests the orderly exit (also when one is pending: it starts again).
void kess_request_shutdown(int& countdown);
// Counts one tick down and says what the tick must do.
kess_shutdown_step kess_shutdown_tick(int& countdown);

// SIGTERM and SIGHUP request the orderly exit: the handler only sets a flag,
// which the next tick of the main frame reads (kess_take_termination_request).
void kess_install_termination_handlers();
// 1 once after a termination signal arrived, then 0 until the next one.
int kess_take_termination_request();
