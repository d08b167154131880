#include "ui/settings_panel.h"

#include "net/text.h"
#include "platform/workers.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/forum_place.h"
#include "ui/handover.h"
#include "ui/layout.h"
#include "ui/message_boxes.h"
#include "ui/system_text_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace vantrel::ui {

using namespace controls;
using bot::SettingId;
using bot::SettingKind;
using bot::SettingRow;

namespace {

std::size_t RowOf(const SettingRow& s) { return static_cast<std::size_t>(s.id); }

}  // namespace

SettingsPanel::SettingsPanel(QWidget* window, ForumPlace& forum, MessageBoxes& messages)
    : GroupBox(QStringLiteral("设置"), window), forum_(forum), messages_(messages) {
  setObjectName(ControlName(kSettingsGroup));
  setAlignment(Qt::AlignHCenter);
  setGeometry(layout::Rect(kSettingsGroup));

  auto label = [this](Name name, const QString& caption, QRect place) {
    auto* l = new QLabel(caption, this);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(ControlName(name));
    l->setGeometry(place);
  };
  QFont numberFont = font();
  numberFont.setPixelSize(13);
  auto number = [this, &numberFont](SettingId id, QRect place) {
    const SettingRow& s = bot::Setting(id);
    auto* e = new QLineEdit(QString::number(s.first), this);
    e->setObjectName(ControlName(s.control));
    e->setGeometry(place);
    e->setFont(numberFont);
    boxes_[RowOf(s)] = e;
    connect(e, &QLineEdit::textChanged, this, &SettingsPanel::Changed);
    // The adjuster: two arrows, 18 pixels wide, as tall as the box, right of it.
    auto* adjuster = new QWidget(this);
    adjuster->setObjectName(e->objectName() + ControlName(kAdjusterSuffix));
    adjuster->setGeometry(place.right() + 1, place.top(), 18, place.height());
    for (bool up : {true, false}) {
      auto* arrow = new QToolButton(adjuster);
      arrow->setObjectName(e->objectName() + ControlName(up ? kAdjusterUpSuffix : kAdjusterDownSuffix));
      arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      arrow->setFocusPolicy(Qt::NoFocus);
      const int half = place.height() / 2;
      arrow->setGeometry(0, up ? 0 : half, 18, up ? half : place.height() - half);
      connect(arrow, &QToolButton::clicked, this, [this, &s, up] { Adjust(s, up); });
    }
  };
  auto check = [this](SettingId id, const char* caption, QRect place) {
    const SettingRow& s = bot::Setting(id);
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(ControlName(s.control));
    c->setGeometry(place);
    c->setChecked(s.first != 0);
    checks_[RowOf(s)] = c;
    connect(c, &QCheckBox::toggled, this, &SettingsPanel::Changed);
  };
  auto button = [this](Name name, const char* caption, QRect place, void (SettingsPanel::*clicked)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(ControlName(name));
    b->setGeometry(place);
    connect(b, &QPushButton::clicked, this, [this, clicked] {
      // What the user set just before the click goes with it.
      if (publishDue_) Publish();
      emit(this->*clicked)();
    });
    return b;
  };

  // 更多设置 is a right-click away, so the group shows nothing more than it always did.
  menu_ = new QMenu(ControlName(kSettingsMenu), window);
  menu_->setObjectName(ControlName(kSettingsMenu));
  menu_->addAction(QStringLiteral("更多设置..."), this, [this] { OpenMoreSettings(); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { menu_->popup(mapToGlobal(pos) + QPoint(3, 3)); });

  label(kReplyIntervalCaption, QStringLiteral("回复速度："), {8, 24, 56, 24});
  number(SettingId::kReplyInterval, {64, 24, 24, 24});
  label(kReplyIntervalUnit, QStringLiteral("秒"), {112, 24, 16, 24});
  label(kAccountIntervalCaption, QStringLiteral("取信息："), {128, 24, 48, 24});
  number(SettingId::kAccountInterval, {176, 24, 32, 24});
  label(kAccountIntervalUnit, QStringLiteral("秒"), {232, 24, 16, 24});
  label(kRestAfterCaption, QStringLiteral("操作："), {32, 56, 32, 24});
  number(SettingId::kRestAfter, {64, 56, 24, 24});
  label(kRestAfterUnit, QStringLiteral("次"), {112, 56, 16, 24});
  label(kRestLengthCaption, QStringLiteral("休息："), {139, 54, 32, 24});
  number(SettingId::kRestLength, {176, 56, 32, 24});
  label(kRestLengthUnit, QStringLiteral("秒"), {232, 56, 16, 24});
  label(kSettingsRuleLabel, QString(41, u'-'), {3, 88, 240, 16});
  check(SettingId::kNoRepeat, "回帖不重复", {16, 104, 80, 24});
  check(SettingId::kRandomText, "随机回复内容", {128, 104, 96, 24});
  check(SettingId::kRecommend, "每帖点[支持]", {16, 128, 96, 24});
  check(SettingId::kSignIn, "每日签到", {128, 128, 88, 24});
  check(SettingId::kTrimMemory, "内存优化", {16, 152, 96, 24});
  start_ = button(kStartButton, "启动", layout::Rect(kStartButton), &SettingsPanel::startClicked);
  pause_ = button(kPauseButton, "暂停", layout::Rect(kPauseButton), &SettingsPanel::pauseClicked);
  pause_->setEnabled(false);
  start_->setEnabled(forum_.Known());
}

void SettingsPanel::SetTexts(SystemTextEdit* threads, SystemTextEdit* replies) {
  threads_ = threads;
  replies_ = replies;
  for (SystemTextEdit* edit : {threads, replies})
    connect(edit, &SystemTextEdit::contentChanged, this, &SettingsPanel::SchedulePublish);
}

QLineEdit* SettingsPanel::box(const SettingRow& setting) const { return boxes_[RowOf(setting)]; }
QCheckBox* SettingsPanel::check(const SettingRow& setting) const { return checks_[RowOf(setting)]; }

void SettingsPanel::ShowRunning(bool running) {
  running_ = running;
  start_->setEnabled(!running && forum_.Known());
  pause_->setEnabled(running);
  if (moreDialog_ != nullptr) moreDialog_->LockForum(running);
}

void SettingsPanel::ForumChanged() { start_->setEnabled(!running_ && forum_.Known()); }

void SettingsPanel::SetBoardSettings(bot::BoardSettings values) {
  values.pages = std::clamp(values.pages, 1, bot::BoardSettings::kMostPages);
  if (values == boards_) return;
  boards_ = std::move(values);
  Changed();
}

bot::Settings SettingsPanel::CurrentSettings() const {
  bot::Settings out;
  for (const SettingRow& s : bot::kSettingTable) {
    switch (s.kind) {
      case SettingKind::kBox:
        bot::SetValue(out, s, net::IntValue(ToUtf8(box(s)->text())));
        break;
      case SettingKind::kCheck:
        bot::SetValue(out, s, check(s)->isChecked() ? 1 : 0);
        break;
      case SettingKind::kLimit:
        bot::SetValue(out, s, more_.Limit(s.id));
        break;
    }
  }
  out.boards = boards_;
  if (threads_ != nullptr) out.threads = threads_->SharedText();
  if (replies_ != nullptr) out.replyTexts = replies_->SharedText();
  return out;
}

void SettingsPanel::SetSettingsSink(std::function<void(bot::Settings)> sink) {
  sink_ = std::move(sink);
  Publish();
}

void SettingsPanel::SetMoreSettings(MoreSettings values) {
  values = values.Clamped();
  if (values == more_) return;
  more_ = values;
  Changed();
}

void SettingsPanel::Adjust(const SettingRow& setting, bool up) {
  QLineEdit* edit = box(setting);
  if (edit == nullptr) return;
  const long long next = static_cast<long long>(net::IntValue(ToUtf8(edit->text()))) + (up ? 1 : -1);
  const int value = next >= setting.lower && next <= setting.upper ? static_cast<int>(next)
                    : up                                           ? setting.lower
                                                                   : setting.upper;
  edit->setText(QString::number(value));
  edit->selectAll();
  edit->setFocus(Qt::OtherFocusReason);
}

void SettingsPanel::OpenMoreSettings(bool askForum) {
  if (moreDialog_ != nullptr) {
    moreDialog_->raise();
    moreDialog_->activateWindow();
    return;
  }
  // The record's question and any failure go through the window's boxes and their seams.
  MoreSettingsDialog::Questions questions;
  questions.askYesNo = [this](const QString& title, const QString& text) {
    return messages_.AskYesNo(ToUtf8(title), ToUtf8(text));
  };
  questions.showMessage = [this](const QString& title, const QString& text) {
    messages_.Show(ToUtf8(title), ToUtf8(text));
  };
  // The forum's task list is read on a worker; the window's thread shows it.
  TaskListReader readTasks = [this](std::function<void(TaskList)> done) {
    platform::StartWorker(
        [toWindow = HandoverWhile(this), base = ToUtf8(forum_.Base()), done = std::move(done)]() mutable {
          TaskList tasks = forum::ReadTaskList(base);
          toWindow([tasks = std::move(tasks), done = std::move(done)] { done(tasks); });
        });
  };
  ForumField field;
  field.shown = forum_.ShownBase();
  field.locked = running_;
  field.ask = askForum && !forum_.Known();
  if (forum_.FromRun()) {
    field.note = QStringLiteral("本次运行使用 --forum-base 指定的论坛 %1/；这里的地址在不带该参数运行时使用。")
                     .arg(forum_.RunBase());
  } else if (!forum_.Known()) {
    field.note = QStringLiteral("请先填写论坛地址（例如 https://example.com/bbs/）。填写之前，程序不访问任何论坛。");
  }
  auto* dialog = new MoreSettingsDialog(
      field, more_, record_, std::move(questions), forum_.Known() ? std::move(readTasks) : TaskListReader(),
      [this] { emit readBoardsRequested(); }, window());
  moreDialog_ = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    SetMoreSettings(dialog->Values());
    // A run that began meanwhile keeps its forum.
    if (!dialog->ForumBase().isEmpty() && !running_) forum_.SetKept(dialog->ForumBase());
  });
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    if (moreDialog_ == dialog) moreDialog_.clear();
    dialog->deleteLater();
  });
  // Modal to the window, and the event loop goes on: the bot's calls into the window are answered meanwhile.
  dialog->open();
}

void SettingsPanel::Changed() {
  emit changed();
  SchedulePublish();
}

void SettingsPanel::SchedulePublish() {
  // A burst of changes (a list loading, a paste) goes out once, after it.
  if (publishDue_) return;
  publishDue_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (publishDue_) Publish();
      },
      Qt::QueuedConnection);
}

void SettingsPanel::Publish() {
  publishDue_ = false;
  if (sink_) sink_(CurrentSettings());
}

}  // namespace vantrel::ui
