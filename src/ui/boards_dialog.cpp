#include "ui/boards_dialog.h"

#include "bot/board_harvest.h"
#include "bot/reply_record.h"
#include "forum/boards.h"
#include "platform/workers.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/handover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel::ui {

using namespace controls;

BoardsDialog::BoardsDialog(bot::BoardSettings chosen, Hooks hooks, QWidget* parent)
    : QDialog(parent),
      hooks_(std::move(hooks)),
      chosen_(std::move(chosen)),
      boards_(new QListWidget(this)),
      pages_(new QSpinBox(this)),
      order_(new QComboBox(this)),
      pinned_(new QCheckBox(QStringLiteral("含置顶"), this)),
      refill_(new QCheckBox(QStringLiteral("列表用完时重新读取版块"), this)),
      read_(new QPushButton(QStringLiteral("读取"), this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName(ControlName(kBoardsDialog));
  setWindowTitle(QStringLiteral("读取版块"));
  ShowChoice();
  ConnectControls();
  LayOut();
  ListBoards();
}

// Each control named, and showing what the user chose last.
void BoardsDialog::ShowChoice() {
  boards_->setObjectName(ControlName(kBoardsList));
  boards_->setMinimumSize(320, 200);
  pages_->setObjectName(ControlName(kBoardPagesBox));
  pages_->setRange(bot::BoardSettings::kFewestPages, bot::BoardSettings::kMostPages);
  pages_->setValue(std::clamp(chosen_.pages, bot::BoardSettings::kFewestPages, bot::BoardSettings::kMostPages));
  pages_->setSuffix(QStringLiteral(" 页"));
  order_->setObjectName(ControlName(kBoardOrderBox));
  order_->addItem(QStringLiteral("最新回复"));
  order_->addItem(QStringLiteral("最新发帖"));
  order_->setCurrentIndex(chosen_.newestThreads ? 1 : 0);
  pinned_->setObjectName(ControlName(kBoardPinnedCheck));
  pinned_->setChecked(chosen_.pinned);
  refill_->setObjectName(ControlName(kBoardRefillCheck));
  refill_->setChecked(chosen_.refill);
  refill_->setToolTip(QStringLiteral("运行中帖子号列表用完时，程序重新读取所选版块；没有新帖时等 10 分钟再读。"));
  read_->setObjectName(ControlName(kBoardsReadButton));
  read_->setEnabled(false);
  cancel_->setObjectName(ControlName(kBoardsCancelButton));
  cancel_->setEnabled(false);
  cancel_->setAutoDefault(false);
  progress_->setObjectName(ControlName(kBoardsProgress));
  progress_->setRange(0, 1);
  progress_->setValue(0);
  status_->setObjectName(ControlName(kBoardsStatus));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
}

void BoardsDialog::ConnectControls() {
  connect(boards_, &QListWidget::itemChanged, this, &BoardsDialog::Keep);
  connect(pages_, QOverload<int>::of(&QSpinBox::valueChanged), this, &BoardsDialog::Keep);
  connect(order_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &BoardsDialog::Keep);
  connect(pinned_, &QCheckBox::toggled, this, &BoardsDialog::Keep);
  connect(refill_, &QCheckBox::toggled, this, &BoardsDialog::Keep);
  connect(read_, &QPushButton::clicked, this, &BoardsDialog::Read);
  connect(cancel_, &QPushButton::clicked, this, &BoardsDialog::Cancel);
  // The program ends: a read under way stops at its next wait, so that no worker holds the end up.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &BoardsDialog::Cancel);
}

void BoardsDialog::LayOut() {
  auto* form = new QFormLayout();
  form->addRow(QStringLiteral("每个版块读取"), pages_);
  form->addRow(QStringLiteral("排序"), order_);
  form->addRow(pinned_);
  form->addRow(refill_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
  buttons->addButton(read_, QDialogButtonBox::ActionRole);
  buttons->addButton(cancel_, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(boards_);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(buttons);
}

BoardsDialog::~BoardsDialog() { cancelled_->store(true); }

void BoardsDialog::ListBoards() {
  status_->setText(QStringLiteral("正在读取论坛的版块列表..."));
  platform::StartWorker([toDialog = HandoverWhile(this), this, base = hooks_.forumBase] {
    const forum::Result<std::vector<forum::Board>> list = forum::ReadBoardList(base);
    std::vector<std::pair<int, std::string>> boards;
    if (list.ok()) {
      for (const forum::Board& b : list.value()) boards.emplace_back(b.fid, b.name);
    }
    toDialog([this, answered = list.ok(), failure = list.ok() ? std::string() : list.why().words,
              boards = std::move(boards)] { ShowBoards(answered, failure, boards); });
  });
}

void BoardsDialog::ShowBoards(bool answered, const std::string& failure,
                              const std::vector<std::pair<int, std::string>>& boards) {
  const QSignalBlocker quiet(boards_);
  boards_->clear();
  for (const auto& [fid, name] : boards) {
    auto* item = new QListWidgetItem(QStringLiteral("%1（%2）").arg(FromUtf8(name)).arg(fid), boards_);
    item->setData(Qt::UserRole, fid);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool ticked = std::find(chosen_.boards.begin(), chosen_.boards.end(), fid) != chosen_.boards.end();
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  if (!answered) {
    status_->setText(QStringLiteral("论坛没有回应：%1").arg(FromUtf8(failure)));
  } else if (boards.empty()) {
    status_->setText(QStringLiteral("论坛首页没有列出版块（有的版块只对会员列出：请先在右边论坛登录）。"));
  } else {
    status_->setText(QStringLiteral("勾选要读取的版块，然后点“读取”。"));
  }
  read_->setEnabled(!boards.empty());
  emit boardsListed();
}

bot::BoardSettings BoardsDialog::Chosen() const {
  bot::BoardSettings chosen = chosen_;
  if (boards_->count() > 0) {
    chosen.boards.clear();
    for (int i = 0; i < boards_->count(); ++i) {
      const QListWidgetItem* item = boards_->item(i);
      if (item->checkState() == Qt::Checked) chosen.boards.push_back(item->data(Qt::UserRole).toInt());
    }
  }
  chosen.pages = pages_->value();
  chosen.newestThreads = order_->currentIndex() == 1;
  chosen.pinned = pinned_->isChecked();
  chosen.refill = refill_->isChecked();
  return chosen;
}

void BoardsDialog::Keep() {
  chosen_ = Chosen();
  if (hooks_.keep) hooks_.keep(chosen_);
}

void BoardsDialog::Read() {
  if (reading_) return;
  Keep();
  if (chosen_.boards.empty()) {
    status_->setText(QStringLiteral("请先勾选至少一个版块。"));
    return;
  }
  reading_ = true;
  read_->setEnabled(false);
  cancel_->setEnabled(true);
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  const int most = static_cast<int>(chosen_.boards.size()) * chosen_.pages;
  progress_->setRange(0, most);
  progress_->setValue(0);
  status_->setText(QStringLiteral("正在读取..."));

  const bot::BoardChoice choice = bot::ChoiceOf(chosen_);
  const bool noRepeat = hooks_.noRepeat && hooks_.noRepeat();
  platform::StartWorker([toDialog = HandoverWhile(this), this, base = hooks_.forumBase, record = hooks_.record, choice,
                         noRepeat, cancelled = cancelled_] {
    bot::HarvestHooks hooks = bot::ForumHooks(base, choice.order, [cancelled] { return cancelled->load(); });
    hooks.progress = [toDialog, this](int done, int total) {
      toDialog([this, done, total] {
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
      });
    };
    const bot::ReplyRecord nothingKept;
    const bot::Harvest harvest = bot::HarvestBoards(choice, record != nullptr ? *record : nothingKept, noRepeat, hooks);
    toDialog([this, harvest] { ShowHarvest(harvest); });
  });
}

void BoardsDialog::ShowHarvest(const bot::Harvest& harvest) {
  reading_ = false;
  read_->setEnabled(true);
  cancel_->setEnabled(false);
  QStringList lines;
  if (harvest.cancelled) lines << QStringLiteral("已取消，帖子号列表未改变。");
  QStringList skipped;
  if (harvest.skippedPinned > 0) skipped << QStringLiteral("置顶 %1 个").arg(harvest.skippedPinned);
  if (harvest.skippedNeverAgain > 0)
    skipped << QStringLiteral("已关闭、不存在或无权回复 %1 个").arg(harvest.skippedNeverAgain);
  if (harvest.skippedReplied > 0) skipped << QStringLiteral("已回复过 %1 个").arg(harvest.skippedReplied);
  if (harvest.duplicates > 0) skipped << QStringLiteral("重复 %1 个").arg(harvest.duplicates);
  if (!harvest.cancelled) {
    lines << QStringLiteral("找到 %1 个帖子，放入列表 %2 个。")
                 .arg(harvest.found)
                 .arg(static_cast<qsizetype>(harvest.addresses.size()));
    if (!skipped.isEmpty()) lines << QStringLiteral("略去：") + skipped.join(QStringLiteral("，")) + u'。';
    if (harvest.addresses.empty()) lines << QStringLiteral("没有可回复的帖子，帖子号列表未改变。");
  }
  for (const auto& [fid, why] : harvest.failures)
    lines << QStringLiteral("版块 %1 未能读完：%2").arg(fid).arg(FromUtf8(why));
  status_->setText(lines.join(u'\n'));
  if (!harvest.cancelled && !harvest.addresses.empty() && hooks_.takeList) {
    hooks_.takeList(bot::ListOf(harvest));
  }
  emit readDone();
}

void BoardsDialog::Cancel() {
  cancelled_->store(true);
  cancel_->setEnabled(false);
}

void BoardsDialog::reject() {
  Cancel();
  QDialog::reject();
}

}  // namespace vantrel::ui
