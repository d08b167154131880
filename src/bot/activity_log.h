#pragma once

#include <ctime>
#include <string>

namespace vantrel::bot {

// Time of day for the log's time column, in code page 936: "9时5分7秒",
// "14时30分", "14时", or empty at midnight.
std::string LogTimeText(const std::tm& localTime);
std::string LogTimeText();  // now, local time

}  // namespace vantrel::bot
