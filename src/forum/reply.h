#pragma once

#include <string>
#include <string_view>

namespace vantrel::forum {

// True only when the page's charset text is exactly "gbk".
bool PageIsGbk(std::string_view page);

// Posts one reply through the forum's fast-reply call as the signed-in user
// and returns the forum's answer in code page 936 (empty when none came).
std::string PostReply(std::string_view forumBase, std::string_view threadAddress, std::string_view replyText);

}  // namespace vantrel::forum
