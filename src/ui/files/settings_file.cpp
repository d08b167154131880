#include "ui/files/settings_file.h"

#include "ui/controls.h"

#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace vantrel::ui {

using bot::kSettingTable;
using bot::SettingKind;
using bot::SettingRow;

namespace {

QString Key(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }
QString RepliesKey() { return QStringLiteral("texts/") + Key(controls::kReplyTextBox); }

// What a numeric box may be given back: the digits of a whole number, as the
// boxes and their adjusters make them.
bool IsNumberText(const QString& text) {
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString ForumKey(const char* name) { return QStringLiteral("forum/") + QLatin1String(name); }

// A board list as settings.ini keeps it, "2,36": a value written by hand
// without quotes reaches QSettings as a list of its pieces.
bool ReadBoards(const QVariant& v, std::vector<int>* boards) {
  QStringList pieces = v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(u',');
  boards->clear();
  for (QString piece : pieces) {
    piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    bool ok = false;
    const int fid = piece.toInt(&ok);
    if (!ok || fid <= 0) return false;
    if (std::find(boards->begin(), boards->end(), fid) == boards->end()) boards->push_back(fid);
  }
  return true;
}

bool ReadFlag(const QVariant& v, bool* flag) {
  const QString text = v.toString();
  if (text != u"true" && text != u"false") return false;
  *flag = text == u"true";
  return true;
}

// The forum's group: each key that is there and unusable is named, and keeps its first-start value.
void ReadForum(const QSettings& kept, KeptValues* values) {
  if (kept.contains(ForumKey("address"))) values->forumAddress = kept.value(ForumKey("address")).toString().trimmed();
  bot::BoardSettings& b = values->boards;
  auto flag = [&](const char* name, bool* field) {
    if (kept.contains(ForumKey(name)) && !ReadFlag(kept.value(ForumKey(name)), field))
      values->unusable << ForumKey(name);
  };
  if (kept.contains(ForumKey("boards")) && !ReadBoards(kept.value(ForumKey("boards")), &b.boards)) {
    b.boards.clear();
    values->unusable << ForumKey("boards");
  }
  if (kept.contains(ForumKey("board_pages"))) {
    bool ok = false;
    const int pages = kept.value(ForumKey("board_pages")).toString().toInt(&ok);
    if (ok && pages >= 1 && pages <= bot::BoardSettings::kMostPages) {
      b.pages = pages;
    } else {
      values->unusable << ForumKey("board_pages");
    }
  }
  if (kept.contains(ForumKey("board_order"))) {
    const QString order = kept.value(ForumKey("board_order")).toString();
    if (order == u"reply" || order == u"thread") {
      b.newestThreads = order == u"thread";
    } else {
      values->unusable << ForumKey("board_order");
    }
  }
  flag("board_pinned", &b.pinned);
  flag("refill", &b.refill);
}

void WriteForum(QSettings& kept, const KeptValues& values) {
  if (!values.forumAddress.isEmpty()) kept.setValue(ForumKey("address"), values.forumAddress);
  const bot::BoardSettings& b = values.boards;
  QStringList boards;
  for (const int fid : b.boards) boards << QString::number(fid);
  if (!boards.isEmpty()) kept.setValue(ForumKey("boards"), boards.join(u','));
  kept.setValue(ForumKey("board_pages"), QString::number(b.pages));
  kept.setValue(ForumKey("board_order"), b.newestThreads ? QStringLiteral("thread") : QStringLiteral("reply"));
  kept.setValue(ForumKey("board_pinned"), b.pinned ? QStringLiteral("true") : QStringLiteral("false"));
  kept.setValue(ForumKey("refill"), b.refill ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

int& MoreSettings::Limit(bot::SettingId id) {
  switch (id) {
    case bot::SettingId::kSpread:
      return spreadPercent;
    case bot::SettingId::kDailyCap:
      return dailyCap;
    default:
      return signInTask;
  }
}

MoreSettings MoreSettings::Clamped() const {
  MoreSettings out = *this;
  for (const SettingRow& s : kSettingTable) {
    if (s.kind != SettingKind::kLimit) continue;
    int& value = out.Limit(s.id);
    value = std::clamp(value, s.lower, s.upper);
  }
  return out;
}

bool ReadKeptSettings(const QString& path, KeptValues* values) {
  *values = KeptValues();
  QSettings kept(path, QSettings::IniFormat);
  if (kept.status() != QSettings::NoError) return false;
  for (std::size_t i = 0; i < std::size(kSettingTable); ++i) {
    const SettingRow& s = kSettingTable[i];
    const QString key = Key(s.key);
    switch (s.kind) {
      case SettingKind::kBox: {
        const QVariant v = kept.value(key);
        if (v.typeId() == QMetaType::QString && IsNumberText(v.toString())) {
          values->boxes[i] = v.toString();
        } else {
          values->unusable << Key(s.control);
        }
        break;
      }
      case SettingKind::kCheck: {
        const QString v = kept.value(key).toString();
        if (v == u"true" || v == u"false") {
          values->checks[i] = v == u"true";
        } else {
          values->unusable << Key(s.control);
        }
        break;
      }
      case SettingKind::kLimit: {
        if (!kept.contains(key)) break;
        const QVariant v = kept.value(key);
        if (v.typeId() == QMetaType::QString && IsNumberText(v.toString()) && v.toString().toInt() <= s.upper) {
          values->more.Limit(s.id) = v.toString().toInt();
        } else {
          values->unusable << key;
        }
        break;
      }
    }
  }
  const QVariant replies = kept.value(RepliesKey());
  if (replies.typeId() == QMetaType::QByteArray) {
    values->replyBytes = replies.toByteArray();
  } else {
    values->unusable << Key(controls::kReplyTextBox);
  }
  ReadForum(kept, values);
  return true;
}

bool WriteKeptSettings(const QString& path, const KeptValues& values) {
  QSettings kept(path, QSettings::IniFormat);
  kept.clear();  // whatever a damaged file held goes
  for (std::size_t i = 0; i < std::size(kSettingTable); ++i) {
    const SettingRow& s = kSettingTable[i];
    const QString key = Key(s.key);
    if (s.kind == SettingKind::kBox && values.boxes[i]) kept.setValue(key, *values.boxes[i]);
    if (s.kind == SettingKind::kCheck && values.checks[i]) kept.setValue(key, *values.checks[i]);
    if (s.kind == SettingKind::kLimit) {
      kept.setValue(key, QString::number(values.more.Limit(s.id)));
    }
  }
  if (values.replyBytes) kept.setValue(RepliesKey(), *values.replyBytes);
  WriteForum(kept, values);
  kept.sync();
  return kept.status() == QSettings::NoError;
}

}  // namespace vantrel::ui
