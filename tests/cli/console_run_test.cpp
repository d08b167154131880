// The console program run as a user runs it, against the practice forum on
// loopback: its own process, its own folders, no display and no runtime
// folder, signed in with a browser cookie database the test writes as the
// browser engine keeps it.
#include "files/activity_log.h"
#include "files/data_lock.h"
#include "files/default_replies.h"
#include "files/settings_file.h"
#include "forum_server.h"
#include "net/file_text.h"
#include "platform/files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantrel::practice::ForumServer;
using vantrel::practice::RecordedRequest;

constexpr int64_t kBrowserEpochOffset = 11644473600LL;  // the browser counts microseconds from 1601

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

class ConsoleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(forum.Start(0));
    base = forum.BaseUrl();
    token = forum.CreateSession("tester");
    env = QProcessEnvironment::systemEnvironment();
    // As cron starts it: no display, no runtime folder.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) env.remove(QString::fromUtf8(name));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
      const QString folder = home.filePath(QString::fromUtf8(name));
      ASSERT_TRUE(QDir().mkpath(folder));
      env.insert(QString::fromUtf8(name), folder);
    }
    data = home.filePath(QStringLiteral("XDG_DATA_HOME/vantrel/vantrel"));
    config = home.filePath(QStringLiteral("XDG_CONFIG_HOME/vantrel/vantrel"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/browser")));
    ASSERT_TRUE(QDir().mkpath(config));
  }
  void TearDown() override { forum.Stop(); }

  // The browser's cookie database with these rows: (host, name, value, seconds from now to expiry, encrypted).
  struct KeptCookie {
    std::string host, name, value;
    int64_t expiresIn;
    bool encrypted = false;
  };
  void KeepCookies(const std::vector<KeptCookie>& cookies) {
    const std::string file = (data + QStringLiteral("/browser/Cookies")).toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, path TEXT, "
        "expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER, encrypted_value BLOB DEFAULT '');";
    for (const KeptCookie& c : cookies) {
      const int64_t expires = (std::time(nullptr) + c.expiresIn + kBrowserEpochOffset) * 1000000;
      sql += "INSERT INTO cookies VALUES (1, '" + c.host + "', '" + c.name + "', '" + (c.encrypted ? "" : c.value) +
             "', '/', " + std::to_string(expires) + ", 0, 1, " + (c.encrypted ? "X'763130AB'" : "''") + ");";
    }
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  void SignedIn() { KeepCookies({{"127.0.0.1", "vt_auth", token, 86400}}); }

  // settings.ini as the window writes it: a 1 s interval, and what each test sets.
  vantrel::files::KeptValues Settings() {
    vantrel::files::KeptValues values;
    for (const vantrel::bot::SettingRow& row : vantrel::bot::kSettingTable) {
      const auto i = static_cast<std::size_t>(row.id);
      if (row.kind == vantrel::bot::SettingKind::kBox) values.boxes[i] = QString::number(row.first);
      if (row.kind == vantrel::bot::SettingKind::kCheck) values.checks[i] = row.first != 0;
    }
    values.boxes[static_cast<std::size_t>(vantrel::bot::SettingId::kReplyInterval)] = QStringLiteral("1");
    values.replyBytes = QByteArray::fromStdString(vantrel::net::FileBytesOf(vantrel::files::DefaultReplyTexts()));
    return values;
  }
  void Keep(const vantrel::files::KeptValues& values) {
    ASSERT_TRUE(vantrel::files::WriteKeptSettings(config + QStringLiteral("/settings.ini"), values));
  }
  void KeepList(const QByteArray& list) {
    QFile file(data + QStringLiteral("/threads.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list);
  }

  QProcess* Start(const QStringList& arguments) {
    auto* process = new QProcess;
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(VANTREL_CLI_PROGRAM), arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }
  Ran Finish(QProcess* process, int limitMs = 60000) {
    Ran ran;
    if (!process->waitForFinished(limitMs)) {
      process->kill();
      process->waitForFinished(5000);
      ADD_FAILURE() << "vantrel-cli did not end within " << limitMs << " ms";
    } else {
      ran.code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    ran.out = process->readAllStandardOutput().toStdString();
    ran.err = process->readAllStandardError().toStdString();
    delete process;
    return ran;
  }
  Ran Run(QStringList arguments, int limitMs = 60000) {
    arguments << QStringLiteral("--forum-base") << QString::fromStdString(base);
    return Finish(Start(arguments), limitMs);
  }

  std::vector<RecordedRequest> Replies() const {
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : forum.Requests())
      if (r.requestLine.rfind("POST /forum.php?mod=post&action=reply", 0) == 0) out.push_back(r);
    return out;
  }
  // The day's log file's lines after its header.
  std::vector<std::string> LogLines() const {
    const std::tm now = vantrel::platform::LocalTime(std::time(nullptr));
    QFile file(data + QStringLiteral("/logs/") + QString::fromStdString(vantrel::files::LogFileName(now)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  QString RecordText() const {
    QFile file(data + QStringLiteral("/reply-record.tsv"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir home;
  ForumServer forum;
  std::string base, token;
  QProcessEnvironment env;
  QString data, config;
};

TEST_F(ConsoleRun, PostsTheRepliesAskedForAndLogsThemOnFromTheDaysRows) {
  SignedIn();
  vantrel::files::KeptValues values = Settings();
  values.checks[static_cast<std::size_t>(vantrel::bot::SettingId::kNoRepeat)] = true;
  Keep(values);
  // The window's rows of the day came first: IDs run on from them.
  const std::tm now = vantrel::platform::LocalTime(std::time(nullptr));
  const std::string logs = (data + QStringLiteral("/logs")).toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logs)));
  ASSERT_EQ(vantrel::files::AppendLogLine(
                logs, now, vantrel::files::LogCsvLine({"7", "2027-01-03 08:00:00", base + "/x", "窗口的", "回帖成功"})),
            "");

  const Ran ran = Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("3")});
  EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
  // Three the forum took (a text it refuses as too short is an error row and does not count).
  const std::vector<vantrel::practice::AcceptedPost> posts = forum.Posts();
  ASSERT_EQ(posts.size(), 3u) << ran.out;
  for (const RecordedRequest& r : Replies()) EXPECT_NE(r.Header("Cookie").find("vt_auth=" + token), std::string::npos);
  // After the window's row: the run's rows (the daily task's and errors too), IDs from 8 on; the
  // replies' rows finished with the recommendation's outcome, and their threads in the record.
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u) << ran.out;
  std::vector<std::string> replied;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("\"" + std::to_string(7 + i) + "\",", 0), 0u) << lines[i];
    if (lines[i].find("回帖+支持成功") == std::string::npos) continue;
    const std::size_t at = lines[i].find("tid=") + 4;
    replied.push_back(lines[i].substr(at, lines[i].find_first_not_of("0123456789", at) - at));
  }
  ASSERT_EQ(replied.size(), 3u) << ran.out;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(replied[i], posts[i].tid);
    EXPECT_NE(RecordText().indexOf(QString::fromStdString(posts[i].tid)), -1);
  }
  EXPECT_NE(ran.out.find("回帖+支持成功  " + base), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("回复成功 3 次"), std::string::npos) << ran.out;

  // The next run goes on from the record: no thread twice, the task not applied again.
  const Ran again =
      Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("2"), QStringLiteral("--quiet")});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  std::set<std::string> tids;
  for (const vantrel::practice::AcceptedPost& post : forum.Posts()) tids.insert(post.tid);
  EXPECT_EQ(forum.Posts().size(), 5u);
  EXPECT_EQ(tids.size(), 5u);
  int applied = 0;
  for (const RecordedRequest& r : forum.Requests())
    applied += r.requestLine.find("mod=task&do=apply") != std::string::npos ? 1 : 0;
  EXPECT_EQ(applied, 1);
  // --quiet: the summary alone.
  EXPECT_EQ(again.out.find("回帖+支持成功"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("回复成功 2 次"), std::string::npos) << again.out;
}

