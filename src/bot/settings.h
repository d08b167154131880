#pragma once

#include <memory>
#include <string>

namespace vantrel::bot {

// What the user set, as the window last published it. Numbers are the
// integer values of their boxes' texts; texts are UTF-8 with "\r\n" between
// lines. The defaults are a first start's.
struct Settings {
  int intervalSeconds = 20;         // 回复速度: between replies
  int accountIntervalSeconds = 60;  // 取信息: between reads of the account panel
  // 操作: replies before a rest, as the box's text: a rest begins when the
  // current count, written in decimal, is this text byte for byte.
  std::string restAfter = "20";
  int restSeconds = 120;  // 休息

  bool noRepeat = false;   // 回帖不重复: no thread twice in a run
  bool randomText = true;  // 随机回复内容: a random text, else the texts in list order
  bool recommend = true;   // 每帖点[支持]: recommend each replied thread
  bool signIn = true;      // 每日签到: the daily sign-in task
  bool trimMemory = true;  // 内存优化 (the window's)

  // 更多设置: limits the user sets, off by default.
  int spreadPercent = 0;  // each wait between replies drawn from the interval ± this percentage (0 to 90)
  int dailyCap = 0;       // replies the forum takes a day (counted from the kept record); 0: no cap
  int signInTask = 5;     // the number of the forum's daily sign-in task

  // Shared, so that a change of a check box copies no list.
  std::shared_ptr<const std::string> threads = std::make_shared<const std::string>();
  std::shared_ptr<const std::string> replyTexts = std::make_shared<const std::string>();
};

}  // namespace vantrel::bot
