// The real program against the scripted TLS game server: it connects by
// itself on its first tick, sends exactly the identification line, logs what
// the server sends and shows its coloured text on the screen; without the
// server's CA it refuses the server. The demonstration session of the run
// command shows its colours, logs its character in and walks on its map, and
// SIGTERM takes the orderly exit. A logged-in
// character sees the server's map, and a click on it walks. The panels
// around the terminal are drawn from the server's tags, and clicks on their
// buttons send their lines.
//
// The program dials the build's game host on port 3102; a preloaded library
// answers its lookup of that host (and of the web host) with 127.0.0.1 and
// sends the connect to the test server's ephemeral port. The sound-pack test
// does the same for the web host's port 80.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "automap_message.h"
#include "game_server_script.h"
#include "kess_test_net.h"
#include "kess_test_gzip.h"
#include "temp_home.h"

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

// A virtual X server of the test's own, so that the program's window and the
// screen this test reads are not shared with other GUI tests running at once.
class private_x_server {
 public:
  private_x_server() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                          nullptr};
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    ::close(fds[1]);
    char number[16] = {};
    ssize_t n = pid > 0 ? ::read(fds[0], number, sizeof number - 1) : -1;
    ::close(fds[0]);
    if (n > 0) name = ":" + std::to_string(std::atoi(number));
  }
  ~private_x_server() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status;
    ::waitpid(pid, &status, 0);
  }
  std::string name;  // e.g. ":5"; empty when the server did not start

 private:
  pid_t pid = -1;
};

// The program in its own process with HOME and SSL_CERT_FILE set as given,
// on the given X display, with any further environment entries.
class running_client {
 public:
  running_client(const std::string& home, const std::string& ca_file, int server_port, const std::string& display,
                 const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      std::string v = *e;
      if (v.rfind("HOME=", 0) == 0 || v.rfind("SSL_CERT_FILE=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 ||
          v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 || v.rfind("XAUTHORITY=", 0) == 0)
        continue;
      env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("HOME=" + home);
    if (!ca_file.empty()) env.push_back("SSL_CERT_FILE=" + ca_file);
    // The preload library comes before the sanitizer runtime.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    env.push_back(std::string("LD_PRELOAD=") + CONNECT_REDIRECT_LIBRARY);
    env.push_back("KESS_TEST_LOOPBACK_NAMES=" EMBERMOOR_GAME_HOST " " EMBERMOOR_WEB_HOST);
    env.push_back("KESS_TEST_REDIRECT_3102=" + std::to_string(server_port));
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(EMBERMOOR_BINARY), nullptr};
    if (posix_spawn(&pid, EMBERMOOR_BINARY, nullptr, nullptr, argv, envp.data()) != 0) pid = -1;
  }
  ~running_client() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
  }
  bool started() const { return pid > 0; }
  bool running() const {
    int status;
    return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
  }
  void signal(int number) const {
    if (pid > 0) ::kill(pid, number);
  }
  // The exit status once the program has ended (ms at most); -1 for an end
  // through a signal or a time-out, after which the program is killed.
  int wait_exit(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (r < 0 || std::chrono::steady_clock::now() >= end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid = -1;
};

// The debug log in the configuration directory under home.
std::string read_debug_log(const std::string& home) {
  return kess_test::read_file(home + "/.config/Embermoor/tessary_log.txt");
}

template <typename Pred>
bool wait_for(Pred pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Where the screen shows pure red and pure green pixels (the terminal's red
// and green text), read from the X server.
struct screen_colours {
  int red_pixels = 0, green_pixels = 0;
  int red_top = 1 << 20, red_bottom = -1, red_right = -1;
  int green_top = 1 << 20, green_bottom = -1, green_left = 1 << 20;
};

// Calls visit(x, y, r, g, b) for every pixel of the screen, read from the X
// server.
template <typename Visit>
void visit_screen(const std::string& display_name, Visit visit) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return;
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const unsigned long p = XGetPixel(image, x, y);
        visit(x, y, static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255));
      }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
}

screen_colours find_colours(const std::string& display_name) {
  screen_colours c;
  visit_screen(display_name, [&](int x, int y, int r, int g, int b) {
    if (r > 90 && g < 40 && b < 40) {
      c.red_pixels++;
      c.red_top = std::min(c.red_top, y);
      c.red_bottom = std::max(c.red_bottom, y);
      c.red_right = std::max(c.red_right, x);
    } else if (g > 90 && r < 40 && b < 40) {
      c.green_pixels++;
      c.green_top = std::min(c.green_top, y);
      c.green_bottom = std::max(c.green_bottom, y);
      c.green_left = std::min(c.green_left, x);
    }
  });
  return c;
}

// Pixels of the screen within a few steps of each of the given 0xRRGGBB
// colours (anti-aliased glyph edges lie between text and background).
std::vector<int> count_colours(const std::string& display_name, const std::vector<int>& colours) {
  std::vector<int> counts(colours.size(), 0);
  visit_screen(display_name, [&](int, int, int r, int g, int b) {
    for (size_t i = 0; i < colours.size(); i++) {
      const int c = colours[i];
      if (std::abs(r - ((c >> 16) & 255)) <= 6 && std::abs(g - ((c >> 8) & 255)) <= 6 && std::abs(b - (c & 255)) <= 6)
        counts[i]++;
    }
  });
  return counts;
}

// One picture of the whole screen, 0xRRGGBB per pixel.
struct screen_shot {
  int width = 0, height = 0;
  std::vector<int> pixels;
  int at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * width + x] : -1; }
};

