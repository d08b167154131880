/*
 * Converts between code page 936 bytes and QString by way of UTF-8, and between such bytes and the
 * text of an edit box. The box functions decode before they look at line ends, and encode only
 * after the line ends are restored, so their loops compare whole characters and not bytes.
 */
#include "ui/cp936.h"

#include "net/text.h"

namespace vantrel::ui {

QString FromCp936(std::string_view text) {
  const std::string utf8 = net::Cp936ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp936(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return net::Utf8ToCp936(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString BoxTextFromSystem(std::string_view cp936) {
  const QString text = FromCp936(cp936);
  QString shown;
  shown.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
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

std::string SystemTextFromBox(const QString& shown) {
  QString text;
  // Each line break grows by one character; 3200 characters reserve 3300, and a text with more
  // breaks simply grows further.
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
  return ToCp936(text);
}

}  // namespace vantrel::ui
