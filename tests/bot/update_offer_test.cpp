// Start-up's update check against the practice forum's maker page, with the
// window in memory answering the offer.
#include "bot/update_offer.h"
#include "fake_window.h"
#include "forum/operations.h"
#include "forum_fixture.h"

#include <string>
#include <vector>

using namespace vantrel;
using vantrel::testing::FakeWindow;
using vantrel::testing::ForumTest;

namespace {

// One start-up check: what the maker page publishes, whether the site can be reached, and whether
// the user must then be asked.
struct OfferCase {
  const char* name;
  std::string version;  // "" = a page without the markers
  bool reachable;
  bool asked;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class UpdateOffer : public ForumTest, public ::testing::WithParamInterface<OfferCase> {};

// The version text is matched without trimming: " 1.0" leads to the question although "1.0" does
// not. SiteUnreachable publishes 1.1, so only the failed fetch can explain its silence.
const OfferCase kOfferCases[] = {
    {"SameVersion", "1.0", true, false}, {"Newer", "1.1", true, true},   {"BlankBefore", " 1.0", true, true},
    {"ThirdDigit", "1.0.1", true, true}, {"NoMarkers", "", true, false}, {"SiteUnreachable", "1.1", false, false},
};

}  // namespace

// FakeWindow answers No by default, so even in the asked cases endedWith must keep its initial -1
// and no address may be opened.
TEST_P(UpdateOffer, AsksOnlyWhenThePageNamesAnotherVersionAndNoGoesOn) {
  const OfferCase& c = GetParam();
  FakeWindow window;
  Forum().SetPublishedVersion(c.version);
  const std::string site = c.reachable ? Forum().MakerUrl() : "http://127.0.0.1:1";
  bot::OfferUpdate(window, site, forum::PublishedVersion(site));
  EXPECT_EQ(window.Messages().size(), c.asked ? 1u : 0u);
  if (c.asked) {
    EXPECT_EQ(window.Messages()[0], "信息：|发现新版本,是否去官方下载？");
  }
  EXPECT_EQ(window.endedWith, -1);
  EXPECT_TRUE(window.opened.empty());
  if (c.reachable) {
    // Exactly one request means that OfferUpdate works from the version already fetched and sends
    // nothing more to the site.
    ASSERT_EQ(Forum().Requests().size(), 1u);
    EXPECT_EQ(Forum().Requests()[0].requestLine, "GET /Bypass/BYP2-3.html HTTP/1.1");
  }
}

// The case names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Pages, UpdateOffer, ::testing::ValuesIn(kOfferCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

using UpdateOfferAnswer = ForumTest;

// Signing in first matters: without a session, an empty Cookie header would prove nothing.
TEST_F(UpdateOfferAnswer, TheMakersSiteGetsNoCookieOfTheForum) {
  SignIn(FreshUser("private"));
  FakeWindow window;
  Forum().SetPublishedVersion("1.0");
  bot::OfferUpdate(window, Forum().MakerUrl(), forum::PublishedVersion(Forum().MakerUrl()));
  ASSERT_EQ(Forum().Requests().size(), 1u);
  EXPECT_EQ(Forum().Requests()[0].Header("Cookie"), "");
}

TEST_F(UpdateOfferAnswer, YesOpensTheDownloadAndEndsTheProgram) {
  FakeWindow yes;
  yes.answerYes = true;
  Forum().SetPublishedVersion("2.0");
  bot::OfferUpdate(yes, Forum().MakerUrl(), forum::PublishedVersion(Forum().MakerUrl()));
  EXPECT_EQ(yes.opened, std::vector<std::string>{Forum().MakerUrl() + "/"});
  EXPECT_EQ(yes.endedWith, 0);
}
