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
  kept.sync();
  return kept.status() == QSettings::NoError;
}

}  // namespace vantrel::ui
