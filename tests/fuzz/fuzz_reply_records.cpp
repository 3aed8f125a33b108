// The reply mapping of every reply record: the first byte picks the record, the rest is the body.
// A body that maps must write back to JSON that maps again to the same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/reply_records.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The one call from reply text to record; everything else here works on its result.
template <class T>
net::Mapped<T> Map(std::string_view body) {
  return net::MapReply<T>(body);
}

template <class T>
void RoundTrip(std::string_view body) {
  const net::Mapped<T> first = Map<T>(body);
  if (!first) return;
  const std::string written = net::ToJson(*first.value).dump();
  const net::Mapped<T> second = Map<T>(written);
  if (!second) pelmora::fuzz::Violated("a written record does not map again");
  if (net::ToJson(*second.value).dump() != written) pelmora::fuzz::Violated("a record maps back to another record");
}

using RoundTripFn = void (*)(std::string_view);
constexpr RoundTripFn kRecords[] = {
    RoundTrip<net::Response>,
    RoundTrip<net::LoginResponse>,
    RoundTrip<net::GetClassProgressResponse>,
    RoundTrip<net::TouristsResponse>,
    RoundTrip<net::GoldInfoResponse>,
    RoundTrip<net::CSWxCodeResponse>,
    RoundTrip<net::PageInfoResponse>,
    RoundTrip<net::CheckVersionResponse>,
    RoundTrip<net::ApplePayStatusResponse>,
    RoundTrip<net::PopupResponse>,
    RoundTrip<net::LessonListResponse>,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % std::size(kRecords);
  kRecords[pick](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
