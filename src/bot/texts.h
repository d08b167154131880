#pragma once

#include "bot/events.h"

#include <array>
#include <string>
#include <string_view>

// The texts of what the bot reports (the log's statuses, the waits, the
// notices), in UTF-8: every front end writes the same.
namespace vantrel::bot {

std::string WaitText(Wait wait);                                          // the wait label
std::string CaptionText(RunCaption caption, std::string_view makerHost);  // the window's caption
// A row's content column: the reply text, or the sign-in task's own words.
std::string RowContent(const LogRow& row);
std::string RowStatus(RowOutcome outcome);  // "" while a row waits for its outcome
// An outcome's status with the forum's words where they belong to it.
std::string RowStatus(RowOutcome outcome, std::string_view words);
// A row's status: the forum's words where they name the outcome, else the outcome's text.
std::string RowStatus(const LogRow& row);
std::string NoticeTitle();
std::string NoticeText(const Message& message);

// The account panel's lines: 账号, 金钱, 积分, 升级还需, 等级.
std::array<std::string, 5> AccountTexts(const forum::AccountPanel& panel);

std::string TotalCountText(int total);
std::string CurrentCountText(int current);
std::string ErrorCountText(int errors);
std::string HeldCountText(int held);

}  // namespace vantrel::bot
