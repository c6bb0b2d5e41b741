// Serving the start page from the compiled-in table, and the table lookup alone. The lookup
// must not allocate: this binary counts every operator new and reports the count per lookup.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "context/generated.h"
#include "oriel/assets.h"

namespace {
std::atomic<uint64_t> allocation_count{0};
}  // namespace

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replacement pair allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

void BM_GetStartPage(benchmark::State& state) {
  const oriel::EmbeddedAssets assets(solvaren::generated::kAssetTable);
  size_t bytes = 0;
  for (auto _ : state) {
    auto page = assets.get("/index.html");
    bytes += page->size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_GetStartPage);

void BM_LookupOnly(benchmark::State& state) {
  const auto& map = solvaren::generated::kAssetTable.assets;
  const uint64_t before = allocation_count.load();
  for (auto _ : state) {
    const auto* found = map.find("/index.html");
    benchmark::DoNotOptimize(found);
  }
  const uint64_t allocations = allocation_count.load() - before;
  state.counters["allocations_per_lookup"] = benchmark::Counter(
      static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  if (allocations != 0) state.SkipWithError("the lookup allocated");
}
BENCHMARK(BM_LookupOnly);

void BM_LookupMissing(benchmark::State& state) {
  const auto& map = solvaren::generated::kAssetTable.assets;
  for (auto _ : state) {
    const auto* found = map.find("/missing.html");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LookupMissing);

}  // namespace

BENCHMARK_MAIN();
