// Whether a multi-line text control offers its selection to other programs as
// the X11 PRIMARY selection (the middle-click paste).
//
// The toolkit has no call for this. On GTK a text view's buffer offers its
// selection through a "selection clipboard" that the view adds when it is
// realized and removes when it is unrealized; taking it away while the text
// must not leave the program, and putting it back after, keeps a selection
// from ever changing PRIMARY's owner (a clipboard manager reads PRIMARY the
// moment it changes hands). The GTK calls are looked up at run time in the
// GTK library the toolkit has already loaded, so no GTK headers are needed;
// where they are missing there is no such offer to change.
#pragma once

class wxTextCtrl;

// Takes the offer away (offer false) or puts it back (offer true). 1 when it
// did; 0 when the control has no such offer to change (not realized yet, or
// not a GTK text view). Calls must pair: put back only what was taken, and
// before the control is destroyed.
int kess_text_offer_primary(wxTextCtrl& ctrl, bool offer);
