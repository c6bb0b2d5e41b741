// The context-building thread on POSIX threads.
#include <pthread.h>

#include <cerrno>
#include <cstring>

#include "lib/os/thread.h"

namespace solvaren::os {
namespace {

// Turns the pthread error numbers handled here into kind names for the error text; EAGAIN gives
// "WouldBlock", and anything unlisted gives "Uncategorized".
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

struct ThreadStart {
  std::string name;
  const std::function<void()>* body;
};

void* thread_main(void* data) {
  // `start` lives on the creator's stack, which works because run_on_new_thread joins before
  // returning; names longer than 15 characters are cut because the naming call would fail on them.
  const auto& start = *static_cast<ThreadStart*>(data);
  // The system keeps at most 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), start.name.substr(0, 15).c_str());
  (*start.body)();
  return nullptr;
}

}  // namespace

oriel::Expected<void> run_on_new_thread(std::string_view name, size_t stack_bytes,
                                        const std::function<void()>& body) {
  ThreadStart start{std::string(name), &body};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  // A rejected stack size skips pthread_create and is reported through the same path.
  if (failure == 0) failure = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    return oriel::fail(os_error_debug_form(failure, error_kind(failure), std::strerror(failure)));
  }
  // Blocks until body returns, which keeps `start` and `body` alive for the thread's whole run.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace solvaren::os