screen_shot take_screen_shot(const std::string& display_name) {
  screen_shot shot;
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return shot;
  shot.width = DisplayWidth(display, DefaultScreen(display));
  shot.height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  shot.pixels.assign(static_cast<size_t>(shot.width) * shot.height, 0);
  visit_screen(display_name, [&](int x, int y, int r, int g, int b) {
    if (x < shot.width && y < shot.height) shot.pixels[y * shot.width + x] = (r << 16) | (g << 8) | b;
  });
  return shot;
}

// A row of at least 4 pixels of one colour.
struct pixel_run {
  int x, y, length;
};

// Every maximal run of the colour, top to bottom, left to right.
std::vector<pixel_run> find_runs(const screen_shot& shot, int colour) {
  std::vector<pixel_run> runs;
  for (int y = 0; y < shot.height; y++)
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (shot.at(end, y) == colour) end++;
      if (end - x >= 4) runs.push_back({x, y, end - x});
      x = end > x ? end : x + 1;
    }
  return runs;
}

// The top left pixel of the colour (topmost first) at or below y_from.
// Only columns x_from to x_to - 1 (x_to 0: to the right edge) are looked at.
bool find_first(const screen_shot& shot, int colour, int y_from, int* x_out, int* y_out, int x_from = 0,
                int x_to = 0) {
  if (x_to <= 0 || x_to > shot.width) x_to = shot.width;
  for (int y = y_from; y < shot.height; y++)
    for (int x = std::max(x_from, 0); x < x_to; x++)
      if (shot.at(x, y) == colour) {
        *x_out = x, *y_out = y;
        return true;
      }
  return false;
}

// A top-level window with the given title, or 0.
Window find_named_window(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool found = std::string(name) == title;
    XFree(name);
    if (found) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window hit = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !hit; i++) hit = find_named_window(d, children[i], title);
    if (children) XFree(children);
  }
  return hit;
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Clicks the left mouse button at a place on the X server's screen, as a
// player would (XTest pointer motion and button presses).
void click_at(const std::string& display_name, int x, int y) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d) return;
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Types on the X server's keyboard into the program's main window, as a
// player would (XTest key presses with the focus on that window).
class keyboard {
 public:
  explicit keyboard(const std::string& display_name) : d(XOpenDisplay(display_name.c_str())) {
    XSetErrorHandler(ignore_x_error);
  }
  ~keyboard() {
    if (d) XCloseDisplay(d);
  }
  // Waits until the main window (by its title) is shown on the screen, gives it the focus
  // and waits until the X server has moved the focus there. Key presses sent
  // after that reach the program after its focus event.
  bool focus_main_window(int ms, const char* title = "Embermoor") {
    if (!d) return false;
    Window w = 0;
    const bool shown = wait_for(
        [&] {
          XWindowAttributes a;
          w = find_named_window(d, DefaultRootWindow(d), title);
          return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        },
        ms);
    if (!shown) return false;
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    return wait_for(
        [&] {
          Window focused = 0, root = 0, parent = 0, *children = nullptr;
          int revert = 0;
          unsigned count = 0;
          XGetInputFocus(d, &focused, &revert);
          // The window itself or one inside it.
          while (focused != w && focused > PointerRoot && XQueryTree(d, focused, &root, &parent, &children, &count)) {
            if (children) XFree(children);
            children = nullptr;
            focused = parent;
          }
          return focused == w;
        },
        ms);
  }
  void type(const std::string& text) {
    for (char c : text) {
      const char* name = c == '\n' ? "Return" : c == '/' ? "slash" : c == ' ' ? "space" : nullptr;
      const std::string letter(1, c);
      const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name ? name : letter.c_str()));
      XTestFakeKeyEvent(d, code, True, CurrentTime);
      XTestFakeKeyEvent(d, code, False, CurrentTime);
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Control held with one digit key.
  void control_digit(char digit) {
    const KeyCode control = XKeysymToKeycode(d, XStringToKeysym("Control_L"));
    const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(std::string(1, digit).c_str()));
    XTestFakeKeyEvent(d, control, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XTestFakeKeyEvent(d, control, False, CurrentTime);
    XSync(d, False);
  }

 private:
  Display* d;
};

// The settings of the character Arwen (its own elements given) and a system
// file with sound off, so that the report is the same with or without a
// sound device.
void write_settings(const std::string& home, const std::string& arwen_elements) {
  const std::string config = home + "/.config/Embermoor";
  for (const std::string& dir : {home + "/.config", config, config + "/char_configs"}) ::mkdir(dir.c_str(), 0700);
  kess_test::write_file(config + "/char_configs/Arwen.cfg",
                        "<single_config>\n  <name>Arwen</name>\n" + arwen_elements + "</single_config>\n");
  kess_test::write_file(config + "/embermoor.cfg",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
                        "  <system_audio_enable>0</system_audio_enable>\n</system_config_list>\n\n");
}

// Where a top-level window of that title is on the screen (width 0: none).
struct screen_rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
screen_rect window_rect(const std::string& display_name, const char* title) {
  screen_rect r;
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d) return r;
  XSetErrorHandler(ignore_x_error);
  if (Window w = find_named_window(d, DefaultRootWindow(d), title)) {
    XWindowAttributes a;
    Window child;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child)) {
      r.width = a.width;
      r.height = a.height;
    }
  }
  XCloseDisplay(d);
  return r;
}

// Moves a top-level window, as a player dragging it would.
void move_window(const std::string& display_name, const char* title, int x, int y) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d) return;
  if (Window w = find_named_window(d, DefaultRootWindow(d), title)) XMoveWindow(d, w, x, y);
  XSync(d, False);
  XCloseDisplay(d);
}

