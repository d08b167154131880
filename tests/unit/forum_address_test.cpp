// The forum's address as the user gives it, and the forum an address belongs to.
#include "forum/forum_address.h"
#include "forum/thread_address.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::forum;

TEST(ForumAddress, WhatTheUserTypesOrPastesIsCutBackToTheForumsFolder) {
  const struct {
    const char* typed;
    const char* kept;  // nullptr: refused
    const char* key;
  } cases[] = {
      {"https://example.com/bbs/", "https://example.com/bbs/", "example.com/bbs"},
      {"https://example.com/bbs", "https://example.com/bbs/", "example.com/bbs"},  // a last segment is a folder
      {"  HTTPS://Example.COM/bbs/forum.php?mod=forumdisplay&fid=2 ", "https://example.com/bbs/", "example.com/bbs"},
      {"https://example.com/bbs/thread-1-1-1.html", "https://example.com/bbs/", "example.com/bbs"},
      {"https://example.com/bbs/FORUM.PHP#top", "https://example.com/bbs/", "example.com/bbs"},
      {"http://example.com", "http://example.com/", "example.com"},
      {"http://example.com/forum.php", "http://example.com/", "example.com"},
      {"http://example.com//a//b//", "http://example.com/a/b/", "example.com/a/b"},  // never "//"
      {"http://127.0.0.1:8780", "http://127.0.0.1:8780/", "127.0.0.1:8780"},
      {"http://example.com:80/bbs/", "http://example.com/bbs/", "example.com/bbs"},  // the default port is no port
      {"https://example.com:443/", "https://example.com/", "example.com"},
      {"https://example.com:80/", "https://example.com:80/", "example.com:80"},
      {"http://example.com/Bbs/?x=1", "http://example.com/Bbs/", "example.com/Bbs"},  // a folder keeps its case
      {"example.com/bbs", nullptr, nullptr},
      {"ftp://example.com/", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"http://", nullptr, nullptr},
      {"http://user:secret@example.com/", nullptr, nullptr},
      {"http://exa mple.com/", nullptr, nullptr},
      {"http://论坛.example/", nullptr, nullptr},
      {"http://example.com:0/", nullptr, nullptr},
      {"http://example.com:65536/", nullptr, nullptr},
      {"http://example.com:/", nullptr, nullptr},
      {"http://example..com/", nullptr, nullptr},
      {"http://example.com/../x/", nullptr, nullptr},
      {"http://example.com/a b/", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string why;
    const std::optional<ForumAddress> a = ParseForumAddress(c.typed, &why);
    ASSERT_EQ(a.has_value(), c.kept != nullptr) << why;
    if (!a) {
      EXPECT_FALSE(why.empty());  // the user is told what is wrong
      continue;
    }
    EXPECT_EQ(a->Kept(), c.kept);
    EXPECT_EQ(a->Base() + "/", a->Kept());
    EXPECT_EQ(a->Key(), c.key);
    EXPECT_EQ(ForumKeyOfBase(a->Base()), a->Key());
    // What is kept reads back as itself.
    EXPECT_EQ(ParseForumAddress(a->Kept()), a);
  }
}

// Each fault is named in the user's words, the first one the address shows.
TEST(ForumAddress, ARefusalSaysWhatIsWrong) {
  const struct {
    const char* typed;
    const char* why;
  } cases[] = {
      {" ", "请填写论坛地址"},
      {"ftp://example.com/", "论坛地址须以 http:// 或 https:// 开头"},
      {"http://user@example.com:0/../", "论坛地址不能含用户名或密码"},
      {"https://:8080/", "论坛地址缺少主机名"},
      {"http://exa_mple.com:0/", "论坛地址的主机名只能含字母、数字、点和连字符"},
      {"http://.example.com/", "论坛地址的主机名无效"},
      {"http://example.com./", "论坛地址的主机名无效"},
      {"http://example.com:123456/a b/", "论坛地址的端口须是 1 到 65535 的数字"},
      {"http://example.com:8x/", "论坛地址的端口须是 1 到 65535 的数字"},
      {"http://example.com/./", "论坛地址的目录含有不能用的字符"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseForumAddress(c.typed, &why).has_value()) << c.typed;
    EXPECT_EQ(why, c.why) << c.typed;
  }
}

TEST(ForumAddress, EveryPageOfAForumIsThatForumAndNoOther) {
  const std::string bbs = ParseForumAddress("https://example.com/bbs/")->Key();
  for (const char* page : {
           "https://example.com/bbs/forum.php?mod=viewthread&tid=5&extra=page%3D1",
           "http://EXAMPLE.com/bbs/thread-5-1-1.html",  // http or https: one forum
           "https://example.com:443/bbs/forum-2-1.html",
           "https://example.com/bbs/home.php?mod=task&do=apply&id=5",
       }) {
    SCOPED_TRACE(page);
    EXPECT_EQ(ForumKeyOf(page), bbs);
  }
  for (const char* other : {
           "https://example.com/forum.php?mod=viewthread&tid=5",  // the host's root
           "https://example.com/bbs2/thread-5-1-1.html",
           "https://example.com/bbs/old/thread-5-1-1.html",
           "https://example.com:8443/bbs/thread-5-1-1.html",
           "https://other.example/bbs/thread-5-1-1.html",
       }) {
    SCOPED_TRACE(other);
    EXPECT_NE(ForumKeyOf(other), bbs);
  }
  // The record keeps its keys in tab-separated lines: a folder's blank cannot split one.
  EXPECT_EQ(ForumKeyOf("http://h/a\tb/thread-1-1-1.html"), "h/a%09b");
}

TEST(ThreadAddress, OneThreadInEitherFormUnderAFolder) {
  const std::optional<ThreadAddress> plain =
      ThreadAddress::Parse("https://example.com/bbs/forum.php?mod=viewthread&tid=7&extra=page%3D2");
  const std::optional<ThreadAddress> rewritten = ThreadAddress::Parse("https://example.com/bbs/thread-7-3-2.html");
  ASSERT_TRUE(plain && rewritten);
  EXPECT_EQ(plain->forum, "example.com/bbs");
  EXPECT_EQ(plain->forum, rewritten->forum);
  EXPECT_EQ(plain->tid, rewritten->tid);
  // A board's address in either form names no thread.
  EXPECT_FALSE(ThreadAddress::Parse("https://example.com/bbs/forum.php?mod=forumdisplay&fid=2"));
  EXPECT_FALSE(ThreadAddress::Parse("https://example.com/bbs/forum-2-1.html"));
}
