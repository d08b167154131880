#include "ui/thread_list_panel.h"

#include "files/kept_files.h"
#include "files/list_file.h"
#include "files/paths.h"
#include "files/thread_list.h"
#include "forum/forum_address.h"
#include "net/file_text.h"
#include "net/lines.h"
#include "platform/diagnostics.h"
#include "platform/workers.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/forum_place.h"
#include "ui/handover.h"
#include "ui/kept_settings.h"
#include "ui/layout.h"
#include "ui/message_boxes.h"
#include "ui/system_text_edit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cctype>

namespace vantrel::ui {

using namespace controls;

namespace {

// Takes the lines that are addresses of another forum than `forumBase`'s out
// of `text`, with their line ends; every other line stays as it was. The
// number taken out.
std::size_t SetAsideOtherForums(std::string& text, const std::string& forumBase) {
  const std::string forum = forum::ForumKeyOfBase(forumBase);
  auto isWebAddress = [](std::string_view line) {
    auto starts = [&](std::string_view p) {
      if (line.size() < p.size()) return false;
      for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != p[i]) return false;
      return true;
    };
    return starts("http://") || starts("https://");
  };
  std::string kept;
  std::size_t setAside = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 2;
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    if (isWebAddress(line) && forum::ForumKeyOf(line) != forum) {
      ++setAside;
    } else {
      kept.append(text, at, next - at);
    }
    at = next;
  }
  if (setAside > 0) text = std::move(kept);
  return setAside;
}

}  // namespace

ThreadListPanel::ThreadListPanel(QWidget* window, Place place, const Seams& seams, MessageBoxes& messages)
    : GroupBox(QStringLiteral("帖子号[]"), window), place_(std::move(place)), seams_(seams), messages_(messages) {
  setObjectName(ControlName(kThreadGroup));
  setAlignment(Qt::AlignHCenter);
  setGeometry(layout::Rect(kThreadGroup));
  box_ = new SystemTextEdit(this);
  box_->setObjectName(ControlName(kThreadListBox));
  box_->setGeometry(layout::Rect(kThreadListBox));
  connect(box_, &SystemTextEdit::contentChanged, this, &ThreadListPanel::ShowCount);
  // The box's own menu, with the boards' reader below it.
  box_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu* menu = box_->createStandardContextMenu(pos);
    menu->setObjectName(ControlName(kThreadListMenu));
    menu->addSeparator();
    QAction* boards = menu->addAction(QStringLiteral("读取版块..."), this, &ThreadListPanel::readBoardsRequested);
    boards->setEnabled(place_.forum->Known());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(box_->viewport()->mapToGlobal(pos));
  });

  auto* import = new QPushButton(QStringLiteral("导入"), this);
  import->setObjectName(ControlName(kImportButton));
  import->setGeometry(layout::Rect(kImportButton));
  connect(import, &QPushButton::clicked, this, [this] { platform::StartWorker([this] { Import(); }); });
  auto* clear = new QPushButton(QStringLiteral("清空"), this);
  clear->setObjectName(ControlName(kClearListButton));
  clear->setGeometry(layout::Rect(kClearListButton));
  connect(clear, &QPushButton::clicked, this, [this] { box_->SetSystemText(""); });

  // A second after start, so that the window paints first.
  startup_ = new QTimer(this);
  startup_->setObjectName(ControlName(kStartupTimer));
  startup_->setSingleShot(true);
  connect(startup_, &QTimer::timeout, this, &ThreadListPanel::Load);
  startup_->start(1000);
}

void ThreadListPanel::Load() {
  startup_->stop();
  // The worker hands the list to the window's thread and never touches the
  // window: a window closed meanwhile gets nothing.
  const QString keptFile = kept_ != nullptr ? kept_->ThreadListToLoad() : QString();
  const QString folder = place_.cacheFolder.isEmpty() ? files::Paths::CacheFolder() : place_.cacheFolder;
  const std::string base = place_.forum->OffersBuiltinList() ? place_.forum->Base().toStdString() : std::string();
  platform::StartWorker([toWindow = HandoverWhile(this), this, keptFile, folder, base] {
    const std::string text = files::StartThreadList(keptFile, base);
    std::string failure;
    if (keptFile.isEmpty() && !base.empty()) {
      QDir().mkpath(folder);
      failure = files::WriteListFile(files::Paths::Utf8(files::Paths::BuiltinListFile(folder)), net::FileBytesOf(text));
    }
    toWindow([this, text = std::move(text), fromKeptFile = !keptFile.isEmpty(), failure] {
      Loaded(text, fromKeptFile, failure);
    });
  });
}

void ThreadListPanel::Loaded(const std::string& text, bool fromKeptFile, const std::string& failure) {
  if (kept_ != nullptr) kept_->BeginListLoad();
  box_->AppendSystemText(text);
  if (kept_ != nullptr) kept_->EndListLoad(fromKeptFile);
  emit loaded();
  // The box has the list that was made, whole, whether or not its scratch copy could be kept.
  if (!failure.empty()) {
    platform::Diagnose(failure);
    messages_.Show("信息：", "帖子号列表的临时文件无法写入：\r\n" + failure);
  }
}

void ThreadListPanel::Import() {
  QString path;
  RunOnThreadOf(this, [&] {
    if (seams_.chooseImportFile) {
      path = seams_.chooseImportFile();
      return;
    }
    QFileDialog dialog(window());
    dialog.setObjectName(ControlName(kImportDialog));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("文本文件(*.txt)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) path = dialog.selectedFiles().first();
  });
  if (path.isEmpty()) return;
  std::string text = net::TextOfFile(files::ReadListFile(files::Paths::Utf8(path)));
  std::string forum;
  RunOnThreadOf(this, [&] { forum = place_.forum->Base().toStdString(); });
  const std::size_t setAside = forum.empty() ? 0 : SetAsideOtherForums(text, forum);
  RunOnThreadOf(this, [&] {
    box_->SetSystemText(text);
    if (setAside > 0) {
      messages_.ShowLater("信息：", "导入的文件中有 " + std::to_string(setAside) +
                                        " 行是其他论坛的地址，已略去；只导入当前论坛 " + forum + "/ 的地址。");
    }
  });
}

void ThreadListPanel::ForumChanged() {
  if (kept_ != nullptr && kept_->ListIsUsers()) return;
  if (kept_ != nullptr) kept_->BeginListLoad();
  box_->SetSystemText("");
  if (kept_ != nullptr) kept_->EndListLoad(false);
  Load();
}

void ThreadListPanel::TakeList(const std::string& text) { box_->SetSystemText(text); }

// Two lines with a line break after each make three blocks, the last one empty, and show as 帖子号[2
// 个].
void ThreadListPanel::ShowCount() { setTitle(QStringLiteral("帖子号[%1 个]").arg(box_->LineCount())); }

}  // namespace vantrel::ui
