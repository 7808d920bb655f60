// A second X client for the selection tests (see x_selection.h).
#include "x_selection.h"

#include <poll.h>

#include <algorithm>

#include "gui_test.h"

// After every other header: Xlib defines macros such as None and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kess_test {

namespace {

// False here makes the server create the atom when it does not exist yet.
Atom atom(Display* d, const std::string& name) { return XInternAtom(d, name.c_str(), False); }

// Waits up to `milliseconds` for the connection to have an event queued.
bool wait_event(Display* d, int milliseconds) {
  // Events Xlib has already read sit in its own queue, where poll on the socket would not see
  // them.
  if (XPending(d)) return true;
  pollfd p{ConnectionNumber(d), POLLIN, 0};
  // Readable data may not yet form a whole event, so XPending decides after poll.
  return ::poll(&p, 1, milliseconds) > 0 && XPending(d);
}

// Never mapped; it only serves as the owner or the requestor that selection events name.
Window plain_window(Display* d) {
  return XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
}

}  // namespace

x_selection_owner::x_selection_owner(const std::string& selection, std::vector<std::string> targets,
                                     std::string bytes)
    : selection(selection), targets(std::move(targets)), bytes(std::move(bytes)) {
  // A connection of its own, used only by the serving thread; when the display cannot be opened,
  // owned stays false and no thread starts, so the destructor has nothing to join.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  const Window w = plain_window(d);
  const Atom sel = atom(d, selection);
  XSetSelectionOwner(d, sel, w, CurrentTime);
  XSync(d, False);
  // Ownership is read back after XSync rather than assumed from the request.
  owned = XGetSelectionOwner(d, sel) == w;
  thread = std::thread([this, d] {
    serve(d);
    XCloseDisplay(d);
  });
}

x_selection_owner::~x_selection_owner() {
  // The serving loop sees this within one 20 ms wait and then closes its display.
  stop = true;
  if (thread.joinable()) thread.join();
}

void x_selection_owner::serve(Display* d) {
  const Atom sel = atom(d, selection);
  const Atom targets_atom = atom(d, "TARGETS");
  // TARGETS sits at index 0, and the data lookup starts after it, so a TARGETS request always gets
  // the atom list and never the bytes.
  std::vector<Atom> offered{targets_atom};
  for (const std::string& t : targets) offered.push_back(atom(d, t));
  while (!stop) {
    if (!wait_event(d, 20)) continue;
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear && e.xselectionclear.selection == sel) {
      // Serving goes on after losing the selection; only owns() changes.
      owned = false;
      continue;
    }
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // Left as None for any target not offered, which tells the requestor the conversion was
    // refused.
    reply.property = None;
    // Old clients name no property: the target stands for it.
    const Atom property = r.property == None ? r.target : r.property;
    if (r.target == targets_atom) {
      // Format 32 properties are passed as arrays of Atom, one item per offered target, TARGETS
      // included.
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
      reply.property = property;
    } else if (std::find(offered.begin() + 1, offered.end(), r.target) != offered.end()) {
      // The bytes go out as 8-bit data typed with the requested target itself.
      XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
      reply.property = property;
    }
    // Event mask 0 delivers the reply to the client that created the requestor window.
    XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }
}

std::optional<std::string> x_selection_read(const std::string& selection, const std::string& target,
                                            int milliseconds) {
  struct result {
    std::atomic<bool> done{false};
    std::optional<std::string> bytes;
  } out;
  std::thread reader([&] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      out.done = true;
      return;
    }
    const Window w = plain_window(d);
    const Atom property = atom(d, "KESS_TEST_SELECTION");
    // The answer is asked to land in a property on this client's own window, which is read below.
    XConvertSelection(d, atom(d, selection), atom(d, target), property, w, CurrentTime);
    XFlush(d);
    const long long end = now_ms() + milliseconds;
    while (now_ms() < end) {
      if (!wait_event(d, 20)) continue;
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify) continue;
      if (e.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reading with delete True removes the property afterwards; only 8-bit data counts, and an
        // INCR answer (data sent in chunks) gives nothing.
        if (XGetWindowProperty(d, w, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            format == 8 && type != atom(d, "INCR"))
          out.bytes = std::string(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
      }
      // The first SelectionNotify ends the wait either way; a None property means refused, so
      // bytes stays empty.
      break;
    }
    XCloseDisplay(d);
    out.done = true;
  });
  // The test's own windows answer only while their events are pumped; the 2000 ms beyond the
  // reader's deadline lets it finish before the join.
  pump_until([&] { return out.done.load(); }, milliseconds + 2000);
  reader.join();
  return out.bytes;
}

}  // namespace kess_test
