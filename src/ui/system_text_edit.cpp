#include "ui/system_text_edit.h"

#include "ui/box_text.h"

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
    cached_.reset();
    if (!quiet_) emit contentChanged();
  });
}

std::shared_ptr<const std::string> SystemTextEdit::SharedText() const {
  if (!cached_) cached_ = std::make_shared<const std::string>(Utf8FromBox(toPlainText()));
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

void SystemTextEdit::SetSystemText(std::string_view utf8) {
  quiet_ = true;
  setPlainText(BoxTextFromUtf8(utf8));
  quiet_ = false;
  emit contentChanged();
}

void SystemTextEdit::AppendSystemText(std::string_view utf8) {
  const QString shown = BoxTextFromUtf8(utf8);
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
