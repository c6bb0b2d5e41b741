// Access control: one access check, allowed and refused, and the build of the whole
// application context, whose grant patterns are compiled while it is built.
#include <benchmark/benchmark.h>

#include "context/build_app_context.h"
#include "context/generated.h"

namespace {

using oriel::acl::PageOrigin;
using oriel::acl::RuntimeAuthority;

// Built once on first use and shared by every access-check benchmark, so their timed loops exclude
// building manifests and grants.
const RuntimeAuthority& authority() {
  static const RuntimeAuthority instance(solvaren::generated::build_manifest_map(),
                                         solvaren::generated::build_resolved_grants());
  return instance;
}

// Times resolve_access for one key with "main" and an empty string; the decision is checked
// against `allowed` before timing, so a changed grant set cannot silently time the other path.
void check(benchmark::State& state, const char* key, const PageOrigin& origin, bool allowed) {
  const RuntimeAuthority& acl = authority();
  if (acl.resolve_access(key, "main", "", origin).has_value() != allowed) {
    // Reported as an error and not timed, because the figure would belong to the wrong decision.
    state.SkipWithError("unexpected decision");
    return;
  }
  for (auto _ : state) {
    auto result = acl.resolve_access(key, "main", "", origin);
    benchmark::DoNotOptimize(result);
  }
}

void BM_AccessCheckAllowedServedPage(benchmark::State& state) {
  // Allowed even though the URL carries a path, a query and a fragment.
  check(state, "plugin:dialog|open", {false, "http://localhost:3456/settings?tab=2#top"}, true);
}
BENCHMARK(BM_AccessCheckAllowedServedPage);

void BM_AccessCheckAllowedStartPage(benchmark::State& state) {
  check(state, "plugin:window|title", {true, {}}, true);
}
BENCHMARK(BM_AccessCheckAllowedStartPage);

void BM_AccessCheckRefusedNoGrantForOrigin(benchmark::State& state) {
  check(state, "plugin:app|version", {false, "http://127.0.0.1:3456/"}, false);
}
BENCHMARK(BM_AccessCheckRefusedNoGrantForOrigin);

void BM_AccessCheckRefusedPackagedOnly(benchmark::State& state) {
  check(state, "plugin:shell|execute", {false, "http://localhost:3456/"}, false);
}
BENCHMARK(BM_AccessCheckRefusedPackagedOnly);

void BM_AccessCheckRefusedNoKey(benchmark::State& state) {
  check(state, "plugin:shell|spawn", {false, "http://localhost:3456/"}, false);
}
BENCHMARK(BM_AccessCheckRefusedNoKey);

void BM_BuildManifestsAndGrants(benchmark::State& state) {
  for (auto _ : state) {
    // Unlike authority(), a new one is built on each iteration, so construction is what gets
    // timed.
    RuntimeAuthority acl(solvaren::generated::build_manifest_map(),
                         solvaren::generated::build_resolved_grants());
    benchmark::DoNotOptimize(acl);
  }
}
BENCHMARK(BM_BuildManifestsAndGrants)->Unit(benchmark::kMicrosecond);

void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration builds a full context from the compiled-in asset table.
    auto context = solvaren::build_app_context(solvaren::generated::kAssetTable);
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
