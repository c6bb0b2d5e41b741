// The program's start-up: assemble the shell, build the compiled-in context on a thread of
// its own, build the application and hand the main thread to its event loop.
#include "lib/run.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "context/build_app_context.h"
#include "context/generated.h"
#include "context/unwrap.h"
#include "lib/hooks.h"
#include "oriel/app.h"
#include "oriel/facilities.h"
#include "oriel/panic.h"

namespace solvaren {
namespace {

constexpr size_t kContextThreadStackBytes = 8'388'608;  // 8 MiB
constexpr std::string_view kContextThreadName = "oriel generated context creation";
constexpr std::string_view kContextPanicLine =
    "the generated Oriel `Context` panicked during creation\n";

// What moves into the context-building thread and what comes back out through the join.
struct ContextJob {
  oriel::AssetTable assets;
  std::optional<oriel::Context> context;
  bool panicked = false;
};

void* build_context_thread(void* data) {
  auto& job = *static_cast<ContextJob*>(data);
  oriel::set_current_thread_report_name(std::string(kContextThreadName));
  // The system keeps at most 15 characters of a thread's name; reports use the full one.
  std::string system_name(kContextThreadName.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
  try {
    job.context = build_app_context(job.assets);
  } catch (const oriel::PanicUnwind&) {
    job.panicked = true;  // the report is already on standard error
  } catch (const std::bad_alloc&) {
    // Out of memory ends the process at once, as it does anywhere else.
    std::fputs("memory allocation failed\n", stderr);
    std::abort();
  } catch (const std::exception& error) {
    oriel::write_panic_report(error.what(), std::source_location::current());
    job.panicked = true;
  }
  return nullptr;
}

std::string_view error_kind(int code) {
  switch (code) {
    case EAGAIN:
      return "WouldBlock";
    case ENOMEM:
      return "OutOfMemory";
    case EPERM:
    case EACCES:
      return "PermissionDenied";
    case EINVAL:
      return "InvalidInput";
    default:
      return "Uncategorized";
  }
}

// A system error in its debug form: Os { code: 11, kind: WouldBlock, message: "..." }.
std::string debug_form(int code) {
  return "Os { code: " + std::to_string(code) + ", kind: " + std::string(error_kind(code)) +
         ", message: \"" + std::strerror(code) + "\" }";
}

oriel::Context build_context_on_own_thread(oriel::AssetTable assets) {
  ContextJob job{assets, std::nullopt, false};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = pthread_attr_setstacksize(&attributes, kContextThreadStackBytes);
  pthread_t thread{};
  if (failure == 0) failure = pthread_create(&thread, &attributes, build_context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    oriel::panic("unable to create thread with 8MiB stack: " + debug_form(failure));
  }
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fwrite(kContextPanicLine.data(), 1, kContextPanicLine.size(), stderr);
    std::fflush(stderr);
    std::exit(oriel::kPanicExitCode);
  }
  return std::move(*job.context);
}

void start() {
  oriel::Builder builder;
  builder.facility(oriel::make_shell_facility());
  builder.facility(oriel::make_updater_facility());
  builder.facility(oriel::make_dialog_facility());
  builder.facility(oriel::make_process_facility());
  builder.invoke_handler(invoke_handler);
  builder.setup(setup);
  oriel::AssetTable assets = generated::kAssetTable;
  oriel::Context context = build_context_on_own_thread(assets);
  auto app = std::move(builder).build(std::move(context));
  if (!app) oriel::panic("error building Oriel application: " + solvaren::debug_form(app.error()));
  std::move(*app).run(handle_run_event);
}

}  // namespace

void run() {
  oriel::set_current_thread_report_name("main");
  oriel::run_or_exit_on_panic(start);
  std::abort();  // not reached: the event loop ends the process
}

}  // namespace solvaren
