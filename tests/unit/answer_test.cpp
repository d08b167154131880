// Reading the forum's answers: the page's charset, the fixed phrases in
// their order, the gap, the situations and the forum's words, and numbers.
// Pure routines: the same cases run on Linux and on Windows.
#include "forum/answer.h"
#include "forum/reply.h"
#include "net/code_pages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace vantrel;

namespace {

std::string Gbk(const char* utf8) { return net::Utf8ToCp936(utf8); }

}  // namespace

TEST(PageIsGbk, OnlyTheExactSmallLetterNameCounts) {
  EXPECT_TRUE(forum::PageIsGbk("<meta content=\"text/html; charset=gbk\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=GBK\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=utf-8\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=gbk\">"));
  EXPECT_FALSE(forum::PageIsGbk(""));
}

TEST(ClassifyReplyAnswer, EveryPhraseTheAnswerHoldsAndNoOther) {
  using enum forum::ReplyPhrase;
  auto bits = [](std::initializer_list<forum::ReplyPhrase> ps) {
    unsigned b = 0;
    for (const auto p : ps) b |= 1u << static_cast<unsigned>(p);
    return b;
  };
  const struct {
    const char* answer;
    unsigned phrases;
  } cases[] = {
      {"", 0},
      {"<root><![CDATA[非常感谢，回复发布成功，现在将转入主题页]]></root>", bits({kSuccess})},
      {"无知错误", bits({kUnknown})},
      {"抱歉，您的帖子小于 10 个字符的限制", bits({kTooShort})},
      {"抱歉，您的帖子小于 5 个字符的限制", 0},
      {"您尚未登录或完善用户资料", bits({kNotSignedIn})},
      {"抱歉，您两次发表间隔少于 15 秒，请稍候再发布", bits({kTooSoon})},
      {"本主题已关闭，无知错误", bits({kClosed, kUnknown})},
      {"回复发布成功 本主题已关闭", bits({kSuccess, kClosed})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const forum::ReplyOutcome outcome = forum::ClassifyReplyAnswer(Gbk(c.answer), true);
    EXPECT_EQ(outcome.phrases, c.phrases);
  }
  // A GBK page's answer is read in the forum's code page: UTF-8 bytes there hold no phrase.
  EXPECT_EQ(forum::ClassifyReplyAnswer("回复发布成功", true).phrases, 0u);
}

TEST(ClassifyReplyAnswer, TheGapTheForumNamesWithOrWithoutBlanks) {
  const struct {
    const char* answer;
    int seconds;
  } cases[] = {
      {"抱歉，您两次发表间隔少于 15 秒，请稍候再发表", 15},
      {"您两次发表间隔少于20秒", 20},
      {"您两次发表间隔少于　１２０　秒", 120},  // full-width blank and digits
      {"您两次发表间隔少于  7 秒", 7},
      {"您两次发表间隔少于 N 秒", 0},  // no number: none named
      {"您两次发表间隔少于", 0},
      {"您两次发表间隔少于 99999999999999 秒", 86400},  // beyond a day reads as a day
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const forum::ReplyOutcome o = forum::ClassifyReplyAnswer(Gbk(c.answer), true);
    EXPECT_TRUE(o.Has(forum::ReplyPhrase::kTooSoon));
    EXPECT_EQ(o.minGapSeconds, c.seconds);
  }
}

TEST(ClassifyReplyAnswer, AnAnswerWithoutThePhrasesGivesItsSituationAndTheForumsWords) {
  using S = forum::ReplySituation;
  const std::string longText(300, 'x');
  const struct {
    const char* what;
    std::string body;  // the answer as the forum writes it, UTF-8 here
    S situation;
    int number;
    std::string words;
  } cases[] = {
      {"error handler",
       "<?xml version=\"1.0\" encoding=\"gbk\"?><root><![CDATA[<script type=\"text/javascript\" reload=\"1\">"
       "if(typeof errorhandle_fastpost=='function') {errorhandle_fastpost('抱歉，您尚未登录，没有权限在该版块回帖', "
       "{});}</script>]]></root>",
       S::kSignedOut, 0, "抱歉，您尚未登录，没有权限在该版块回帖"},
      {"success handler, held",
       "<root><![CDATA[<script>succeedhandle_fastpost('forum.php?mod=viewthread&tid=1', '回复需要审核，请等待通过', "
       "{'tid':'1'});</script>]]></root>",
       S::kHeldForModeration, 0, "回复需要审核，请等待通过"},
      {"plain message", "<root><![CDATA[您需要先登录才能继续本操作]]></root>", S::kSignedOut, 0,
       "您需要先登录才能继续本操作"},
      {"a notice page",
       "<html><head><title>提示信息</title><script>var x = '<b>';</script></head><body><div class=\"alert_error\">"
       "<p>抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点</p></div></body></html>",
       S::kBanned, 0, "抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点"},
      {"form hash", "<root>抱歉，您的请求来路不正确或表单验证串不符，无法提交</root>", S::kFormHashRefused, 0,
       "抱歉，您的请求来路不正确或表单验证串不符，无法提交"},
      {"captcha", "errorhandle_fastpost('抱歉，验证码填写错误', {})", S::kChallenge, 0, "抱歉，验证码填写错误"},
      {"question", "errorhandle_fastpost(\"抱歉，验证问答填写错误\", {})", S::kChallenge, 0, "抱歉，验证问答填写错误"},
      {"new account, its minutes", "errorhandle_fastpost('抱歉，您在注册时间起 120 分钟后才能拥有发帖权限', {})",
       S::kNewAccount, 120, "抱歉，您在注册时间起 120 分钟后才能拥有发帖权限"},
      {"hourly cap, its count", "errorhandle_fastpost('抱歉，您所在的用户组每小时限制发回帖 5 个，请稍候再发表', {})",
       S::kHourlyCap, 5, "抱歉，您所在的用户组每小时限制发回帖 5 个，请稍候再发表"},
      {"no right", "<root>抱歉，您没有权限在该版块回帖</root>", S::kNoRight, 0, "抱歉，您没有权限在该版块回帖"},
      {"special group only", "<root>抱歉，本版块只有特定用户组可以回复</root>", S::kNoRight, 0,
       "抱歉，本版块只有特定用户组可以回复"},
      {"group may not", "<root>抱歉，您所在的用户组(禁止访问)无法进行此操作</root>", S::kNoRight, 0,
       "抱歉，您所在的用户组(禁止访问)无法进行此操作"},
      {"thread gone", "<root>抱歉，指定的主题不存在或已被删除或正在被审核</root>", S::kThreadGone, 0,
       "抱歉，指定的主题不存在或已被删除或正在被审核"},
      {"post gone", "<root>帖子不存在</root>", S::kThreadGone, 0, "帖子不存在"},
      {"censored", "<root>抱歉，您填写的内容包含不良信息而无法提交</root>", S::kTextRefused, 0,
       "抱歉，您填写的内容包含不良信息而无法提交"},
      {"shorter than 5", "<root>抱歉，您的帖子小于 5 个字符的限制</root>", S::kTextRefused, 0,
       "抱歉，您的帖子小于 5 个字符的限制"},
      {"longer than 10000", "<root>抱歉，您的帖子超过 10000 个字符的限制</root>", S::kTextRefused, 0,
       "抱歉，您的帖子超过 10000 个字符的限制"},
      {"unknown words, tags and entities gone, blanks one",
       "<html><body><h1>Service\r\n\tUnavailable</h1> <p>稍后&nbsp;再试 &amp; &#x4E00;&#27425;</p></body></html>",
       S::kNone, 0, "Service Unavailable 稍后 再试 & 一次"},
      {"script escapes", "errorhandle_x('It\\'s \\\\ 不行\\n了', {})", S::kNone, 0, "It's \\ 不行 了"},
      {"a long answer is cut", "<p>" + longText + "</p>", S::kNone, 0, std::string(99, 'x') + "…"},
      {"markup alone", "<root><![CDATA[<script>var a = 1;</script>]]></root>", S::kNone, 0, ""},
  };
  for (const auto& c : cases) {
    for (const bool gbk : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (gbk ? ", GBK page" : ", UTF-8 page"));
      // A GBK page's answer comes in code page 936; another page's in UTF-8.
      const std::string body = gbk ? Gbk(c.body.c_str()) : c.body;
      const forum::ReplyOutcome outcome = forum::ClassifyReplyAnswer(body, gbk);
      EXPECT_EQ(outcome.phrases, 0u);
      EXPECT_EQ(outcome.situation.situation, c.situation);
      EXPECT_EQ(outcome.situation.number, c.number);
      EXPECT_EQ(outcome.words, c.words);
    }
  }
  // Bytes that are no UTF-8 never reach a log cell as they came (found by fuzzing).
  EXPECT_EQ(forum::ForumWords(std::string("a\0\xED\0b", 5)), "a \uFFFD b");
  // Nor overlong forms, surrogates, or what lies past U+10FFFF; well-formed text stays as it is.
  EXPECT_EQ(forum::ForumWords("a\xC0\xAF b\xED\xA0\x80 c\xF4\x90\x80\x80 d\xF5\x80"),
            "a\uFFFD\uFFFD b\uFFFD\uFFFD\uFFFD c\uFFFD\uFFFD\uFFFD\uFFFD d\uFFFD\uFFFD");
  EXPECT_EQ(forum::ForumWords("您尚未登录\xC1\xB7"), "您尚未登录\uFFFD\uFFFD");
  EXPECT_EQ(forum::ForumWords("ok 中 \xF0\x9F\x98\x80"), "ok 中 \xF0\x9F\x98\x80");
  // The fixed phrases keep their own rows: no situation, no words.
  const forum::ReplyOutcome fixed = forum::ClassifyReplyAnswer(Gbk("您尚未登录或完善用户资料"), true);
  EXPECT_EQ(fixed.situation.situation, S::kNone);
  EXPECT_TRUE(fixed.words.empty());
}

