#pragma once

#include "bot/window_port.h"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::forum {

// Supports one thread as the signed-in user; returns the forum's answer in
// code page 936 (empty when the request failed).
std::string RecommendThread(std::string_view forumBase, std::string_view threadAddress);

// Fills the account panel's five labels from the forum's credit page. `pause`
// waits the given milliseconds between the answer and the first label change.
void RefreshAccountPanel(bot::WindowPort& window, std::string_view forumBase, const std::function<void(int)>& pause);

// Asks the maker's update page for the current version; offers the download
// when the page names another version. May end the program.
void CheckForUpdate(bot::WindowPort& window, std::string_view makerSite);

// The daily sign-in task: apply once per program run, draw the reward after
// successful replies. Both write their log rows themselves.
void ApplySignInTask(bot::WindowPort& window, std::string_view forumBase);
void DrawSignInReward(bot::WindowPort& window, std::string_view forumBase);

// Code page 936 form of a text written in the source as UTF-8.
std::string Cp(std::string_view utf8);

}  // namespace vantrel::forum
