// The real embermoor program: its boot on a fresh HOME, closing its window,
// and refusing to start without a usable configuration directory.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "temp_home.h"

// After every other header: Xlib defines macros such as None and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A scratch directory outside /tmp, so that it stays visible to a program
// that runs with a private /tmp.
struct scratch_dir {
  scratch_dir() {
    char tmpl[] = "/var/tmp/kess-boot-XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
  }
  ~scratch_dir() {
    if (!path.empty()) kess_test::remove_tree(path);
  }
  std::string make_dir(const std::string& name) const {
    const std::string p = path + "/" + name;
    ::mkdir(p.c_str(), 0700);
    return p;
  }
  std::string path;
};

// One run of the program with its own environment and working directory.
class program_run {
 public:
  // home empty: HOME is unset. prepare runs in the child just before exec;
  // a non-zero result ends the child with that status instead.
  program_run(const std::vector<std::string>& args, const std::string& home, const std::string& cwd,
              const std::vector<std::string>& extra_env = {}, const std::function<int()>& prepare = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      const std::string var = *e;
      if (var.rfind("HOME=", 0) == 0 || var.rfind("ASAN_OPTIONS=", 0) == 0) continue;
      bool replaced = false;
      for (const std::string& x : extra_env) replaced |= var.substr(0, var.find('=') + 1) == x.substr(0, x.find('=') + 1);
      if (!replaced) env.push_back(var);
    }
    if (!home.empty()) env.push_back("HOME=" + home);
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("NO_AT_BRIDGE=1");
    for (const std::string& x : extra_env) env.push_back(x);

    int out[2];
    if (::pipe(out) != 0) return;
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      if (::chdir(cwd.c_str()) != 0) ::_exit(120);
      // The program is opened before prepare runs: the build tree itself may
      // lie under a /tmp that prepare hides behind a private one.
      const int program = ::open(EMBERMOOR_BINARY, O_RDONLY | O_CLOEXEC);
      if (program < 0) ::_exit(121);
      if (prepare) {
        const int rc = prepare();
        if (rc != 0) ::_exit(rc);
      }
      std::vector<char*> argv, envp;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      ::fexecve(program, argv.data(), envp.data());
      ::_exit(121);
    }
    ::close(out[1]);
    stdout_fd = out[0];
    ::fcntl(stdout_fd, F_SETFL, O_NONBLOCK);
  }

  ~program_run() {
    if (pid > 0 && status == unfinished) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (stdout_fd >= 0) ::close(stdout_fd);
  }

  // Waits for the exit; returns the exit status, or -1 for a signal or a
  // time-out (then the program is killed).
  int wait_exit(int timeout_ms) {
    const long long end = now_ms() + timeout_ms;
    while (status == unfinished) {
      drain();
      int raw = 0;
      const pid_t r = ::waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        break;
      }
      if (now_ms() >= end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    drain();
    return status;
  }

  const std::string& output() {
    drain();
    return out_text;
  }
  pid_t process_id() const { return pid; }

 private:
  static constexpr int unfinished = -1000;
  void drain() {
    char buf[4096];
    ssize_t n;
    while (stdout_fd >= 0 && (n = ::read(stdout_fd, buf, sizeof buf)) > 0) out_text.append(buf, size_t(n));
  }

  pid_t pid = -1;
  int stdout_fd = -1;
  int status = unfinished;
  std::string out_text;
};

// ---------------------------------------------------------------- X11

std::string window_title(Display* d, Window w) {
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_name, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  return title;
}

