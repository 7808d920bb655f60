// The main frame's menu bar: seven menus whose items carry fixed ids (the
// frame's event table and the settings' check marks find them by id), the
// first marks from the current character's settings, and the map size items
// greyed out while the automap is off.
#include <wx/menu.h>

#include <initializer_list>

#include "kess_ansi_palette.h"
#include "kess_menu_marks.h"
#include "kess_mw.h"
#include "tconfig.h"

namespace {

// One line of a menu: an item, a separator or a submenu (whose items get the
// toolkit's wildcard id).
struct entry {
  // The command id; menu() never reads it for a separator or a submenu, which hold 0 and wxID_ANY.
  int id;
  const char* label;
  // Chooses normal, check or radio for a plain item; wxITEM_SEPARATOR makes menu() append a
  // separator instead.
  wxItemKind kind;
  // When non-null, menu() appends this menu under the label and ignores id and kind; the parent
  // menu then owns it.
  wxMenu* submenu;
};

// Radio items appended one after another form one toolkit group, so each menu's radio entries are
// kept adjacent, and a following check item ends the group.
entry item(int id, const char* label) { return {id, label, wxITEM_NORMAL, nullptr}; }
entry check(int id, const char* label) { return {id, label, wxITEM_CHECK, nullptr}; }
entry radio(int id, const char* label) { return {id, label, wxITEM_RADIO, nullptr}; }
entry submenu(const char* label, wxMenu* menu) { return {wxID_ANY, label, wxITEM_NORMAL, menu}; }
// Only its kind is read; it carries no label or id.
const entry separator = {0, nullptr, wxITEM_SEPARATOR, nullptr};

// Items have no accelerator and an empty help string.
wxMenu* menu(std::initializer_list<entry> entries) {
  // Returned with no owner; appending it to the bar or as a submenu hands it to that parent.
  auto* m = new wxMenu;
  for (const entry& e : entries) {
    // The submenu test comes first, so an entry with a submenu is never appended as an item,
    // whatever its kind.
    if (e.submenu)
      m->AppendSubMenu(e.submenu, e.label);
    else if (e.kind == wxITEM_SEPARATOR)
      m->AppendSeparator();
    else
      m->Append(e.id, e.label, "", e.kind);
  }
  return m;
}

// The nine colours of a colour submenu, from its first item id.
wxMenu* colour_menu(int first) {
  // Ids follow this order from first: colour_menu(45) gives Red 45 through Grey 53, the button
  // colour handlers, and colour_menu(36) gives Red 36 through Grey 44, the background handlers.
  static const char* const names[] = {"Red", "Brown", "Yellow", "YGreen", "Green", "Cyan", "Blue", "Purple", "Grey"};
  auto* m = new wxMenu;
  // All nine items are radio items in one group, so at most one of them is marked at a time.
  for (int i = 0; i < 9; i++) m->Append(first + i, names[i], "", wxITEM_RADIO);
  return m;
}

// A non-positive id is skipped, leaving the group with the mark the toolkit gave it.
void check_radio(wxMenu* m, int id) {
  if (id > 0) m->Check(id, true);
}

// The frame's event table binds 94..109 to the popup handler and 111 to the reset, but nothing to
// 110, so this item reaches no handler.
constexpr int popups_placeholder_id = 110;

// Check items and the getters their first marks come from, in order.
struct check_source {
  int id;
  int (*get)();
};
// set_menu_check_marks walks this table in order. The order is not id order (18 comes before 17,
// and 10 after 24). Radio groups and the Bar Invert item are not listed; create_menu_bar marks
// those itself.
const check_source check_sources[] = {
    {11, TConfig::GetHintButton},         {12, TConfig::GetDirectionButton},
    {13, TConfig::GetFkeyButton},         {14, TConfig::GetStatusBar},
    {15, TConfig::GetSkyBar},             {16, TConfig::GetHpbarEnable},
    {18, TConfig::GetEnemyHpbarEnable},   {17, TConfig::GetExpDisplay},
    {25, TConfig::GetColorFlash},         {23, TConfig::GetChannelWindow},
    {24, TConfig::GetChannelDupe},        {10, TConfig::GetPopupDisplay},
    {26, TConfig::GetCommandPushthrough}, {27, TConfig::GetCommandSeparator},
    {28, TConfig::GetLocalEcho},          {29, TConfig::GetKeypadWalking},
    {30, TConfig::GetMwScrollbar},        {31, TConfig::GetLockingScrollback},
    {32, TConfig::GetUrlHotlinking},      {33, TConfig::GetCompactMode},
    {34, TConfig::GetSystemAudio},        {69, TConfig::GetAutomapEnable},
    {70, TConfig::GetAutomapDocked},
};

}  // namespace

