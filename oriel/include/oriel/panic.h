// Fatal stops. A panic writes a report (thread name, source position, message) to standard
// error and then unwinds as PanicUnwind. Code that enters our functions from a C callback
// (the event loop) or from a thread's top catches it there: the main thread ends the process
// with exit code 101, other threads hand the failure to whoever joins them.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace oriel {

inline constexpr int kPanicExitCode = 101;

struct PanicUnwind {
  std::string message;
};

// Name that panic reports of the calling thread use ("main" on the main thread).
void set_current_thread_report_name(std::string name);
const std::string& current_thread_report_name();

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// Writes the report of a panic without unwinding (used where unwinding is not allowed).
void write_panic_report(std::string_view message, std::source_location where);

// Runs `body`; a PanicUnwind that reaches this point ends the process with exit code 101.
// Every entry into program code from the event loop goes through this.
template <class F>
void run_or_exit_on_panic(F&& body);

[[noreturn]] void exit_after_panic();

template <class F>
void run_or_exit_on_panic(F&& body) {
  try {
    body();
  } catch (const PanicUnwind&) {
    exit_after_panic();
  }
}

}  // namespace oriel
