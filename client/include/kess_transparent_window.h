// kess_transparent_window: the base of panels that are only a group of child
// controls placed on the main frame, with no window of their own.
//
// It records the rectangle and visibility that the frame's layout gives the
// group and hands both to the subclass, which moves, shows or hides its
// children. Neither SetSize nor Show compares with the stored values: every
// call reaches the subclass. GUI thread only.
#pragma once

class wxWindow;

class kess_transparent_window {
 public:
  explicit kess_transparent_window(wxWindow* parent);
  virtual ~kess_transparent_window();

  // Shows or hides every child.
  virtual void show_handler(int shown) = 0;
  // Lays the children out inside the stored rectangle.
  virtual void resize() = 0;
  // Redraws the group's buttons in the current button theme.
  virtual void change_theme() = 0;

  // Stores the rectangle unchanged, then calls resize().
  void SetSize(int x, int y, int w, int h);
  // Stores the flag, then calls show_handler(shown).
  void Show(int shown);

  int x;
  int y;
  int width;
  int height;
  int shown;
  wxWindow* parent;  // the window the children are placed on
};
