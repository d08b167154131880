#pragma once

#include "bot/settings.h"
#include "ui/controls.h"

#include <iterator>
#include <string_view>

namespace vantrel::ui {

// Which control of the window edits which setting of bot::kSettingTable, and
// what it shows beside its value. The settings panel lays out the boxes and
// check boxes; 更多设置 builds a captioned box for each limit.
struct SettingControl {
  bot::SettingId id;
  controls::Name name;              // the control's layout name
  std::string_view caption;         // a check box's text, a limit's caption
  controls::Name captionName = {};  // a limit's caption label
  std::string_view suffix = {};     // a limit's box: after its number
  std::string_view lowest = {};     // a limit's box: shown for its lowest value instead of the number
  controls::Name hintName = {};     // a limit's note under its box, if any
  std::string_view hint = {};
};

inline constexpr SettingControl kSettingControls[] = {
    {bot::SettingId::kReplyInterval, controls::kReplyIntervalBox, {}},
    {bot::SettingId::kAccountInterval, controls::kAccountIntervalBox, {}},
    {bot::SettingId::kRestAfter, controls::kRestAfterBox, {}},
    {bot::SettingId::kRestLength, controls::kRestLengthBox, {}},
    {bot::SettingId::kNoRepeat, controls::kNoRepeatCheck, "回帖不重复"},
    {bot::SettingId::kRandomText, controls::kRandomTextCheck, "随机回复内容"},
    {bot::SettingId::kRecommend, controls::kRecommendCheck, "每帖点[支持]"},
    {bot::SettingId::kSignIn, controls::kSignInCheck, "每日签到"},
    {bot::SettingId::kTrimMemory, controls::kTrimMemoryCheck, "内存优化"},
    {bot::SettingId::kSpread,
     controls::kSpreadBox,
     "每次等待随机浮动 ±",
     controls::kSpreadCaption,
     "%",
     {},
     controls::kSpreadHint,
     "0% 为不浮动；浮动后的等待不会短于论坛要求的发帖间隔。"},
    {bot::SettingId::kDailyCap, controls::kDailyCapBox, "每天最多回帖", controls::kDailyCapCaption, {}, "不限"},
    {bot::SettingId::kSignInTask, controls::kSignInTaskBox, "每日签到任务编号", controls::kSignInTaskCaption},
};

constexpr bool EverySettingHasItsControl() {
  if (std::size(kSettingControls) != std::size(bot::kSettingTable)) return false;
  for (std::size_t i = 0; i < std::size(kSettingControls); ++i)
    if (kSettingControls[i].id != bot::kSettingTable[i].id) return false;
  return true;
}
static_assert(EverySettingHasItsControl(), "kSettingControls: one row per row of bot::kSettingTable, in its order");

constexpr const SettingControl& ControlOf(bot::SettingId id) { return kSettingControls[static_cast<std::size_t>(id)]; }

}  // namespace vantrel::ui
