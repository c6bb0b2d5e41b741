/*
 * Keeps a per-thread name for panic reports and formats each report as "thread '<name>' panicked
 * at file:line:column:" plus the message on standard error; panic writes it and then throws
 * PanicUnwind, and exit_after_panic flushes and ends the process with exit code 101.
 */
#include "oriel/panic.h"

#include <cstdio>
#include <cstdlib>

namespace oriel {
namespace {
// Threads that never call set_current_thread_report_name are reported as "<unnamed>".
thread_local std::string thread_report_name = "<unnamed>";
}

void set_current_thread_report_name(std::string name) { thread_report_name = std::move(name); }

const std::string& current_thread_report_name() { return thread_report_name; }

void write_panic_report(std::string_view message, std::source_location where) {
  std::string report = "thread '" + thread_report_name + "' panicked at " + where.file_name() +
                       ":" + std::to_string(where.line()) + ":" +
                       std::to_string(where.column()) + ":\n" + std::string(message) + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void panic(std::string_view message, std::source_location where) {
  write_panic_report(message, where);
  throw PanicUnwind{std::string(message)};
}

void exit_after_panic() {
  std::fflush(stderr);
  std::exit(kPanicExitCode);
}

}  // namespace oriel
