#include "bot/texts.h"

#include "forum/answer.h"

namespace vantrel::bot {

namespace {

// A fixed phrase of the forum, as its answers write it.
std::string ForumSays(forum::ReplyPhrase phrase) { return std::string(forum::PhraseText(phrase)); }

}  // namespace

std::string WaitText(Wait wait) {
  switch (wait.status) {
    case WaitStatus::kCountdown:
      return "等待时间：" + std::to_string(wait.seconds);
    case WaitStatus::kPosting:
      return "正在发帖中...";
    case WaitStatus::kPaused:
      return "等待时间：已暂停";
    case WaitStatus::kResting:
      return "等待时间：休息中";
    case WaitStatus::kAllReplied:
      return "等待时间：帖子已全部回复,已暂停";
    case WaitStatus::kNoThreadLeft:
      return "等待时间：无可回复的帖子,已暂停";
    case WaitStatus::kDailyCap:
      return "等待时间：今日已满";
    case WaitStatus::kNoThreads:
      return "等待时间：帖子号列表为空";
    case WaitStatus::kNoTexts:
      return "等待时间：回复内容为空";
    case WaitStatus::kNoTextFits:
      return "等待时间：没有符合论坛字数限制的回复内容";
    case WaitStatus::kReadingBoards:
      return "等待时间：正在读取版块...";
    case WaitStatus::kWaitingForThreads:
      return "等待时间：等待新帖";
  }
  return {};
}

std::string CaptionText(RunCaption caption, std::string_view makerHost) {
  switch (caption) {
    case RunCaption::kGoingOn:
      return "Vantrel - 启动中";
    case RunCaption::kCycleDone:
      return "Vantrel " + std::string(makerHost) + "- 启动中";
    case RunCaption::kResting:
      return "Vantrel " + std::string(makerHost) + " - 休息中";
    case RunCaption::kPaused:
      return "Vantrel - 已暂停";
    case RunCaption::kHeldBack:
      return "Vantrel - 论坛限制,等待中";
    case RunCaption::kDailyCap:
      return "Vantrel - 今日回帖已达上限,明天继续";
    case RunCaption::kForumDown:
      return "Vantrel - 论坛无法访问,等待中";
  }
  return {};
}

std::string RowContent(const LogRow& row) {
  switch (row.outcome) {
    case RowOutcome::kTaskApplied:
      return "申请每日签到任务";
    case RowOutcome::kTaskNotApplied:
      // What the forum said, else its usual words.
      return "每日签到，" + (row.words.empty() ? std::string("本期您已申请过此任务，请下期再来") : row.words);
    case RowOutcome::kRewardDrawn:
      return "领取每日签到任务";
    default:
      return row.text;
  }
}

std::string RowStatus(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kPending:
      return "";
    case RowOutcome::kReplied:
      return "回帖成功";
    case RowOutcome::kRepliedAndRecommended:
      return "回帖+支持成功";
    case RowOutcome::kRecommendedBefore:
      return "回帖成功,已支持过";
    case RowOutcome::kNotRecommended:
      return "回帖成功,支持失败";
    case RowOutcome::kUnknownError:
      return ForumSays(forum::ReplyPhrase::kUnknown);
    case RowOutcome::kTooShort:
      return ForumSays(forum::ReplyPhrase::kTooShort);
    case RowOutcome::kNotSignedIn:
      return ForumSays(forum::ReplyPhrase::kNotSignedIn);
    case RowOutcome::kTooSoon:
      return ForumSays(forum::ReplyPhrase::kTooSoon) + "20秒";  // when the forum named no gap
    case RowOutcome::kClosed:
      return ForumSays(forum::ReplyPhrase::kClosed);
    case RowOutcome::kForumRefused:
      return "论坛回答无法识别";  // an answer without words; the forum's words stand in for this
    case RowOutcome::kHeldForModeration:
      return "回复需要审核";
    case RowOutcome::kGivenUp:
      return "超时已放弃";
    case RowOutcome::kNoThreadPage:
      return "读取帖子页面失败";
    case RowOutcome::kNoReplyForm:
      return "帖子页面无回复表单";
    case RowOutcome::kForumError:
      return "论坛出错";
    case RowOutcome::kUnreachable:
      return "无法连接论坛";
    case RowOutcome::kMaybeSent:
      return "论坛未回应,回复可能已发出";
    case RowOutcome::kNoAnswer:
      return "回复无应答";
    case RowOutcome::kTaskApplied:
      return "申请成功";
    case RowOutcome::kTaskNotApplied:
      return "申请失败";
    case RowOutcome::kRewardDrawn:
      return "领取成功";
  }
  return {};
}

