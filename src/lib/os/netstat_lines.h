// Reading the port check's listing: which process ids hold a loopback port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvaren::os {

// Ids below this are the system's own and never killed.
inline constexpr uint32_t kLowestKillablePid = 5;

// Decodes UTF-8, replacing each invalid sequence by U+FFFD, and splits the text into lines at
// line feeds; a carriage return before a line feed is dropped, and a last piece without a line
// feed counts when it is not empty.
std::vector<std::u32string> listing_lines(std::string_view bytes);

// Splits a line into its fields at runs of Unicode White_Space; no empty fields.
std::vector<std::u32string> whitespace_fields(std::u32string_view line);

// An optional single "+", then one or more ASCII digits, at most 4294967295.
std::optional<uint32_t> parse_process_id(std::u32string_view field);

// The process ids to kill, in listing order, one per line (an id on several lines comes
// several times): lines of `netstat -ano` whose local address (second field) is exactly
// 127.0.0.1:<port> and whose last field is a process id of 5 or more.
std::vector<uint32_t> leftover_pids(std::string_view netstat_output, uint16_t port);

}  // namespace solvaren::os