std::unique_ptr<kess_test::script_server> game_server(const kess_test::script& s) {
  kess_test::server_options o;
  o.tls = true;
  return std::make_unique<kess_test::script_server>(s, o);
}

TEST(EmbermoorConnection, ConnectsWithTheServersCaAndRefusesTheServerWithout) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  {
    SCOPED_TRACE("with the server's CA: a log-in, its report and a flood of protocol errors");
    kess_test::temp_home home;
    const std::string ca = home.path() + "/game-ca.pem";
    ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
    // The character's own settings file: hint buttons off.
    write_settings(home.path(), "  <hint_button_enable>0</hint_button_enable>\n");
    std::string flood;
    for (int i = 0; i < 3000; i++) flood += "a stray;x in every line\r\n";
    const std::string report = "tqlstatus 01000111111121101101  1  2  3\n";
    kess_test::script s;
    s.expect("1.096-mac-rc4\n", 30000)
        .send("Hello \x1b[1mworld\x1b[0m\r\n;slogin;Arwen\n;elogin;")
        .expect(report, 30000)
        .send(flood)
        .send("done\r\n;sevent;tqpong;eevent;")
        .hold();
    auto server = game_server(s);

    running_client client(home.path(), ca, server->port(), x.name);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server->wait_received(report, 30000)) << server->received() << read_debug_log(home.path());
    EXPECT_TRUE(std::regex_match(server->received(), std::regex("_Tessary DFLT[0-9a-f]{28} 1\\.096-mac-rc4\n" + report)))
        << server->received();
    // The flood of 78 KB leaves one short note per block read, never the
    // text. The answer to a ping never sent, which the server sends after
    // the flood, is noted once the whole flood has been read.
    EXPECT_TRUE(wait_for([&] { return read_debug_log(home.path()).find("pong without a ping") != std::string::npos; },
                         30000));
    const std::string log = read_debug_log(home.path());
    EXPECT_NE(log.find("semicolon found?"), std::string::npos);
    EXPECT_EQ(log.find("a stray;x in every line\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Hello"), std::string::npos);
    EXPECT_LT(log.size(), 64u * 1024u) << log.size();
  }
  {
    SCOPED_TRACE("coloured text on the screen");
    kess_test::temp_home home;
    const std::string ca = home.path() + "/game-ca.pem";
    ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
    kess_test::script s;
    s.expect("1.096-mac-rc4\n", 30000).send("Hello \x1b[31mred\x1b[0m and \x1b[32mgreen\x1b[0m words\r\n").hold();
    auto server = game_server(s);

    running_client client(home.path(), ca, server->port(), x.name);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server->wait_received("\n", 30000)) << read_debug_log(home.path());
    // Red glyphs, then green ones to their right on the same text row.
    screen_colours found;
    EXPECT_TRUE(wait_for(
        [&] {
          found = find_colours(x.name);
          return found.red_pixels > 10 && found.green_pixels > 10;
        },
        15000))
        << found.red_pixels << " red and " << found.green_pixels << " green pixels";
    EXPECT_LT(found.red_right, found.green_left);
    EXPECT_LT(found.green_top, found.red_bottom);
    EXPECT_LT(found.red_top, found.green_bottom);
  }
  {
    SCOPED_TRACE("without it");
    kess_test::temp_home home;
    kess_test::script s;
    s.hold();
    auto server = game_server(s);

    running_client client(home.path(), "", server->port(), x.name);
    ASSERT_TRUE(client.started());
    EXPECT_TRUE(wait_for(
        [&] { return read_debug_log(home.path()).find("SSL connect failed") != std::string::npos; }, 30000))
        << read_debug_log(home.path());
    EXPECT_EQ(read_debug_log(home.path()).find("socket connect ok"), std::string::npos);
    EXPECT_EQ(server->received(), "");
  }
}

// Where pixels of one exact colour lie on the screen.
struct colour_box {
  int pixels = 0, left = 1 << 20, top = 1 << 20;
};
colour_box find_colour_box(const std::string& display_name, int colour) {
  colour_box box;
  visit_screen(display_name, [&](int x, int y, int r, int g, int b) {
    if (((r << 16) | (g << 8) | b) != colour) return;
    box.pixels++;
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
  });
  return box;
}

