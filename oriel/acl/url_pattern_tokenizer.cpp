// Tokenizer of the URL Pattern standard.
#include "url_pattern_parts.h"

namespace oriel::url_pattern {

// Returns the lead byte itself for ASCII. Otherwise the lead byte's high bits pick a 2-, 3- or
// 4-byte form, and each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9
// with length 2. A stray continuation byte, a lead of 0xF8 or above, a form cut off by the end of
// input, or a bad continuation gives U+FFFD with length 1, so the caller moves on by one byte.
// `index` must be below input.size().
char32_t decode_code_point(std::string_view input, size_t index, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
  const unsigned char lead = byte(index);
  *length = 1;
  if (lead < 0x80) return lead;
  size_t count = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  if (index + count > input.size()) return 0xFFFD;
  for (size_t i = 1; i < count; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(index + i) & 0x3F);
  }
  *length = count;
  return cp;
}

bool is_valid_name_code_point(char32_t cp, bool first) {
  // IdentifierStart / IdentifierPart for ASCII; other letters are accepted as a whole (the
  // Unicode ID_Start and ID_Continue tables are not carried here).
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '$' || cp == '_') return true;
  // ZWNJ and ZWJ pass only here; as a first code point they fall into the 0x2000 to 0x206F
  // exclusion below. Digits likewise may only continue a name, so ":9" has no name.
  if (!first && ((cp >= '0' && cp <= '9') || cp == 0x200C || cp == 0x200D)) return true;
  // Every other ASCII code point, such as "/" or "-", ends a name.
  if (cp < 0x80) return false;
  // Spaces, punctuation blocks and non-characters are not identifier characters.
  if (cp == 0xA0 || cp == 0xFEFF || cp == 0xFFFD || (cp >= 0x2000 && cp <= 0x206F) ||
      (cp >= 0x3000 && cp <= 0x3003)) {
    return false;
  }
  return true;
}

namespace {

bool is_ascii(char32_t cp) {
  return cp <= 0x7F;
}

// Scans the input one code point at a time. index_ is the byte offset where the current token
// starts and moves only when a token is added. next_index_ is the offset just past code_point_,
// the code point read last.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Expected<std::vector<Token>> run();