long window_pid(Display* d, Window w) {
  const Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && count == 1) {
    pid = long(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// The mapped window titled `title` that belongs to process pid (the display
// is shared with other tests), or 0.
Window find_window(Display* d, Window parent, pid_t pid, const std::string& title) {
  Window root_return, parent_return, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent, &root_return, &parent_return, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; i++) {
    XWindowAttributes attr;
    if (window_pid(d, children[i]) == pid && window_title(d, children[i]) == title &&
        XGetWindowAttributes(d, children[i], &attr) && attr.map_state == IsViewable) {
      found = children[i];
    } else {
      found = find_window(d, children[i], pid, title);
    }
  }
  if (children) XFree(children);
  return found;
}

// Asks the window to close, as a window manager's close button does.
void send_delete_window(Display* d, Window w) {
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
}

// Windows of other programs on the shared display may vanish between two
// requests about them; Xlib's default handler would end the test process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The program's main window once it is shown (60 s at most), or 0.
Window wait_for_main_window(Display* d, program_run& run) {
  XSetErrorHandler(ignore_x_error);
  Window w = 0;
  const long long end = now_ms() + 60000;
  while (!w && now_ms() < end) {
    w = find_window(d, DefaultRootWindow(d), run.process_id(), "Embermoor");
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return w;
}

// The text of the first <key> element of a settings file ("" when missing).
std::string settings_value(const std::string& text, const std::string& key) {
  const size_t start = text.find("<" + key + ">");
  const size_t end = text.find("</" + key + ">");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return text.substr(start + key.size() + 2, end - start - key.size() - 2);
}

constexpr const char* boot_failed = "Boot failed, unable to get at system config directory.\n";

// ---------------------------------------------------------------- tests

// A start prints nothing on the terminal: the program's notes, and those of
// the audio libraries failing to find a sound device, go to the debug log.
TEST(EmbermoorBinary, BootsOnAFreshHomeQuietlyAndExitsZeroWhenItsWindowCloses) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string home = scratch.make_dir("home");
  const std::string errors = scratch.path + "/stderr.txt";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr) << "no X display (the tests run under xvfb-run)";

  auto capture_stderr = [&errors]() -> int {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && ::dup2(fd, 2) == 2 ? 0 : 122;
  };
  program_run run({EMBERMOOR_BINARY, "-l", "2.5"}, home, home, {}, capture_stderr);
  const Window w = wait_for_main_window(d, run);
  ASSERT_NE(w, 0u) << "no window titled Embermoor appeared; output:\n" << run.output();
  XWindowAttributes attr;
  ASSERT_TRUE(XGetWindowAttributes(d, w, &attr));
  EXPECT_EQ(attr.width, 984);
  EXPECT_EQ(attr.height, 728);

  const std::string dir = home + "/.config/Embermoor";
  const std::string log = dir + "/tessary_log.txt";
  EXPECT_EQ(mode_of(dir), 0700);
  EXPECT_EQ(mode_of(log), 0600);

  send_delete_window(d, w);
  EXPECT_EQ(run.wait_exit(30000), 0) << run.output();
  XCloseDisplay(d);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(kess_test::read_file(errors), "");

  const std::string text = kess_test::read_file(log);
  const size_t boot = text.find("--------------------------- BOOT START --------------------------\n");
  const size_t flag = text.find("DEBUG - Command line launcher flag:    -l\n");
  const size_t version = text.find("DEBUG - Command line launcher version: 2.5\n");
  // Closing the window runs the orderly exit, which ends the process itself.
  const size_t exit_line = text.find("kess_mw::shutdown - requested exit\n");
  ASSERT_NE(boot, std::string::npos) << text;
  EXPECT_NE(text.find("DEBUG - Command line executable name:  "), std::string::npos) << text;
  ASSERT_NE(flag, std::string::npos) << text;
  ASSERT_NE(version, std::string::npos) << text;
  EXPECT_LT(boot, flag);
  EXPECT_LT(flag, version);
  EXPECT_NE(text.find("OnInit(), got screen/display size of "), std::string::npos) << text;
  EXPECT_NE(exit_line, std::string::npos) << text;
  // Without a sound device (as here and in CI) it ran silent with sound
  // switched off, and the setting was saved at the exit.
  if (text.find("Error in start_audio_internal()") != std::string::npos) {
    EXPECT_NE(text.find("Warning in kess_mw::delayed_initialization() - unable to open audio path.  Disabling in "
                        "config.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(kess_test::read_file(dir + "/embermoor.cfg").find("<system_audio_enable>0</system_audio_enable>"),
              std::string::npos);
    EXPECT_NE(text.find("Note in the audio output, ALSA says '"), std::string::npos) << text;
  }
}

TEST(EmbermoorBinary, WithoutHomeItRefusesToStart) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string work = scratch.make_dir("work");
  program_run run({EMBERMOOR_BINARY}, "", work);
  EXPECT_EQ(run.wait_exit(60000), 1) << run.output();
  EXPECT_NE(run.output().find(boot_failed), std::string::npos) << run.output();
  EXPECT_EQ(mode_of(work + "/Embermoor"), -1) << "no candidate may be tried without HOME";
  EXPECT_EQ(mode_of(work + "/.Embermoor"), -1);
}

