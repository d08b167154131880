#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel::forum {

// Supports one thread as the signed-in user; returns the forum's answer in
// code page 936 (empty when the request failed).
std::string RecommendThread(std::string_view forumBase, std::string_view threadAddress);

// The five values of the account panel as the forum's credit page gives them,
// in code page 936; each is empty when the page lacks its markers (signed
// out, or no answer).
struct AccountPanel {
  std::string name;
  std::string money;
  std::string points;
  std::string toNextLevel;  // points still needed for the next level
  std::string level;
};
AccountPanel ReadAccountPanel(std::string_view forumBase);

// The version that the maker's update page names; empty when the page names
// none (the site unreachable or too slow for the deadline, or the markers
// gone). The maker's site is not the forum: the request carries no cookie.
std::string PublishedVersion(std::string_view makerSite,
                             std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));

// The daily sign-in task. Apply: true when the forum said the application
// succeeded. Draw: true when the forum said the task is complete.
bool ApplySignInTask(std::string_view forumBase);
bool DrawSignInReward(std::string_view forumBase);

// The address the log rows of both task steps show.
std::string SignInTaskAddress(std::string_view forumBase);

}  // namespace vantrel::forum
