// The yardstick for the program's CPU per reply cycle: the three requests a
// reply cycle needs (the thread page, the fast reply, the recommendation),
// with plain libcurl and plain string searches, one easy handle for the whole
// run, and nothing else: no window, no browser, no threads. With
// --page-before-recommend 1 it makes the program's four: the program fetches
// the thread page again, as HTTP/1.0, before the recommendation.
// scripts/measure.sh runs it next to the program against the same practice
// forum and sets the figures side by side.
//
//   vantrel-yardstick --base http://127.0.0.1:PORT [--cycles 30] [--interval-ms 1000]
//                     [--user NAME | --cookie TOKEN] [--first-tid N] [--page-before-recommend 1]
//
// It signs in as NAME (password "practice") unless given a session cookie,
// then runs the cycles on threads first-tid, first-tid + 1, ... (odd ones are
// GBK pages, even ones UTF-8), each with its own reply text. Its CPU
// (getrusage, user and system) counts from the first cycle to the last; the
// sign-in and libcurl's start-up are left out. Signed in, it prints
// "yardstick: N cycles begin", so that a watcher from outside (scripts/
// measure-cli.sh) knows where the cycles start. The last line is for tools:
//   yardstick-result cycles=N accepted=N recommend_answered=N cpu_ms=X user_ms=X sys_ms=X wall_s=X hwm_kb=N
#include <curl/curl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kPassword = "practice";
constexpr const char* kCookieName = "vt_auth";

struct Options {
  std::string base;
  int cycles = 30;
  int intervalMs = 1000;
  std::string user = "yardstick";
  std::string cookie;
  long firstTid = 900001;
  bool pageBeforeRecommend = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--base")
      o.base = v;
    else if (a == "--cycles")
      o.cycles = std::atoi(v);
    else if (a == "--interval-ms")
      o.intervalMs = std::atoi(v);
    else if (a == "--user")
      o.user = v;
    else if (a == "--cookie")
      o.cookie = v;
    else if (a == "--first-tid")
      o.firstTid = std::atol(v);
    else if (a == "--page-before-recommend")
      o.pageBeforeRecommend = std::string_view(v) == "1";
    else
      return false;
  }
  return !o.base.empty() && o.cycles >= 1 && o.intervalMs >= 0 && o.firstTid >= 1 && !o.user.empty();
}

// The text between the first `begin` and the next `end` after it; empty when either is missing.
std::string Between(const std::string& s, std::string_view begin, std::string_view end) {
  const std::size_t b = s.find(begin);
  if (b == std::string::npos) return {};
  const std::size_t from = b + begin.size();
  const std::size_t e = s.find(end, from);
  if (e == std::string::npos) return {};
  return s.substr(from, e - from);
}

// application/x-www-form-urlencoded: letters, digits and -_.* as they are, a blank as '+'.
std::string FormEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// The peak resident size of this program (VmHWM), in kB. Unlike getrusage's
// ru_maxrss it starts afresh at exec, so a large parent does not show in it.
long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000; }