 private:
  // Get the next code point.
  void get_next_code_point() {
    size_t length = 1;
    code_point_ = decode_code_point(input_, next_index_, &length);
    next_index_ += length;
  }
  // Seek and get the next code point.
  void seek_and_get_next_code_point(size_t index) {
    next_index_ = index;
    get_next_code_point();
  }
  // Add a token.
  void add_token(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    // The token's index is the start of the whole token (for ":id", the colon). Its value may
    // cover a narrower span, such as the name without the colon.
    tokens_.push_back({type, index_, std::string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  // Add a token with default length.
  void add_token(TokenType type, size_t next_position, size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  // Add a token with default position and length.
  void add_token(TokenType type) { add_token(type, next_index_, index_); }
  // Process a tokenizing error.
  bool tokenizing_error(size_t next_position, size_t value_position) {
    // Under strict policy the caller turns false into an error. Under lenient policy the bytes
    // from value_position to next_position become an invalid-char token and scanning resumes at
    // next_position.
    if (policy_ == TokenizePolicy::kStrict) return false;
    add_token(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

Expected<std::vector<Token>> Tokenizer::run() {
  // index_ has not moved yet when this runs, so the offset names the start of the failing token.
  const auto error = [this](std::string_view what) {
    return fail("invalid pattern at offset " + std::to_string(index_) + ": " + std::string(what));
  };
  while (index_ < input_.size()) {
    seek_and_get_next_code_point(index_);
    if (code_point_ == '*') {
      add_token(TokenType::kAsterisk);
      continue;
    }
    if (code_point_ == '+' || code_point_ == '?') {
      add_token(TokenType::kOtherModifier);
      continue;
    }
    if (code_point_ == '\\') {
      // A backslash as the last code point has nothing to escape. Under lenient policy it becomes
      // an invalid-char token of its own.
      if (next_index_ >= input_.size()) {
        if (!tokenizing_error(next_index_, index_)) return error("trailing escape");
        continue;
      }
      const size_t escaped_index = next_index_;
      get_next_code_point();
      // The value starts at the escaped code point, so the backslash is dropped and a multi-byte
      // code point is kept whole.
      add_token(TokenType::kEscapedChar, next_index_, escaped_index);
      continue;
    }
    if (code_point_ == '{') {
      add_token(TokenType::kOpen);
      continue;
    }
    if (code_point_ == '}') {
      add_token(TokenType::kClose);
      continue;
    }
    if (code_point_ == ':') {
      size_t name_position = next_index_;
      const size_t name_start = name_position;
      // The loop stops at the first code point that may not be in a name and leaves name_position
      // at its start. So ":id/x" yields the name "id", and the next token starts at "/".
      while (name_position < input_.size()) {
        seek_and_get_next_code_point(name_position);
        if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
        name_position = next_index_;
      }
      if (name_position <= name_start) {
        // Under lenient policy only the colon becomes an invalid-char token (it spans index_ to
        // name_start), and scanning resumes after it.
        if (!tokenizing_error(name_start, index_)) return error("missing group name");
        continue;
      }
      add_token(TokenType::kName, name_position, name_start);
      continue;
    }
    if (code_point_ == '(') {
      // depth counts open parentheses, including the one just read; regexp_start is the byte after
      // it.
      int depth = 1;
      size_t regexp_position = next_index_;
      const size_t regexp_start = regexp_position;
      bool failed = false;
      std::string_view reason;
      while (regexp_position < input_.size()) {
        seek_and_get_next_code_point(regexp_position);
        // U+FFFD from invalid UTF-8 counts as non-ASCII, so any such byte fails the group.
        if (!is_ascii(code_point_)) {
          failed = true;
          reason = "non-ASCII character in regular expression";
          break;
        }
        if (regexp_position == regexp_start && code_point_ == '?') {
          failed = true;
          reason = "regular expression group starts with \"?\"";
          break;
        }
        if (code_point_ == '\\') {
          // A backslash in the last byte leaves nothing to escape. Otherwise the escaped code
          // point is consumed together with it, so an escaped parenthesis does not change depth.
          if (regexp_position == input_.size() - 1) {
            failed = true;
            reason = "trailing escape in regular expression";
            break;
          }
          get_next_code_point();
          if (!is_ascii(code_point_)) {
            failed = true;
            reason = "non-ASCII character in regular expression";
            break;
          }
          regexp_position = next_index_;
          continue;
        }
        if (code_point_ == ')') {
          --depth;
          if (depth == 0) {
            regexp_position = next_index_;
            break;
          }
        } else if (code_point_ == '(') {
          ++depth;
          // A nested group must open with "?", so only the outer group captures. The code point
          // after "(" is only peeked at: next_index_ is put back so the loop reads it again.
          if (regexp_position == input_.size() - 1) {
            failed = true;
            reason = "unclosed group in regular expression";
            break;
          }
          const size_t temporary_position = next_index_;
          get_next_code_point();
          if (code_point_ != '?') {
            failed = true;
            reason = "capturing group inside a regular expression";
            break;
          }
          next_index_ = temporary_position;
        }
        regexp_position = next_index_;
      }
      if (failed) {
        // Under lenient policy every failure turns just the opening parenthesis into an
        // invalid-char token, and scanning resumes inside the group.
        if (!tokenizing_error(regexp_start, index_)) return error(reason);
        continue;
      }
      if (depth != 0) {
        // The input ended before depth came back to zero.
        if (!tokenizing_error(regexp_start, index_)) return error("unclosed regular expression");
        continue;
      }
      // regexp_position is just past the closing parenthesis, so one byte is taken off. For
      // "(\d+)" at offset 0, regexp_start is 1, regexp_position is 5 and the length is 3, giving
      // the value \d+. The input "()" gives length 0.
      const size_t regexp_length = regexp_position - regexp_start - 1;
      if (regexp_length == 0) {
        if (!tokenizing_error(regexp_start, index_)) return error("empty regular expression");
        continue;
      }
      add_token(TokenType::kRegexp, regexp_position, regexp_start, regexp_length);
      continue;
    }
    // Any other code point, including a multi-byte one, becomes a char token of one code point.
    add_token(TokenType::kChar);
  }
  // Every successful list ends with one end token, with an empty value, at the input's length.
  add_token(TokenType::kEnd, index_, index_);
  return std::move(tokens_);
}

}  // namespace

Expected<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace oriel::url_pattern
