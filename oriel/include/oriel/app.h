// The application shell: builder, application and the handle that hooks and commands get.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "oriel/context.h"
#include "oriel/expected.h"
#include "oriel/facility.h"
#include "oriel/invoke.h"
#include "oriel/run_event.h"
#include "oriel/window.h"

namespace oriel {

class AppHandle;

// Plain functions: the shell stores and calls them, they carry no state of their own.
// The invoke handler returns false for a command it does not know.
using InvokeHandler = bool (*)(AppHandle& app, const Invocation& call, const Responder& reply);
using SetupHook = Expected<void> (*)(AppHandle& app);
using RunEventCallback = void (*)(AppHandle& app, const RunEvent& event);

class App;
class Builder;

namespace detail {
struct AppCore;
class Backend;
Expected<App> build_app(Builder&& builder, Context context, std::unique_ptr<Backend> backend);
}  // namespace detail

class AppHandle {
 public:
  // Registers managed state, one value per type. A second value of a type already held is
  // dropped and false is returned (not an error).
  template <class T>
  bool manage(T value) {
    return manage_erased(typeid(T), std::make_shared<T>(std::move(value)));
  }
  // The registered value of type T, or null.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_erased(typeid(T)));
  }

  // The executable the program was started from.
  Expected<std::filesystem::path> executable_path() const;
  // The folder that holds the executable.
  Expected<std::filesystem::path> resource_dir() const;
  // The window with this label (and a browser view of the same label), or null.
  std::shared_ptr<Window> get_window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  const Config& config() const;
  const PackageInfo& package_info() const;
  const AssetProvider& assets() const;
  const std::optional<Icon>& default_window_icon() const;

  // Ends the event loop with this exit code (the exit event goes through as usual).
  void exit(int code);
  // Ends like exit(0), then starts the program anew with the same executable and arguments.
  void restart();
  // Runs `task` on the main thread soon; callable from any thread.
  void run_on_main_thread(std::function<void()> task);
  // Sends an event to pages (every window when target_label is empty).
  void emit(std::string_view event, const Json& payload, std::string_view target_label = {});

  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  detail::AppCore& core() const { return *core_; }

 private:
  bool manage_erased(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> state_erased(std::type_index type) const;
  std::shared_ptr<detail::AppCore> core_;
};

class App {
 public:
  AppHandle& handle() { return handle_; }
  // Runs the event loop on the calling thread until the process ends.
  [[noreturn]] void run(RunEventCallback callback) &&;

  explicit App(std::shared_ptr<detail::AppCore> core) : handle_(std::move(core)) {}

 private:
  AppHandle handle_;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  // A later facility with a name already registered replaces the earlier one.
  Builder& facility(std::unique_ptr<Facility> facility);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  // Creates the loop and browser runtime, adds the built-in command groups and initialises
  // the facilities in order. The error is printable.
  Expected<App> build(Context context) &&;

 private:
  friend Expected<App> detail::build_app(Builder&& builder, Context context,
                                         std::unique_ptr<detail::Backend> backend);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace oriel
