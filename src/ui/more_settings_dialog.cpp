#include "ui/more_settings_dialog.h"

#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/forum_place.h"
#include "ui/setting_controls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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

QString Utf8Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

MoreSettingsDialog::MoreSettingsDialog(ForumField forum, const files::KeptValues::PerSetting<int>& limits, RecordAccess record,
                                       Questions questions, TaskListReader readTasks, std::function<void()> readBoards,
                                       QWidget* parent)
    : QDialog(parent),
      forum_(std::move(forum)),
      record_(std::move(record)),
      questions_(std::move(questions)),
      readTasks_(std::move(readTasks)) {
  setObjectName(ControlName(kMoreSettingsDialog));
  setWindowTitle(QStringLiteral("更多设置"));
  // Made in the keyboard's focus order; the grid's rows say where each shows.
  auto* grid = new QGridLayout();
  constexpr int kReadBoardsRow = 2;
  AddForumField(grid);
  int row = AddLimits(grid, kReadBoardsRow + 1, limits);
  AddTaskPicker(grid, row++);
  AddRecord(grid, row++);
  AddReadBoards(grid, kReadBoardsRow, std::move(readBoards));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(AddButtons());
  layout->setSizeConstraint(QLayout::SetFixedSize);

  ShowRecordCount();
  if (forum_.ask) address_->setFocus(Qt::OtherFocusReason);
}

void MoreSettingsDialog::AddForumField(QGridLayout* grid) {
  address_ = new QLineEdit(this);
  address_->setObjectName(ControlName(kForumAddressBox));
  address_->setText(forum_.shown.isEmpty() ? QString() : forum_.shown + u'/');
  address_->setPlaceholderText(QStringLiteral("https://example.com/bbs/"));
  address_->setMinimumWidth(300);
  addressNote_ = NamedLabel(kForumAddressNote, forum_.note, this);
  addressNote_->setWordWrap(true);
  addressNote_->setVisible(!forum_.note.isEmpty());
  if (forum_.ask) {
    QFont bold = addressNote_->font();
    bold.setBold(true);
    addressNote_->setFont(bold);
  }
  LockForum(forum_.locked);
  QLabel* caption = NamedLabel(kForumAddressCaption, QStringLiteral("论坛地址"), this);
  caption->setBuddy(address_);
  grid->addWidget(caption, 0, 0);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(addressNote_, 1, 0, 1, 2);
}

int MoreSettingsDialog::AddLimits(QGridLayout* grid, int row, const files::KeptValues::PerSetting<int>& limits) {
  for (const bot::SettingRow& s : bot::kSettingTable) {
    if (s.kind != bot::SettingKind::kLimit) continue;
    const SettingControl& control = ControlOf(s.id);
    auto* box = new QSpinBox(this);
    box->setObjectName(ControlName(control.name));
    box->setRange(s.lower, s.upper);
    if (!control.suffix.empty()) box->setSuffix(Utf8Text(control.suffix));
    if (!control.lowest.empty()) box->setSpecialValueText(Utf8Text(control.lowest));
    const std::size_t i = static_cast<std::size_t>(s.id);
    box->setValue(limits[i].value_or(s.first));
    limitBoxes_[i] = box;
    QLabel* caption = NamedLabel(control.captionName, Utf8Text(control.caption), this);
    caption->setBuddy(box);
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row++, 1);
    if (!control.hintName.empty()) {
      QLabel* hint = NamedLabel(control.hintName, Utf8Text(control.hint), this);
      hint->setWordWrap(true);
      grid->addWidget(hint, row++, 0, 1, 2);
    }
  }
  return row;
}

void MoreSettingsDialog::AddTaskPicker(QGridLayout* grid, int row) {
  readTasksButton_ = new QPushButton(QStringLiteral("读取论坛任务"), this);
  readTasksButton_->setObjectName(ControlName(kReadTasksButton));
  readTasksButton_->setAutoDefault(false);
  readTasksButton_->setEnabled(static_cast<bool>(readTasks_));
  connect(readTasksButton_, &QPushButton::clicked, this, &MoreSettingsDialog::ReadTasks);
  tasks_ = new QComboBox(this);
  tasks_->setObjectName(ControlName(kForumTasksBox));
  tasks_->setEnabled(false);
  tasks_->addItem(QStringLiteral("（点“读取论坛任务”按名称选择）"));
  connect(tasks_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    const QVariant id = tasks_->itemData(index);
    if (id.isValid()) signInTask()->setValue(id.toInt());
  });
  grid->addWidget(tasks_, row, 0);
  grid->addWidget(readTasksButton_, row, 1);
}

void MoreSettingsDialog::AddRecord(QGridLayout* grid, int row) {
  recordLine_ = NamedLabel(kRecordLabel, {}, this);
  forget_ = new QPushButton(QStringLiteral("清除回帖记录"), this);
  forget_->setObjectName(ControlName(kForgetRecordButton));
  forget_->setAutoDefault(false);  // Enter in a box means OK, never forgetting
  connect(forget_, &QPushButton::clicked, this, &MoreSettingsDialog::ForgetRecord);
  grid->addWidget(recordLine_, row, 0);
  grid->addWidget(forget_, row, 1);
}

