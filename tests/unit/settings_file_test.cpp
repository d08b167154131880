// settings.ini as the window (and later the console program) reads and
// writes it: the keys and value forms older versions wrote stay, whichever
// table declares them.
#include "files/settings_file.h"
#include "temp_folder.h"

#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace {

using vantrel::bot::SettingId;
using vantrel::files::KeptValues;

class SettingsFileTest : public TempFolder {
 protected:
  // A file of its own for each case: QSettings may take a file of the same
  // path, size and time for the one it read before.
  QString Path() const { return QString::fromStdString(folder + "/settings-" + std::to_string(file) + ".ini"); }
  int file = 0;
  void Put(const QByteArray& bytes) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  QByteArray Bytes() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

std::size_t Row(SettingId id) { return static_cast<std::size_t>(id); }

// Every key a settings file of the version before this layout held, each
// value off its first-start one, byte for byte as that version wrote it.
const QByteArray kEarlierFile =
    "[checks]\n"
    "%U9009%U62E9%U68461=true\n"
    "%U9009%U62E9%U68462=false\n"
    "%U9009%U62E9%U68463=true\n"
    "%U9009%U62E9%U68464=false\n"
    "%U9009%U62E9%U68465=true\n"
    "\n"
    "[forum]\n"
    "address=https://example.com/bbs/\n"
    "board_order=thread\n"
    "board_pages=3\n"
    "board_pinned=true\n"
    "boards=\"36,2\"\n"
    "refill=false\n"
    "\n"
    "[more]\n"
    "daily_cap=250\n"
    "sign_in_task=12\n"
    "spread_percent=15\n"
    "\n"
    "[numbers]\n"
    "%U7F16%U8F91%U68461=45\n"
    "%U7F16%U8F91%U68463=3\n"
    "%U7F16%U8F91%U68464=8\n"
    "%U7F16%U8F91%U68466=90\n"
    "\n"
    "[texts]\n"
    "%U7F16%U8F91%U68467=\"@ByteArray(\\xbb\\xd8\\xb8\\xb4\\\"q\\\"\\r\\n=second, two\\r)\"\n";

TEST_F(SettingsFileTest, AFileOfTheEarlierVersionReadsTheSameAndIsWrittenByteForByte) {
  Put(kEarlierFile);
  KeptValues read;
  ASSERT_TRUE(vantrel::files::ReadKeptSettings(Path(), &read));
  EXPECT_TRUE(read.unusable.isEmpty()) << read.unusable.join(u',').toStdString();
  const struct {
    SettingId id;
    std::string box;  // "" for another kind
    int number;       // a check's 0 or 1, a limit's value
  } expected[] = {
      {SettingId::kReplyInterval, "45", 0}, {SettingId::kAccountInterval, "90", 0},
      {SettingId::kRestAfter, "3", 0},      {SettingId::kRestLength, "8", 0},
      {SettingId::kNoRepeat, "", 1},        {SettingId::kRandomText, "", 0},
      {SettingId::kRecommend, "", 1},       {SettingId::kSignIn, "", 0},
      {SettingId::kTrimMemory, "", 1},      {SettingId::kSpread, "", 15},
      {SettingId::kDailyCap, "", 250},      {SettingId::kSignInTask, "", 12},
  };
  for (const auto& e : expected) {
    const std::size_t i = Row(e.id);
    SCOPED_TRACE(vantrel::files::KeptKey(e.id).toStdString());
    switch (vantrel::bot::kSettingTable[i].kind) {
      case vantrel::bot::SettingKind::kBox:
        ASSERT_TRUE(read.boxes[i]);
        EXPECT_EQ(read.boxes[i]->toStdString(), e.box);
        break;
      case vantrel::bot::SettingKind::kCheck:
        ASSERT_TRUE(read.checks[i]);
        EXPECT_EQ(*read.checks[i], e.number != 0);
        break;
      case vantrel::bot::SettingKind::kLimit:
        ASSERT_TRUE(read.limits[i]);
        EXPECT_EQ(*read.limits[i], e.number);
        break;
    }
  }
  ASSERT_TRUE(read.replyBytes);
  EXPECT_EQ(*read.replyBytes, QByteArray("\xBB\xD8\xB8\xB4\"q\"\r\n=second, two\r"));
  EXPECT_EQ(read.forumAddress, QStringLiteral("https://example.com/bbs/"));
  EXPECT_EQ(read.boards.boards, (std::vector<int>{36, 2}));
  EXPECT_EQ(read.boards.pages, 3);
  EXPECT_TRUE(read.boards.newestThreads);
  EXPECT_TRUE(read.boards.pinned);
  EXPECT_FALSE(read.boards.refill);

  ASSERT_TRUE(vantrel::files::WriteKeptSettings(Path(), read));
  EXPECT_EQ(Bytes().toStdString(), kEarlierFile.toStdString());
}

// The forum's values as a user may write them by hand: what is usable is
// taken, what is not keeps its first-start value and is named by its key.
TEST_F(SettingsFileTest, HandWrittenForumValuesAreTakenOrNamed) {
  const vantrel::bot::BoardSettings firsts;
  const struct {
    const char* line;
    const char* named;  // the key named as unusable; "" for none
    QString address;
    std::vector<int> boards;
    int pages;
    bool newestThreads;
    bool refill;
  } cases[] = {
      {"address=  http://127.0.0.1:8780/bbs  ", "", "http://127.0.0.1:8780/bbs", {}, firsts.pages, false, false},
      {"boards=2, 36, 2", "", "", {2, 36}, firsts.pages, false, false},
      {"boards=\"7\"", "", "", {7}, firsts.pages, false, false},
      {"boards=2,x", "forum/boards", "", {}, firsts.pages, false, false},
      {"boards=0", "forum/boards", "", {}, firsts.pages, false, false},
      {"board_pages=10", "", "", {}, 10, false, false},
      {"board_pages=1", "", "", {}, 1, false, false},
      {"board_pages=11", "forum/board_pages", "", {}, firsts.pages, false, false},
      {"board_pages=0", "forum/board_pages", "", {}, firsts.pages, false, false},
      {"board_order=reply", "", "", {}, firsts.pages, false, false},
      {"board_order=newest", "forum/board_order", "", {}, firsts.pages, false, false},
      {"refill=true", "", "", {}, firsts.pages, false, true},
      {"refill=yes", "forum/refill", "", {}, firsts.pages, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ++file;
    Put(QByteArray("[forum]\n") + c.line + "\n");
    KeptValues read;
    ASSERT_TRUE(vantrel::files::ReadKeptSettings(Path(), &read));
    QStringList named;  // the forum's and the limits' keys; the window's own are all missing here
    for (const QString& key : read.unusable)
      if (key.contains(u'/')) named << key;
    EXPECT_EQ(named, *c.named ? QStringList{QString::fromLatin1(c.named)} : QStringList());
    EXPECT_EQ(read.forumAddress, c.address);
    EXPECT_EQ(read.boards.boards, c.boards);
    EXPECT_EQ(read.boards.pages, c.pages);
    EXPECT_EQ(read.boards.newestThreads, c.newestThreads);
    EXPECT_EQ(read.boards.refill, c.refill);
  }
}

}  // namespace
