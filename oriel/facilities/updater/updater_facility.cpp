/*
 * Exposes the Updater to pages as four bridge commands, each run on its own detached thread so the
 * main loop never waits on the network or the disk. The facility holds one shared UpdaterState,
 * created in initialize. Each worker captures a shared_ptr to it, so the state outlives the
 * facility while work is in flight. check stores what it found under a fresh id, download stores
 * the verified package under that id, and install takes the package that download stored, so they
 * must run in that order; download_and_install does the last two in one go. Download progress goes
 * to the calling window as events and, when one is given, to the page's channel.
 */
#include "updater/updater_facility.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "oriel/app.h"
#include "oriel/channel.h"
#include "oriel/facilities.h"

namespace oriel::update {
namespace {

constexpr std::size_t kProgressBatchBytes = 64 * 1024;

// What the commands share with the worker threads that carry them out.
struct UpdaterState {
  UpdaterState(Updater updater, Expected<std::filesystem::path> executable)
      : updater(std::move(updater)), executable(std::move(executable)) {}

  // Const and outside the mutex, so workers call it without locking.
  const Updater updater;
  // Found at start-up: once the folder has been swapped, the running executable's own path
  // names the removed previous folder.
  const Expected<std::filesystem::path> executable;

  std::mutex mutex;  // guards the members below
  // Ids start at 1 and only grow, so an id from an earlier check never matches a later find.
  uint64_t next_id = 1;
  // Only the latest find and the latest download are kept; a newer one replaces the slot, and the
  // old id is then refused.
  std::optional<std::pair<uint64_t, AvailableUpdate>> found;
  std::optional<std::pair<uint64_t, std::shared_ptr<const VerifiedPackage>>> downloaded;

  std::mutex install_mutex;  // one folder swap at a time
};

// Which update a command means: its "id" argument, or the last one found.
Expected<std::optional<uint64_t>> requested_id(const Json& args) {
  // Arguments that are not an object, or an id that is missing or null, select the latest update
  // instead of failing; a negative or fractional number is refused.
  if (!args.is_object()) return std::optional<uint64_t>{};
  auto id = args.find("id");
  if (id == args.end() || id->is_null()) return std::optional<uint64_t>{};
  if (!id->is_number_unsigned()) return fail("\"id\" must be the number that check answered");
  return std::optional<uint64_t>(id->get<uint64_t>());
}

// Sends download events to the window that asked, on the main thread, and to the page's
// channel when it passed one.
class DownloadReporter {
 public:
  DownloadReporter(AppHandle app, std::string window_label, uint64_t id,
                   std::optional<Channel> channel)
      : app_(std::move(app)),
        window_label_(std::move(window_label)),
        id_(id),
        channel_(std::move(channel)) {}

  // The callbacks capture this, so the reporter must outlive the download it observes; download
  // keeps it on its own stack for exactly that call.
  DownloadObserver observer() {
    return DownloadObserver{
        [this](std::optional<uint64_t> length) {
          send("Started", Json{{"contentLength", length ? Json(*length) : Json(nullptr)}});
        },
        [this](std::size_t chunk) {
          // Chunks are summed and reported once they reach kProgressBatchBytes. For example, eight
          // 8 KiB chunks give one Progress of 65536, and a trailing 10 KiB stays pending until
          // on_finished flushes it just before Finished.
          pending_ += chunk;
          if (pending_ >= kProgressBatchBytes) flush();
        },
        [this] {
          flush();
          send("Finished", nullptr);
        }};
  }

 private:
  void flush() {
    if (pending_ == 0) return;
    send("Progress", Json{{"chunkLength", pending_}});
    pending_ = 0;
  }
  void send(const char* event, Json data) {
    Json payload{{"id", id_}, {"event", event}};
    // Null data, as for Finished, leaves the "data" key out entirely.
    if (!data.is_null()) payload["data"] = std::move(data);
    // The channel is written from the worker thread. The window event is posted to the main thread
    // with its own copies of the app handle, label and payload, so it does not depend on this
    // reporter still existing when it runs.
    if (channel_) channel_->send(payload);
    app_.run_on_main_thread(
        [app = app_, label = window_label_, payload = std::move(payload)]() mutable {
          app.emit(kDownloadEvent, payload, label);
        });
  }