TEST_F(ConsoleRun, TheForumsGapIsKeptFromOneRunToTheNext) {
  SignedIn();
  Keep(Settings());
  // The forum wants 5 s between posts, and says so when a reply comes sooner: the first run learns it.
  forum.SetMinReplyGapSeconds(5);
  const Ran first = Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("2")});
  EXPECT_EQ(first.code, 0) << first.out << first.err;
  ASSERT_EQ(forum.Posts().size(), 2u) << first.out;
  const int64_t lastTaken = Replies().back().receivedMs;
  const std::size_t before = Replies().size();
  // The next run, at once: its first reply waits out the gap after the last one taken, not its 1 s interval.
  const Ran second = Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("1")});
  EXPECT_EQ(second.code, 0) << second.out << second.err;
  ASSERT_GT(Replies().size(), before);
  EXPECT_GE(Replies()[before].receivedMs - lastTaken, 3500) << second.out;
  EXPECT_EQ(forum.Posts().size(), 3u);
}

TEST_F(ConsoleRun, WithoutASignInSaysWhichCaseAndPostsNothing) {
  Keep(Settings());
  const struct {
    const char* name;
    std::vector<KeptCookie> cookies;
    bool dropSessions;
    const char* says;
  } cases[] = {
      {"no profile", {}, false, "there is no browser profile"},
      {"another host's only", {{"other.example", "vt_auth", "x", 86400}}, false, "holds no cookie of the forum"},
      {"expired",
       {{"127.0.0.1", "vt_auth", "old", -60}, {"127.0.0.1", "lang", "zh", -60}},
       false,
       "has expired (2 of the forum's cookies"},
      {"encrypted", {{"127.0.0.1", "vt_auth", "sealed", 86400, true}}, false, "encrypted (1 cookies)"},
      {"signed out at the forum", {{"127.0.0.1", "vt_auth", "", 86400}}, true, "the forum says nobody is signed in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(data + QStringLiteral("/browser/Cookies"));
    QDir(data + QStringLiteral("/browser")).removeRecursively();
    if (!c.cookies.empty() || c.dropSessions) {
      ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/browser")));
      std::vector<KeptCookie> cookies = c.cookies;
      for (KeptCookie& k : cookies)
        if (k.value.empty()) k.value = forum.CreateSession("gone");
      KeepCookies(cookies);
      if (c.dropSessions) forum.DropSessions();
    }
    forum.ClearRequests();
    const Ran ran = Run({QStringLiteral("run")});
    EXPECT_EQ(ran.code, 3) << ran.out << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("自动登录"), std::string::npos) << ran.err;  // what to do
    EXPECT_TRUE(Replies().empty());
  }
}

