// The shell's own address for its compiled-in pages ("oriel://localhost/index.html"), and the
// one rule that tells whether a page address is one of them. Serving those pages, the command
// bridge's page origin and the program's own checks all use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oriel {

class Url;

inline constexpr std::string_view kPackagedScheme = "oriel";
inline constexpr std::string_view kPackagedHost = "localhost";
inline constexpr std::string_view kPackagedOrigin = "oriel://localhost";

// The path of the packaged page at `address`, with its percent escapes ("/" for an empty path),
// or nothing when the shell does not serve that address itself. It serves its own scheme and
// host only, without a port, a user name or a password. The address is read as a URL, so the
// scheme's letter case does not matter, while the host is compared as written: "LOCALHOST",
// "localhost." and "local%68ost" are other hosts.
std::optional<std::string> packaged_page_path(std::string_view address);

// The same rule for an address already read as a URL.
bool is_packaged_url(const Url& url);

}  // namespace oriel