// The run command's demonstration session, read from its file, logs its
// character in (the title names it); its bright cyan and yellow and its green
// and purple text show, so every colour code of the session reaches the
// terminal in a form it understands; the automap shows the area around the
// gate, and a typed "north" brings the next room's map: the whole area moves
// one room (two cells of 11 pixels) down the view.
TEST(EmbermoorConnection, TheDemonstrationLogsInShowsItsColoursAndWalksOnTheMap) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home home;
  const std::string ca = home.path() + "/game-ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  kess_test::script s;
  std::string error;
  ASSERT_TRUE(game_server_parse_script(kess_test::read_file(DEMO_SESSION), &s, &error)) << error;
  auto server = game_server(s);

  running_client client(home.path(), ca, server->port(), x.name);
  ASSERT_TRUE(client.started());
  keyboard keys(x.name);
  ASSERT_TRUE(keys.focus_main_window(30000, "Embermoor - Player Wren")) << read_debug_log(home.path());
  EXPECT_TRUE(server->wait_received("tqlstatus ", 15000)) << server->received();

  const std::vector<std::string> names = {"bright cyan", "bright yellow", "green", "purple"};
  const std::vector<int> colours = {0x40ffff, 0xffff55, 0x00aa00, 0xaa00cc};
  std::vector<int> counts;
  const bool all_shown = wait_for(
      [&] {
        counts = count_colours(x.name, colours);
        return *std::min_element(counts.begin(), counts.end()) > 20;
      },
      20000);
  for (size_t i = 0; i < names.size(); i++) EXPECT_GT(counts[i], 20) << names[i] << " text is missing";
  EXPECT_TRUE(all_shown) << read_debug_log(home.path());

  // The tarn south-west of the gate is the map's only water (0, 32, 208).
  const int water = 0x0020d0;
  colour_box at_gate;
  ASSERT_TRUE(wait_for(
      [&] {
        at_gate = find_colour_box(x.name, water);
        return at_gate.pixels > 200;
      },
      15000))
      << at_gate.pixels << " water pixels\n"
      << read_debug_log(home.path());

  keys.type("north\n");
  ASSERT_TRUE(server->wait_received("north\n", 15000)) << server->received();
  colour_box on_road;
  EXPECT_TRUE(wait_for(
      [&] {
        on_road = find_colour_box(x.name, water);
        return on_road.pixels > 200 && on_road.top == at_gate.top + 22;
      },
      15000))
      << "the water's top row went from " << at_gate.top << " to " << on_road.top;
  EXPECT_EQ(on_road.left, at_gate.left);
  EXPECT_TRUE(client.running());
}

// SIGTERM and SIGHUP end a connected client as closing its window does: the
// settings are saved, the connection is closed and the exit status is 0.
// Two clients started together (in the same second) have different
// provisional identifiers.
TEST(EmbermoorConnection, TerminationSignalsSaveTheSettingsAndExitZero) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home first_home, second_home;
  const std::string ca = first_home.path() + "/game-ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  kess_test::script s;
  s.expect("1.096-mac-rc4\n", 30000).send("Welcome\r\n").hold();
  auto first_server = game_server(s), second_server = game_server(s);

  running_client first(first_home.path(), ca, first_server->port(), x.name);
  running_client second(second_home.path(), ca, second_server->port(), x.name);
  ASSERT_TRUE(first.started() && second.started());
  ASSERT_TRUE(first_server->wait_received("\n", 30000)) << read_debug_log(first_home.path());
  ASSERT_TRUE(second_server->wait_received("\n", 30000)) << read_debug_log(second_home.path());
  // Nothing was saved yet: a fresh client keeps its settings in memory.
  const std::string first_file = first_home.path() + "/.config/Embermoor/embermoor.cfg";
  const std::string second_file = second_home.path() + "/.config/Embermoor/embermoor.cfg";
  ASSERT_EQ(kess_test::read_file(first_file), "");

  first.signal(SIGTERM);
  second.signal(SIGHUP);
  EXPECT_EQ(first.wait_exit(30000), 0) << read_debug_log(first_home.path());
  EXPECT_EQ(second.wait_exit(30000), 0) << read_debug_log(second_home.path());
  EXPECT_TRUE(first_server->wait_done(1, 10000)) << "the connection stayed open";

  const std::regex identification("_Tessary (DFLT[0-9a-f]{28}) 1\\.096-mac-rc4\n");
  std::smatch first_id, second_id;
  const std::string first_line = first_server->received(), second_line = second_server->received();
  ASSERT_TRUE(std::regex_match(first_line, first_id, identification)) << first_line;
  ASSERT_TRUE(std::regex_match(second_line, second_id, identification)) << second_line;
  EXPECT_NE(first_id[1].str(), second_id[1].str());
  EXPECT_NE(kess_test::read_file(first_file).find("<uuid>" + first_id[1].str() + "</uuid>"), std::string::npos)
      << kess_test::read_file(first_file);
  EXPECT_NE(kess_test::read_file(second_file).find("<uuid>" + second_id[1].str() + "</uuid>"), std::string::npos)
      << kess_test::read_file(second_file);
  EXPECT_NE(read_debug_log(first_home.path()).find("kess_mw::shutdown - requested exit"), std::string::npos);
}

// A server whose stream never lets up leaves the client to its player: the
// screen follows the stream, a typed line reaches the server and SIGTERM
// takes the orderly exit with the settings saved. A flood of text, one of
// status and group tags that redraw the panels after the log-in, and one of
// log-ins for the name already logged in.
TEST(EmbermoorConnection, AnEndlessFloodLeavesTheScreenTypingAndSignalsWorking) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  std::string text, tags;
  for (int i = 0; i < 100; i++) text += "\x1b[32mThe river of words flows on and on.\x1b[0m\r\n";
  for (int i = 0; i < 60; i++)
    tags += ";shp;300 400 50 100 10 200;ehp;;sgroup;20 20 10 10 30 30 Bob\n5 20 0 0 5 5 -Rex-;egroup;";
  std::string logins;
  for (int i = 0; i < 500; i++) logins += ";slogin;Tester;elogin;";
  logins += "\x1b[32mStill logged in.\x1b[0m\r\n";
  const int health = 0x800000;
  struct flood_case {
    const char* name;
    std::string first;  // sent once, before the flood
    std::string flood;
    std::function<bool()> drawn;
    const char* title;
  } cases[] = {
      {"text", "", text, [&] { return find_colours(x.name).green_pixels > 10; }, "Embermoor"},
      {"status and group tags", "Welcome\r\n;slogin;Arwen;elogin;", tags,
       [&] { return !find_runs(take_screen_shot(x.name), health).empty(); }, "Embermoor - Player Arwen"},
      {"log-ins for one name", "Welcome\r\n;slogin;Tester;elogin;", logins,
       [&] { return find_colours(x.name).green_pixels > 10; }, "Embermoor - Player Tester"},
  };
  for (const flood_case& c : cases) {
    SCOPED_TRACE(c.name);
    kess_test::temp_home home;
    const std::string ca = home.path() + "/game-ca.pem";
    ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
    write_settings(home.path(), "");
    kess_test::script s;
    s.expect("1.096-mac-rc4\n", 30000).send(c.first).flood(c.flood);
    auto server = game_server(s);
    running_client client(home.path(), ca, server->port(), x.name);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server->wait_received("1.096-mac-rc4\n", 30000)) << read_debug_log(home.path());

    EXPECT_TRUE(wait_for(c.drawn, 20000)) << "the screen does not follow the stream";
    keyboard keys(x.name);
    ASSERT_TRUE(keys.focus_main_window(15000, c.title));
    keys.type("look\n");
    EXPECT_TRUE(server->wait_received("look\n", 20000)) << "the typed line did not go out";
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait_exit(30000), 0) << read_debug_log(home.path());
    const std::string settings = kess_test::read_file(home.path() + "/.config/Embermoor/embermoor.cfg");
    EXPECT_NE(settings.find("<uuid>DFLT"), std::string::npos) << settings;
  }
}

