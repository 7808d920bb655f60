// The check marks of the main frame's menu bar, shared by the settings'
// setters and the menu code: which radio item shows a setting's value, and
// setting one mark.
#pragma once

// Sets an item's check mark (checks a radio item); an id of 0, a missing
// frame or menu bar, or an item the bar does not have is skipped.
void kess_menu_check(int id, int on);

// The radio item showing a value; 0 for a value no item shows.
int kess_layout_item(int layout);
int kess_group_status_item(int mode);
// The button colour item, or with `background` the background colour item.
int kess_color_item(int code, bool background);
int kess_background_style_item(int style);
// The palette of a font colour setting (unknown settings: the default one);
// *item gets its radio item.
const int* kess_font_colors_palette(int setting, int* item);
