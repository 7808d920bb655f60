// The named colour constants.
#include "kess_color.h"

const kess_color kess_RED(255, 0, 0);
const kess_color kess_YELLOW(255, 255, 0);
const kess_color kess_GREEN(0, 255, 0);
const kess_color kess_CYAN(0, 255, 255);
const kess_color kess_BLUE(0, 0, 255);
const kess_color kess_PURPLE(255, 0, 255);
const kess_color kess_BLACK(0, 0, 0);
// The three greys give every channel the same value, stepping from black to white in quarters of
// 256: 64, 128, then 192.
const kess_color kess_DARK_GREY(64, 64, 64);
const kess_color kess_GREY(128, 128, 128);
const kess_color kess_LIGHT_GREY(192, 192, 192);
const kess_color kess_WHITE(255, 255, 255);
