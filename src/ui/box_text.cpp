/*
 * Converts UTF-8 text to what an edit box shows and back, one character at a time, so that "\r\n",
 * a bare "\n" and a bare "\r" stay distinct through the round trip.
 */
#include "ui/box_text.h"

namespace vantrel::ui {

QString BoxTextFromUtf8(std::string_view utf8) {
  const QString text = FromUtf8(utf8);
  QString shown;
  shown.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    // The pair must be tested first, and ++i steps over its "\n", or that "\n" would get a mark
    // too.
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
      shown.append(u'\n');
      ++i;
    } else if (c == u'\n') {
      shown.append(kBareLineFeedMark);
    } else if (c == u'\r') {
      shown.append(kBareReturnMark);
    } else {
      shown.append(c);
    }
  }
  return shown;
}

std::string Utf8FromBox(const QString& shown) {
  QString text;
  text.reserve(shown.size() + shown.size() / 32);
  for (const QChar c : shown) {
    if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      text.append(u"\r\n");
    } else if (c == kBareLineFeedMark) {
      text.append(u'\n');
    } else if (c == kBareReturnMark) {
      text.append(u'\r');
    } else {
      text.append(c);
    }
  }
  return ToUtf8(text);
}

}  // namespace vantrel::ui
