// What 回帖不重复 and the kept record add to a reply cycle's pick (a key for
// each of the ten thousand lines of the built-in list, and a look-up of
// each), and what reading the forum's own words costs on an answer and on a page.
#include "bot/reply_record.h"
#include "forum/answer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vantrel;

namespace {

constexpr int kListLines = 10234;

const std::vector<std::string>& ThreadList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l;
    for (int i = 0; i < kListLines; ++i)
      l.push_back("http://forum.example/forum.php?mod=viewthread&tid=" + std::to_string(2295529 + i) +
                  "&extra=page%3D" + std::to_string(201 + i % 300));
    return l;
  }();
  return list;
}

void BM_ThreadKeysOfTheList(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& line : ThreadList()) benchmark::DoNotOptimize(bot::ThreadKeyOf(line));
  }
  state.SetItemsProcessed(state.iterations() * kListLines);
}
BENCHMARK(BM_ThreadKeysOfTheList)->Unit(benchmark::kMillisecond);

// A pick once the list's keys are made: every line looked up in a record of N entries.
void BM_RecordLookUpsOfTheList(benchmark::State& state) {
  bot::ReplyRecord record;
  std::tm day{};
  day.tm_year = 126;
  day.tm_mday = 17;
  for (int i = 0; i < state.range(0); ++i)
    (void)record.Add(bot::RecordKind::kReplied, ThreadList()[i * 7 % kListLines], day);
  std::vector<bot::ThreadKey> keys;
  for (const std::string& line : ThreadList()) keys.push_back(bot::ThreadKeyOf(line));
  std::vector<bot::ReplyRecord::Mark> marks;
  for (auto _ : state) {
    record.MarkAll(keys, true, marks);
    benchmark::DoNotOptimize(marks.data());
  }
  state.SetItemsProcessed(state.iterations() * kListLines);
}
BENCHMARK(BM_RecordLookUpsOfTheList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ForumWords(benchmark::State& state) {
  std::string answer =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><![CDATA[<script type=\"text/javascript\" reload=\"1\">"
      "if(typeof errorhandle_fastpost=='function') {errorhandle_fastpost('抱歉，您所在的用户组每小时限制发回帖 5 "
      "个，请稍候再发表', {});}</script>]]></root>";
  if (state.range(0) > 0) {
    // A whole page without a handler: the words come from the text around the stock phrase.
    answer = "<html><head><title>提示信息</title></head><body>";
    while (answer.size() < static_cast<std::size_t>(state.range(0)))
      answer += "<div class=\"x\">一段论坛页面的文字</div>";
    answer += "<p>抱歉，指定的主题不存在或已被删除或正在被审核</p></body></html>";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(forum::ClassifyAnswerSituation(answer));
    benchmark::DoNotOptimize(forum::ForumWords(answer));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_ForumWords)->Arg(0)->Arg(200 * 1024);

}  // namespace

BENCHMARK_MAIN();