  AppHandle app_;
  std::string window_label_;
  uint64_t id_;
  std::optional<Channel> channel_;
  std::size_t pending_ = 0;
};

// The update `check` found last, when it is the one asked for.
Expected<std::pair<uint64_t, AvailableUpdate>> found_update(UpdaterState& state,
                                                            std::optional<uint64_t> id) {
  // A copy is returned under the lock so the long download that follows runs without holding it.
  std::lock_guard lock(state.mutex);
  if (!state.found) return fail("no update has been found: call check first");
  if (id && *id != state.found->first) return fail("unknown update id: call check again");
  return *state.found;
}

// The package `download` verified last, when it is the one asked for.
Expected<std::pair<uint64_t, std::shared_ptr<const VerifiedPackage>>> downloaded_update(
    UpdaterState& state, std::optional<uint64_t> id) {
  std::lock_guard lock(state.mutex);
  if (!state.downloaded) return fail("no update has been downloaded: call download first");
  if (id && *id != state.downloaded->first) return fail("unknown update id: call download again");
  return *state.downloaded;
}

// The feed is fetched before the lock is taken; only the bookkeeping below is locked.
Expected<Json> check(UpdaterState& state) {
  auto update = state.updater.check();
  if (!update) return fail(update.error());
  std::lock_guard lock(state.mutex);
  if (!*update) {
    // The feed no longer offers what an earlier look-up found.
    state.found.reset();
    return Json(nullptr);
  }
  // Two checks that find the same release hand out ids 1 and 2, and only 2 is then accepted.
  const uint64_t id = state.next_id++;
  Json answer = (*update)->to_json();
  answer["id"] = id;
  state.found.emplace(id, std::move(**update));
  return answer;
}

Expected<std::shared_ptr<const VerifiedPackage>> download(UpdaterState& state, const AppHandle& app,
                                                          const std::string& window_label,
                                                          std::optional<uint64_t> id,
                                                          std::optional<Channel> channel) {
  auto update = found_update(state, id);
  if (!update) return fail(update.error());
  // Events carry the id of the update actually found, even when the page left id out.
  DownloadReporter reporter(app, window_label, update->first, std::move(channel));
  auto package = state.updater.download(update->second, reporter.observer());
  if (!package) return fail(package.error());
  auto shared = std::make_shared<const VerifiedPackage>(std::move(*package));
  std::lock_guard lock(state.mutex);
  // Recorded only after verification succeeds, so a failed download leaves the previously
  // downloaded package in place.
  state.downloaded.emplace(update->first, shared);
  return shared;
}

Expected<Json> install(UpdaterState& state, const VerifiedPackage& package) {
  if (!state.executable) {
    return fail("cannot find the program's folder: " + state.executable.error());
  }
  // Serialises folder swaps between concurrent install and download_and_install calls; the
  // downloads themselves are not serialised.
  std::lock_guard lock(state.install_mutex);
  if (auto installed = state.updater.install(package, *state.executable); !installed)
    return fail(installed.error());
  return Json(nullptr);
}

// Runs `work` on a thread of its own; its result or failure settles the page's call.
template <class Work>
void run_detached(const Responder& reply, Work work) {
  // reply and work are copied into a detached thread, so nothing waits for it. An exception from
  // the work becomes a rejection instead of escaping the thread.
  std::thread([reply, work = std::move(work)]() mutable {
    try {
      Expected<Json> result = work();
      if (result) {
        reply.resolve(std::move(*result));
      } else {
        reply.reject(Json(result.error()));
      }
    } catch (const std::exception& error) {
      reply.reject(Json(std::string("update failed: ") + error.what()));
    }
  }).detach();
}

class UpdaterFacility final : public Facility {
 public:
  UpdaterFacility(UpdaterOptions options, std::optional<std::filesystem::path> executable)
      : options_(std::move(options)), executable_(std::move(executable)) {}

