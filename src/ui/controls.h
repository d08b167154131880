#pragma once

#include <string_view>

// Every control and timer of the window, named once by its layout name (which
// control edits which setting: ui/setting_controls.h). The window gives each
// control this object name, for accessibility, the tests and the tools;
// settings.ini keys the window's own settings by it, as older versions did.
namespace vantrel::controls {

using Name = std::string_view;

inline constexpr Name kWindow = "窗口";  // the main window; its caption is the status caption

// Account panel and counters (group "论坛信息").
inline constexpr Name kAccountGroup = "分组框2";
inline constexpr Name kNameLabel = "标签5";          // 昵称 / 账号
inline constexpr Name kLevelLabel = "标签2";         // 等级
inline constexpr Name kMoneyLabel = "标签6";         // 金钱
inline constexpr Name kPointsLabel = "标签7";        // 积分
inline constexpr Name kNextLevelLabel = "标签19";    // 升级还需 ... 积分
inline constexpr Name kAccountRuleLabel = "标签8";   // a separator line
inline constexpr Name kCurrentCountLabel = "标签9";  // 当前操作次数, since start or the last rest
inline constexpr Name kTotalCountLabel = "标签10";   // 总共操作次数, since start
inline constexpr Name kErrorCountLabel = "标签18";   // 错误次数
inline constexpr Name kWaitLabel = "标签12";         // 等待时间: the countdown and the bot's status
// 待审核: replies held for moderation since start; beside 错误次数, shown from the first one on.
inline constexpr Name kHeldCountLabel = "标签_待审核";

// Settings and run buttons (group "设置").
inline constexpr Name kSettingsGroup = "分组框1";
inline constexpr Name kReplyIntervalCaption = "标签1";     // "回复速度："
inline constexpr Name kReplyIntervalBox = "编辑框1";       // 回复速度, seconds between replies
inline constexpr Name kReplyIntervalUnit = "标签15";       // "秒"
inline constexpr Name kAccountIntervalCaption = "标签13";  // "取信息："
inline constexpr Name kAccountIntervalBox = "编辑框6";     // 取信息, seconds between account-panel reads
inline constexpr Name kAccountIntervalUnit = "标签14";     // "秒"
inline constexpr Name kRestAfterCaption = "标签3";         // "操作："
inline constexpr Name kRestAfterBox = "编辑框3";           // 操作, successful replies before a rest
inline constexpr Name kRestAfterUnit = "标签16";           // "次"
inline constexpr Name kRestLengthCaption = "标签4";        // "休息："
inline constexpr Name kRestLengthBox = "编辑框4";          // 休息, rest length in seconds
inline constexpr Name kRestLengthUnit = "标签17";          // "秒"
inline constexpr Name kSettingsRuleLabel = "标签11";       // a separator line
inline constexpr Name kNoRepeatCheck = "选择框1";          // 回帖不重复: no thread twice in a run
inline constexpr Name kRandomTextCheck = "选择框2";        // 随机回复内容: random text, else list order
inline constexpr Name kRecommendCheck = "选择框3";         // 每帖点[支持]: recommend each replied thread
inline constexpr Name kSignInCheck = "选择框4";            // 每日签到: the daily sign-in task
inline constexpr Name kTrimMemoryCheck = "选择框5";        // 内存优化: give freed memory back
inline constexpr Name kStartButton = "按钮1";              // 启动
inline constexpr Name kPauseButton = "按钮2";              // 暂停

// Thread-address list (group "帖子号[n 个]").
inline constexpr Name kThreadGroup = "分组框3";
inline constexpr Name kThreadListBox = "编辑框5";       // thread addresses, one per line
inline constexpr Name kImportButton = "按钮3";          // 导入: load a list from a file
inline constexpr Name kClearListButton = "按钮4";       // 清空: empty the list
inline constexpr Name kThreadListMenu = "菜单_帖子号";  // the box's popup menu, with 读取版块...

// Reply texts (group "语言区").
inline constexpr Name kReplyGroup = "分组框4";
inline constexpr Name kReplyTextBox = "编辑框7";  // reply texts, one per line

// The forum (group "Skarvel论坛[登录]").
inline constexpr Name kBrowserGroup = "分组框6";
inline constexpr Name kBrowser = "超文本浏览框1";  // the forum, where the user signs in

inline constexpr Name kLog = "超级列表框1";  // activity log: ID, 时间, 地址, 内容, 状态

// Menus, dialogs and message boxes.
inline constexpr Name kLogMenu = "菜单";              // the log's popup menu
inline constexpr Name kTrayMenu = "菜单1";            // the tray icon's popup menu
inline constexpr Name kImportDialog = "通用对话框1";  // file dialog of 导入
inline constexpr Name kMessageBox = "信息框";         // a message with OK
inline constexpr Name kQuestionBox = "询问框";        // a Yes/No question

// 更多设置 dialog: the user's own limits and the kept reply record, opened
// from the settings group's popup menu, Ctrl+, or the tray menu.
inline constexpr Name kSettingsMenu = "菜单_设置";       // the settings group's popup menu: 更多设置...
inline constexpr Name kMoreSettingsDialog = "更多设置";  // the dialog itself
inline constexpr Name kForumAddressCaption = "更多设置_论坛地址标签";  // "论坛地址"
inline constexpr Name kForumAddressBox = "更多设置_论坛地址";          // the forum's address, kept in settings.ini
inline constexpr Name kForumAddressNote = "更多设置_论坛地址说明";     // this run's forum, or that one must be given
inline constexpr Name kMoreReadBoardsButton = "更多设置_读取版块";     // 读取版块...: opens the boards dialog
inline constexpr Name kSpreadCaption = "更多设置_间隔浮动标签";        // "每次等待随机浮动 ±"
inline constexpr Name kSpreadBox = "更多设置_间隔浮动";              // ± percent of each wait between replies, 0: off
inline constexpr Name kSpreadHint = "更多设置_间隔浮动说明";         // never shorter than the forum's own gap
inline constexpr Name kDailyCapCaption = "更多设置_每日上限标签";    // "每天最多回帖"
inline constexpr Name kDailyCapBox = "更多设置_每日上限";            // replies the forum takes a day, 0: 不限
inline constexpr Name kSignInTaskCaption = "更多设置_签到任务标签";  // "每日签到任务编号"
inline constexpr Name kSignInTaskBox = "更多设置_签到任务";          // the number of the forum's sign-in task
inline constexpr Name kReadTasksButton = "更多设置_读取任务";  // 读取论坛任务: the forum's task list, on a worker
inline constexpr Name kForumTasksBox = "更多设置_论坛任务";    // the forum's tasks by name; a pick sets the number
inline constexpr Name kRecordLabel = "更多设置_回帖记录";      // 回帖记录：N 个帖子
inline constexpr Name kForgetRecordButton = "更多设置_清除记录";   // 清除回帖记录, after a question
inline constexpr Name kMoreSettingsButtons = "更多设置_确定取消";  // OK applies both limits, Cancel nothing

// 读取版块 dialog: threads from the forum's boards, opened from the thread
// list's popup menu and from 更多设置.
inline constexpr Name kBoardsDialog = "读取版块";               // the dialog itself
inline constexpr Name kBoardsList = "读取版块_版块";            // the forum's boards by name, ticked to be read
inline constexpr Name kBoardPagesBox = "读取版块_页数";         // pages of each board
inline constexpr Name kBoardOrderBox = "读取版块_排序";         // 最新回复 (the board's own order) or 最新发帖
inline constexpr Name kBoardPinnedCheck = "读取版块_含置顶";    // 含置顶: pinned threads too
inline constexpr Name kBoardRefillCheck = "读取版块_自动重读";  // 列表用完时重新读取版块, kept in settings.ini
inline constexpr Name kBoardsReadButton = "读取版块_读取";      // 读取: the ticked boards, on a worker
inline constexpr Name kBoardsCancelButton = "读取版块_取消";    // 取消: ends a read under way
inline constexpr Name kBoardsProgress = "读取版块_进度";        // pages read of the most there could be
inline constexpr Name kBoardsStatus = "读取版块_结果";          // what was found and skipped, and why

// Parts of a numeric box's adjuster: box name + suffix.
inline constexpr Name kAdjusterSuffix = "_调节器";
inline constexpr Name kAdjusterUpSuffix = "_上";
inline constexpr Name kAdjusterDownSuffix = "_下";

// Timers.
inline constexpr Name kStartupTimer = "时钟_启动";  // one-shot, 1 s after start: load the built-in list
inline constexpr Name kTrimTimer = "时钟2";         // every 500 ms: memory trimming

}  // namespace vantrel::controls