TEST(EmbermoorSoundpack, DownloadsThePackInTheBackgroundAndNothingOutsideIt) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home home;
  kess_test::script s;
  s.hold();
  auto server = game_server(s);
  // A small pack, and names that aim outside its folder.
  kess_test::http_file_server web;
  const std::string h = "0123456789abcdef0123";
  web.put("/soundpack/file_manifest_audio.txt.gz",
          kess_test::gzip_text(h + " 4 door.ogg\n" + h + " 5 music/theme.ogg\n" + h + " 4 ../../../evil.ogg\n" + h +
                               " 4 custom/door.ogg\n"));
  web.put("/soundpack/door.ogg", "door");
  web.put("/soundpack/music/theme.ogg", "theme");
  const std::string cfg = home.path() + "/.config/Embermoor";

  running_client client(home.path(), "", server->port(), x.name, {"KESS_TEST_REDIRECT_80=" + std::to_string(web.port())});
  ASSERT_TRUE(client.started());
  EXPECT_TRUE(wait_for(
      [&] { return read_debug_log(home.path()).find("Soundpack update success") != std::string::npos; }, 30000))
      << read_debug_log(home.path());
  EXPECT_EQ(kess_test::read_file(cfg + "/soundpack/door.ogg"), "door");
  EXPECT_EQ(kess_test::read_file(cfg + "/soundpack/music/theme.ogg"), "theme");
  EXPECT_NE(kess_test::read_file(cfg + "/soundpack/update_manifest.lst").find(" music/theme.ogg\n"), std::string::npos);
  EXPECT_EQ(web.requests().front(), "GET /soundpack/file_manifest_audio.txt.gz Host: " EMBERMOOR_WEB_HOST);
  EXPECT_EQ(web.requests().size(), 3u);
  struct stat st;
  for (const std::string& evil : {home.path() + "/evil.ogg", cfg + "/evil.ogg", cfg + "/soundpack/custom/door.ogg"})
    EXPECT_NE(::stat(evil.c_str(), &st), 0) << evil;
}

// Typed lines reach the server byte for byte, "//clear" typed there clears
// the screen, and "quit" typed offline ends the program with status 0.
TEST(EmbermoorConnection, TypedLinesReachTheServerAndQuitEndsTheProgram) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  {
    SCOPED_TRACE("typing while connected");
    kess_test::temp_home home;
    const std::string ca = home.path() + "/game-ca.pem";
    ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
    kess_test::script s;
    s.expect("1.096-mac-rc4\n", 30000)
        .send("\x1b[32mgreen words\x1b[0m\r\n")
        .answer("look", "\x1b[31mred answer\x1b[0m\r\n")
        .hold();
    auto server = game_server(s);
    running_client client(home.path(), ca, server->port(), x.name);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server->wait_received("1.096-mac-rc4\n", 30000)) << read_debug_log(home.path());
    const size_t before = server->received().size();
    keyboard keys(x.name);
    ASSERT_TRUE(keys.focus_main_window(15000));
    screen_colours found;
    ASSERT_TRUE(wait_for([&] { return (found = find_colours(x.name)).green_pixels > 10; }, 15000));

    keys.type("look\n");
    ASSERT_TRUE(server->wait_received("look\n", 15000)) << server->received();
    EXPECT_EQ(server->received().substr(before), "look\n");
    EXPECT_TRUE(wait_for([&] { return (found = find_colours(x.name)).red_pixels > 10; }, 15000));

    keys.type("//clear\n");
    EXPECT_TRUE(wait_for(
        [&] {
          found = find_colours(x.name);
          return found.red_pixels == 0 && found.green_pixels == 0;
        },
        15000))
        << found.red_pixels << " red and " << found.green_pixels << " green pixels";
    EXPECT_EQ(server->received().substr(before), "look\n") << "client commands stay in the client";
  }
  {
    SCOPED_TRACE("quit typed offline");
    kess_test::temp_home home;
    running_client client(home.path(), "", kess_test::unused_port(), x.name);
    ASSERT_TRUE(client.started());
    keyboard keys(x.name);
    ASSERT_TRUE(keys.focus_main_window(15000));
    // Nothing listens on the port: the first connect fails at once. It runs
    // on the program's only GUI thread, so the keys typed from here on are
    // read once it has failed and the program is offline.
    ASSERT_TRUE(wait_for([&] { return read_debug_log(home.path()).find("dns lookup ok") != std::string::npos; },
                         30000));
    keys.type("quit\n");
    EXPECT_EQ(client.wait_exit(30000), 0) << read_debug_log(home.path());
  }
}

