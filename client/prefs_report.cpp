// The preference report line.
#include "prefs_report.h"

#include "buffer.h"
#include "tconfig.h"

// Builds the preference report in out: after clearing it, writes "tqlstatus ", then one digit per
// setting in this fixed order, then the button theme, background color and background style as
// space-padded two-digit numbers. Each digit is '0' plus its entry, so every entry is kept within
// 0 to 9: flags become 0 or 1, group and layout keep only 1 or 2 (else 0), and font colors outside
// 0 to 3 become 9.
void kess_prefs_report(Buffer* out) {
  const int group = TConfig::GetGroupStatus();
  const int layout = TConfig::GetLayout();
  const int font_colors = TConfig::GetFontColors();
  const int digits[] = {
      TConfig::GetSystemAudio() != 0,
      TConfig::GetCommandSeparator() != 0,
      TConfig::GetDirectionButton() != 0,
      TConfig::GetHintButton() != 0,
      TConfig::GetFkeyButton() != 0,
      TConfig::GetStatusBar() != 0,
      TConfig::GetSkyBar() != 0,
      TConfig::GetExpDisplay() != 0,
      TConfig::GetHpbarEnable() != 0,
      TConfig::GetEnemyHpbarEnable() != 0,
      TConfig::GetPopupDisplay() != 0,
      group == 1 || group == 2 ? group : 0,
      layout == 1 || layout == 2 ? layout : 0,
      TConfig::GetAutomapEnable() != 0,
      TConfig::GetAutomapDocked() != 0,
      TConfig::GetChannelWindow() != 0,
      TConfig::GetChannelDupe() != 0,
      TConfig::GetColorFlash() != 0,
      font_colors >= 0 && font_colors <= 3 ? font_colors : 9,
      global_voting_reminder_enable != 0,
  };
  out->clear();
  out->add("tqlstatus ");
  for (int d : digits) out->add_char(char('0' + d));
  out->add_printf(" %2d %2d %2d", TConfig::GetButtonTheme(), TConfig::GetBackgroundColor(),
                  TConfig::GetBackgroundStyle());
}
