#pragma once

#include <string>
#include <string_view>

// The forum's edge: its pages and answers come in GBK (code page 936) or
// UTF-8, and its forms go out in the page's charset. Here alone the forum's
// bytes are decoded and the program's text encoded for it; everything else
// in the forum layer reads and writes UTF-8.
namespace vantrel::forum {

// True only when the page's charset text is exactly "gbk".
bool PageIsGbk(std::string_view page);

// A page's text in UTF-8, by the charset the page declares: a GBK page
// decoded from code page 936, any other as it came. Up to the first zero
// byte; a byte that is no character of its charset becomes U+FFFD.
std::string PageText(std::string_view bytes);

// An answer to a request made from a page, in UTF-8: a GBK page's decoded
// from code page 936, any other page's percent-decoded from UTF-8.
std::string AnswerText(std::string_view body, bool gbkPage);

// The reply text as the form carries it in the page's charset: to a UTF-8
// page its UTF-8 bytes, composed, to a GBK page its code page 936 bytes with
// "&#N;" for each character GBK lacks, as a browser's form sends it.
std::string MessageBytes(std::string_view replyText, bool gbkPage);
// What the page reads back of a form's bytes (MessageBytes), in UTF-8.
std::string ReadBack(std::string_view formBytes, bool gbkPage);

// A thread's address as the program has always sent it for its page, in
// code page 936 (the page's charset is not known before it is read).
std::string ThreadAddressBytes(std::string_view address);

}  // namespace vantrel::forum
