#pragma once

#include "ui/controls.h"

#include <QPoint>
#include <QRect>

// Where the window's parts and the controls a user reaches from outside the
// program sit: each in its parent (the window or a group), in the window's
// fixed pixels. The window places them from this table, and tools that drive
// the running program from outside read the same places.
namespace vantrel::ui::layout {

struct Place {
  controls::Name control;
  controls::Name parent;
  int x, y, width, height;
};

inline constexpr Place kPlaces[] = {
    {controls::kAccountGroup, controls::kWindow, 8, 16, 216, 216},
    {controls::kSettingsGroup, controls::kWindow, 240, 16, 256, 224},
    {controls::kStartButton, controls::kSettingsGroup, 24, 184, 80, 32},
    {controls::kPauseButton, controls::kSettingsGroup, 128, 184, 80, 32},
    {controls::kThreadGroup, controls::kWindow, 8, 232, 216, 232},
    {controls::kThreadListBox, controls::kThreadGroup, 8, 24, 200, 176},
    {controls::kImportButton, controls::kThreadGroup, 16, 208, 88, 24},
    {controls::kClearListButton, controls::kThreadGroup, 120, 208, 88, 24},
    {controls::kReplyGroup, controls::kWindow, 240, 248, 248, 216},
    {controls::kReplyTextBox, controls::kReplyGroup, 8, 16, 232, 192},
    {controls::kBrowserGroup, controls::kWindow, 504, 8, 472, 456},
    {controls::kBrowser, controls::kBrowserGroup, 8, 16, 456, 432},
    {controls::kLog, controls::kWindow, 8, 464, 968, 152},
};

// The control's row; a name the table lacks stops the build where it is constant.
constexpr const Place& PlaceOf(controls::Name control) {
  for (const Place& p : kPlaces) {
    if (p.control == control) return p;
  }
  throw "a control the layout does not place";
}

// Its rectangle in its parent, as the window sets it.
constexpr QRect Rect(controls::Name control) {
  const Place& p = PlaceOf(control);
  return {p.x, p.y, p.width, p.height};
}

// Its rectangle in the window's client area, through its parents.
constexpr QRect InWindow(controls::Name control) {
  QRect r = Rect(control);
  for (controls::Name up = PlaceOf(control).parent; up != controls::kWindow; up = PlaceOf(up).parent)
    r.translate(Rect(up).topLeft());
  return r;
}

}  // namespace vantrel::ui::layout
