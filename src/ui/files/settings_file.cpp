#include "ui/files/settings_file.h"

#include "ui/control_name.h"

#include <QSettings>
#include <QVariant>

namespace vantrel::ui {

using namespace controls;

namespace {

QString NumberKey(Name box) { return QStringLiteral("numbers/") + ControlName(box); }
QString CheckKey(Name box) { return QStringLiteral("checks/") + ControlName(box); }
QString TextKey(Name box) { return QStringLiteral("texts/") + ControlName(box); }
// The limits of 更多设置, which no control of the window shows.
QString SpreadKey() { return QStringLiteral("more/spread_percent"); }
QString DailyCapKey() { return QStringLiteral("more/daily_cap"); }
QString SignInTaskKey() { return QStringLiteral("more/sign_in_task"); }

// What a numeric box may be given back: the digits of a whole number, as the
// boxes and their adjusters make them.
bool IsNumberText(const QString& text) {
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

bool ReadKeptSettings(const QString& path, KeptValues* values) {
  values->numbers.fill(std::nullopt);
  values->checks.fill(std::nullopt);
  values->replyBytes.reset();
  values->more = MoreSettings();
  values->unusable.clear();
  QSettings kept(path, QSettings::IniFormat);
  if (kept.status() != QSettings::NoError) return false;
  for (std::size_t i = 0; i < std::size(kNumberDefaults); ++i) {
    const QVariant v = kept.value(NumberKey(kNumberDefaults[i].box));
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString())) {
      values->numbers[i] = v.toString();
    } else {
      values->unusable << ControlName(kNumberDefaults[i].box);
    }
  }
  for (std::size_t i = 0; i < std::size(kCheckDefaults); ++i) {
    const QString v = kept.value(CheckKey(kCheckDefaults[i].box)).toString();
    if (v == u"true" || v == u"false") {
      values->checks[i] = v == u"true";
    } else {
      values->unusable << ControlName(kCheckDefaults[i].box);
    }
  }
  const QVariant replies = kept.value(TextKey(kReplyTextBox));
  if (replies.typeId() == QMetaType::QByteArray) {
    values->replyBytes = replies.toByteArray();
  } else {
    values->unusable << ControlName(kReplyTextBox);
  }
  const struct {
    QString key;
    int max;
    int& value;
  } limits[] = {{SpreadKey(), MoreSettings::kSpreadMax, values->more.spreadPercent},
                {DailyCapKey(), MoreSettings::kDailyCapMax, values->more.dailyCap},
                {SignInTaskKey(), MoreSettings::kSignInTaskMax, values->more.signInTask}};
  for (const auto& limit : limits) {
    if (!kept.contains(limit.key)) continue;
    const QVariant v = kept.value(limit.key);
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString()) && v.toString().toInt() <= limit.max) {
      limit.value = v.toString().toInt();
    } else {
      values->unusable << limit.key;
    }
  }
  return true;
}

bool WriteKeptSettings(const QString& path, const KeptValues& values) {
  QSettings kept(path, QSettings::IniFormat);
  kept.clear();  // whatever a damaged file held goes
  for (std::size_t i = 0; i < std::size(kNumberDefaults); ++i) {
    if (values.numbers[i]) kept.setValue(NumberKey(kNumberDefaults[i].box), *values.numbers[i]);
  }
  for (std::size_t i = 0; i < std::size(kCheckDefaults); ++i) {
    if (values.checks[i]) kept.setValue(CheckKey(kCheckDefaults[i].box), *values.checks[i]);
  }
  kept.setValue(SpreadKey(), QString::number(values.more.spreadPercent));
  kept.setValue(DailyCapKey(), QString::number(values.more.dailyCap));
  kept.setValue(SignInTaskKey(), QString::number(values.more.signInTask));
  if (values.replyBytes) kept.setValue(TextKey(kReplyTextBox), *values.replyBytes);
  kept.sync();
  return kept.status() == QSettings::NoError;
}

}  // namespace vantrel::ui
