#include "ui/log_panel.h"

#include "files/activity_log.h"
#include "files/paths.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/layout.h"
#include "ui/log_model.h"
#include "ui/log_view.h"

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

LogPanel::LogPanel(QWidget* window, const Seams& seams, QString logFolder) : QObject(window), seams_(seams) {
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

  dayLog_ = std::make_unique<files::DayLog>(files::Paths::Utf8(logFolder), LocalNow());
}

int LogPanel::AddRow(std::string_view address, std::string_view content, std::string_view status) {
  const std::tm local = LocalNow();
  const int handle = ++lastRow_;
  const long long id = dayLog_->Add(local, std::string(address), std::string(content), std::string(status));
  if (status.empty()) ids_.insert(handle, id);
  LogModel::Cells cells{QString::number(id), FromUtf8(files::LogTimeText(local)), FromUtf8(address), FromUtf8(content),
                        FromUtf8(status)};
  rows_->Append(handle, std::move(cells));
  return handle;
}

void LogPanel::SetCell(int row, int column, std::string_view text) {
  if (column < 0 || column > 4) return;
  rows_->SetCell(row, column, FromUtf8(text));
  const auto id = ids_.constFind(row);
  if (id == ids_.cend() || column < 2) return;
  dayLog_->Set(*id, column, std::string(text));
  if (column == 4) ids_.erase(id);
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
