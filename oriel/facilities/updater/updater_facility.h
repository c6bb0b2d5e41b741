// The update facility ("updater") on the command bridge.
//
// Commands ("plugin:updater|<command>"):
//   check                    -> null when the feed's release is not newer than the running
//                               version; otherwise { id, currentVersion, version, date, body,
//                               rawJson }.
//   download_and_install {id?, onEvent?} downloads the update found by `check` (the last one
//                               when `id` is absent), verifies its signature, replaces the
//                               program's folder with the package's files and answers null.
//                               The page then restarts the program (process facility). Only a
//                               folder laid out as the program is shipped (the executable with
//                               its companion folders, see UpdaterOptions) is replaced.
//   download {id?, onEvent?}, install {id?}: the two halves of download_and_install.
//
// While downloading, the calling window receives the event "oriel://update-download" with
// { id, event: "Started", data: { contentLength: number|null } }, then
// { id, event: "Progress", data: { chunkLength } } for each piece received (pieces are
// gathered up to 64 KiB), then { id, event: "Finished" }. The same messages, in the same
// order, go on the channel `onEvent` when the page passes one (oriel/channel.h).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "oriel/facility.h"
#include "updater/updater.h"

namespace oriel::update {

inline constexpr std::string_view kDownloadEvent = "oriel://update-download";

// The facility with its transport options and, for tests, another program's executable than
// the running one (its folder is the one an update replaces). make_updater_facility() uses
// the defaults.
std::unique_ptr<Facility> make_updater_facility(
    UpdaterOptions options, std::optional<std::filesystem::path> executable = std::nullopt);

}  // namespace oriel::update
