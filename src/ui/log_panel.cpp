#include "ui/log_panel.h"

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "files/activity_log.h"
#include "ui/layout.h"
#include "ui/log_model.h"
#include "ui/log_view.h"
#include "ui/paths.h"

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QWidget>

#include <string>
#include <vector>

namespace vantrel::ui {

using namespace controls;

namespace {

std::tm LocalNow() { return platform::LocalTime(std::time(nullptr)); }

}  // namespace

LogPanel::LogPanel(QWidget* window, const Seams& seams, QString logFolder)
    : QObject(window), seams_(seams), folder_(std::move(logFolder)) {
  view_ = new LogView(window);
  view_->setObjectName(ControlName(kLog));
  view_->setGeometry(layout::Rect(kLog));
  rows_ = new LogModel(kRowLimit,
                       {QStringLiteral("ID"), QStringLiteral("时间"), QStringLiteral("地址"), QStringLiteral("内容"),
                        QStringLiteral("状态")},
                       view_);
  view_->setModel(rows_);
  const int widths[] = {40, 100, 400, 240, 180};
  for (int i = 0; i < LogModel::kColumns; ++i) view_->setColumnWidth(i, widths[i]);

  menu_ = new QMenu(ControlName(kLogMenu), window);
  menu_->setObjectName(ControlName(kLogMenu));
  menu_->addAction(QStringLiteral("打开回帖地址"), this, [this] { OpenSelectedAddress(); });
  menu_->addAction(QStringLiteral("删除"), this, [this] { DeleteSelectedRow(); });
  menu_->addAction(QStringLiteral("清空"), this, [this] { Clear(); });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { menu_->popup(view_->viewport()->mapToGlobal(pos) + QPoint(3, 3)); });

  if (!folder_.isEmpty()) {
    const std::string folder = Paths::Utf8(folder_);
    files::MendLastLogFile(folder);
    lastId_ = files::LastLogId(folder, LocalNow());
  }
}

int LogPanel::AddRow(std::string_view address, std::string_view content, std::string_view status) {
  const std::tm local = LocalNow();
  const int handle = ++lastRow_;
  // IDs count on through deletions, 清空 and restarts: the day's file never repeats one.
  LogModel::Cells cells{QString::number(++lastId_), FromUtf8(files::LogTimeText(local)), FromUtf8(address), FromUtf8(content),
                        FromUtf8(status)};
  if (!folder_.isEmpty()) {
    UnfinishedRow& kept = unfinished_[handle];
    kept.time = local;
    kept.cells[0] = cells[0];
    kept.cells[1] = QString::fromUtf8(files::LogFileTime(local));
    for (int column = 2; column < LogModel::kColumns; ++column) kept.cells[column] = cells[column];
  }
  rows_->Append(handle, std::move(cells));
  if (!folder_.isEmpty() && !status.empty()) KeepRow(handle);
  return handle;
}

void LogPanel::SetCell(int row, int column, std::string_view text) {
  if (column < 0 || column > 4) return;
  const QString cell = FromUtf8(text);
  rows_->SetCell(row, column, cell);
  auto unfinished = unfinished_.find(row);
  if (unfinished == unfinished_.end() || column < 2) return;
  unfinished->cells[column] = cell;
  if (column == 4) KeepRow(row);
}

void LogPanel::KeepRow(int row) {
  const UnfinishedRow done = unfinished_.take(row);  // each row goes to the file once
  std::vector<std::string> fields;
  for (const QString& cell : done.cells) fields.push_back(cell.toStdString());
  const std::string folder = Paths::Utf8(folder_);
  std::string failure;
  if (!Paths::MakePrivateFolder(folder_)) {
    failure = "cannot make the log folder " + folder;
  } else {
    failure = files::AppendLogLine(folder, done.time, files::LogCsvLine(fields));
  }
  // The row stays in the window either way; a disk that stays full is said once, not once a row.
  if (!failure.empty() && !failing_) platform::Diagnose(failure);
  failing_ = !failure.empty();
}

int LogPanel::SelectedRow() const {
  const QModelIndexList selected = view_->selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void LogPanel::OpenSelectedAddress() {
  const int row = SelectedRow();
  if (row >= 0) OpenWebAddress(seams_, ToUtf8(rows_->Cell(row, 2)));
}

void LogPanel::DeleteSelectedRow() {
  const int row = SelectedRow();
  if (row >= 0) rows_->Remove(row);
}

void LogPanel::Clear() {
  rows_->Clear();
  emit cleared();
}

}  // namespace vantrel::ui
