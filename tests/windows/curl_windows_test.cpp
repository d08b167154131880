// libcurl as built for Windows (scripts/build-curl-windows.sh) has what the
// network layer relies on: TLS through Schannel, HTTP and HTTPS, the cookie
// engine behind a share, and requests over loopback sockets, plain and with
// TLS.
#include "net/curl_handle.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace vantrel;

// Lets unique_ptr release a share, which it does only for a pointer that is not null.
struct ShareCloser {
  void operator()(CURLSH* s) const { curl_share_cleanup(s); }
};
using Share = std::unique_ptr<CURLSH, ShareCloser>;

// Write callback for libcurl; out is the std::string given as CURLOPT_WRITEDATA. The data has no
// terminating zero, hence the append by length. Returning anything but the full byte count would
// make libcurl abort the transfer with a write error.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gives the handle's cookies one per line in the Netscape cookie file format, whose fields are
// separated by tabs with name and value last. The tests therefore search for "\tsid\tabc". libcurl
// hands the list over to the caller, so it is freed here after its strings are copied.
std::string CookieList(CURL* easy) {
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return "(no list)";
  std::string out;
  for (curl_slist* item = list; item != nullptr; item = item->next) out += std::string(item->data) + "\n";
  curl_slist_free_all(list);
  return out;
}

TEST(CurlForWindows, IsBuiltWithSchannelForHttpAndHttps) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->ssl_version, nullptr);
  EXPECT_NE(std::string(info->ssl_version).find("Schannel"), std::string::npos) << info->ssl_version;
  EXPECT_NE(info->features & CURL_VERSION_SSL, 0);
  std::string protocols;
  // The blank after each name makes the searches below exact: "http " is not found inside "https
  // ".
  for (const char* const* p = info->protocols; *p != nullptr; ++p) protocols += std::string(*p) + " ";
  EXPECT_NE(protocols.find("http "), std::string::npos) << protocols;
  EXPECT_NE(protocols.find("https "), std::string::npos) << protocols;
  const net::EasyHandle easy = net::NewEasyHandle();
  // libcurl refuses this option if a named protocol is not built in, so the return value is a
  // second check on the list above.
  EXPECT_EQ(curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https"), CURLE_OK);
}

