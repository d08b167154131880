/*
 * Writes a time of day down to its last non-zero unit; the overload without arguments passes in
 * the current local time.
 */
#include "bot/activity_log.h"

#include "net/text.h"

namespace vantrel::bot {

std::string LogTimeText(const std::tm& t) {
  static const std::string kHour = net::Utf8ToCp936("时");
  static const std::string kMinute = net::Utf8ToCp936("分");
  static const std::string kSecond = net::Utf8ToCp936("秒");
  std::string out;
  // Tested from the smallest unit up, so inner zeros stay: 9:00:07 gives 9时0分7秒.
  if (t.tm_sec != 0) {
    out = std::to_string(t.tm_hour) + kHour + std::to_string(t.tm_min) + kMinute + std::to_string(t.tm_sec) + kSecond;
  } else if (t.tm_min != 0) {
    out = std::to_string(t.tm_hour) + kHour + std::to_string(t.tm_min) + kMinute;
  } else if (t.tm_hour != 0) {
    out = std::to_string(t.tm_hour) + kHour;
  }
  return out;
}

std::string LogTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills this call's own struct; localtime's shared one could be overwritten by another thread.
  localtime_r(&now, &local);
  return LogTimeText(local);
}

}  // namespace vantrel::bot
