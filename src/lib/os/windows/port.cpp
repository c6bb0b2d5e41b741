// The port check and the loopback exemption, run through the system's own tools.
#include <string>

#include "lib/os/netstat_lines.h"
#include "lib/os/os.h"
#include "lib/os/port_holders.h"

namespace solvaren::os {

void free_port(uint16_t port, const std::function<void(uint32_t pid)>& killed) {
  // When the listing cannot be run, the check does nothing: no process is killed and `killed` is
  // never called.
  auto listing = run_and_capture("cmd", {"/c", port_check_pipeline(port)});
  if (!listing) return;
  kill_port_owners(
      leftover_pids(*listing, port),
      [](uint32_t pid) {
        StartSpec kill;
        kill.program = "taskkill";
        kill.args = {"/F", "/PID", std::to_string(pid)};
        // taskkill is started and its handles released at once without waiting, so the kill may
        // still be under way when `killed` runs.
        if (auto started = start(std::move(kill))) started->close();
      },
      killed);
}

void request_loopback_exemption() {
  StartSpec exemption;
  exemption.program = "CheckNetIsolation.exe";
  exemption.args = {"LoopbackExempt", "-a", "-n=Microsoft.Win32WebViewHost_cw5n1h2txyewy"};
  // Nothing waits for the tool; a failed start is ignored.
  if (auto started = start(std::move(exemption))) started->close();
}

}  // namespace solvaren::os
