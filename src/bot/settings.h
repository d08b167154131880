#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vantrel::bot {

// Every setting the user makes, by the row of kSettingTable that declares it.
enum class SettingId {
  kReplyInterval,
  kAccountInterval,
  kRestAfter,
  kRestLength,
  kNoRepeat,
  kRandomText,
  kRecommend,
  kSignIn,
  kTrimMemory,
  kSpread,
  kDailyCap,
  kSignInTask,
};

// A setting's first-start value (a check's is 0 or 1); defined with the table below.
constexpr int FirstValue(SettingId id);

// 读取版块: the boards the thread list is read from, how, and whether a run
// reads them again when its list is used up (off at first start).
struct BoardSettings {
  static constexpr int kFirstPages = 2;
  static constexpr int kFewestPages = 1;
  static constexpr int kMostPages = 10;
  std::vector<int> boards;     // board numbers (fid), in the user's order
  int pages = kFirstPages;     // pages of each board, kFewestPages to kMostPages
  bool newestThreads = false;  // newest threads first, else the board's own order (newest reply)
  bool pinned = false;         // 含置顶: pinned threads too
  bool refill = false;         // 列表用完时重新读取版块
  bool operator==(const BoardSettings&) const = default;
};

// What the user set, as the window last published it. Texts are UTF-8 with
// "\r\n" between lines. The defaults are a first start's, from kSettingTable.
struct Settings {
  int intervalSeconds = FirstValue(SettingId::kReplyInterval);           // 回复速度: between replies
  int accountIntervalSeconds = FirstValue(SettingId::kAccountInterval);  // 取信息: between reads of the account panel
  int restAfter = FirstValue(SettingId::kRestAfter);  // 操作: a rest begins when the current count reaches it; 0: never
  int restSeconds = FirstValue(SettingId::kRestLength);  // 休息

  bool noRepeat = FirstValue(SettingId::kNoRepeat) != 0;      // 回帖不重复: no thread twice in a run
  bool randomText = FirstValue(SettingId::kRandomText) != 0;  // 随机回复内容: a random text, else list order
  bool recommend = FirstValue(SettingId::kRecommend) != 0;    // 每帖点[支持]: recommend each replied thread
  bool signIn = FirstValue(SettingId::kSignIn) != 0;          // 每日签到: the daily sign-in task
  bool trimMemory = FirstValue(SettingId::kTrimMemory) != 0;  // 内存优化 (the window's)

  // 更多设置: limits the user sets, off by default.
  int spreadPercent = FirstValue(SettingId::kSpread);  // each wait drawn from the interval ± this percentage
  int dailyCap = FirstValue(SettingId::kDailyCap);  // replies the forum takes a day (from the kept record); 0: no cap
  int signInTask = FirstValue(SettingId::kSignInTask);  // the number of the forum's daily sign-in task

  BoardSettings boards;

  // Shared, so that a change of a check box copies no list.
  std::shared_ptr<const std::string> threads = std::make_shared<const std::string>();
  std::shared_ptr<const std::string> replyTexts = std::make_shared<const std::string>();
};

// How a setting is edited; the window's binding names the control, and the
// settings file its key.
enum class SettingKind {
  kBox,    // a numeric box: its text; its adjuster keeps to the range
  kCheck,  // a check box: 0 or 1
  kLimit,  // a limit of 更多设置: a number within the range
};

// One setting, declared once: what a first start shows, the range its
// adjuster or its dialog box keeps to, and the field of Settings it fills.
struct SettingRow {
  SettingId id;
  SettingKind kind;
  int first;
  int lower;
  int upper;
  int Settings::*number;  // kBox and kLimit
  bool Settings::*check;  // kCheck
};

inline constexpr SettingRow kSettingTable[] = {
    {SettingId::kReplyInterval, SettingKind::kBox, 20, 20, 300, &Settings::intervalSeconds, nullptr},
    {SettingId::kAccountInterval, SettingKind::kBox, 60, 30, 100, &Settings::accountIntervalSeconds, nullptr},
    {SettingId::kRestAfter, SettingKind::kBox, 20, 0, 100, &Settings::restAfter, nullptr},
    {SettingId::kRestLength, SettingKind::kBox, 120, 0, 400, &Settings::restSeconds, nullptr},
    {SettingId::kNoRepeat, SettingKind::kCheck, 0, 0, 1, nullptr, &Settings::noRepeat},
    {SettingId::kRandomText, SettingKind::kCheck, 1, 0, 1, nullptr, &Settings::randomText},
    {SettingId::kRecommend, SettingKind::kCheck, 1, 0, 1, nullptr, &Settings::recommend},
    {SettingId::kSignIn, SettingKind::kCheck, 1, 0, 1, nullptr, &Settings::signIn},
    {SettingId::kTrimMemory, SettingKind::kCheck, 1, 0, 1, nullptr, &Settings::trimMemory},
    {SettingId::kSpread, SettingKind::kLimit, 0, 0, 90, &Settings::spreadPercent, nullptr},
    {SettingId::kDailyCap, SettingKind::kLimit, 0, 0, 100000, &Settings::dailyCap, nullptr},
    {SettingId::kSignInTask, SettingKind::kLimit, 5, 1, 1000000, &Settings::signInTask, nullptr},
};

constexpr const SettingRow& Setting(SettingId id) {
  for (const SettingRow& s : kSettingTable)
    if (s.id == id) return s;
  return kSettingTable[0];  // every id has its row (checked below)
}

constexpr int FirstValue(SettingId id) { return Setting(id).first; }

constexpr bool EveryIdOnce() {
  int i = 0;
  for (const SettingRow& s : kSettingTable)
    if (static_cast<int>(s.id) != i++ || (s.number == nullptr) == (s.check == nullptr)) return false;
  return true;
}
static_assert(EveryIdOnce(), "kSettingTable: one row per SettingId, in order, each with one field");

// A setting's value in `s`; a check's is 0 or 1.
inline int ValueOf(const Settings& s, const SettingRow& row) {
  return row.number != nullptr ? s.*row.number : (s.*row.check ? 1 : 0);
}
inline void SetValue(Settings& s, const SettingRow& row, int value) {
  if (row.number != nullptr) {
    s.*row.number = value;
  } else {
    s.*row.check = value != 0;
  }
}

}  // namespace vantrel::bot