// The mean row of the player's orange-red room on the screen within 40
// pixels above or below (x, y), or -1 when none of it shows there.
double room_row(Display* d, int x, int y) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x - 12, y - 40, 25, 81, AllPlanes, ZPixmap);
  if (!image) return -1;
  long sum = 0, count = 0;
  for (int row = 0; row < 81; row++)
    for (int col = 0; col < 25; col++)
      if ((XGetPixel(image, col, row) & 0xffffff) == 0xff2000) {
        sum += row;
        count++;
      }
  XDestroyImage(image);
  return count ? y - 40 + static_cast<double>(sum) / count : -1;
}

// The automap of the real program: the server logs a character in and sends
// a map and a failed walk; the map shows on the screen with the player's
// marker in its middle. A click on its upper part walks north, and the map
// the server answers with scrolls the player's room back to the middle.
TEST(EmbermoorAutomap, ShowsTheServersMapAndAClickWalks) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home home;
  const std::string ca = home.path() + "/game-ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  // Every room cyan (0, 240, 240) but the player's, which is orange-red.
  kess_test::automap_message m;
  for (int ry = 1; ry <= 21; ry += 2)
    for (int rx = 1; rx <= 21; rx += 2) m.room(rx, ry, 19, 0, rx + ry);
  m.room(11, 11, 25, 0, 7);
  kess_test::script s;
  s.expect("1.096-mac-rc4\n", 30000)
      .send(";slogin;Arwen\n;elogin;")
      .send(";smap;" + m.text('@') + ";emap;")
      .pause(300)
      .send(";swalkfail;0;ewalkfail;;sevent;tqpong;eevent;")
      .expect("north\n", 60000)
      .send(";smap;" + m.text('A') + ";emap;")
      .hold();
  auto server = game_server(s);

  running_client client(home.path(), ca, server->port(), x.name);
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(server->wait_received("\n", 30000)) << read_debug_log(home.path());

  // The map's cyan area is the view; the marker and the orange room sit in its middle.
  struct area {
    int pixels = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  } cyan;
  ASSERT_TRUE(wait_for(
      [&] {
        cyan = area();
        visit_screen(x.name, [&](int px, int py, int r, int g, int b) {
          if (r != 0 || g != 240 || b != 240) return;
          cyan.pixels++;
          cyan.left = std::min(cyan.left, px);
          cyan.top = std::min(cyan.top, py);
          cyan.right = std::max(cyan.right, px);
          cyan.bottom = std::max(cyan.bottom, py);
        });
        return cyan.pixels > 20000;
      },
      30000))
      << cyan.pixels << " cyan pixels\n"
      << read_debug_log(home.path());
  EXPECT_NEAR(cyan.right - cyan.left, 200, 4);
  EXPECT_NEAR(cyan.bottom - cyan.top, 200, 4);
  const int cx = (cyan.left + cyan.right) / 2, cy = (cyan.top + cyan.bottom) / 2;
  int marker = 0, room = 0;
  visit_screen(x.name, [&](int px, int py, int r, int g, int b) {
    if (std::abs(px - cx) > 12 || std::abs(py - cy) > 12) return;
    marker += r == 0 && g == 255 && b == 255;
    room += r == 255 && g == 32 && b == 0;
  });
  EXPECT_GT(marker, 8);
  EXPECT_GT(room, 100);

  Display* display = XOpenDisplay(x.name.c_str());
  ASSERT_NE(display, nullptr);
  // The failed walk has been read once the answer to a ping never sent, which
  // follows it, is noted; its bump has sprung back once the player's room
  // stays on one row.
  ASSERT_TRUE(wait_for([&] { return read_debug_log(home.path()).find("pong without a ping") != std::string::npos; },
                       30000));
  double rest = -1;
  auto steady_since = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait_for(
      [&] {
        const double row = room_row(display, cx, cy);
        const auto now = std::chrono::steady_clock::now();
        if (row < 0 || std::abs(row - rest) > 0.25) {
          rest = row;
          steady_since = now;
        }
        return now - steady_since >= std::chrono::milliseconds(400);
      },
      20000));
  EXPECT_NEAR(rest, cy, 2);
  XTestFakeMotionEvent(display, -1, cx, cy - 70, 0);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  // The answer's map first shows the room where it was, then scrolls it back.
  double farthest = 0, last = rest;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    last = room_row(display, cx, cy);
    if (last >= 0) farthest = std::max(farthest, std::abs(last - rest));
    if (farthest >= 3 && std::abs(last - rest) < 0.5) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XCloseDisplay(display);
  EXPECT_TRUE(server->wait_received("north\n", 20000)) << server->received();
  EXPECT_GE(farthest, 3) << "the view did not scroll";
  EXPECT_NEAR(last, rest, 0.5) << "the view did not come to rest";
}

