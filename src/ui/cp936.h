#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vantrel::ui {

QString FromCp936(std::string_view text);
std::string ToCp936(const QString& text);

// An edit box shows "\r\n" as a line break; a bare "\n" or "\r" stays inside
// its line, shown as a visible mark, and comes back as the same byte.
QString BoxTextFromSystem(std::string_view cp936);
std::string SystemTextFromBox(const QString& shown);

constexpr QChar kBareLineFeedMark{0x240A};
constexpr QChar kBareReturnMark{0x240D};

}  // namespace vantrel::ui