std::string RowStatus(const LogRow& row) {
  if (row.outcome == RowOutcome::kTooSoon && row.seconds > 0)
    return ForumSays(forum::ReplyPhrase::kTooSoon) + std::to_string(row.seconds) + "秒";
  const bool wordsName = row.outcome == RowOutcome::kForumRefused || row.outcome == RowOutcome::kHeldForModeration ||
                         row.outcome == RowOutcome::kNotSignedIn;
  return wordsName && !row.words.empty() ? row.words : RowStatus(row.outcome, row.words);
}

std::string RowStatus(RowOutcome outcome, std::string_view words) {
  // A recommendation the forum did not count says why in its words, and so does a forum in trouble.
  if ((outcome == RowOutcome::kNotRecommended || outcome == RowOutcome::kForumError) && !words.empty())
    return RowStatus(outcome) + "：" + std::string(words);
  return RowStatus(outcome);
}

std::string NoticeTitle() { return "信息："; }

std::string NoticeText(const Message& message) {
  // The forum's refusals quote its words, then say what became of the run and what the user can do.
  const std::string said = "检测到[" + (message.words.empty() ? std::string("论坛拒绝回帖") : message.words) + "]\r\n";
  switch (message.notice) {
    case Notice::kNotSignedIn:
      return "检测到[" + ForumSays(forum::ReplyPhrase::kNotSignedIn) +
             "]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料";
    case Notice::kAllReplied:
      return "帖子已全部回复,已暂停";
    case Notice::kNoThreadLeft:
      return "列表中的帖子都已回复或无法回复,已暂停";
    case Notice::kNoTextFits:
      return "没有符合论坛字数限制的回复内容,已暂停\r\n请在语言区加入长短合适的回复内容（论坛按字节计：GBK "
             "论坛一个汉字 2 "
             "字节，UTF-8 论坛 3 字节），再按[启动]";
    case Notice::kBanned:
      return said + "1.账号已被禁用或 IP 不在允许范围内，软件已暂停\r\n2.请在右边论坛确认账号状态，或联系论坛管理员";
    case Notice::kChallenge:
      return said +
             "1.论坛要求回帖时填写验证码或验证问答，软件无法代填，已暂停\r\n"
             "2.请在右边论坛手动回帖，或请论坛管理员为本账号免除验证";
    case Notice::kNewAccount:
      return said + "1.新注册的账号要等一段时间才能回帖，软件已暂停\r\n2.请到论坛所说的时间之后再按[启动]";
    case Notice::kForumPace:
      return "论坛要求两次回帖至少间隔 " + std::to_string(message.seconds) +
             " 秒，比回复速度设定的时间长；程序会按论坛的间隔回帖，等待时间显示实际的等待。";
    case Notice::kFormHashRefused:
      return said + "1.论坛连续两次拒绝了回帖表单，软件已暂停\r\n2.请在右边论坛刷新页面或重新登录，再按[启动]";
  }
  return {};
}

std::array<std::string, 5> AccountTexts(const forum::AccountPanel& panel) {
  return {"账号：" + (panel.signedOut ? std::string("未登录") : panel.name), "金钱：" + panel.money,
          "积分：" + panel.points,
          panel.toNextLevelUnknown ? std::string("升级还需：论坛未提供") : "升级还需：" + panel.toNextLevel + " 积分",
          "等级：" + panel.level};
}

std::string TotalCountText(int total) { return "总共操作次数：" + std::to_string(total); }
std::string CurrentCountText(int current) { return "当前操作次数：" + std::to_string(current); }
std::string ErrorCountText(int errors) { return "错误次数：" + std::to_string(errors); }
std::string HeldCountText(int held) { return "待审核：" + std::to_string(held); }

}  // namespace vantrel::bot
