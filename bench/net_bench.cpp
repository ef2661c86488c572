// The network road on loopback, inside the private network the network tests use (tests/net/net_lab.h):
// many small requests in a row (connection reuse, per-request overhead), one large body (throughput of
// the client's thread and its body buffer), and verifying a large prehashed signature (what an update
// install costs before it touches the disk).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "net/net_lab.h"
#include "net/signing_key.h"
#include "platform/plugins/http_client.h"
#include "platform/plugins/minisign.h"

namespace {

using platform::net::HttpClient;
using platform::net::HttpClientOptions;
using platform::net::HttpRequest;
using platform::net::UrlScope;

// 64 shifted left by 20 is 67,108,864 bytes, the size of both the downloaded body and the signed
// artifact.
constexpr size_t kLargeBody = 64u << 20;
constexpr int kSmallRequests = 1000;

std::unique_ptr<HttpClient> make_client() {
  // The pattern has to cover each URL requested below, /bytes and /files/large.bin alike.
  HttpClientOptions options{.scope = UrlScope({"https://site.test/**"})};
  // Twice the large body, 128 MiB, so the 64 MiB download stays under the limit.
  options.max_body_bytes = 2 * kLargeBody;
  return std::make_unique<HttpClient>(std::move(options));
}

// On false the benchmark is already marked as skipped with the lab's error, so the caller must
// return before its timing loop.
bool lab_ready(benchmark::State& state) {
  if (net_test::Lab::get().error().empty()) return true;
  state.SkipWithError(net_test::Lab::get().error().c_str());
  return false;
}

void BM_ThousandSequentialSmallRequests(benchmark::State& state) {
  if (!lab_ready(state)) return;
  // Made once outside the loop, so connections can be reused across all requests and iterations.
  auto client = make_client();
  for (auto _ : state) {
    for (int i = 0; i < kSmallRequests; ++i) {
      // Built anew each time because the fetch takes it by move.
      HttpRequest request;
      request.url = "https://site.test/bytes?n=64";
      auto response = platform::net::fetch_blocking(*client, std::move(request));
      if (!response.ok() || response->body.size() != 64) {
        state.SkipWithError("a small request failed");
        return;
      }
    }
  }
  // Five iterations of 1000 requests count as 5000 items, which gives requests per second.
  state.SetItemsProcessed(state.iterations() * kSmallRequests);
}
// Wall time is used because this thread's CPU time would leave out its waiting for responses.
BENCHMARK(BM_ThousandSequentialSmallRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LargeBody64MiB(benchmark::State& state) {
  if (!lab_ready(state)) return;
  std::filesystem::path file = net_test::Lab::get().files_dir() / "large.bin";
  // The benchmark function can be entered more than once, and a file already written is served
  // again.
  if (!std::filesystem::exists(file)) {
    std::string bytes(kLargeBody, '\0');
    // The product is shifted before the cast keeps its low byte: index 1 gives 2654435761 >> 24 =
    // 158.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    // The temporary stream closes at the end of this statement, so the file is flushed before it
    // is requested.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  auto client = make_client();
  for (auto _ : state) {
    HttpRequest request;
    request.url = "https://site.test/files/large.bin";
    auto response = platform::net::fetch_blocking(*client, std::move(request));
    if (!response.ok() || response->body.size() != kLargeBody) {
      state.SkipWithError(response.ok() ? "short body" : response.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(response->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(BM_LargeBody64MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_VerifyPrehashed64MiB(benchmark::State& state) {
  if (!lab_ready(state)) return;
  std::filesystem::path folder = net_test::Lab::get().make_folder("bench-sign");
  net_test::SigningKey key(folder / "key");
  std::string bytes(kLargeBody, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2246822519u >> 24);
  // Signing reads the file, while the loop verifies the same bytes from memory, which keeps disk
  // reads out of the timing.
  std::ofstream(folder / "artifact", std::ios::binary) << bytes;
  std::string signature_text = key.sign(folder / "artifact", "version:4.0.0 target:linux-x86_64");
  auto public_key = platform::net::minisign::parse_public_key(key.public_key_file());
  auto signature = platform::net::minisign::parse_signature(signature_text);
  // A signing failure surfaces here as unparsable text, so the key's own error is preferred when
  // there is one.
  if (!public_key.ok() || !signature.ok()) {
    state.SkipWithError(key.error().empty() ? "cannot read the key or signature" : key.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto verified = platform::net::minisign::verify(*public_key, *signature, bytes);
    if (!verified.ok()) {
      state.SkipWithError(verified.error().c_str());
      return;
    }
  }
  // Ten iterations of 64 MiB make 640 MiB, from which the rate is computed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(BM_VerifyPrehashed64MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // The namespaces must be made before any thread starts.
  std::string failure = net_test::enter_private_network();
  // A failure is only printed; the benchmarks still start, and each asks lab_ready before doing
  // any work.
  if (!failure.empty()) std::fprintf(stderr, "no private network: %s\n", failure.c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