void MoreSettingsDialog::AddReadBoards(QGridLayout* grid, int row, std::function<void()> readBoards) {
  auto* button = new QPushButton(QStringLiteral("读取版块..."), this);
  button->setObjectName(ControlName(kMoreReadBoardsButton));
  button->setAutoDefault(false);
  button->setEnabled(static_cast<bool>(readBoards));
  connect(button, &QPushButton::clicked, this, [readBoards = std::move(readBoards)] {
    if (readBoards) readBoards();
  });
  grid->addWidget(button, row, 1);
}

QDialogButtonBox* MoreSettingsDialog::AddButtons() {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(ControlName(kMoreSettingsButtons));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return buttons;
}

void MoreSettingsDialog::LockForum(bool locked) {
  forum_.locked = locked;
  address_->setReadOnly(locked);
  address_->setEnabled(!locked);
  address_->setToolTip(locked ? QStringLiteral("运行中不能更改论坛地址，请先暂停") : QString());
}

void MoreSettingsDialog::accept() {
  forumBase_.clear();
  const QString typed = address_->text().trimmed();
  const QString shown = forum_.shown.isEmpty() ? QString() : forum_.shown + u'/';
  if (!forum_.locked && typed != shown && !(typed.isEmpty() && shown.isEmpty())) {
    QString why;
    const QString base = NormalForumBase(typed, &why);
    if (base.isEmpty()) {
      // The old address stays in force; the text stays for the user to put right.
      if (questions_.showMessage) {
        questions_.showMessage(
            QStringLiteral("信息："),
            QStringLiteral("论坛地址无效：%1\r\n%2")
                .arg(why, forum_.shown.isEmpty() ? QStringLiteral("请填写论坛的地址，例如 "
                                                                  "https://example.com/bbs/")
                                                 : QStringLiteral("仍使用原来的地址 %1/").arg(forum_.shown)));
      }
      address_->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (base != forum_.shown) forumBase_ = base;
  }
  QDialog::accept();
}

files::KeptValues::PerSetting<int> MoreSettingsDialog::Limits() const {
  files::KeptValues::PerSetting<int> limits;
  for (std::size_t i = 0; i < limitBoxes_.size(); ++i)
    if (limitBoxes_[i] != nullptr) limits[i] = limitBoxes_[i]->value();
  return limits;
}

void MoreSettingsDialog::ReadTasks() {
  if (!readTasks_) return;
  readTasksButton_->setEnabled(false);
  tasks_->clear();
  tasks_->addItem(QStringLiteral("正在读取论坛任务..."));
  tasks_->setEnabled(false);
  QPointer<MoreSettingsDialog> self(this);
  readTasks_([self](TaskList tasks) {
    if (self) self->ShowTasks(tasks);
  });
}

void MoreSettingsDialog::ShowTasks(const TaskList& tasks) {
  readTasksButton_->setEnabled(true);
  tasks_->clear();
  // No page reads as a list without tasks: what helps is the same (the forum reached, the user signed in).
  if (!tasks.ok() || tasks->empty()) {
    tasks_->addItem(QStringLiteral("论坛没有列出任务（请先在右边论坛登录）"));
    return;
  }
  int current = -1;
  for (const forum::ForumTask& task : tasks.value()) {
    if (task.id == signInTask()->value()) current = tasks_->count();
    tasks_->addItem(QStringLiteral("%1（编号 %2）").arg(FromUtf8(task.name)).arg(task.id), task.id);
  }
  if (current < 0) {
    tasks_->insertItem(0, QStringLiteral("编号 %1 不在论坛的任务列表中").arg(signInTask()->value()));
    current = 0;
  }
  tasks_->setCurrentIndex(current);
  tasks_->setEnabled(true);
}

void MoreSettingsDialog::ShowRecordCount() {
  // Without a way to count, the record is taken as empty, which also turns the button off.
  const std::size_t threads = record_.threads ? record_.threads() : 0;
  recordLine_->setText(QStringLiteral("回帖记录：%1 个帖子").arg(threads));
  // An empty record has nothing to forget.
  forget_->setEnabled(record_.forget && threads > 0);
}

void MoreSettingsDialog::ForgetRecord() {
  if (!record_.forget) return;
  const QString question =
      QStringLiteral("清除回帖记录？\r\n记录中的帖子可以再次回复，今天已回的帖子也不再计入每日上限。");
  // With no way to ask, nothing is forgotten: the record goes only after a Yes.
  if (!questions_.askYesNo || !questions_.askYesNo(QStringLiteral("信息："), question)) return;
  // An empty string means success; otherwise it is the reason, shown to the user.
  const std::string failure = record_.forget();
  if (!failure.empty() && questions_.showMessage)
    questions_.showMessage(QStringLiteral("信息："), QStringLiteral("回帖记录无法清除：\r\n") + FromUtf8(failure));
  // The count is read anew after a failure too, so the line and the button follow what the record
  // still holds.
  ShowRecordCount();
}

}  // namespace vantrel::ui
