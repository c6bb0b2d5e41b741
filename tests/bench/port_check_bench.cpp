// The cost of the port check (finding the owners of 127.0.0.1:<port> through /proc) beside
// a plain `ss -Htan` run, the obvious alternative that starts a program each time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/os/linux/port_owners.h"
#include "lib/os/os.h"

namespace {

// A listening socket of this process on an ephemeral loopback port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Nothing on the port: only the two socket listings are read.
void BM_PortCheckFreePort(benchmark::State& state) {
  uint16_t port;
  {
    Listener gone;
    port = gone.port();
  }
  for (auto _ : state) benchmark::DoNotOptimize(solvaren::os::find_port_owners(port));
}
BENCHMARK(BM_PortCheckFreePort)->Unit(benchmark::kMicrosecond);

// An owner on the port: the listings and every process's descriptors are read.
void BM_PortCheckOwnedPort(benchmark::State& state) {
  Listener listener;
  for (auto _ : state) {
    solvaren::os::PortOwners owners = solvaren::os::find_port_owners(listener.port());
    if (owners.pids.size() != 1) state.SkipWithError("owner not found");
    benchmark::DoNotOptimize(owners);
  }
}
BENCHMARK(BM_PortCheckOwnedPort)->Unit(benchmark::kMicrosecond);

// Starting `ss -Htan` and reading its listing (before any filtering at all).
void BM_SsListing(benchmark::State& state) {
  for (auto _ : state) {
    auto output = solvaren::os::run_and_capture("ss", {"-Htan"});
    if (!output) state.SkipWithError(output.error().description.c_str());
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_SsListing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
