#include "files/settings_file.h"

#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <string_view>

namespace vantrel::files {

using bot::kSettingTable;
using bot::SettingId;
using bot::SettingKind;
using bot::SettingRow;

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Older versions keyed the window's own settings by the layout name of the
// control that edits them, in one group for each kind; those keys stay, and
// stay as they are when a control is renamed.
struct SettingKey {
  SettingId id;
  std::string_view name;
};
constexpr SettingKey kSettingKeys[] = {
    {SettingId::kReplyInterval, "编辑框1"}, {SettingId::kAccountInterval, "编辑框6"},
    {SettingId::kRestAfter, "编辑框3"},     {SettingId::kRestLength, "编辑框4"},
    {SettingId::kNoRepeat, "选择框1"},      {SettingId::kRandomText, "选择框2"},
    {SettingId::kRecommend, "选择框3"},     {SettingId::kSignIn, "选择框4"},
    {SettingId::kTrimMemory, "选择框5"},    {SettingId::kSpread, "spread_percent"},
    {SettingId::kDailyCap, "daily_cap"},    {SettingId::kSignInTask, "sign_in_task"},
};

constexpr bool EverySettingHasItsKey() {
  if (std::size(kSettingKeys) != std::size(kSettingTable)) return false;
  for (std::size_t i = 0; i < std::size(kSettingKeys); ++i)
    if (kSettingKeys[i].id != kSettingTable[i].id) return false;
  return true;
}
static_assert(EverySettingHasItsKey(), "kSettingKeys: one row per row of bot::kSettingTable, in its order");

std::string_view GroupOf(SettingKind kind) {
  switch (kind) {
    case SettingKind::kBox:
      return "numbers";
    case SettingKind::kCheck:
      return "checks";
    case SettingKind::kLimit:
      return "more";
  }
  return {};
}

// The values beside the table of settings, each in the form older files hold it.
enum class Form {
  kBytes,       // the reply texts' bytes; named by their box's layout name when missing or unusable
  kText,        // a text, trimmed; left out when empty
  kNumberList,  // "2,36": whole numbers above 0, each once; left out when empty
  kNumber,      // a whole number within lower..upper
  kChoice,      // one of two words: `no` or `yes`
};
struct OtherKey {
  std::string_view group;
  std::string_view name;
  Form form;
  std::optional<QByteArray> KeptValues::*bytes = nullptr;  // kBytes
  QString KeptValues::*text = nullptr;                     // kText
  std::vector<int> bot::BoardSettings::*list = nullptr;    // kNumberList
  int bot::BoardSettings::*number = nullptr;               // kNumber
  bool bot::BoardSettings::*choice = nullptr;              // kChoice
  int lower = 0;
  int upper = 0;
  std::string_view no = {};
  std::string_view yes = {};
};
using Boards = bot::BoardSettings;
const OtherKey kOtherKeys[] = {
    {.group = "texts", .name = "编辑框7", .form = Form::kBytes, .bytes = &KeptValues::replyBytes},
    {.group = "forum", .name = "address", .form = Form::kText, .text = &KeptValues::forumAddress},
    {.group = "forum", .name = "boards", .form = Form::kNumberList, .list = &Boards::boards},
    {.group = "forum",
     .name = "board_pages",
     .form = Form::kNumber,
     .number = &Boards::pages,
     .lower = Boards::kFewestPages,
     .upper = Boards::kMostPages},
    {.group = "forum",
     .name = "board_order",
     .form = Form::kChoice,
     .choice = &Boards::newestThreads,
     .no = "reply",
     .yes = "thread"},
    {.group = "forum",
     .name = "board_pinned",
     .form = Form::kChoice,
     .choice = &Boards::pinned,
     .no = "false",
     .yes = "true"},
    {.group = "forum",
     .name = "refill",
     .form = Form::kChoice,
     .choice = &Boards::refill,
     .no = "false",
     .yes = "true"},
};

QString KeyOf(const OtherKey& k) { return Text(k.group) + u'/' + Text(k.name); }

// What a numeric box may be given back: the digits of a whole number, as the
// boxes and their adjusters make them.
bool IsNumberText(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return false;
  const QString text = v.toString();
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

std::optional<bool> ReadChoice(const QVariant& v, std::string_view no, std::string_view yes) {
  const QString text = v.toString();
  if (text == Text(no)) return false;
  if (text == Text(yes)) return true;
  return std::nullopt;
}

// A list as settings.ini keeps it, "2,36": a value written by hand without
// quotes reaches QSettings as a list of its pieces.
bool ReadNumberList(const QVariant& v, std::vector<int>* numbers) {
  QStringList pieces = v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(u',');
  numbers->clear();
  for (QString piece : pieces) {
    piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    bool ok = false;
    const int number = piece.toInt(&ok);
    if (!ok || number <= 0) return false;
    if (std::find(numbers->begin(), numbers->end(), number) == numbers->end()) numbers->push_back(number);
  }
  return true;
}

void ReadSetting(const QSettings& kept, std::size_t i, KeptValues* values) {
  const SettingRow& s = kSettingTable[i];
  const QString key = KeptKey(s.id);
  const QString name = Text(kSettingKeys[i].name);
  const QVariant v = kept.value(key);
  switch (s.kind) {
    case SettingKind::kBox:
      if (IsNumberText(v)) {
        values->boxes[i] = v.toString();
      } else {
        values->unusable << name;
      }
      break;
    case SettingKind::kCheck:
      if (const std::optional<bool> checked = ReadChoice(v, "false", "true")) {
        values->checks[i] = *checked;
      } else {
        values->unusable << name;
      }
      break;
    case SettingKind::kLimit:
      if (!kept.contains(key)) break;
      if (IsNumberText(v) && v.toString().toInt() <= s.upper) {
        values->limits[i] = v.toString().toInt();
      } else {
        values->unusable << key;
      }
      break;
  }
}

// Reads one value beside the table; false when it is there and unusable (or, for the texts, missing).
bool ReadOther(const QSettings& kept, const OtherKey& k, KeptValues* values) {
  const QString key = KeyOf(k);
  const QVariant v = kept.value(key);
  if (k.form == Form::kBytes) {
    if (v.typeId() != QMetaType::QByteArray) return false;
    values->*k.bytes = v.toByteArray();
    return true;
  }
  if (!kept.contains(key)) return true;
  Boards& boards = values->boards;
  switch (k.form) {
    case Form::kBytes:
      break;
    case Form::kText:
      values->*k.text = v.toString().trimmed();
      return true;
    case Form::kNumberList:
      if (ReadNumberList(v, &(boards.*k.list))) return true;
      (boards.*k.list).clear();
      return false;
    case Form::kNumber: {
      bool ok = false;
      const int number = v.toString().toInt(&ok);
      if (!ok || number < k.lower || number > k.upper) return false;
      boards.*k.number = number;
      return true;
    }
    case Form::kChoice:
      if (const std::optional<bool> yes = ReadChoice(v, k.no, k.yes)) {
        boards.*k.choice = *yes;
        return true;
      }
      return false;
  }
  return true;
}

void WriteOther(QSettings& kept, const OtherKey& k, const KeptValues& values) {
  const QString key = KeyOf(k);
  const Boards& boards = values.boards;
  switch (k.form) {
    case Form::kBytes:
      if (values.*k.bytes) kept.setValue(key, *(values.*k.bytes));
      break;
    case Form::kText:
      if (!(values.*k.text).isEmpty()) kept.setValue(key, values.*k.text);
      break;
    case Form::kNumberList: {
      QStringList numbers;
      for (const int number : boards.*k.list) numbers << QString::number(number);
      if (!numbers.isEmpty()) kept.setValue(key, numbers.join(u','));
      break;
    }
    case Form::kNumber:
      kept.setValue(key, QString::number(boards.*k.number));
      break;
    case Form::kChoice:
      kept.setValue(key, Text(boards.*k.choice ? k.yes : k.no));
      break;
  }
}

}  // namespace

QString KeptKey(SettingId id) {
  const auto i = static_cast<std::size_t>(id);
  return Text(GroupOf(kSettingTable[i].kind)) + u'/' + Text(kSettingKeys[i].name);
}

QString ForumAddressKey() {
  for (const OtherKey& k : kOtherKeys)
    if (k.text == &KeptValues::forumAddress) return KeyOf(k);
  return {};
}

bool ReadKeptSettings(const QString& path, KeptValues* values) {
  *values = KeptValues();
  QSettings kept(path, QSettings::IniFormat);
  if (kept.status() != QSettings::NoError) return false;
  for (std::size_t i = 0; i < std::size(kSettingTable); ++i) ReadSetting(kept, i, values);
  for (const OtherKey& k : kOtherKeys) {
    if (!ReadOther(kept, k, values)) values->unusable << (k.form == Form::kBytes ? Text(k.name) : KeyOf(k));
  }
  return true;
}

bool WriteKeptSettings(const QString& path, const KeptValues& values) {
  QSettings kept(path, QSettings::IniFormat);
  kept.clear();  // whatever a damaged file held goes
  for (std::size_t i = 0; i < std::size(kSettingTable); ++i) {
    const QString key = KeptKey(kSettingTable[i].id);
    if (values.boxes[i]) kept.setValue(key, *values.boxes[i]);
    if (values.checks[i]) kept.setValue(key, *values.checks[i]);
    if (values.limits[i]) kept.setValue(key, QString::number(*values.limits[i]));
  }
  for (const OtherKey& k : kOtherKeys) WriteOther(kept, k, values);
  kept.sync();
  return kept.status() == QSettings::NoError;
}

}  // namespace vantrel::files