void kess_mw::create_menu_bar() {
  // The constructor attaches the bar with SetMenuBar only after this returns, and only then are
  // the table's check marks applied.
  menu_bar = new wxMenuBar;

  // Items are in screen order, not id order; ids 1, 2, 3, 6 and 4 each reach a file handler
  // through the frame's event table.
  menu_bar->Append(menu({item(1, "&Connect"), item(2, "&Disconnect"), separator, item(3, "&Save Logfile"),
                         separator, item(6, "C&lear Scrollback"), separator, item(4, "Save and &Quit")}),
                   "&File");

  wxMenu* layout = menu({radio(7, "Embedded"), radio(8, "Left Top"), radio(9, "Left Bottom")});
  // kess_layout_item turns the stored layout into its radio id, and the group is marked before it
  // is appended.
  check_radio(layout, kess_layout_item(TConfig::GetLayout()));
  // Vertical is 21 and Horizontal 20, matching the event table's vertical and horizontal handlers.
  wxMenu* group = menu({radio(19, "Off"), radio(21, "Vertical"), radio(20, "Horizontal"), check(22, "Bar Invert")});
  check_radio(group, kess_group_status_item(TConfig::GetGroupStatus()));
  // Any non-zero value from the getter checks Bar Invert.
  group->Check(22, TConfig::UseGroupStatusInvertedBars() != 0);
  // The check items here are created unmarked; set_menu_check_marks gives them their marks from
  // check_sources once the bar is attached.
  menu_bar->Append(
      menu({submenu("Layout", layout),
            separator,
            submenu("Group Display", group),
            check(14, "&Status Bar"),
            check(15, "S&ky Bar"),
            check(16, "HP Bar"),
            check(18, "Enemy HP Bar"),
            check(17, "E&xp Bar"),
            check(25, "Show &Color Flash Events"),
            separator,
            check(23, "Tabbed &Channel Window"),
            check(24, "D&uplicate Channel Sends in Main Window"),
            separator,
            check(10, "&Popup Buttons"),
            check(13, "&Function Key Buttons"),
            check(12, "&Direction Buttons"),
            check(11, "&Hint Buttons"),
            separator,
            check(26, "Select &Last Command"),
            check(28, "&Enable Local Echo"),
            check(27, "Command Separator"),
            check(29, "Move Using &Number Pad"),
            separator,
            check(30, "Main Scrollbar"),
            check(31, "Locking Scrollback"),
            check(32, "Enable URL Linking"),
            separator,
            check(34, "Enable Sounds"),
            separator,
            item(35, "Use Default Preferences")}),
      "&Preferences");

  wxMenu* buttons = colour_menu(45);
  check_radio(buttons, kess_color_item(TConfig::GetButtonTheme(), false));
  wxMenu* backgrounds = colour_menu(36);
  check_radio(backgrounds, kess_color_item(TConfig::GetBackgroundColor(), true));
  wxMenu* styles = menu({radio(54, "None"), radio(55, "Solid"), radio(56, "Maze1"), radio(57, "Maze2"),
                         radio(58, "Maze3"), radio(59, "Bubbles")});
  // A radio id cannot be derived as 54 plus the stored style, because the stored values place
  // bubbles (4) before maze3 (5) while the menu puts Maze3 at 58 and Bubbles at 59; the lookup
  // picks the id.
  check_radio(styles, kess_background_style_item(TConfig::GetBackgroundStyle()));
  wxMenu* font_colours = menu({radio(61, "Default"), radio(62, "ZMud Font Colors"), radio(63, "GMud Font Colors"),
                               radio(64, "Bright Font Colors")});
  int font_colours_item = 0;
  // One call both sets the palette the displays use and writes the matching radio id. The id
  // starts at 0, so if the call leaves it unset, check_radio skips it.
  ansi_palette = kess_font_colors_palette(TConfig::GetFontColors(), &font_colours_item);
  check_radio(font_colours, font_colours_item);
  menu_bar->Append(menu({submenu("Button Colors", buttons), submenu("Background Colors", backgrounds),
                         submenu("Background Styles", styles), item(60, "Default Color/Background"), separator,
                         submenu("Font Colors", font_colours), item(65, "Bigger Font"), item(66, "Smaller Font"),
                         check(33, "Compact Font"), separator, item(67, "Change &Font"),
                         item(68, "Change &Button Font")}),
                   "&Themes");

  // Filled by the popup manager; the placeholder stands in while it is empty.
  menu_bar->Append(menu({item(popups_placeholder_id, "Not Connected")}), "&Popups");
  // Id 110 appears nowhere else on the bar, so disabling it by id greys only the placeholder.
  menu_bar->Enable(popups_placeholder_id, false);

  // Id 83 is on this menu and again under Online Info, and both reach the one maps handler; ids
  // 71..75 are the items enable_menu_items greys out while the automap is off.
  menu_bar->Append(menu({item(83, "&Online Maps"), separator, check(69, "&Automap"), check(70, "Docked Map"), separator,
                         item(71, "Big Map"), item(72, "Medium Map"), item(73, "Small Map"), separator,
                         item(74, "Increase Map Size"), item(75, "Decrease Map Size")}),
                   "&Maps");
  menu_bar->Append(menu({item(79, "Embermoor &Web Site"), item(80, "Player &Forums"), item(82, "&Help Search"),
                         separator, item(83, "&Maps"), item(86, "&Quests"), item(85, "S&pells and Skills"),
                         item(84, "&Shops and Stores"), separator, item(88, "Game &Rules"),
                         item(89, "All &Commands"), item(90, "S&ocials"), item(91, "F.A.&Q."), separator,
                         item(92, "Recent &Changes")}),
                   "Online &Info");
  menu_bar->Append(menu({item(76, "&Keyboard Shortcuts"), item(77, "&Basic Commands"), item(78, "&More Commands"),
                         separator, item(93, "&About")}),
                   "&Help");
}

// After the bar is attached; from then on the settings' setters keep them.
void kess_mw::set_menu_check_marks() {
  // Each getter's int goes unchanged to kess_menu_check.
  for (const check_source& c : check_sources) kess_menu_check(c.id, c.get());
}

wxMenu* kess_mw::popups_menu() {
  // The menu is looked up by title on each call instead of being kept as a pointer; FindMenu
  // compares labels without their mnemonics, so "Popups" matches "&Popups". The result is null
  // before the bar exists.
  const int index = menu_bar ? menu_bar->FindMenu("Popups") : wxNOT_FOUND;
  return index == wxNOT_FOUND ? nullptr : menu_bar->GetMenu(index);
}

void kess_mw::enable_menu_items() {
  // Does nothing when called before create_menu_bar has made the bar.
  if (!menu_bar) return;
  const bool on = TConfig::GetAutomapEnable() != 0;
  // These are the five map-size items. Each id is looked up first, so an id missing from the bar
  // is skipped. With the automap off, Big, Medium and Small Map and Increase and Decrease Map Size
  // are all greyed.
  for (int id = 71; id <= 75; id++)
    if (menu_bar->FindItem(id)) menu_bar->Enable(id, on);
}
