// Throughput of the text routines on a forum-sized page and a reply-sized text,
// next to memcpy of the same bytes (the limit they can approach).
#include "net/code_pages.h"
#include "net/page_text.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace vantrel::net;

namespace {

// A thread page as the forum serves it in UTF-8: markup, Chinese posts, a few escapes.
std::string Utf8Page(std::size_t size) {
  const std::string chunk =
      "<div class=\"pct\"><table cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"t_f\" id=\"postmessage_1\">"
      "\xE8\xBF\x99\xE4\xB8\xAA\xE5\xB8\x96\xE5\xAD\x90\xE5\x86\x99\xE5\xBE\x97\xE4\xB8\x8D\xE9\x94\x99\xEF\xBC\x8C"
      "\xE6\x94\xAF\xE6\x8C\x81\xE4\xB8\x80\xE4\xB8\x8B\xE6\xA5\xBC\xE4\xB8\xBB"
      "</td></tr></table></div><a href=\"forum.php?mod=viewthread&amp;tid=2295529&amp;extra=page%3D201\">"
      "\xE4\xB8\x8B\xE4\xB8\x80\xE9\xA1\xB5</a> <span style=\"width:100%\">100%</span>\r\n";
  std::string page = "<!DOCTYPE html><html><head><meta charset=utf-8 /></head><body>";
  while (page.size() < size) page += chunk;
  page.resize(size);
  return page;
}

std::string GbkText(std::size_t size) { return Utf8ToCp936(Utf8Page(size)); }

const std::string& Page() {
  static const std::string page = Utf8Page(200 * 1024);
  return page;
}
const std::string& GbkPage() {
  static const std::string page = GbkText(200 * 1024);
  return page;
}
const std::string& ReplyAnswer() {
  static const std::string answer = Utf8Page(1024);
  return answer;
}
const std::string& Reply() {
  static const std::string reply = GbkText(1024);
  return reply;
}

void Bytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_Memcpy(benchmark::State& state, const std::string& in) {
  std::string out(in.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Bytes(state, in.size());
}

// An answer to a UTF-8 page as it is read: its escapes undone, its UTF-8 made well formed.
void BM_PercentDecodeUtf8(benchmark::State& state, const std::string& in) {
  for (auto _ : state) benchmark::DoNotOptimize(WellFormedUtf8(PercentDecode(in)));
  Bytes(state, in.size());
}

void BM_TextBetweenLastMarker(benchmark::State& state, const std::string& in) {
  // A marker near the end: the whole page is scanned.
  std::string page = in;
  page += "tid = parseInt('4219338');</script>";
  for (auto _ : state) benchmark::DoNotOptimize(TextBetween(page, "tid = parseInt('", "');</script>"));
  Bytes(state, page.size());
}

void BM_FormEncodeGbk(benchmark::State& state, const std::string& in) {
  for (auto _ : state) benchmark::DoNotOptimize(FormEncodeGbk(in));
  Bytes(state, in.size());
}

// A code page 936 text as a UTF-8 page's form carries it.
void BM_FormEncodeUtf8(benchmark::State& state, const std::string& in) {
  for (auto _ : state) benchmark::DoNotOptimize(FormEncodeGbk(Cp936ToUtf8(in)));
  Bytes(state, in.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_Memcpy, page_200k, Page());
BENCHMARK_CAPTURE(BM_PercentDecodeUtf8, page_200k, Page());
BENCHMARK_CAPTURE(BM_TextBetweenLastMarker, gbk_page_200k, GbkPage());
BENCHMARK_CAPTURE(BM_FormEncodeGbk, gbk_page_200k, GbkPage());
BENCHMARK_CAPTURE(BM_FormEncodeUtf8, gbk_page_200k, GbkPage());
BENCHMARK_CAPTURE(BM_Memcpy, reply_1k, Reply());
BENCHMARK_CAPTURE(BM_PercentDecodeUtf8, answer_1k, ReplyAnswer());
BENCHMARK_CAPTURE(BM_TextBetweenLastMarker, reply_1k, Reply());
BENCHMARK_CAPTURE(BM_FormEncodeGbk, reply_1k, Reply());
BENCHMARK_CAPTURE(BM_FormEncodeUtf8, reply_1k, Reply());

BENCHMARK_MAIN();
