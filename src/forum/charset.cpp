#include "forum/charset.h"

#include "net/code_pages.h"
#include "net/page_text.h"

namespace vantrel::forum {

namespace {

// The one decoder of the forum's bytes: GBK pages' from code page 936, the
// others' kept as UTF-8, well formed.
std::string Decode(std::string_view bytes, bool gbk) {
  return gbk ? net::Cp936ToUtf8(net::TextFromBytes(bytes)) : net::WellFormedUtf8(bytes);
}

// The one encoder of the program's text for the forum: a GBK page's form,
// "&#N;" standing for what code page 936 lacks; an address, as it always went.
enum class Encoding { kGbkForm, kAddress };
std::string Encode(std::string_view utf8, Encoding encoding) {
  return encoding == Encoding::kGbkForm ? net::Utf8ToCp936Form(utf8) : net::Utf8ToCp936(utf8);
}

}  // namespace

bool PageIsGbk(std::string_view page) { return net::TextBetween(page, "charset=", "\" />") == "gbk"; }

std::string PageText(std::string_view bytes) {
  const std::string page = net::TextFromBytes(bytes);
  return Decode(page, PageIsGbk(page));
}

std::string AnswerText(std::string_view body, bool gbkPage) {
  const std::string answer = net::TextFromBytes(body);
  return gbkPage ? Decode(answer, true) : Decode(net::PercentDecode(answer), false);
}

std::string MessageBytes(std::string_view replyText, bool gbkPage) {
  return gbkPage ? Encode(replyText, Encoding::kGbkForm) : net::ComposedUtf8(net::TextFromBytes(replyText));
}

std::string ReadBack(std::string_view formBytes, bool gbkPage) {
  return gbkPage ? Decode(formBytes, true) : std::string(formBytes);
}

std::string ThreadAddressBytes(std::string_view address) { return Encode(address, Encoding::kAddress); }

}  // namespace vantrel::forum