  std::string_view name() const override { return "updater"; }

  // Bad settings fail initialisation and leave state_ unset, so each command then answers that the
  // updater is not initialised.
  Expected<void> initialize(AppHandle& app, const Json& settings) override {
    auto parsed = parse_update_settings(settings);
    if (!parsed) return fail(parsed.error());
    const PackageInfo& package = app.package_info();
    UpdaterOptions options = options_;
    // A user agent set in the options is kept as given. Otherwise it is the package name (or the
    // name when that is empty), a slash and the running version, e.g. "app/1.4.0".
    if (options.user_agent.empty()) {
      const std::string_view product =
          package.package_name.empty() ? package.name : package.package_name;
      options.user_agent = std::string(product) + "/" + package.version.to_string();
    }
    // The executable path is resolved once, here, before any install can swap the folder.
    state_ = std::make_shared<UpdaterState>(
        Updater(std::move(*parsed), package.version, std::move(options)), executable_of(app));
    return {};
  }

  bool handle(AppHandle& app, std::string_view command, const Invocation& call,
              const Responder& reply) override {
    // Returning false reports that this facility does not handle the command.
    if (command != "check" && command != "download" && command != "install" &&
        command != "download_and_install") {
      return false;
    }
    if (!state_) {
      reply.reject(Json("the updater is not initialised"));
      return true;
    }
    // The id is checked on the calling thread, so a malformed argument is rejected before any
    // thread starts.
    auto requested = requested_id(call.args);
    if (!requested) {
      reply.reject(Json(requested.error()));
      return true;
    }
    const std::optional<uint64_t> id = *requested;
    std::optional<Channel> channel;
    if (command == "download" || command == "download_and_install") {
      // Only the download commands read "onEvent"; a channel that cannot be read rejects the call.
      auto passed = read_channel(app, call, "onEvent");
      if (!passed) {
        reply.reject(Json(passed.error()));
        return true;
      }
      channel = std::move(*passed);
    }
    // The workers copy the state pointer, app handle and label, so they hold their own references
    // rather than the facility's members or the call's.
    std::shared_ptr<UpdaterState> state = state_;
    const std::string label = call.window_label;
    if (command == "check") {
      run_detached(reply, [state] { return check(*state); });
    } else if (command == "download") {
      run_detached(reply, [state, app, label, id, channel]() -> Expected<Json> {
        auto package = download(*state, app, label, id, channel);
        if (!package) return fail(package.error());
        return Json(nullptr);
      });
    } else if (command == "install") {
      // install uses only the package that download stored; it never downloads by itself.
      run_detached(reply, [state, id]() -> Expected<Json> {
        auto package = downloaded_update(*state, id);
        if (!package) return fail(package.error());
        return install(*state, *package->second);
      });
    } else {
      run_detached(reply, [state, app, label, id, channel]() -> Expected<Json> {
        auto package = download(*state, app, label, id, channel);
        if (!package) return fail(package.error());
        // The package comes straight from this download, not from the stored slot, so a concurrent
        // download cannot change what is installed here.
        return install(*state, **package);
      });
    }
    return true;
  }

 private:
  UpdaterOptions options_;
  // The given executable, or the running one as the shell recorded it at start.
  Expected<std::filesystem::path> executable_of(AppHandle& app) const {
    // A path given at construction wins over the running executable.
    if (executable_) return *executable_;
    return app.executable_path();
  }

  std::optional<std::filesystem::path> executable_;
  std::shared_ptr<UpdaterState> state_;
};

}  // namespace

std::unique_ptr<Facility> make_updater_facility(UpdaterOptions options,
                                                std::optional<std::filesystem::path> executable) {
  return std::make_unique<UpdaterFacility>(std::move(options), std::move(executable));
}

}  // namespace oriel::update

namespace oriel {
// The default entry point uses default options and the running executable.
std::unique_ptr<Facility> make_updater_facility() {
  return update::make_updater_facility(update::UpdaterOptions{});
}
}  // namespace oriel
