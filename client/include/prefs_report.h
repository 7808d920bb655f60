// The preference report that tells the server, while a character is logged
// in, which display preferences are in force:
//   "tqlstatus " + 20 digits + " %2d %2d %2d" (button colour theme,
//   background colour theme, background style).
// The digits, in order: system audio, command separator, direction buttons,
// hint buttons, function-key buttons, status bar, sky bar, experience
// display, hp bar, enemy hp bar, popup buttons, group status (1 vertical, 2
// horizontal, else 0), layout (1 left top, 2 left bottom, else 0), automap
// on, automap docked, channel window, channel text also in the main window,
// colour flash, font colours (0..3, else 9), voting reminders.
#pragma once

class Buffer;

// Builds the line (without a line feed) from the current preferences.
void kess_prefs_report(Buffer* out);
