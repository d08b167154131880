#pragma once

#include "ui/controls.h"

#include <QString>

namespace vantrel::ui {

// A control's layout name as the window's object name.
inline QString ControlName(controls::Name name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace vantrel::ui
