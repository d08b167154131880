#pragma once
// The window's box of a numeric setting, found as a user's tool finds it: by its control's name.
#include "bot/settings.h"
#include "ui/control_name.h"
#include "ui/main_window.h"
#include "ui/setting_controls.h"

#include <QLineEdit>

namespace vantrel::soak {

inline QLineEdit* SettingBox(ui::MainWindow& window, bot::SettingId id) {
  return window.findChild<QLineEdit*>(ui::ControlName(ui::ControlOf(id).name));
}

}  // namespace vantrel::soak
