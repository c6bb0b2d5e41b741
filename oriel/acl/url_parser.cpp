// The basic URL parser of the URL standard, as a state machine over the input's bytes. Each
// state below carries the standard's name; code points above ASCII only ever reach the
// percent-encoders, which encode every one of their bytes.
#include <string>

#include "url_host.h"
#include "url_percent.h"
#include "url_record.h"

namespace oriel::url {
namespace {

// The states of the standard's basic URL parser. run dispatches on state_ once per byte; a state
// that needs another state to see the same byte sets state_ and decrements pointer_ before the
// loop's increment.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// c() yields kEof at and past the end, so states test for the end like any other character.
constexpr int kEof = -1;

bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// True for "C:" or "C|" alone or followed by '/', '\', '?' or '#'; "C:x" is not the start of a
// drive letter.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_ascii_alpha(static_cast<unsigned char>(s[0])) ||
      (s[1] != ':' && s[1] != '|')) {
    return false;
  }
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// Only a is folded to lower case, so b must already be lower case; "%2E" then equals "%2e".
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// Shorten a URL's path.
void shorten_path(UrlRecord& url) {
  // A file URL's path that is just a normalised drive letter keeps it, so ".." cannot climb above
  // "C:".
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere. The
// input is copied only when a tab or newline has to go.
std::string_view preprocess(std::string_view input, bool trim, std::string& storage) {
  if (trim) {
    // Bytes up to 0x20 cover the C0 controls and space. basic_parse asks for trimming only on a
    // fresh parse.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  bool clean = true;
  for (char c : input) clean = clean && c != '\t' && c != '\n' && c != '\r';
  // When a copy is made, the returned view points into storage, which must outlive its use.
  if (clean) return input;
  storage.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') storage += c;
  }
  return storage;
}

// Runs the state machine over one input and writes into url_, which it holds by reference.
// pointer_ is signed so a state can step back to -1 before the first byte. buffer_ collects the
// text of the component being read until a delimiter ends it.
class BasicParser {
 public:
  BasicParser(std::string_view input, const UrlRecord* base, UrlRecord& url, StateOverride override)
      : input_(input), base_(base), url_(url), override_(override) {}

  std::optional<ParseFailure> run();

 private:
  int c() const { return pointer_ < static_cast<long>(input_.size()) ? at(pointer_) : kEof; }
  int at(long i) const {
    return i >= 0 && i < static_cast<long>(input_.size()) ? static_cast<unsigned char>(input_[i])
                                                          : kEof;
  }
  // The bytes after the pointer, not including the one at it; from_pointer includes it.
  std::string_view remaining() const {
    const long start = pointer_ + 1;
    if (start >= static_cast<long>(input_.size())) return {};
    return input_.substr(start);
  }
  std::string_view from_pointer() const {
    if (pointer_ >= static_cast<long>(input_.size())) return {};
    return input_.substr(pointer_);
  }
  bool overridden() const { return override_ != StateOverride::kNone; }
  bool special() const { return special_; }
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    // special_ caches whether the scheme is special. Every scheme change in the machine goes
    // through here, which keeps the cache in step.
    special_ = is_special_scheme(url_.scheme);
  }
  // Appends the byte at the pointer and the run of bytes after it for which `plain` holds to
  // `out`, and leaves the pointer on the last of them (the machine's step moves it past). Runs
  // of ordinary characters need no state of their own, so they are copied whole.
  template <class Plain>
  void append_run(std::string& out, Plain plain) {
    long end = pointer_ + 1;
    while (end < static_cast<long>(input_.size()) &&
           plain(static_cast<unsigned char>(input_[end]))) {
      ++end;
    }
    out.append(input_.substr(pointer_, end - pointer_));
    pointer_ = end - 1;
  }
  static std::optional<ParseFailure> failure(std::string reason) {
    return ParseFailure{std::move(reason)};
  }

  std::string_view input_;
  const UrlRecord* base_;
  UrlRecord& url_;
  StateOverride override_;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  // at_sign_seen_ marks a first '@', so later ones are folded into the userinfo.
  // password_token_seen_ marks the first ':' of the userinfo. inside_brackets_ keeps a ':' inside
  // an IPv6 literal from starting the port.
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  bool special_ = false;  // whether url_'s scheme is special
  long pointer_ = 0;
};

std::optional<ParseFailure> BasicParser::run() {
  // An override starts the machine at the state of one component, with url_ already holding the
  // others, and several of those states return as soon as their component is set.
  switch (override_) {
    case StateOverride::kNone:
      state_ = State::kSchemeStart;
      break;
    case StateOverride::kHostname:
      state_ = State::kHost;
      break;
    case StateOverride::kPort:
      state_ = State::kPort;
      break;
    case StateOverride::kPathStart:
      state_ = State::kPathStart;
      break;
    case StateOverride::kOpaquePath:
      state_ = State::kOpaquePath;
      break;
    case StateOverride::kQuery:
      state_ = State::kQuery;
      break;
    case StateOverride::kFragment:
      state_ = State::kFragment;
      break;
  }

  // Set from the existing scheme, because override runs never pass through the scheme state.
  special_ = is_special_scheme(url_.scheme);
  for (;; ++pointer_) {
    const int ch = c();
    switch (state_) {
      case State::kSchemeStart:  // scheme start state
        if (is_ascii_alpha(ch)) {
          buffer_ += ascii_lower(ch);
          state_ = State::kScheme;
        } else {
          state_ = State::kNoScheme;
          --pointer_;
        }
        break;

      case State::kScheme:  // scheme state
        if (is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
          buffer_ += ascii_lower(ch);
        } else if (ch == ':') {
          set_scheme(buffer_);
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::kFile;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::kSpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state_ = State::kPathOrAuthority;
            ++pointer_;
          } else {
            // A non-special scheme with no '/' after the ':', as in "mailto:x", has an opaque
            // path.
            url_.has_opaque_path = true;
            url_.opaque_path.clear();
            state_ = State::kOpaquePath;
          }
        } else {
          buffer_.clear();
          state_ = State::kNoScheme;
          // -1 restarts at the first byte after the loop's increment, with the input now read as
          // having no scheme, as for "a/b".
          pointer_ = -1;
        }
        break;

      case State::kNoScheme:  // no scheme state
        // A relative input needs a base, and a base with an opaque path accepts only a fragment,
        // as in "#x".
        if (!base_ || (base_->has_opaque_path && ch != '#')) {
          return failure("relative URL without a base");
        } else if (base_->has_opaque_path && ch == '#') {
          set_scheme(base_->scheme);
          url_.has_opaque_path = true;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          url_.fragment = "";
          state_ = State::kFragment;
        } else if (base_->scheme != "file") {
          state_ = State::kRelative;
          --pointer_;
        } else {
          state_ = State::kFile;
          --pointer_;
        }
        break;

      case State::kSpecialRelativeOrAuthority:  // special relative or authority state
        if (ch == '/' && remaining().starts_with('/')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::kRelative;
          --pointer_;
        }
        break;

      case State::kPathOrAuthority:  // path or authority state
        if (ch == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kRelative:  // relative state
        set_scheme(base_->scheme);
        if (ch == '/' || (special() && ch == '\\')) {
          state_ = State::kRelativeSlash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (ch == '?') {
            url_.query = "";
            state_ = State::kQuery;
          } else if (ch == '#') {
            url_.fragment = "";
            state_ = State::kFragment;
          } else if (ch != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state_ = State::kPath;
            --pointer_;
          }
        }
        break;

      case State::kRelativeSlash:  // relative slash state
        // For special schemes, "//" or "\\" begins a new authority; otherwise the base's authority
        // is kept and the input is a path from the root.
        if (special() && (ch == '/' || ch == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (ch == '/') {
          state_ = State::kAuthority;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kSpecialAuthoritySlashes:  // special authority slashes state
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        // Missing slashes are accepted, so "http:h" is read with the authority "h".
        if (ch == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:  // special authority ignore slashes state
        if (ch != '/' && ch != '\\') {
          state_ = State::kAuthority;
          --pointer_;
        }
        break;

      case State::kAuthority:  // authority state
        if (ch == '@') {
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (char b : buffer_) {
            // Only the first ':' divides username from password; later ones stay in the password.
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            percent_encode_append(std::string_view(&b, 1), EncodeSet::kUserinfo,
                                  password_token_seen_ ? url_.password : url_.username);
          }
          buffer_.clear();
        } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
          if (at_sign_seen_ && buffer_.empty()) return failure("missing host");
          pointer_ -= static_cast<long>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::kHost;
        } else {
          const bool is_special = special();
          append_run(buffer_, [is_special](unsigned char b) {
            return b != '@' && b != '/' && b != '?' && b != '#' && !(is_special && b == '\\');
          });
        }
        break;

      case State::kHost:  // host state and hostname state
        // With an override, file URLs take their host through the file host state.
        if (overridden() && url_.scheme == "file") {
          --pointer_;
          state_ = State::kFileHost;
        } else if (ch == ':' && !inside_brackets_) {
          if (buffer_.empty()) return failure("missing host");
          if (override_ == StateOverride::kHostname) return failure("port in host name");
          std::string reason;
          // Non-special schemes parse their host as opaque.
          auto host = parse_host(buffer_, !special(), &reason);
          if (!host) return failure(reason);
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::kPort;
        } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\')) {
          --pointer_;
          if (special() && buffer_.empty()) return failure("missing host");
          if (overridden() && buffer_.empty() &&
              (url_.includes_credentials() || url_.port.has_value())) {
            return failure("empty host with credentials or port");
          }
          std::string reason;
          auto host = parse_host(buffer_, !special(), &reason);
          if (!host) return failure(reason);
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::kPathStart;
          // A hostname override ends once the host is set.
          if (overridden()) return std::nullopt;
        } else if (ch == '[' || ch == ']') {
          // Text between '[' and ']' is an IPv6 literal, whose ':' must not start the port.
          inside_brackets_ = ch == '[';
          buffer_ += static_cast<char>(ch);
        } else {
          const bool is_special = special();
          append_run(buffer_, [is_special](unsigned char b) {
            return b != ':' && b != '[' && b != ']' && b != '/' && b != '?' && b != '#' &&
                   !(is_special && b == '\\');
          });
        }
        break;

      case State::kPort:  // port state
        if (is_ascii_digit(ch)) {
          buffer_ += static_cast<char>(ch);
        } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\') ||
                   overridden()) {
          if (!buffer_.empty()) {
            unsigned long port = 0;
            for (char d : buffer_) {
              port = port * 10 + (d - '0');
              // The range is checked after every digit, so a long run of digits cannot overflow.
              if (port > 65535) return failure("port out of range");
            }
            const auto default_for_scheme = default_port(url_.scheme);
            if (default_for_scheme && *default_for_scheme == port) {
              url_.port.reset();
            } else {
              url_.port = static_cast<uint16_t>(port);
            }
            buffer_.clear();
          }
          if (overridden()) return std::nullopt;
          state_ = State::kPathStart;
          --pointer_;
        } else {
          // A non-digit that is not a delimiter, as in "h:8x", fails.
          return failure("invalid port");
        }
        break;

      case State::kFile:  // file state
        set_scheme("file");
        url_.host = "";
        if (ch == '/' || ch == '\\') {
          state_ = State::kFileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (ch == '?') {
            url_.query = "";
            state_ = State::kQuery;
          } else if (ch == '#') {
            url_.fragment = "";
            state_ = State::kFragment;
          } else if (ch != kEof) {
            url_.query.reset();
            // A relative input that starts with a drive letter replaces the base's whole path
            // instead of only its last segment.
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path(url_);
            } else {
              url_.path.clear();
            }
            state_ = State::kPath;
            --pointer_;
          }
        } else {
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileSlash:  // file slash state
        if (ch == '/' || ch == '\\') {
          state_ = State::kFileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
              url_.path.push_back(base_->path[0]);
            }
          }
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileHost:  // file host state
        if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
          --pointer_;
          if (!overridden() && is_windows_drive_letter(buffer_)) {
            state_ = State::kPath;
          } else if (buffer_.empty()) {
            url_.host = "";
            if (overridden()) return std::nullopt;
            state_ = State::kPathStart;
          } else {
            std::string reason;
            auto host = parse_host(buffer_, !special(), &reason);
            if (!host) return failure(reason);
            // "localhost" as a file host becomes the empty host.
            if (*host == "localhost") host->clear();
            url_.host = std::move(*host);
            if (overridden()) return std::nullopt;
            buffer_.clear();
            state_ = State::kPathStart;
          }
        } else {
          buffer_ += static_cast<char>(ch);
        }
        break;

      case State::kPathStart:  // path start state
        if (special()) {
          state_ = State::kPath;
          // A special URL's path start absorbs one leading slash, which the path state would
          // otherwise read as an empty segment.
          if (ch != '/' && ch != '\\') --pointer_;
        } else if (!overridden() && ch == '?') {
          url_.query = "";
          state_ = State::kQuery;
        } else if (!overridden() && ch == '#') {
          url_.fragment = "";
          state_ = State::kFragment;
        } else if (ch != kEof) {
          state_ = State::kPath;
          if (ch != '/') --pointer_;
        } else if (overridden() && !url_.host.has_value()) {
          url_.path.emplace_back();
        }
        break;

      case State::kPath: {  // path state
        const bool slash = ch == '/' || (special() && ch == '\\');
        if (ch == kEof || slash || (!overridden() && (ch == '?' || ch == '#'))) {
          // ".." removes the last segment and, at the end of the path, leaves an empty one, so
          // "/a/.." serialises as "/" and "/a/../b" as "/b".
          if (is_double_dot_segment(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot_segment(buffer_) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot_segment(buffer_)) {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
              // "C|" as the first segment of a file path is written as "C:".
              buffer_[1] = ':';
            }
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (ch == '?') {
            url_.query = "";
            state_ = State::kQuery;
          }
          if (ch == '#') {
            url_.fragment = "";
            state_ = State::kFragment;
          }
        } else if (!in_encode_set(static_cast<unsigned char>(ch), EncodeSet::kPath)) {
          const bool is_special = special();
          append_run(buffer_, [is_special](unsigned char b) {
            return b != '/' && !(is_special && b == '\\') && !in_encode_set(b, EncodeSet::kPath);
          });
        } else {
          const char b = static_cast<char>(ch);
          percent_encode_append(std::string_view(&b, 1), EncodeSet::kPath, buffer_);
        }
        break;
      }

      case State::kOpaquePath:  // opaque path state
        if (ch == '?') {
          url_.query = "";
          state_ = State::kQuery;
        } else if (ch == '#') {
          url_.fragment = "";
          state_ = State::kFragment;
        } else if (ch == ' ') {
          const int next = at(pointer_ + 1);
          // A space right before '?' or '#' becomes "%20", so the opaque path never ends in a bare
          // space when a query or fragment follows.
          url_.opaque_path += (next == '?' || next == '#') ? "%20" : " ";
        } else if (ch != kEof) {
          const char b = static_cast<char>(ch);
          percent_encode_append(std::string_view(&b, 1), EncodeSet::kC0Control, url_.opaque_path);
        }
        break;

      case State::kQuery:  // query state
        // The query text is gathered raw and encoded once at the end, with the encode set for
        // special or for other schemes. With an override, '#' is part of the query.
        if ((!overridden() && ch == '#') || ch == kEof) {
          if (!url_.query) url_.query = "";
          percent_encode_append(buffer_, special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
                                *url_.query);
          buffer_.clear();
          if (ch == '#') {
            url_.fragment = "";
            state_ = State::kFragment;
          }
        } else {
          const bool stop_at_hash = !overridden();
          append_run(buffer_,
                     [stop_at_hash](unsigned char b) { return !(stop_at_hash && b == '#'); });
        }
        break;

      case State::kFragment:  // fragment state
        if (ch != kEof) {
          if (!url_.fragment) url_.fragment = "";
          // The fragment takes all remaining bytes at once, and moving the pointer to the last
          // byte ends the loop after this step.
          percent_encode_append(input_.substr(pointer_), EncodeSet::kFragment, *url_.fragment);
          pointer_ = static_cast<long>(input_.size()) - 1;
        }
        break;
    }
    // The machine stops once a state has run with the pointer on the end of the input.
    if (pointer_ >= static_cast<long>(input_.size())) break;
  }
  // Reaching the end without a failure means success, and url_ holds the result.
  return std::nullopt;
}

}  // namespace

