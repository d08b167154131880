#include "ui/settings_panel.h"

#include "net/setting_value.h"
#include "platform/workers.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/forum_place.h"
#include "ui/handover.h"
#include "ui/layout.h"
#include "ui/message_boxes.h"
#include "ui/setting_controls.h"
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

// The id's number is the index into boxes_ and checks_, so ids must start at 0 and stay below the
// row count of kSettingTable; otherwise a lookup would leave the arrays.
std::size_t RowOf(const SettingRow& s) { return static_cast<std::size_t>(s.id); }

void AddLabel(QWidget* parent, Name name, const QString& text, QRect place) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(ControlName(name));
  l->setGeometry(place);
}

struct LabelPlace {
  Name name;
  const char* text;
  QRect place;
};

// Where each numeric box sits, between its caption and its unit.
struct BoxPlace {
  SettingId id;
  QRect place;
  LabelPlace caption;
  LabelPlace unit;
};
const BoxPlace kBoxPlaces[] = {
    {SettingId::kReplyInterval,
     {64, 24, 24, 24},
     {kReplyIntervalCaption, "回复速度：", {8, 24, 56, 24}},
     {kReplyIntervalUnit, "秒", {112, 24, 16, 24}}},
    {SettingId::kAccountInterval,
     {176, 24, 32, 24},
     {kAccountIntervalCaption, "取信息：", {128, 24, 48, 24}},
     {kAccountIntervalUnit, "秒", {232, 24, 16, 24}}},
    {SettingId::kRestAfter,
     {64, 56, 24, 24},
     {kRestAfterCaption, "操作：", {32, 56, 32, 24}},
     {kRestAfterUnit, "次", {112, 56, 16, 24}}},
    {SettingId::kRestLength,
     {176, 56, 32, 24},
     {kRestLengthCaption, "休息：", {139, 54, 32, 24}},
     {kRestLengthUnit, "秒", {232, 56, 16, 24}}},
};

struct CheckPlace {
  SettingId id;
  QRect place;
};
const CheckPlace kCheckPlaces[] = {
    {SettingId::kNoRepeat, {16, 104, 80, 24}},   {SettingId::kRandomText, {128, 104, 96, 24}},
    {SettingId::kRecommend, {16, 128, 96, 24}},  {SettingId::kSignIn, {128, 128, 88, 24}},
    {SettingId::kTrimMemory, {16, 152, 96, 24}},
};

}  // namespace

SettingsPanel::SettingsPanel(QWidget* window, ForumPlace& forum, MessageBoxes& messages)
    : GroupBox(QStringLiteral("设置"), window), forum_(forum), messages_(messages) {
  setObjectName(ControlName(kSettingsGroup));
  setAlignment(Qt::AlignHCenter);
  setGeometry(layout::Rect(kSettingsGroup));
  for (const SettingRow& s : bot::kSettingTable)
    if (s.kind == SettingKind::kLimit) limits_[RowOf(s)] = s.first;
  AddMenu(window);
  AddBoxes();
  AddLabel(this, kSettingsRuleLabel, QString(41, u'-'), {3, 88, 240, 16});
  AddChecks();
  AddButtons();
}