TEST_F(ConsoleRun, EndsWhereTheWindowWouldWaitForTheUser) {
  SignedIn();
  const std::string thread = base + "/forum.php?mod=viewthread&tid=101";
  const struct {
    const char* name;
    QByteArray list;
    bool noTexts;
    bool noRepeatAfterOne;
    int code;
    const char* says;
  } cases[] = {
      {"an empty list", "", false, false, 5, "the thread list is empty"},
      {"no reply texts", QByteArray::fromStdString(thread), true, false, 5, "there are no reply texts"},
      {"every thread replied", QByteArray::fromStdString(thread), false, true, 5, "every thread of the list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(data + QStringLiteral("/reply-record.tsv"));
    vantrel::files::KeptValues values = Settings();
    if (c.noTexts) values.replyBytes = QByteArray();
    values.checks[static_cast<std::size_t>(vantrel::bot::SettingId::kNoRepeat)] = c.noRepeatAfterOne;
    Keep(values);
    KeepList(c.list);
    forum.ClearRequests();
    if (c.noRepeatAfterOne) {
      // The one thread gets its reply, then there is none left.
      const Ran first = Run({QStringLiteral("run"), QStringLiteral("--minutes"), QStringLiteral("1")}, 90000);
      EXPECT_EQ(first.code, c.code) << first.out << first.err;
      EXPECT_EQ(forum.Posts().size(), 1u) << first.out;
      EXPECT_NE(first.out.find(c.says), std::string::npos) << first.out;
      continue;
    }
    const Ran ran = Run({QStringLiteral("run"), QStringLiteral("--minutes"), QStringLiteral("1")}, 90000);
    EXPECT_EQ(ran.code, c.code) << ran.out << ran.err;
    EXPECT_NE(ran.out.find(c.says), std::string::npos) << ran.out;
    EXPECT_TRUE(Replies().empty());
  }
}

TEST_F(ConsoleRun, SigtermEndsItAndEveryAcceptedReplyHasItsRowAndRecord) {
  SignedIn();
  Keep(Settings());
  QProcess* process = Start({QStringLiteral("run"), QStringLiteral("--forum-base"), QString::fromStdString(base)});
  // Two replies taken (a refused one retried at once is no reply taken); the signal comes as the
  // second one's answer may still be on its way.
  for (int i = 0; i < 1500 && forum.Posts().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(forum.Posts().size(), 2u);
  const auto sent = std::chrono::steady_clock::now();
  ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
  const Ran ran = Finish(process, 10000);
  EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(6));
  // Each reply the forum took has its finished row and its record entry.
  const std::vector<std::string> lines = LogLines();
  const QString record = RecordText();
  std::size_t taken = 0;
  for (const vantrel::practice::AcceptedPost& post : forum.Posts()) {
    ++taken;
    const std::string tid = "tid=" + post.tid;
    bool logged = false;
    for (const std::string& line : lines)
      logged = logged || (line.find(tid) != std::string::npos && line.find("成功") != std::string::npos);
    EXPECT_TRUE(logged) << tid << "\n" << ran.out;
    EXPECT_NE(record.indexOf(QString::fromStdString(post.tid)), -1) << tid;
  }
  EXPECT_GE(taken, 2u) << ran.out;
  EXPECT_NE(ran.out.find("ended by a signal"), std::string::npos) << ran.out;
}

TEST_F(ConsoleRun, FilesHeldByAnotherProgramAreLeftAlone) {
  SignedIn();
  Keep(Settings());
  {
    // This process holds them, as the window would.
    vantrel::files::DataLock lock(data + QStringLiteral("/in-use.lock"));
    ASSERT_EQ(lock.Take(), vantrel::files::DataLock::Claim::kHeld);
    const Ran ran = Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("1")});
    EXPECT_EQ(ran.code, 6) << ran.out << ran.err;
    EXPECT_NE(ran.err.find("(pid " + std::to_string(QCoreApplication::applicationPid()) + ")"), std::string::npos)
        << ran.err;
    EXPECT_TRUE(Replies().empty());
    EXPECT_TRUE(LogLines().empty());
#ifdef VANTREL_WINDOW_PROGRAM
    // Nor does the window's reset of the settings touch them meanwhile.
    QProcess reset;
    reset.setProcessEnvironment(env);
    reset.start(QStringLiteral(VANTREL_WINDOW_PROGRAM), {QStringLiteral("--reset-settings")});
    ASSERT_TRUE(reset.waitForFinished(20000));
    EXPECT_EQ(reset.exitCode(), 1);
    EXPECT_NE(reset.readAllStandardError().indexOf("is using the kept files"), -1);
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/settings.ini")));
#endif
  }
  // Once they are free, the run goes on.
  const Ran ran = Run({QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("1")});
  EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
  EXPECT_EQ(forum.Posts().size(), 1u);
}

