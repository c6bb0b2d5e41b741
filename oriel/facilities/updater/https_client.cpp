/*
 * Downloads one https address into memory under size and time limits. https_get configures a
 * libcurl easy handle whose write callback, on_body, shares a Transfer record with it. The
 * callback checks the status and the announced length on the first chunk, enforces the byte limit
 * on every chunk and reports progress to the observer. Afterwards https_get turns the Transfer
 * flags and libcurl's result into one error, checked in order: size, HTTP status, transport error,
 * then the status again for answers with no body.
 */
#include "updater/https_client.h"

#include <curl/curl.h>

#include <memory>

namespace oriel::update {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void ensure_curl() {
  // Thread-safe in this libcurl; done once before the first handle.
  static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialized;
}

// State shared with the write callback of one transfer.
struct Transfer {
  CURL* handle = nullptr;
  const HttpsOptions* options = nullptr;
  const TransferObserver* observer = nullptr;
  std::string body;
  bool started = false;
  long status = 0;
  bool too_large = false;
};

// Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform stop with a write error; the flags in
// Transfer let https_get say why it stopped.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (!transfer.started) {
    transfer.started = true;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.status);
    // A 404 with a body, for example, stops here, and https_get then reports "HTTP status 404"
    // rather than the write error.
    if (transfer.status != 200) return CURL_WRITEFUNC_ERROR;
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0 && static_cast<uint64_t>(announced) > transfer.options->limits.max_bytes) {
      transfer.too_large = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.observer->on_started) {
      transfer.observer->on_started(announced >= 0 ? std::optional<uint64_t>(announced)
                                                   : std::nullopt);
    }
  }
  // body never grows past max_bytes, so the subtraction cannot wrap. With a limit of 100, 90 bytes
  // held and a 20-byte chunk, 20 > 10 and the transfer stops.
  if (length > transfer.options->limits.max_bytes - transfer.body.size()) {
    transfer.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body.append(data, length);
  if (transfer.observer->on_chunk) transfer.observer->on_chunk(length);
  return length;
}

std::string describe(CURLcode code, const char* details) {
  std::string text = curl_easy_strerror(code);
  if (details != nullptr && *details != '\0') text += std::string(" (") + details + ")";
  return text;
}

}  // namespace

Expected<std::string> https_get(const std::string& address, const HttpsOptions& options,
                                const TransferObserver& observer) {
  ensure_curl();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return fail("could not start a transfer");
  CURL* curl = handle.get();
  // transfer, details and headers all live in this stack frame, and libcurl uses each of them
  // until curl_easy_perform returns.
  Transfer transfer{curl, &options, &observer, {}, false, 0, false};
  char details[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  if (!options.accept.empty()) {
    headers.reset(curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()));
    if (!headers) return fail("could not start a transfer");
  }

  // Both the first request and redirects are limited to https, with at most five hops, peer and
  // host-name verification, TLS 1.2 or newer, and no signal-based timeouts. MAXFILESIZE lets
  // libcurl refuse an oversized answer on its own.
  bool configured =
      curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) ==
          CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(options.limits.connect_timeout.count())) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                       static_cast<long>(options.limits.total_timeout.count())) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(options.limits.max_bytes)) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, details) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (configured && !options.user_agent.empty())
    configured = curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str()) == CURLE_OK;
  if (configured && headers)
    configured = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  if (configured && options.ca_file) {
    // When a CA file is given, clearing CAPATH leaves that file as the only source of trusted
    // certificates.
    configured = curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file->c_str()) == CURLE_OK &&
                 curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
  if (!configured) return fail("could not set up the transfer to " + address);

  const CURLcode result = curl_easy_perform(curl);
  if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    return fail("the answer from " + address + " is larger than the limit of " +
                std::to_string(options.limits.max_bytes) + " bytes");
  }
  if (transfer.started && transfer.status != 200)
    return fail(address + " answered with HTTP status " + std::to_string(transfer.status));
  if (result != CURLE_OK)
    return fail("could not fetch " + address + ": " + describe(result, details));
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return fail(address + " answered with HTTP status " + std::to_string(status));
  // An empty 200 answer never calls on_body, so the observer still gets a start, with a length of
  // 0.
  if (!transfer.started && observer.on_started) observer.on_started(uint64_t{0});
  return std::move(transfer.body);
}

}  // namespace oriel::update
