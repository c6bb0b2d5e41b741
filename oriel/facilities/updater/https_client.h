// Fetches one https address with libcurl: certificate and host checks on, https only (also
// for redirects), time-outs and a size limit. Blocking; callers run it on a worker thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "oriel/expected.h"

namespace oriel::update {

struct TransferLimits {
  std::size_t max_bytes = 1 << 20;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
};

struct HttpsOptions {
  TransferLimits limits;
  std::string user_agent;
  std::string accept;  // Accept header, empty for none
  // Certificates to trust instead of the system's (tests use a CA of their own).
  std::optional<std::filesystem::path> ca_file;
};

// What a transfer reports while it runs, all on the fetching thread.
struct TransferObserver {
  // Once, when the body starts: its announced length, if any.
  std::function<void(std::optional<uint64_t> content_length)> on_started;
  // For each piece of the body received.
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// The body of a successful (HTTP 200) answer.
Expected<std::string> https_get(const std::string& address, const HttpsOptions& options,
                                const TransferObserver& observer = {});

}  // namespace oriel::update
