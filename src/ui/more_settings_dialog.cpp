#include "ui/more_settings_dialog.h"

#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantrel::ui {

using namespace controls;

namespace {

QLabel* NamedLabel(controls::Name name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(ControlName(name));
  return label;
}

}  // namespace

MoreSettingsDialog::MoreSettingsDialog(MoreSettings values, RecordAccess record, Questions questions, QWidget* parent)
    : QDialog(parent),
      record_(std::move(record)),
      questions_(std::move(questions)),
      spread_(new QSpinBox(this)),
      dailyCap_(new QSpinBox(this)),
      recordLine_(NamedLabel(kRecordLabel, {}, this)),
      forget_(new QPushButton(QStringLiteral("清除回帖记录"), this)) {
  setObjectName(ControlName(kMoreSettingsDialog));
  setWindowTitle(QStringLiteral("更多设置"));

  spread_->setObjectName(ControlName(kSpreadBox));
  spread_->setRange(0, MoreSettings::kSpreadMax);
  spread_->setSuffix(QStringLiteral("%"));
  spread_->setValue(values.spreadPercent);
  dailyCap_->setObjectName(ControlName(kDailyCapBox));
  dailyCap_->setRange(0, MoreSettings::kDailyCapMax);
  dailyCap_->setSpecialValueText(QStringLiteral("不限"));
  dailyCap_->setValue(values.dailyCap);
  forget_->setObjectName(ControlName(kForgetRecordButton));
  forget_->setAutoDefault(false);  // Enter in a box means OK, never forgetting
  connect(forget_, &QPushButton::clicked, this, &MoreSettingsDialog::ForgetRecord);

  QLabel* spreadCaption = NamedLabel(kSpreadCaption, QStringLiteral("每次等待随机浮动 ±"), this);
  spreadCaption->setBuddy(spread_);
  QLabel* hint = NamedLabel(kSpreadHint, QStringLiteral("0% 为不浮动；浮动后的等待不会短于论坛要求的发帖间隔。"), this);
  hint->setWordWrap(true);
  QLabel* capCaption = NamedLabel(kDailyCapCaption, QStringLiteral("每天最多回帖"), this);
  capCaption->setBuddy(dailyCap_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(ControlName(kMoreSettingsButtons));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout();
  grid->addWidget(spreadCaption, 0, 0);
  grid->addWidget(spread_, 0, 1);
  grid->addWidget(hint, 1, 0, 1, 2);
  grid->addWidget(capCaption, 2, 0);
  grid->addWidget(dailyCap_, 2, 1);
  grid->addWidget(recordLine_, 3, 0);
  grid->addWidget(forget_, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  ShowRecordCount();
}

MoreSettings MoreSettingsDialog::Values() const { return {spread_->value(), dailyCap_->value()}; }

void MoreSettingsDialog::ShowRecordCount() {
  const std::size_t threads = record_.threads ? record_.threads() : 0;
  recordLine_->setText(QStringLiteral("回帖记录：%1 个帖子").arg(threads));
  // An empty record has nothing to forget.
  forget_->setEnabled(record_.forget && threads > 0);
}

void MoreSettingsDialog::ForgetRecord() {
  if (!record_.forget) return;
  const QString question =
      QStringLiteral("清除回帖记录？\r\n记录中的帖子可以再次回复，今天已回的帖子也不再计入每日上限。");
  if (!questions_.askYesNo || !questions_.askYesNo(QStringLiteral("信息："), question)) return;
  const std::string failure = record_.forget();
  if (!failure.empty() && questions_.showMessage)
    questions_.showMessage(QStringLiteral("信息："), QStringLiteral("回帖记录无法清除：\r\n") + FromUtf8(failure));
  ShowRecordCount();
}

}  // namespace vantrel::ui
