// The cost of one class-list reply: mapping it onto its record (with the credential masking of
// its log line) against a plain JSON parse of the same body.
#include "net/reply_records.h"
#include "platform/masker.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

// Measures what one large reply costs, step by step. A single JSON body is built in memory and
// shared by all the benchmarks, which parse it, map it to a record, mask it, or mask and map it in
// turn. Each one reports bytes processed as iterations times the body's size, so their throughputs
// can be compared directly.
std::string ClassListBody() {
  net::Json list = net::Json::array();
  for (int i = 1; i <= 365; ++i) {
    char id[16];
    // Ids run from l00py001 to l00py365: eight characters and the terminator, well within the 16
    // bytes.
    std::snprintf(id, sizeof id, "l00py%03d", i);
    list.push_back({{"classId", 104000 + i},
                    {"classCover", std::string("https://cdn.pelmora.example/covers/") + id + ".png"},
                    {"className", std::string("拼音第") + std::to_string(i) + "课"},
                    {"pkgName", std::string("com.vantrel.") + id},
                    {"lessions", 6},
                    {"title", "声母 b p m f 的认读与书写"},
                    {"resUrl", std::string("https://cdn.pelmora.example/lessons/") + id + "_v3.zip"},
                    {"classVersion", 3},
                    {"minSuportVersion", 10},
                    {"isUpdate", i % 7 == 0 ? 1 : 0},
                    {"playType", 1},
                    {"updateTime", 1700000000000LL + i},
                    {"classResType", "zip"},
                    {"classGameEngineType", "script"}});
  }
  // The page counts repeat the loop's 365 and must change with it. commonList holds a second copy
  // of the first lesson, wrapped with array() so that it stays a list of one.
  net::Json reply = {{"result", 1},
                     {"description", "成功"},
                     {"systemTime", 1700000000000LL},
                     {"info",
                      {{"classLockInfo", ""},
                       {"loginOrRegisterConfigInfo", net::Json::array()},
                       {"page", {{"currentPage", 1}, {"pageSize", 365}, {"totalCount", 365}}},
                       {"classList", list},
                       {"commonList", net::Json::array({list[0]})}}}};
  // Without an indent the dump is one compact line, and the Chinese text stays as UTF-8 bytes, so
  // size() counts bytes and not characters.
  return reply.dump();
}

// The body is built on the first call and kept until the process ends; later calls return the same
// string.
const std::string& Body() {
  static const std::string body = ClassListBody();
  return body;
}

void BM_PlainParse(benchmark::State& state) {
  // The parsed document is a temporary, so the time includes freeing it as well as building it.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(Body()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMicrosecond);

// ordered_json keeps an object's keys in the order they were inserted, where the default type
// sorts them; this shows what that choice costs for the same body.
void BM_PlainParseOrdered(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(Body()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_PlainParseOrdered)->Unit(benchmark::kMicrosecond);

void BM_MapClassList(benchmark::State& state) {
  for (auto _ : state) {
    auto mapped = net::MapReply<net::LessonListResponse>(Body());
    if (!mapped) state.SkipWithError(mapped.error.toStdString().c_str());
    benchmark::DoNotOptimize(mapped);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_MapClassList)->Unit(benchmark::kMicrosecond);

// The masking alone: on the body's bytes, as the client does, and on a text copy of them, as it
// did before.
void BM_MaskClassListBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::Masker::MaskUtf8(QByteArrayView(Body().data(), qsizetype(Body().size()))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_MaskClassListBytes)->Unit(benchmark::kMicrosecond);

void BM_MaskClassListText(benchmark::State& state) {
  for (auto _ : state) {
    // Three steps are timed here: decoding the UTF-8 to UTF-16, masking, and encoding the result
    // again.
    benchmark::DoNotOptimize(platform::Masker::Mask(QString::fromUtf8(Body().data(), qsizetype(Body().size()))).toUtf8());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_MaskClassListText)->Unit(benchmark::kMicrosecond);

// What the client does with the reply: the body's bytes masked by the log's masker, and mapped.
void BM_ClientReplyPathClassList(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::Masker::MaskUtf8(QByteArrayView(Body().data(), qsizetype(Body().size()))));
    // The mapping reads the original body, not the masked result, so the two costs add up without
    // one feeding the other.
    auto mapped = net::MapReply<net::LessonListResponse>(Body());
    benchmark::DoNotOptimize(mapped);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}
BENCHMARK(BM_ClientReplyPathClassList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
