// The PRIMARY selection offer of a GTK text view (see kess_text_selection.h).
#include "kess_text_selection.h"

#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#ifdef __WXGTK__

namespace {

// GTK 3 calls, by their C signatures with the GTK types left opaque.
struct gtk_calls {
  unsigned long (*text_view_get_type)() = nullptr;
  int (*type_check_instance_is_a)(void* instance, unsigned long type) = nullptr;
  int (*widget_get_realized)(void* widget) = nullptr;
  void* (*widget_get_clipboard)(void* widget, void* selection) = nullptr;
  void* (*text_view_get_buffer)(void* view) = nullptr;
  void (*add_selection_clipboard)(void* buffer, void* clipboard) = nullptr;
  void (*remove_selection_clipboard)(void* buffer, void* clipboard) = nullptr;
  // Set only when every pointer above was found; kess_text_offer_primary checks it before making
  // any call, so one missing symbol disables the whole feature.
  bool complete = false;
};

template <typename F>
void look_up(F& f, const char* name) {
  // RTLD_DEFAULT searches the symbols already loaded into the process, so this needs no link
  // against GTK; a name not found leaves the pointer null.
  f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const gtk_calls& gtk() {
  // A function-local static is initialised once, on the first call, so the lookups run only once.
  static const gtk_calls calls = [] {
    gtk_calls c;
    look_up(c.text_view_get_type, "gtk_text_view_get_type");
    look_up(c.type_check_instance_is_a, "g_type_check_instance_is_a");
    look_up(c.widget_get_realized, "gtk_widget_get_realized");
    look_up(c.widget_get_clipboard, "gtk_widget_get_clipboard");
    look_up(c.text_view_get_buffer, "gtk_text_view_get_buffer");
    look_up(c.add_selection_clipboard, "gtk_text_buffer_add_selection_clipboard");
    look_up(c.remove_selection_clipboard, "gtk_text_buffer_remove_selection_clipboard");
    c.complete = c.text_view_get_type && c.type_check_instance_is_a && c.widget_get_realized &&
                 c.widget_get_clipboard && c.text_view_get_buffer && c.add_selection_clipboard &&
                 c.remove_selection_clipboard;
    return c;
  }();
  return calls;
}

// GDK's predefined atom for PRIMARY is the number 1.
void* const primary_atom = reinterpret_cast<void*>(1);

}  // namespace

// Returns 1 only when the add or remove call was made. It returns 0 if a call is missing, the
// widget is not a realized text view, or the clipboard or buffer is null.
int kess_text_offer_primary(wxTextCtrl& ctrl, bool offer) {
  const gtk_calls& g = gtk();
  void* view = ctrl.GetConnectWidget();
  if (!g.complete || !view || !g.type_check_instance_is_a(view, g.text_view_get_type()) ||
      !g.widget_get_realized(view))
    return 0;
  // The atom goes in as the opaque selection argument.
  void* clipboard = g.widget_get_clipboard(view, primary_atom);
  void* buffer = g.text_view_get_buffer(view);
  if (!clipboard || !buffer) return 0;
  // Removing it also hands PRIMARY back when the buffer holds it.
  if (offer)
    g.add_selection_clipboard(buffer, clipboard);
  else
    g.remove_selection_clipboard(buffer, clipboard);
  return 1;
}

#else

// Without GTK there is nothing to offer, so every call reports 0.
int kess_text_offer_primary(wxTextCtrl&, bool) { return 0; }

#endif