TEST_F(ConsoleRun, CommandsAndTheirMistakes) {
  SignedIn();
  const Ran status = Run({QStringLiteral("status")});
  EXPECT_EQ(status.code, 0) << status.err;
  EXPECT_NE(status.out.find("论坛：" + base + "/"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("账号：tester"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("积分："), std::string::npos) << status.out;
  EXPECT_EQ(forum.Requests().size(), 1u);  // the credit page alone
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("/in-use.lock")));

  const struct {
    QStringList arguments;
    int code;
    const char* says;
  } cases[] = {
      {{QStringLiteral("--help")}, 0, "Exit codes:"},
      {{QStringLiteral("--version")}, 0, "vantrel-cli " VANTREL_VERSION},
      {{}, 2, "no command given"},
      {{QStringLiteral("post")}, 2, "unknown command: post"},
      {{QStringLiteral("run"), QStringLiteral("--replies"), QStringLiteral("0")}, 2, "--replies takes a count"},
      {{QStringLiteral("run"), QStringLiteral("--forum-base"), QStringLiteral("ftp://x/")}, 2, "--forum-base ftp://x/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const Ran ran = Finish(Start(c.arguments));
    EXPECT_EQ(ran.code, c.code);
    EXPECT_NE((ran.out + ran.err).find(c.says), std::string::npos) << ran.out << ran.err;
  }
  // No forum anywhere: the flag, settings.ini and the build give none... the build's is the practice forum's here,
  // so an unusable kept address is what is left to show.
  vantrel::files::KeptValues values = Settings();
  values.forumAddress = QStringLiteral("not an address");
  Keep(values);
  const Ran ran = Finish(Start({QStringLiteral("run")}));
  EXPECT_EQ(ran.code, 2);
  EXPECT_NE(ran.err.find("forum/address"), std::string::npos) << ran.err;
  EXPECT_TRUE(Replies().empty());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
  QCoreApplication::setOrganizationName(QStringLiteral("vantrel"));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