// Every candidate is refused: HOME's .config is a file, the hidden and the
// plain directory names in the working directory are files, and
// /tmp/Embermoor is a symbolic link whose target must stay untouched.
TEST(EmbermoorBinary, WithNoUsableCandidateItRefusesToStartAndLeavesTheLinkTarget) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string home = scratch.make_dir("home");
  const std::string work = scratch.make_dir("work");
  const std::string target = scratch.make_dir("target");
  const std::string x11 = scratch.make_dir("x11");
  kess_test::write_file(home + "/.config", "a file, not a directory");
  kess_test::write_file(work + "/.Embermoor", "a file");
  kess_test::write_file(work + "/Embermoor", "a file");

  std::vector<std::string> env;
  if (const char* auth = std::getenv("XAUTHORITY")) {
    const std::string copy = scratch.path + "/xauth";
    kess_test::write_file(copy, kess_test::read_file(auth));
    env.push_back("XAUTHORITY=" + copy);
  }
  // A private /tmp that holds only the link and the X server's socket.
  auto private_tmp = [&]() -> int {
    if (::unshare(CLONE_NEWNS) != 0) return kess_test::child_skipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kess_test::child_skipped;
    const bool have_x11_dir = ::access("/tmp/.X11-unix", F_OK) == 0;
    if (have_x11_dir && ::mount("/tmp/.X11-unix", x11.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return kess_test::child_skipped;
    if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return kess_test::child_skipped;
    if (have_x11_dir && (::mkdir("/tmp/.X11-unix", 01777) != 0 ||
                         ::mount(x11.c_str(), "/tmp/.X11-unix", nullptr, MS_BIND, nullptr) != 0))
      return kess_test::child_skipped;
    if (::symlink(target.c_str(), "/tmp/Embermoor") != 0) return kess_test::child_skipped;
    return 0;
  };

  int status;
  std::string output;
  {
    program_run run({EMBERMOOR_BINARY}, home, work, env, private_tmp);
    status = run.wait_exit(60000);
    output = run.output();
  }
  if (status == kess_test::child_skipped) {
    // No private mount namespace here: use the real /tmp, but only when
    // nothing is there already, and remove the link afterwards.
    struct stat st;
    if (::lstat("/tmp/Embermoor", &st) == 0) GTEST_SKIP() << "/tmp/Embermoor exists and may not be touched";
    ASSERT_EQ(::symlink(target.c_str(), "/tmp/Embermoor"), 0);
    {
      program_run run({EMBERMOOR_BINARY}, home, work);
      status = run.wait_exit(60000);
      output = run.output();
    }
    char link[4096];
    const ssize_t n = ::readlink("/tmp/Embermoor", link, sizeof link);
    if (n > 0 && std::string(link, size_t(n)) == target) ::unlink("/tmp/Embermoor");
  }
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(boot_failed), std::string::npos) << output;
  EXPECT_EQ(::rmdir(target.c_str()), 0) << "the link's target was written to";
  EXPECT_EQ(kess_test::read_file(work + "/Embermoor"), "a file");
}

// The identifier survives restarts: the exit save writes the file that the
// next boot reads. (A save killed midway is tested on the store itself.)
TEST(EmbermoorBinary, KeepsItsIdentifierAcrossRuns) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string home = scratch.make_dir("home");
  const std::string system_file = home + "/.config/Embermoor/embermoor.cfg";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr) << "no X display (the tests run under xvfb-run)";

  std::string uuid;
  for (int run_number = 0; run_number < 2; run_number++) {
    program_run run({EMBERMOOR_BINARY}, home, home);
    const Window w = wait_for_main_window(d, run);
    ASSERT_NE(w, 0u) << run.output();
    send_delete_window(d, w);
    ASSERT_EQ(run.wait_exit(30000), 0) << run.output();
    const std::string text = kess_test::read_file(system_file);
    EXPECT_EQ(mode_of(system_file), 0600);
    if (run_number == 0) {
      uuid = settings_value(text, "uuid");
      ASSERT_EQ(uuid.size(), 32u) << text;
      EXPECT_EQ(uuid.substr(0, 4), "DFLT");
    } else {
      EXPECT_EQ(settings_value(text, "uuid"), uuid) << "the second run made a new identifier";
    }
  }
  XCloseDisplay(d);
}

}  // namespace
