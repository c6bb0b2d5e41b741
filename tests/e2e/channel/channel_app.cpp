// channel_app: the shell with the program's context and a page of the test's own, for the
// channel tests. The page's script is the file named by CHANNEL_PAGE; the application's own
// commands (which need no grant) give it what it needs:
//   channel_burst {channel, count, large}  answers null, then sends 0, 1, ... count - 1 on the
//                                         channel from another thread, and after them (when
//                                         `large` > 0) {large: a text of `large` characters}
//   emit_then_answer {n}                   sends the page the event "pushed" with n, then
//                                         answers null
//   report {step, ...}                     writes the object as one line on standard output
//   done                                   ends the program with exit code 0
// With CHANNEL_NO_GRANTS=1 the page holds no grant at all. With UPDATE_FEED, UPDATE_PUBKEY,
// UPDATE_CA and UPDATE_PROGRAM the update facility looks for releases at that feed, trusts
// that certificate authority and updates the program `solvaren` in that folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "oriel/app.h"
#include "oriel/channel.h"
#include "page_app.h"
#include "updater/updater_facility.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool commands(oriel::AppHandle& app, const oriel::Invocation& call, const oriel::Responder& reply) {
  if (call.command == "report") {
    std::printf("%s\n", call.args.dump().c_str());
    std::fflush(stdout);
    reply.resolve(nullptr);
  } else if (call.command == "emit_then_answer") {
    app.emit("pushed", call.args.value("n", oriel::Json()));
    reply.resolve(nullptr);
  } else if (call.command == "done") {
    reply.resolve(nullptr);
    app.exit(0);
  } else if (call.command == "channel_burst") {
    auto channel = oriel::read_channel(app, call, "channel");
    if (!channel || !*channel) {
      reply.reject(channel ? "a channel is needed" : channel.error());
      return true;
    }
    const int64_t count = call.args.value("count", int64_t{0});
    const int64_t large = call.args.value("large", int64_t{0});
    reply.resolve(nullptr);
    std::thread([channel = **channel, count, large] {
      for (int64_t n = 0; n < count; ++n) channel.send(n);
      if (large > 0) channel.send(oriel::Json{{"large", std::string(large, 'x')}});
    }).detach();
  } else {
    return false;
  }
  return true;
}

std::string page() {
  std::ifstream in(environment("CHANNEL_PAGE"));
  std::stringstream script;
  script << in.rdbuf();
  return R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
'use strict';
function invoke(command, args) { return window.__oriel__.invoke(command, args); }
function report(step, value) { return invoke('report', {step: step, value: value}); }
// {ok, value} or {ok: false, error} of a call.
async function settle(call) {
  try { return {ok: true, value: await call()}; } catch (error) { return {ok: false, error: String(error)}; }
}
(async () => {
)HTML" + script.str() +
         R"HTML(
})().catch((error) => report('failed', String(error)));
</script></body></html>)HTML";
}

}  // namespace

int main() {
  oriel::Context context = solvaren::test::context_with_page(page());
  if (environment("CHANNEL_NO_GRANTS") == "1") context.authority = nullptr;
  oriel::Builder builder;
  builder.invoke_handler(commands);
  if (!environment("UPDATE_FEED").empty()) {
    context.config.facilities["updater"] = oriel::Json{{"endpoints", {environment("UPDATE_FEED")}},
                                                       {"pubkey", environment("UPDATE_PUBKEY")}};
    oriel::update::UpdaterOptions options;
    options.ca_file = environment("UPDATE_CA");
    // The program being updated is the one in that folder, beside its server folder.
    const auto executable = std::filesystem::path(environment("UPDATE_PROGRAM")) / "solvaren";
    builder.facility(oriel::update::make_updater_facility(options, executable));
  }
  auto app = std::move(builder).build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "channel_app: %s\n", app.error().c_str());
    return 1;
  }
  std::move(*app).run(nullptr);
}