TEST(ClassifyReplyAnswer, AUtf8PagesAnswerIsPercentDecodedAndKeepsWhatCodePage936Lacks) {
  // The forum's words as they came: a character GBK lacks is kept, a byte that is no UTF-8 reads as U+FFFD.
  const forum::ReplyOutcome words =
      forum::ClassifyReplyAnswer("errorhandle_x('%E4%B8%8D%E8%A1%8C \xF0\x9F\x98\x80 \xFF', {})", false);
  EXPECT_EQ(words.phrases, 0u);
  EXPECT_EQ(words.words, "不行 😀 \uFFFD");
  EXPECT_TRUE(forum::ClassifyReplyAnswer("%E5%9B%9E%E5%A4%8D%E5%8F%91%E5%B8%83%E6%88%90%E5%8A%9F", false)
                  .Has(forum::ReplyPhrase::kSuccess));
}

TEST(NumberAt, AsciiOrFullWidthDigitsAsManyAsFollow) {
  const struct {
    const char* text;
    std::size_t at;
    bool found;
    long long value;
    std::size_t end;
  } cases[] = {
      {"tid=2295529&x", 4, true, 2295529, 11},
      {"１２０秒", 0, true, 120, 9},
      {"3０1", 0, true, 301, 5},
      {"tid=x1", 4, false, 0, 4},
      {"", 0, false, 0, 0},
      {"5", 1, false, 0, 1},                                         // at the end
      {"\xEF\xBC", 0, false, 0, 0},                                  // a cut-off full-width digit
      {"99999999999999999999", 0, true, forum::kMaxNumber + 1, 20},  // beyond kMaxNumber reads as one more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const forum::Number n = forum::NumberAt(c.text, c.at);
    EXPECT_EQ(n.found, c.found);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.end, c.end);
  }
}
