#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vantrel::ui {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

// An edit box shows "\r\n" as a line break; a bare "\n" or "\r" stays inside
// its line, shown as a visible mark, and comes back as the same byte.
QString BoxTextFromUtf8(std::string_view utf8);
std::string Utf8FromBox(const QString& shown);

constexpr QChar kBareLineFeedMark{0x240A};
constexpr QChar kBareReturnMark{0x240D};

}  // namespace vantrel::ui
