#include "ui/system_text_edit.h"

#include "ui/cp936.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vantrel::ui {

SystemTextEdit::SystemTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!quiet_) emit contentChanged();
  });
}

std::string SystemTextEdit::SystemText() const { return SystemTextFromBox(toPlainText()); }

void SystemTextEdit::SetSystemText(std::string_view cp936) {
  quiet_ = true;
  setPlainText(BoxTextFromSystem(cp936));
  quiet_ = false;
  emit contentChanged();
}

void SystemTextEdit::AppendSystemText(std::string_view cp936) {
  const QString shown = BoxTextFromSystem(cp936);
  quiet_ = true;
  if (document()->isEmpty()) {
    setPlainText(shown);
    moveCursor(QTextCursor::End);
  } else {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    cursor.insertText(shown);
  }
  ensureCursorVisible();
  quiet_ = false;
  emit contentChanged();
}

int SystemTextEdit::LineCount() const {
  // Every block but an empty last one is a line: a trailing line break adds
  // none and an empty box has none.
  const QTextDocument* doc = document();
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

}  // namespace vantrel::ui