class Client {
 public:
  Client() : easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");  // the handle's own cookie engine
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    // Trust from the system's bundle alone, as the program takes it: with the
    // folder named as well, libcurl reads the bundle again for each new TLS
    // connection, a cost that belongs to neither side.
    curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    expect_ = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, expect_);
  }
  ~Client() {
    curl_slist_free_all(expect_);
    curl_easy_cleanup(easy_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool ok() const { return easy_ != nullptr && expect_ != nullptr; }

  void SetCookie(const std::string& host, const std::string& token) {
    // Netscape format, with a domain, so that the handle sends it.
    const std::string line = host + "\tFALSE\t/\tFALSE\t0\t" + kCookieName + "\t" + token;
    curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line.c_str());
  }

  bool HasCookie() {
    curl_slist* list = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_COOKIELIST, &list);
    bool found = false;
    for (curl_slist* l = list; l != nullptr; l = l->next) {
      if (std::strstr(l->data, (std::string("\t") + kCookieName + "\t").c_str()) != nullptr) found = true;
    }
    curl_slist_free_all(list);
    return found;
  }

  // GET with HTTP/1.0 (http10) or HTTP/1.1; the body whatever the status, empty on failure.
  const std::string& Get(const std::string& url, bool http10) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    return Perform(url);
  }

  const std::string& Post(const std::string& url, const std::string& body) {
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
    return Perform(url);
  }

  long failures() const { return failures_; }

 private:
  const std::string& Perform(const std::string& url) {
    body_.clear();
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    const CURLcode r = curl_easy_perform(easy_);
    if (r != CURLE_OK) {
      ++failures_;
      std::fprintf(stderr, "yardstick: %s: %s\n", url.substr(0, url.find('?')).c_str(), curl_easy_strerror(r));
      body_.clear();
    }
    return body_;
  }

  CURL* easy_;
  curl_slist* expect_ = nullptr;
  std::string body_;
  long failures_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: vantrel-yardstick --base URL [--cycles N] [--interval-ms MS] [--user NAME | --cookie TOKEN] "
                 "[--first-tid N] [--page-before-recommend 1]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int code = 0;
  {
    Client client;
    if (!client.ok()) {
      std::fprintf(stderr, "yardstick: no libcurl handle\n");
      return 1;
    }
    if (!o.cookie.empty()) {
      const std::string host = Between(o.base + "/", "://", "/");
      client.SetCookie(host.substr(0, host.find(':')), o.cookie);
    } else {
      client.Post(o.base + "/member.php?mod=logging&action=login&loginsubmit=yes",
                  "username=" + FormEncode(o.user) + "&password=" + kPassword);
    }
    if (!client.HasCookie()) {
      std::fprintf(stderr, "yardstick: not signed in (no %s cookie)\n", kCookieName);
      return 1;
    }

    std::printf("yardstick: %d cycles begin\n", o.cycles);
    long accepted = 0, recommendAnswered = 0, scraped = 0;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < o.cycles; ++i) {
      const std::string tid = std::to_string(o.firstTid + i);
      const std::string& page = client.Get(o.base + "/forum.php?mod=viewthread&tid=" + tid, true);
      const std::string pageTid = Between(page, "tid = parseInt('", "');</script>");
      const std::string posttime = Between(page, "posttime\" value=\"", "\" />");
      const std::string formhash = Between(page, "formhash=", "\"");
      const std::string fid = Between(page, "&fid=", "\"");
      if (!pageTid.empty() && !posttime.empty() && !formhash.empty() && !fid.empty()) {
        ++scraped;
        const std::string text = "measuring run reply " + std::to_string(i + 1) + " of " + std::to_string(o.cycles) +
                                 " on thread " + pageTid;
        const std::string answer =
            client.Post(o.base + "/forum.php?mod=post&action=reply&fid=" + fid + "&tid=" + pageTid +
                            "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20",
                        "message=" + FormEncode(text) + "&posttime=" + posttime + "&formhash=" + formhash +
                            "&subject=++&connect_publish_t=0");
        if (answer.find("succeedhandle_fastpost(") != std::string::npos) {
          ++accepted;
          std::string hash = formhash;
          if (o.pageBeforeRecommend) {
            const std::string& again = client.Get(o.base + "/forum.php?mod=viewthread&tid=" + tid, true);
            hash = Between(again, "formhash=", "\"");
          }
          const std::string& said =
              client.Get(o.base + "/forum.php?mod=misc&action=recommend&do=add&tid=" + pageTid + "&hash=" + hash +
                             "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content",
                         false);
          if (!said.empty()) ++recommendAnswered;
        }
      }
      if (i + 1 < o.cycles) std::this_thread::sleep_for(std::chrono::milliseconds(o.intervalMs));
    }
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double userMs = Ms(after.ru_utime) - Ms(before.ru_utime);
    const double sysMs = Ms(after.ru_stime) - Ms(before.ru_stime);
    const double cpuMs = userMs + sysMs;
    std::printf(
        "yardstick: %d cycles in %.1f s: %ld pages with the form, %ld replies accepted, %ld recommendations answered, "
        "%ld failed requests\n",
        o.cycles, wall, scraped, accepted, recommendAnswered, client.failures());
    std::printf("yardstick: CPU %.1f ms in all, %.2f ms per accepted reply\n", cpuMs,
                accepted > 0 ? cpuMs / static_cast<double>(accepted) : 0.0);
    std::printf(
        "yardstick-result cycles=%d accepted=%ld recommend_answered=%ld cpu_ms=%.3f user_ms=%.3f sys_ms=%.3f "
        "wall_s=%.3f hwm_kb=%ld\n",
        o.cycles, accepted, recommendAnswered, cpuMs, userMs, sysMs, wall, PeakRssKb());
    if (accepted == 0) code = 1;
  }
  curl_global_cleanup();
  return code;
}
