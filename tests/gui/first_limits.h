#pragma once

#include "bot/settings.h"
#include "files/settings_file.h"
#include "ui/settings_panel.h"

namespace vantrel::testing {

// Puts the limits of 更多设置 back to a first start's, the way kept values
// reach the settings panel; the rest stays as it is.
inline void RestoreFirstLimits(ui::SettingsPanel& panel) {
  files::KeptValues values = panel.Values();
  for (std::size_t i = 0; i < std::size(bot::kSettingTable); ++i)
    if (bot::kSettingTable[i].kind == bot::SettingKind::kLimit) values.limits[i] = bot::kSettingTable[i].first;
  panel.Restore(values);
}

}  // namespace vantrel::testing
