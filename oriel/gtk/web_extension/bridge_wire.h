// What the browser views' web processes and the shell say to each other for the command bridge.
//
// The bridge's web extension (bridge_extension.cpp) runs in every web process. In the page's own
// world of each top-level document, before any page script, it evaluates the bridge script the
// shell handed it (a function expression) and calls the result with one native function,
// `post(message, settle)`. Frames never get `post`: only the top document can reach the bridge.
//
// Calls go to the browser view as user messages, so the view knows which of its pages sent
// each one, in order with that page's navigations. Answers come back on a socket of the page's
// own, which the web process's main loop reads directly:
// - Before a page's first call the extension sends kAnswersMessage: the channel's number
//   (parameter "t") and one end of a new socket pair (the message's only file descriptor).
// - Each call is kInvokeMessage with "(tts)": the channel's number, the call's number and the
//   message text. The view sends no reply to it.
// - The view writes each answer to the channel named: an AnswerHeader (encode_answer_header),
//   then `length` bytes of text when the kind is kText. kNull is a success with the value null;
//   the text is the answer of bridge/bridge_message.h. `settle` is then called with the answer
//   (text or null), or with (null, error text) when the channel closed first.
// Both ends are on one machine: numbers go in the machine's own byte order.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace oriel::detail {

inline constexpr const char* kInvokeMessage = "oriel:invoke";
inline constexpr const char* kAnswersMessage = "oriel:answers";

enum class AnswerKind : uint8_t { kNull = 0, kText = 1 };

struct AnswerHeader {
  uint64_t call;
  AnswerKind kind;
  uint64_t length;  // bytes of text that follow; 0 for kNull
};

inline constexpr size_t kAnswerHeaderSize = 17;

inline std::array<char, kAnswerHeaderSize> encode_answer_header(const AnswerHeader& header) {
  std::array<char, kAnswerHeaderSize> bytes{};
  std::memcpy(bytes.data(), &header.call, 8);
  bytes[8] = static_cast<char>(header.kind);
  std::memcpy(bytes.data() + 9, &header.length, 8);
  return bytes;
}

// Nothing for a header no view writes (an unknown kind, or text with kNull).
inline std::optional<AnswerHeader> decode_answer_header(const char* bytes) {
  AnswerHeader header{};
  std::memcpy(&header.call, bytes, 8);
  const auto kind = static_cast<uint8_t>(bytes[8]);
  std::memcpy(&header.length, bytes + 9, 8);
  if (kind == static_cast<uint8_t>(AnswerKind::kNull) && header.length == 0) {
    header.kind = AnswerKind::kNull;
  } else if (kind == static_cast<uint8_t>(AnswerKind::kText)) {
    header.kind = AnswerKind::kText;
  } else {
    return std::nullopt;
  }
  return header;
}

}  // namespace oriel::detail
