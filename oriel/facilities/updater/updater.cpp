/*
 * Carries an update from lookup to install. check reads the release feed, download fetches the
 * package bytes and passes them through verify_package, and install hands a VerifiedPackage to the
 * package installer. VerifiedPackage has a private constructor reachable only from Updater, so
 * install only ever receives bytes whose minisign signature matched the configured key. The
 * methods are const and keep nothing between calls: the caller carries the AvailableUpdate from
 * check to download and the VerifiedPackage from download to install.
 */
#include "updater/updater.h"

#include "updater/minisign.h"
#include "updater/package_install.h"
#include "updater/release_feed.h"

namespace oriel::update {

// A missing date or notes becomes JSON null rather than an absent key, so the page always sees all
// five fields.
Json AvailableUpdate::to_json() const {
  return Json{{"currentVersion", current_version.to_string()},
              {"version", version.to_string()},
              {"date", date ? Json(*date) : Json(nullptr)},
              {"body", notes ? Json(*notes) : Json(nullptr)},
              {"rawJson", raw_feed}};
}

Updater::Updater(UpdateSettings settings, Version current_version, UpdaterOptions options)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      options_(std::move(options)) {}

HttpsOptions Updater::https_options(const TransferLimits& limits, std::string accept) const {
  return HttpsOptions{limits, options_.user_agent, std::move(accept), options_.ca_file};
}

// Only a failed request moves on to the next endpoint, with its message joined to earlier ones by
// "; ". A feed that arrives but will not parse, or that has no package for this target, ends the
// check with that error. For example, with two endpoints where the first times out, the second
// one's feed decides the result.
Expected<std::optional<AvailableUpdate>> Updater::check() const {
  const HttpsOptions https = https_options(options_.feed_limits, "application/json");
  std::string failures;
  for (const std::string& endpoint : settings_.endpoints) {
    auto body = https_get(endpoint, https);
    if (!body) {
      failures += (failures.empty() ? "" : "; ") + body.error();
      continue;
    }
    auto feed = parse_release_feed(*body);
    if (!feed) return fail(feed.error() + " (from " + endpoint + ")");
    // An equal or older version counts as no update: the call succeeds with an empty optional.
    if (!(feed->version > current_version_)) return std::optional<AvailableUpdate>{};
    auto package = package_for(*feed, options_.target);
    if (!package) return fail(package.error());
    return std::optional<AvailableUpdate>(
        AvailableUpdate{current_version_, std::move(feed->version), std::move(feed->pub_date),
                        std::move(feed->notes), std::move(package->url),
                        std::move(package->signature_file), std::move(feed->raw)});
  }
  // Reached only when no endpoint answered; the message lists every endpoint's failure in order.
  return fail("could not look for updates: " + failures);
}

Expected<VerifiedPackage> Updater::download(const AvailableUpdate& update,
                                            const DownloadObserver& observer) const {
  // Checked again here because any caller can hand in an AvailableUpdate, not only one that check
  // just produced.
  if (!(update.version > current_version_)) {
    return fail("version " + update.version.to_string() + " is not newer than the running " +
                current_version_.to_string());
  }
  // A signature that cannot even be read is refused before anything is downloaded.
  auto signature = parse_signature_file(update.signature_file);
  if (!signature) return fail("the update's signature is unusable: " + signature.error());

  TransferObserver transfer{observer.on_started, observer.on_progress};
  auto bytes =
      https_get(update.package_url,
                https_options(options_.package_limits, "application/octet-stream"), transfer);
  if (!bytes) return fail("could not download the update: " + bytes.error());
  if (observer.on_finished) observer.on_finished();

  // verify_package parses the signature file again because it is public and must stand on its own.
  return verify_package(std::move(*bytes), update.signature_file, update.version);
}

Expected<VerifiedPackage> Updater::verify_package(std::string bytes,
                                                  std::string_view signature_file,
                                                  const Version& version) const {
  auto signature = parse_signature_file(signature_file);
  if (!signature) return fail("the update's signature is unusable: " + signature.error());
  // The signature covers the whole byte string as downloaded; the version is only attached to the
  // result, not compared with anything inside the package.
  if (auto verified = verify_signature(settings_.public_key, *signature, bytes); !verified)
    return fail("the update package is not genuine: " + verified.error());
  return VerifiedPackage(std::move(bytes), version);
}

Expected<void> Updater::install(const VerifiedPackage& package,
                                const std::filesystem::path& executable) const {
  const InstalledProgram program{executable, options_.companion_folders};
  if (auto installed = install_package(package.bytes(), program, options_.extract_limits);
      !installed) {
    return fail("could not install the update: " + installed.error());
  }
  return {};
}

}  // namespace oriel::update