// After the log-in the server's tags draw the panels around the terminal:
// the status gauges, the group's gauges, the sky at noon, the compass with
// the room's exits highlighted, the hint buttons and the function keys.
// Clicks on them send their lines; a server-defined "//quit" goes to the
// server as a plain line and the program keeps running.
TEST(EmbermoorPanels, ServerTagsDrawThePanelsAndClicksSendTheirLines) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home home;
  const std::string ca = home.path() + "/game-ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  // The compass and the function keys on, gauges filled by what is left, and
  // a plain black frame background, so only the panels carry the theme's faces.
  write_settings(home.path(),
                 "  <direction_button_enable>1</direction_button_enable>\n  <fkey_button_display>1</fkey_button_display>\n"
                 "  <group_status_inverted_bars>0</group_status_inverted_bars>\n  <theme_bg_setting>0</theme_bg_setting>\n");
  const std::string report = "tqlstatus ";
  kess_test::script s;
  s.expect("1.096-mac-rc4\n", 30000)
      .send("Welcome\r\n;slogin;Arwen;elogin;")
      .expect(report, 30000)
      .send(";shp;300 400 50 100 10 200;ehp;;sgroup;20 20 10 10 30 30 Bob\n5 20 0 0 5 5 -Rex-;egroup;")
      .send(";sskystate;110 1 720 Noon;eskystate;;sicons;10100;eicons;;sdirs;on IB;edirs;")
      .send(";sb1;Look\nlook around;eb1;;sb2;Quit\n//quit;eb2;;sbf1;Cast heal;ebf1;")
      .hold();
  auto server = game_server(s);
  running_client client(home.path(), ca, server->port(), x.name);
  ASSERT_TRUE(client.started());
  ASSERT_TRUE(server->wait_received(report, 30000)) << read_debug_log(home.path());

  // The blue button theme: highlighted and plain faces.
  const int lit_face = 0x000050, plain_face = 0x000030;
  const int health = 0x800000, group_health = 0xa00000, noon_sky = 0x55aaff;
  // Every panel drawn, and the screen the same in two pictures in a row.
  screen_shot shot, before_shot;
  int compass_x = 0, compass_y = 0;
  const bool drawn = wait_for(
      [&] {
        before_shot = shot;
        shot = take_screen_shot(x.name);
        return shot.pixels == before_shot.pixels && find_first(shot, plain_face, 0, &compass_x, &compass_y) &&
               !find_runs(shot, noon_sky).empty() && !find_runs(shot, health).empty() &&
               !find_runs(shot, group_health).empty();
      },
      30000);
  ASSERT_TRUE(drawn) << read_debug_log(home.path());

  {
    SCOPED_TRACE("status gauge: 300 of 400 fills three quarters between its white ends");
    const pixel_run bar = find_runs(shot, health).front();
    int left = bar.x - 1, right = bar.x + bar.length;
    while (left > 0 && shot.at(left, bar.y) != 0xffffff) left--;
    while (right < shot.width && shot.at(right, bar.y) != 0xffffff) right++;
    const double fill = double(bar.length) / (right - left - 1);
    EXPECT_NEAR(fill, 0.75, 0.03) << bar.length << " of " << right - left - 1;
  }
  {
    SCOPED_TRACE("group: Bob's full health gauge, then Rex's quarter one below it");
    const std::vector<pixel_run> runs = find_runs(shot, group_health);
    const pixel_run bob = runs.front();
    auto rex = std::find_if(runs.begin(), runs.end(), [&](const pixel_run& r) { return r.y > bob.y + 8; });
    ASSERT_NE(rex, runs.end());
    EXPECT_EQ(rex->x, bob.x);
    EXPECT_NEAR(double(rex->length) / bob.length, 0.25, 0.05) << rex->length << " of " << bob.length;
  }
  {
    SCOPED_TRACE("the sky at noon: a wide band of daylight");
    const std::vector<pixel_run> sky = find_runs(shot, noon_sky);
    EXPECT_GT(std::max_element(sky.begin(), sky.end(), [](auto& a, auto& b) { return a.length < b.length; })->length,
              100);
  }
  // The compass: Down and Up on top, then three rows of three. The first
  // pixel of the plain face is Down's top left corner (shading spares corners).
  const int cx = compass_x, cy = compass_y;
  auto compass_button = [&](int column, int row) { return std::make_pair(cx + 33 * column, cy + 33 + 33 * row); };
  {
    SCOPED_TRACE("exits north and up are highlighted, Out always; the others plain");
    struct place {
      const char* name;
      int x, y, face;
    };
    const auto n = compass_button(1, 0), ne = compass_button(2, 0), out = compass_button(1, 1),
               s_ = compass_button(1, 2);
    for (const place& p : {place{"Down", cx, cy, plain_face}, place{"Up", cx + 49, cy, lit_face},
                           place{"N", n.first, n.second, lit_face}, place{"NE", ne.first, ne.second, plain_face},
                           place{"Out", out.first, out.second, lit_face}, place{"S", s_.first, s_.second, plain_face}})
      EXPECT_EQ(shot.at(p.x + 5, p.y + 5), p.face) << p.name;
  }
  // The hint buttons stand below the compass, the function keys below the sky.
  int hint_x = 0, hint_y = 0, fkey_x = 0, fkey_y = 0;
  int sky_bottom = 0;
  for (const pixel_run& r : find_runs(shot, noon_sky)) sky_bottom = std::max(sky_bottom, r.y);
  // The frame's edge lines, two on each side, share the theme's colours:
  // the hint column is looked for at the compass, the function keys inside
  // the frame's edges.
  const screen_rect frame = window_rect(x.name, "Embermoor - Player Arwen");
  ASSERT_GT(frame.width, 8);
  ASSERT_TRUE(find_first(shot, lit_face, cy + 33 * 4, &hint_x, &hint_y, cx - 8, cx + 40));
  EXPECT_NEAR(hint_x, cx, 3);
  ASSERT_TRUE(find_first(shot, lit_face, sky_bottom + 1, &fkey_x, &fkey_y, frame.x + 2, frame.x + frame.width - 2));

  const size_t before = server->received().size();
  const auto n = compass_button(1, 0);
  click_at(x.name, n.first + 15, n.second + 15);
  ASSERT_TRUE(server->wait_received("north\n", 10000)) << server->received();
  click_at(x.name, cx + 48, hint_y + 12);
  ASSERT_TRUE(server->wait_received("look around\n", 10000)) << server->received();
  click_at(x.name, cx + 48, hint_y + 33 + 12);
  ASSERT_TRUE(server->wait_received("//quit\n", 10000)) << server->received();
  click_at(x.name, fkey_x + 18, fkey_y + 18);
  ASSERT_TRUE(server->wait_received("f01\n", 10000)) << server->received();
  EXPECT_EQ(server->received().substr(before), "north\nlook around\n//quit\nf01\n");
  // The click after the "//quit" was read after it: a "//quit" run by the
  // program would have begun its exit (and said so in the log) by then.
  EXPECT_EQ(read_debug_log(home.path()).find("system_shutdown_handler"), std::string::npos);
  EXPECT_TRUE(client.running()) << "a server-defined //quit ended the program";
}

