// Reading the port check's listing: which process ids hold the server's port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/os/os.h"

namespace solvaren::os {

// What the port check hands to `cmd`: netstat's listing filtered by findstr down to the lines
// that mention ":<port>" anywhere; leftover_pids picks the local addresses that count.
std::string port_check_pipeline(uint16_t port);

// Decodes UTF-8, replacing each invalid sequence by U+FFFD, and splits the text into lines at
// line feeds; a carriage return before a line feed is dropped, and a last piece without a line
// feed counts when it is not empty.
std::vector<std::u32string> listing_lines(std::string_view bytes);

// Splits a line into its fields at runs of Unicode White_Space; no empty fields.
std::vector<std::u32string> whitespace_fields(std::u32string_view line);

// An optional single "+", then one or more ASCII digits, at most 4294967295.
std::optional<uint32_t> parse_process_id(std::u32string_view field);

// The process ids to kill, each once, in the order of their first line: TCP lines of
// `netstat -ano` whose local address (second field) is <port> at 127.0.0.1, 0.0.0.0, [::1],
// [::] or [::ffff:127.0.0.1], and whose last field is a process id of 5 or more.
std::vector<uint32_t> leftover_pids(std::string_view netstat_output, uint16_t port);

}  // namespace solvaren::os
