#include "ui/system_text_edit.h"

#include "ui/cp936.h"

#include <QKeyEvent>
#include <QMimeData>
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
    cacheValid_ = false;
    if (!quiet_) emit contentChanged();
  });
}

std::string SystemTextEdit::SystemText() const {
  if (!cacheValid_) {
    cached_ = SystemTextFromBox(toPlainText());
    cacheValid_ = true;
  }
  return cached_;
}

void SystemTextEdit::keyPressEvent(QKeyEvent* event) {
  // Shift+Return would put a line separator inside the paragraph; every line
  // break the user types is a "\r\n" between two lines.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text());
    QPlainTextEdit::keyPressEvent(&plain);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void SystemTextEdit::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // Pasted line and paragraph separators become ordinary line breaks, so the
  // box shows, counts and gives back the same lines.
  QString text = source->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  text.replace(QChar::ParagraphSeparator, u'\n');
  textCursor().insertText(text);
  ensureCursorVisible();
}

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
