// Constructor string parser of the URL Pattern standard. It walks the lenient token list and
// splits the string at the separators that are not pattern syntax; each state below carries
// the standard's name.
#include <vector>

#include "url_pattern_init.h"
#include "url_pattern_parts.h"

namespace oriel::url_pattern {
namespace {

// States in the order components appear in a URL. kInit lasts until the first plain ":" or the end
// token. kAuthority is never stored: it is resolved by rewinding into kUsername or kHostname.
// kDone ends the loop.
enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

// One instance parses one string. component_start_ is the first token of the component being
// scanned. token_increment_ is reset to 1 on each loop pass, and change_state and rewind set it to
// 0 so that the loop's advance does not move past the token they positioned on.
class ConstructorStringParser {
 public:
  // input_ is a view and check_ a reference, so both must outlive the parser;
  // parse_constructor_string builds and runs it within one expression.
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens,
                          const ProtocolCheck& check)
      : input_(input), tokens_(std::move(tokens)), check_(check) {}

  Expected<Init> run();

 private:
  // Get a safe token: past the end, the end token.
  const Token& safe_token(size_t index) const {
    // Lookaheads such as token_index_ + 2 near the end land here and see the last token instead of
    // reading out of range.
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }
  // Is a non-special pattern char.
  bool is_non_special_pattern_char(size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    // Only literal characters count, so ":id" (a name), "*" or "(...)" never split components.
    // Invalid chars count because the lenient tokenizer keeps characters that the strict one
    // rejects.
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }
  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  // A "?" tokenized as a modifier still starts the search unless it follows a name, regexp, group
  // close or "*", where it makes that item optional. Example: in "/:id?" it modifies :id, but in
  // "/a?x=1" it begins the search.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::kOpen; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::kClose; }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }

  // Make a component string.
  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    const size_t start = safe_token(component_start_).index;
    // The text runs from the component's first token up to, but not including, the current token.
    // Example: "https:" in kProtocol, at the ":" with component_start_ 0, gives "https".
    return std::string(input_.substr(start, token.index - start));
  }
  // Returns nullptr for kInit, kAuthority and kDone, so callers must exclude those states before
  // dereferencing.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }
  // Change state.
  void change_state(State new_state, size_t skip);
  // Rewind.
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  // Rewind and set state.
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  const ProtocolCheck& check_;
  Init result_;
  size_t component_start_ = 0;
  size_t token_index_ = 0;
  size_t token_increment_ = 1;
  int group_depth_ = 0;
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::kInit;
};

void ConstructorStringParser::change_state(State new_state, size_t skip) {
  if (state_ != State::kInit && state_ != State::kAuthority && state_ != State::kDone) {
    *field(state_) = make_component_string();
  }
  if (state_ != State::kInit && new_state != State::kDone) {
    const bool before_host = state_ == State::kProtocol || state_ == State::kAuthority ||
                             state_ == State::kUsername || state_ == State::kPassword;
    const bool up_to_port = before_host || state_ == State::kHostname || state_ == State::kPort;
    if (before_host &&
        (new_state == State::kPort || new_state == State::kPathname ||
         new_state == State::kSearch || new_state == State::kHash) &&
        !result_.hostname) {
      result_.hostname = "";
    }
    if (up_to_port && (new_state == State::kSearch || new_state == State::kHash) &&
        !result_.pathname) {
      result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
    }
    if ((up_to_port || state_ == State::kPathname) && new_state == State::kHash &&
        !result_.search) {
      result_.search = "";
    }
  }
  state_ = new_state;
  token_index_ += skip;
  // The next component starts after the skipped separator tokens. With skip 0 (pathname) the "/"
  // stays part of the pathname.
  component_start_ = token_index_;
  token_increment_ = 0;
}

Expected<Init> ConstructorStringParser::run() {
  while (token_index_ < tokens_.size()) {
    // Default advance of one token; change_state and rewind below set it to 0.
    token_increment_ = 1;
    if (tokens_[token_index_].type == TokenType::kEnd) {
      if (state_ == State::kInit) {
        // No protocol terminator: a relative pattern, starting at a path, search or hash.
        rewind();
        if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else {
          change_state(State::kPathname, 0);
        }
        token_index_ += token_increment_;
        continue;
      }
      if (state_ == State::kAuthority) {
        // No "@": there is no username or password.
        rewind_and_set_state(State::kHostname);
        token_index_ += token_increment_;
        continue;
      }
      // Stores the final component, whose text reaches the end token's index (the end of the
      // input).
      change_state(State::kDone, 0);
      break;
    }
    if (is_group_open()) {
      // Separators inside "{ ... }" do not split components.
      ++group_depth_;
      token_index_ += token_increment_;
      continue;
    }
    if (group_depth_ > 0) {
      if (is_group_close()) {
        --group_depth_;
      } else {
        token_index_ += token_increment_;
        continue;
      }
    }
    switch (state_) {
      case State::kInit:
        // The first plain ":" marks a protocol. Rewinding rescans from token 0 in kProtocol, which
        // then stops at that same ":".
        if (is_protocol_suffix()) rewind_and_set_state(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_protocol_suffix()) {
          // Compute protocol matches a special scheme flag.
          auto special = check_(make_component_string());
          // A failing check fails the whole parse.
          if (!special) return fail(special.error());
          if (*special) protocol_matches_special_scheme_ = true;
          // Without "//", a special scheme still goes to the authority (as in "https:host") while
          // another scheme goes to the path (as in "mailto:x"). The flag also decides the default
          // pathname "/".
          State next_state = State::kPathname;
          size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::kAuthority;
            // Skip ":", "/" and "/".
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::kAuthority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::kAuthority:
        if (is_identity_terminator()) {
          // An "@" before any path, search or hash means the authority has an identity. Rescan it
          // from its start as the username.
          rewind_and_set_state(State::kUsername);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_password_prefix()) {
          // Skip 1 drops the ":" or "@" separator from both texts.
          change_state(State::kPassword, 1);
        } else if (is_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        // A ":" inside "[...]" belongs to an IPv6 address, so "[::1]:8080" splits at the last ":"
        // only.
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_hash_prefix()) change_state(State::kHash, 1);
        break;
      // The hash takes the rest of the input. kDone cannot occur here because the loop breaks on
      // entering it.
      case State::kHash:
      case State::kDone:
        break;
    }
    token_index_ += token_increment_;
  }
  // A host without a port means the default port.
  if (result_.hostname && !result_.port) result_.port = "";
  return std::move(result_);
}

}  // namespace

Expected<Init> parse_constructor_string(std::string_view input,
                                        const ProtocolCheck& protocol_matches_special_scheme) {
  // Lenient tokenizing; a tokenizer error fails the parse.
  auto tokens = tokenize(input, TokenizePolicy::kLenient);
  if (!tokens) return fail(tokens.error());
  return ConstructorStringParser(input, std::move(*tokens), protocol_matches_special_scheme).run();
}

}  // namespace oriel::url_pattern
