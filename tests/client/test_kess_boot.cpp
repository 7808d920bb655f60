// The command line and the countdown of the orderly exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kess_boot.h"
#include "kess_debug_log.h"
#include "temp_home.h"

namespace {

// Resets the global version buffer to `before` ahead of each parse, so a command line that leaves
// the version alone shows `before` rather than whatever the last case left behind. It then returns
// a copy of the buffer.
std::string read_args(std::vector<const char*> args, const char* before = "") {
  std::snprintf(bootloader_version, sizeof bootloader_version, "%s", before);
  kess_read_command_line(int(args.size()), args.data());
  return bootloader_version;
}

// What the table pins down: the next argument after "-l" or "-L" is taken as the version even if
// it starts with '-'. A trailing "-l" keeps the earlier value. "-n" alone sets the old-launcher
// text. The first argument is never read as a flag. A 300-character version keeps only its first
// 256.
TEST(CommandLine, LauncherVersionAndOldLauncher) {
  const std::string long_version(300, 'v');
  struct {
    std::vector<const char*> args;
    const char* before;
    std::string expected;
  } cases[] = {
      {{"embermoor"}, "", ""},
      {{"embermoor", "-l", "2.5"}, "", "2.5"},
      {{"embermoor", "-l"}, "kept", "kept"},
      {{"embermoor", "-l", "-n"}, "", "-n"},
      {{"embermoor", "-n"}, "", "(old style launcher)"},
      {{"embermoor", "-L", "3"}, "", "3"},
      {{"embermoor", "-lx", "3"}, "", ""},
      {{"embermoor", "-l more", "4"}, "", "4"},
      {{"embermoor", "other", "-l", "5", "x"}, "", "5"},
      {{"-l", "6"}, "", ""},
      {{"embermoor", "-l", long_version.c_str()}, "", long_version.substr(0, 256)},
  };
  for (auto& c : cases) {
    std::string joined;
    // Joins the arguments with '|' so a failing case names its command line.
    for (const char* a : c.args) joined += std::string(a) + "|";
    EXPECT_EQ(read_args(c.args, c.before), c.expected) << joined;
  }
}

// At log level 2 each argument writes one line in order: the executable name first, then the flag,
// then the value it consumed. An unrecognised argument gets its own line too.
TEST(CommandLine, EveryArgumentIsLogged) {
  kess_test::temp_home home;
  const std::string log = home.path() + "/log.txt";
  kess_client_set_debug_logfile_name(log.c_str());
  kess_client_debug_log_level = 2;
  read_args({"prog", "-l", "7", "-n", "odd"});
  // Closed before the file is read back, so the check sees the whole log.
  kess_client_debug_logfile_close();
  EXPECT_EQ(kess_test::read_file(log),
            "DEBUG - Command line executable name:  prog\n"
            "DEBUG - Command line launcher flag:    -l\n"
            "DEBUG - Command line launcher version: 7\n"
            "DEBUG - Command line old launcher:     -n\n"
            "DEBUG - Unknown command line arg:      odd\n");
}

// Ticks until the countdown asks for something; returns the ticks taken.
int ticks_until_action(int& countdown, kess_shutdown_step& step, int limit = 100) {
  // Ticks are counted from 1. The step that stopped the loop is left in `step`. -1 means `limit`
  // ticks passed with no action.
  for (int t = 1; t <= limit; t++) {
    step = kess_shutdown_tick(countdown);
    if (step != kess_shutdown_step::none) return t;
  }
  return -1;
}

TEST(OrderlyExit, RunsOnTheNinthTickAfterTheLastRequest) {
  int countdown = 0;
  kess_shutdown_step step;
  EXPECT_EQ(ticks_until_action(countdown, step, 50), -1) << "no request, no exit";

  kess_request_shutdown(countdown);
  EXPECT_EQ(countdown, 10);
  EXPECT_EQ(ticks_until_action(countdown, step), 9);
  EXPECT_EQ(step, kess_shutdown_step::run_exit);
  // If the exit run returns after all, the next tick ends the process.
  EXPECT_EQ(kess_shutdown_tick(countdown), kess_shutdown_step::exit_now);

  // Two requests 100 ms (five ticks) apart.
  countdown = 0;
  kess_request_shutdown(countdown);
  for (int t = 0; t < 5; t++) EXPECT_EQ(kess_shutdown_tick(countdown), kess_shutdown_step::none);
  // The second request sets the countdown back to 10. The exit is counted from the last request,
  // so nine more ticks rather than the four left of the first countdown.
  kess_request_shutdown(countdown);
  EXPECT_EQ(ticks_until_action(countdown, step), 9);
  EXPECT_EQ(step, kess_shutdown_step::run_exit);
}

}  // namespace
