#pragma once

// Byte and text helpers of the practice forum: charset conversion, form
// decoding, HTML escaping and the hash behind form hashes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::practice::text {

enum class Charset { Gbk, Utf8 };

const char* CharsetName(Charset c);  // "gbk" or "utf-8", as pages declare it

// UTF-8 to the charset's bytes (GBK through the windows-936-2000 converter,
// which writes '?' for what GBK cannot hold); Utf8 returns the input.
std::string FromUtf8(std::string_view utf8, Charset to);
// The charset's bytes to UTF-8; Utf8 returns the input.
std::string ToUtf8(std::string_view bytes, Charset from);

// Undoes %XX escapes and turns '+' into a blank. A '%' without two hex
// digits after it stays as it is.
std::string PercentDecode(std::string_view s);

// "a=1&b=2" as (key, raw value) pairs in order; a piece without '=' has an empty value.
std::vector<std::pair<std::string, std::string>> SplitForm(std::string_view s);
// Decoded value of the first pair named key; found tells whether there was one.
std::string FormValue(std::string_view form, std::string_view key, bool* found = nullptr);

std::string HtmlEscape(std::string_view s);

bool AllDigits(std::string_view s);  // non-empty and only ASCII digits

uint32_t Fnv1a(std::string_view s);
std::string Hex8(uint32_t v);  // eight lower-case hex digits

}  // namespace vantrel::practice::text