// Chat between "chdiv" and "chudiv" shows in the channel window's tab above
// the main text; a popup from "window_create", opened with Control+1, tells
// the server, runs its refresh command and shows the server's answer in a
// window of its own. The place the player drags it to is back after a restart.
TEST(EmbermoorConnection, ChatTabAndPopupWindowOnTheScreenAndThePopupsPlaceKept) {
  private_x_server x;
  ASSERT_FALSE(x.name.empty()) << "cannot start Xvfb";
  kess_test::temp_home home;
  const std::string ca = home.path() + "/game-ca.pem";
  ASSERT_TRUE(kess_test::write_test_ca_pem(ca));
  write_settings(home.path(),
                 "  <hint_button_enable>0</hint_button_enable>\n  <channel_window_enable>1</channel_window_enable>\n"
                 "  <channel_window_dupe>0</channel_window_dupe>\n");
  const std::string config = home.path() + "/.config/Embermoor";
  kess_test::script s;
  s.expect("1.096-mac-rc4\n", 30000)
      .send("Hello\r\n;slogin;Arwen\n;elogin;;swindow_create;stats\nStatistics\n30 6\nscore\n;ewindow_create;")
      .send(";schdiv;gossip;echdiv;\x1b[32mAlwen: welcome, traveller\x1b[0m\r\n;tchudiv;Main text\r\n")
      .expect("tqlwindow open stats\nscore\n", 60000)
      .send(";sdivert;stats;edivert;\x1b[31mYou are a traveller.\x1b[0m\r\n;tundivert;")
      .hold();
  const int dragged_x = 1000, dragged_y = 760;
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run == 0 ? "first run" : "after the restart");
    auto server = game_server(s);
    running_client client(home.path(), ca, server->port(), x.name);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server->wait_received("1.096-mac-rc4\n", 30000)) << read_debug_log(home.path());
    keyboard keys(x.name);
    ASSERT_TRUE(keys.focus_main_window(15000));
    screen_colours found;
    ASSERT_TRUE(wait_for([&] { return (found = find_colours(x.name)).green_pixels > 10; }, 15000));
    const screen_rect main_frame = window_rect(x.name, "Embermoor - Player Arwen");
    ASSERT_GT(main_frame.width, 0);
    // The chat stands in the channel window along the top, not in the main text.
    EXPECT_LT(found.green_bottom, main_frame.y + main_frame.height / 3);
    EXPECT_GE(found.green_top, main_frame.y);

    // The popup was made from the same data as the chat, before it.
    keys.control_digit('1');
    ASSERT_TRUE(server->wait_received("tqlwindow open stats\nscore\n", 15000)) << server->received();
    screen_rect popup;
    ASSERT_TRUE(wait_for([&] { return (popup = window_rect(x.name, "Statistics")).width > 0; }, 15000));
    if (run == 0) {
      EXPECT_EQ(popup.x, 48);
      EXPECT_EQ(popup.y, 48);
      // Without a window manager nothing keeps the floating window above the
      // main frame; the player drags it beside the frame.
      move_window(x.name, "Statistics", dragged_x, dragged_y);
      ASSERT_TRUE(wait_for([&] { return (popup = window_rect(x.name, "Statistics")).x == dragged_x; }, 20000));
    } else {
      EXPECT_EQ(popup.x, dragged_x);
      EXPECT_EQ(popup.y, dragged_y);
    }
    // The popup's red text is in the popup, from its top line.
    int red_inside = 0, red_top = 1 << 20;
    EXPECT_TRUE(wait_for(
        [&] {
          red_inside = 0;
          visit_screen(x.name, [&](int px, int py, int r, int g, int b) {
            if (r > 90 && g < 40 && b < 40 && popup.holds(px, py)) {
              red_inside++;
              red_top = std::min(red_top, py);
            }
          });
          return red_inside > 10;
        },
        15000));
    EXPECT_LT(red_top, popup.y + popup.height / 3);
    client.signal(SIGTERM);
    ASSERT_EQ(client.wait_exit(30000), 0) << read_debug_log(home.path());
  }
  const std::string saved = kess_test::read_file(config + "/char_configs/Arwen.cfg");
  EXPECT_NE(saved.find("<name>stats</name>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<x>" + std::to_string(dragged_x) + "</x>"), std::string::npos) << saved;
}

}  // namespace