// Cookies set on one handle of a share are listed by another.
TEST(CurlForWindows, SharesCookiesBetweenHandles) {
  net::EnsureCurlGlobal();
  // Declared before the two handles so that it is destroyed after them: libcurl does not free a
  // share that a handle still uses.
  Share share(curl_share_init());
  // Only cookies are shared. No lock functions are set, so handles on this share must stay on one
  // thread, as they do here.
  ASSERT_EQ(curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE), CURLSHE_OK);
  const net::EasyHandle writer = net::NewEasyHandle();
  const net::EasyHandle reader = net::NewEasyHandle();
  for (CURL* e : {writer.get(), reader.get()}) {
    ASSERT_EQ(curl_easy_setopt(e, CURLOPT_SHARE, share.get()), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""), CURLE_OK);
  }
  // The cookie is put in as a header line without any request, so it has to name its domain
  // itself.
  ASSERT_EQ(curl_easy_setopt(writer.get(), CURLOPT_COOKIELIST, "Set-Cookie: sid=abc; domain=forum.test; path=/"),
            CURLE_OK);
  const std::string listed = CookieList(reader.get());
  EXPECT_NE(listed.find("forum.test"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\tsid\tabc"), std::string::npos) << listed;
}

// A one-answer HTTP server on 127.0.0.1, on a port the system picks.
class OneAnswerServer {
 public:
  // Listens before it returns, so a client can connect even if the thread has not reached accept
  // yet. If a step fails, port() stays 0 and no thread starts; a test must check the port before
  // using the server.
  explicit OneAnswerServer(std::string answer) : answer_(std::move(answer)) {
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return;
    started_ = true;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port is left at zero, which asks bind for a free one; getsockname then writes the chosen
    // port into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // The thread works on this object's members through the captured pointer, so the object has to
    // stay in place until the thread is joined.
    thread_ = std::thread([this] {
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      char buffer[4096];
      int got = 0;
      // Searches all that has arrived, so a blank line split over two reads is still found.
      // Reading stops there or when recv gives zero or an error; no body is waited for, which
      // suits a GET.
      while (request_.find("\r\n\r\n") == std::string::npos && (got = recv(client, buffer, sizeof buffer, 0)) > 0) {
        request_.append(buffer, static_cast<std::size_t>(got));
      }
      send(client, answer_.data(), static_cast<int>(answer_.size()), 0);
      shutdown(client, SD_SEND);
      closesocket(client);
    });
  }
  // The order matters. Closing the listener ends an accept that no client has answered, so join
  // can return, and Winsock is released only after the thread has stopped using it.
  ~OneAnswerServer() {
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (thread_.joinable()) thread_.join();
    if (started_) WSACleanup();
  }
  int port() const { return port_; }
  // The request as it came, once the answer went out.
  const std::string& request() {
    // The join also makes request_ readable without a lock. It waits until a client has been
    // served, so call this only after a transfer; a second call finds nothing to join.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  std::string answer_;
  std::string request_;
  bool started_ = false;  // Winsock, for this server's own sockets
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
};

TEST(CurlForWindows, GetsOverLoopbackAndKeepsTheCookie) {
  OneAnswerServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nSet-Cookie: sid=xyz; Path=/\r\nConnection: close\r\n\r\nhello");
  ASSERT_NE(server.port(), 0);
  const net::EasyHandle easy = net::NewEasyHandle();
  std::string body;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/forum.php?mod=viewthread&tid=7";
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
  // Limits the whole transfer to 20 seconds, so a stuck connection fails the test instead of
  // hanging it. The option is read as a long, hence the suffix.
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
  // Has to stop the test on failure: without a connection, server.request() further down would
  // wait for a client that never came.
  ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(server.request().rfind("GET /forum.php?mod=viewthread&tid=7 HTTP/1.1\r\n", 0), 0u) << server.request();
  // The answer's cookie names no domain, so libcurl files it under the host that was asked,
  // 127.0.0.1.
  const std::string listed = CookieList(easy.get());
  EXPECT_NE(listed.find("127.0.0.1"), std::string::npos) << listed;
  EXPECT_NE(listed.find("\tsid\txyz"), std::string::npos) << listed;
}

// HTTPS against a server on loopback (scripts/tls-fixture.sh) whose certificate
// for "localhost" comes from the test's own authority. Wine's Schannel does not
// check a certificate against the system's authorities by itself, so each case
// names the authority to trust: the check is then libcurl's, through the
// system's certificate chain engine, as the name match is.
TEST(CurlForWindows, TakesOnlyTheCertificateItCanTrustOverHttps) {
  const char* folder = std::getenv("VANTREL_TLS_FOLDER");
  const char* port = std::getenv("VANTREL_TLS_PORT");
  if (folder == nullptr || port == nullptr) GTEST_SKIP() << "VANTREL_TLS_FOLDER and VANTREL_TLS_PORT are not set";
  const struct {
    const char* host;
    const char* authority;
    CURLcode result;
  } cases[] = {
      {"localhost", "ca.pem", CURLE_OK},
      {"localhost", "other-ca.pem", CURLE_PEER_FAILED_VERIFICATION},  // not from that authority
      {"127.0.0.1", "ca.pem", CURLE_PEER_FAILED_VERIFICATION},        // a name the certificate does not give
  };
  // Each case gets its own handle, so no connection made under another authority is carried over
  // and each handshake is checked afresh.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.authority);
    const net::EasyHandle easy = net::NewEasyHandle();
    std::string body;
    char error[CURL_ERROR_SIZE] = "";
    const std::string url = "https://" + std::string(c.host) + ":" + port + "/";
    const std::string authority = std::string(folder) + "/" + c.authority;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO, authority.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    // The exact code is compared, so a refused connection or a timeout does not pass for a
    // rejected certificate.
    EXPECT_EQ(curl_easy_perform(easy.get()), c.result) << error;
    // A failed verification ends the transfer before the request is sent, so Append receives
    // nothing.
    EXPECT_EQ(body, c.result == CURLE_OK ? "hello" : "");
  }
}

}  // namespace
