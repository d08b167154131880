#include "ui/bot_texts.h"

namespace vantrel::ui {

using bot::RowOutcome;
using bot::WaitStatus;

std::string WaitText(bot::Wait wait) {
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
    case WaitStatus::kNoThreads:
      return "等待时间：帖子号列表为空";
    case WaitStatus::kNoTexts:
      return "等待时间：回复内容为空";
  }
  return {};
}

std::string CaptionText(bot::RunCaption caption, std::string_view makerHost) {
  switch (caption) {
    case bot::RunCaption::kGoingOn:
      return "Vantrel - 启动中";
    case bot::RunCaption::kCycleDone:
      return "Vantrel " + std::string(makerHost) + "- 启动中";
    case bot::RunCaption::kResting:
      return "Vantrel " + std::string(makerHost) + " - 休息中";
    case bot::RunCaption::kPaused:
      return "Vantrel - 已暂停";
  }
  return {};
}

std::string RowContent(const bot::LogRow& row) {
  switch (row.outcome) {
    case RowOutcome::kTaskApplied:
      return "申请每日签到任务";
    case RowOutcome::kTaskNotApplied:
      return "每日签到，本期您已申请过此任务，请下期再来";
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
    case RowOutcome::kUnknownError:
      return "无知错误";
    case RowOutcome::kTooShort:
      return "您的帖子小于 10 个字符的限制";
    case RowOutcome::kNotSignedIn:
      return "您尚未登录或完善用户资料";
    case RowOutcome::kTooSoon:
      return "您两次发表间隔少于20秒";  // whatever gap the forum named
    case RowOutcome::kClosed:
      return "本主题已关闭";
    case RowOutcome::kGivenUp:
      return "超时已放弃";
    case RowOutcome::kNoThreadPage:
      return "读取帖子页面失败";
    case RowOutcome::kNoReplyForm:
      return "帖子页面无回复表单";
    case RowOutcome::kTaskApplied:
      return "申请成功";
    case RowOutcome::kTaskNotApplied:
      return "申请失败";
    case RowOutcome::kRewardDrawn:
      return "领取成功";
  }
  return {};
}

std::string NoticeTitle() { return "信息："; }

std::string NoticeText(bot::Notice notice) {
  switch (notice) {
    case bot::Notice::kNotSignedIn:
      return "检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料";
    case bot::Notice::kAllReplied:
      return "帖子已全部回复,已暂停";
  }
  return {};
}

std::string TotalCountText(int total) { return "总共操作次数：" + std::to_string(total); }
std::string CurrentCountText(int current) { return "当前操作次数：" + std::to_string(current); }
std::string ErrorCountText(int errors) { return "错误次数：" + std::to_string(errors); }

}  // namespace vantrel::ui