void SettingsPanel::AddMenu(QWidget* window) {
  // 更多设置 is a right-click away, so the group shows nothing more than it always did.
  menu_ = new QMenu(ControlName(kSettingsMenu), window);
  menu_->setObjectName(ControlName(kSettingsMenu));
  menu_->addAction(QStringLiteral("更多设置..."), this, [this] { OpenMoreSettings(); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { menu_->popup(mapToGlobal(pos) + QPoint(3, 3)); });
}

void SettingsPanel::AddBoxes() {
  QFont numberFont = font();
  numberFont.setPixelSize(13);
  for (const BoxPlace& b : kBoxPlaces) {
    const SettingRow& s = bot::Setting(b.id);
    const QRect place = b.place;
    AddLabel(this, b.caption.name, QString::fromUtf8(b.caption.text), b.caption.place);
    auto* e = new QLineEdit(QString::number(s.first), this);
    e->setObjectName(ControlName(ControlOf(b.id).name));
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
    AddLabel(this, b.unit.name, QString::fromUtf8(b.unit.text), b.unit.place);
  }
}

void SettingsPanel::AddChecks() {
  for (const CheckPlace& c : kCheckPlaces) {
    const SettingRow& s = bot::Setting(c.id);
    const SettingControl& control = ControlOf(c.id);
    auto* box = new QCheckBox(QString::fromUtf8(control.caption.data(), qsizetype(control.caption.size())), this);
    box->setObjectName(ControlName(control.name));
    box->setGeometry(c.place);
    box->setChecked(s.first != 0);
    checks_[RowOf(s)] = box;
    connect(box, &QCheckBox::toggled, this, &SettingsPanel::Changed);
    if (c.id == SettingId::kTrimMemory) connect(box, &QCheckBox::toggled, this, &SettingsPanel::trimMemoryChanged);
  }
}

QPushButton* SettingsPanel::AddButton(Name name, const char* caption, QRect place, void (SettingsPanel::*clicked)()) {
  auto* b = new QPushButton(QString::fromUtf8(caption), this);
  b->setObjectName(ControlName(name));
  b->setGeometry(place);
  connect(b, &QPushButton::clicked, this, [this, clicked] {
    // What the user set just before the click goes with it.
    if (publishDue_) Publish();
    emit(this->*clicked)();
  });
  return b;
}

void SettingsPanel::AddButtons() {
  start_ = AddButton(kStartButton, "启动", layout::Rect(kStartButton), &SettingsPanel::startClicked);
  pause_ = AddButton(kPauseButton, "暂停", layout::Rect(kPauseButton), &SettingsPanel::pauseClicked);
  pause_->setEnabled(false);
  start_->setEnabled(forum_.Known());
}

// Call this once: a second call would add connections to those already made. The texts skip
// Changed(), so editing them publishes without emitting changed().
void SettingsPanel::SetTexts(SystemTextEdit* threads, SystemTextEdit* replies) {
  threads_ = threads;
  replies_ = replies;
  for (SystemTextEdit* edit : {threads, replies})
    connect(edit, &SystemTextEdit::contentChanged, this, &SettingsPanel::SchedulePublish);
}

void SettingsPanel::ShowRunning(bool running) {
  running_ = running;
  start_->setEnabled(!running && forum_.Known());
  pause_->setEnabled(running);
  if (moreDialog_ != nullptr) moreDialog_->LockForum(running);
}

void SettingsPanel::ForumChanged() { start_->setEnabled(!running_ && forum_.Known()); }

void SettingsPanel::SetBoardSettings(bot::BoardSettings values) {
  values.pages = std::clamp(values.pages, bot::BoardSettings::kFewestPages, bot::BoardSettings::kMostPages);
  if (values == boards_) return;
  boards_ = std::move(values);
  Changed();
}

bot::Settings SettingsPanel::CurrentSettings() const {
  bot::Settings out;
  for (const SettingRow& s : bot::kSettingTable) {
    switch (s.kind) {
      case SettingKind::kBox:
        bot::SetValue(out, s, net::IntValue(ToUtf8(boxes_[RowOf(s)]->text())));
        break;
      case SettingKind::kCheck:
        bot::SetValue(out, s, checks_[RowOf(s)]->isChecked() ? 1 : 0);
        break;
      case SettingKind::kLimit:
        bot::SetValue(out, s, *limits_[RowOf(s)]);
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
  // A new sink gets the present settings at once and need not wait for the first change.
  Publish();
}

files::KeptValues SettingsPanel::Values() const {
  files::KeptValues values;
  for (const SettingRow& s : bot::kSettingTable) {
    const std::size_t i = RowOf(s);
    if (boxes_[i] != nullptr) values.boxes[i] = boxes_[i]->text();
    if (checks_[i] != nullptr) values.checks[i] = checks_[i]->isChecked();
  }
  values.limits = limits_;
  values.boards = boards_;
  return values;
}

void SettingsPanel::Restore(const files::KeptValues& values) {
  for (const SettingRow& s : bot::kSettingTable) {
    const std::size_t i = RowOf(s);
    if (boxes_[i] != nullptr && values.boxes[i]) boxes_[i]->setText(*values.boxes[i]);
    if (checks_[i] != nullptr && values.checks[i]) checks_[i]->setChecked(*values.checks[i]);
  }
  SetLimits(values.limits);
  SetBoardSettings(values.boards);
}

void SettingsPanel::SetLimits(const files::KeptValues::PerSetting<int>& limits) {
  bool changed = false;
  for (const SettingRow& s : bot::kSettingTable) {
    const std::size_t i = RowOf(s);
    if (s.kind != SettingKind::kLimit || !limits[i]) continue;
    const int value = std::clamp(*limits[i], s.lower, s.upper);
    changed = changed || value != limits_[i];
    limits_[i] = value;
  }
  if (changed) Changed();
}

void SettingsPanel::Adjust(const SettingRow& setting, bool up) {
  QLineEdit* edit = boxes_[RowOf(setting)];
  if (edit == nullptr) return;
  const long long next = static_cast<long long>(net::IntValue(ToUtf8(edit->text()))) + (up ? 1 : -1);
  const int value = next >= setting.lower && next <= setting.upper ? static_cast<int>(next)
                    : up                                           ? setting.lower
                                                                   : setting.upper;
  edit->setText(QString::number(value));
  edit->selectAll();
  edit->setFocus(Qt::OtherFocusReason);
}

ForumField SettingsPanel::ForumFieldToShow(bool askForum) const {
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
  return field;
}

TaskListReader SettingsPanel::TaskReader() {
  if (!forum_.Known()) return {};
  // The forum's task list is read on a worker; the window's thread shows it.
  return [this](std::function<void(TaskList)> done) {
    platform::StartWorker(
        [toWindow = HandoverWhile(this), base = ToUtf8(forum_.Base()), done = std::move(done)]() mutable {
          TaskList tasks = forum::ReadTaskList(base);
          toWindow([tasks = std::move(tasks), done = std::move(done)] { done(tasks); });
        });
  };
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
  auto* dialog = new MoreSettingsDialog(
      ForumFieldToShow(askForum), limits_, record_, std::move(questions), TaskReader(),
      [this] { emit readBoardsRequested(); }, window());
  moreDialog_ = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    SetLimits(dialog->Limits());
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
  // Queued, so it runs from the event loop after the code that made the changes has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A button click or a new sink may have published in the meantime.
        if (publishDue_) Publish();
      },
      Qt::QueuedConnection);
}

void SettingsPanel::Publish() {
  // Cleared before the sink runs, so a change made from inside the sink schedules a publish of its
  // own.
  publishDue_ = false;
  if (sink_) sink_(CurrentSettings());
}

}  // namespace vantrel::ui