// Dispatches on length first, so each input is compared with at most two names.
bool is_special_scheme(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws";
    case 3:
      return scheme == "wss" || scheme == "ftp";
    case 4:
      return scheme == "http" || scheme == "file";
    case 5:
      return scheme == "https";
    default:
      return false;
  }
}

// "file" is special, yet it has no default port.
std::optional<uint16_t> default_port(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return 80;
      break;
    case 3:
      if (scheme == "wss") return 443;
      if (scheme == "ftp") return 21;
      break;
    case 4:
      if (scheme == "http") return 80;
      break;
    case 5:
      if (scheme == "https") return 443;
      break;
    default:
      break;
  }
  return std::nullopt;
}

bool UrlRecord::is_special() const {
  return is_special_scheme(scheme);
}

std::optional<ParseFailure> basic_parse(std::string_view input, const UrlRecord* base,
                                        UrlRecord& url, StateOverride state_override) {
  // Only a parse without an override resets the record and trims the input; an override edits the
  // existing record.
  const bool fresh = state_override == StateOverride::kNone;
  if (fresh) url = UrlRecord{};
  std::string storage;
  // storage holds any copy preprocess makes and stays alive until run returns.
  BasicParser parser(preprocess(input, fresh, storage), base, url, state_override);
  return parser.run();
}

std::string serialize_path(const UrlRecord& url) {
  if (url.has_opaque_path) return url.opaque_path;
  std::string output;
  for (const auto& segment : url.path) {
    output += '/';
    output += segment;
  }
  return output;
}

std::string serialize(const UrlRecord& url, bool exclude_fragment) {
  std::string output = url.scheme + ":";
  if (url.host) {
    output += "//";
    if (url.includes_credentials()) {
      output += url.username;
      if (!url.password.empty()) output += ":" + url.password;
      output += '@';
    }
    output += *url.host;
    if (url.port) output += ":" + std::to_string(*url.port);
  }
  // A hostless path that starts with an empty segment gets "/." before it, so the output never has
  // "//" right after the scheme.
  if (!url.host && !url.has_opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    output += "/.";
  }
  output += serialize_path(url);
  if (url.query) output += "?" + *url.query;
  if (!exclude_fragment && url.fragment) output += "#" + *url.fragment;
  return output;
}

}  // namespace oriel::url
