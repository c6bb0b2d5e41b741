/*
 * Builds a Url by serialising a parsed record once into href_ and recording where each component
 * starts and ends in it, so each accessor is a view into href_ with no copying. parse runs the
 * basic parser, with a base when one is given, and passes on the parser's failure reason. The base
 * is parsed again from its href, because a Url keeps only text and offsets. A component that is
 * absent leaves an empty range at the point where it would stand.
 */
#include "oriel/url.h"

#include "url_record.h"

namespace oriel {

Url Url::from_record(const url::UrlRecord& record) {
  Url out;
  std::string& href = out.href_;
  const auto mark = [&href] { return static_cast<uint32_t>(href.size()); };
  // The reservation covers every component, plus a fixed 16 bytes of slack for the separators and
  // the port digits, plus one byte per path segment for its slash.
  size_t size = record.scheme.size() + 16 + record.username.size() + record.password.size() +
                (record.host ? record.host->size() : 0) + record.opaque_path.size() +
                (record.query ? record.query->size() : 0) +
                (record.fragment ? record.fragment->size() : 0);
  for (const auto& segment : record.path) size += segment.size() + 1;
  href.reserve(size);
  href = record.scheme;
  out.scheme_end_ = mark();
  href += ':';
  // With no host, all credential offsets sit just after the ':', so username and password read as
  // empty.
  out.username_begin_ = out.username_end_ = out.password_begin_ = out.password_end_ = mark();
  if (record.host) {
    href += "//";
    out.username_begin_ = out.username_end_ = out.password_begin_ = out.password_end_ = mark();
    if (record.includes_credentials()) {
      href += record.username;
      out.username_end_ = out.password_begin_ = out.password_end_ = mark();
      if (!record.password.empty()) {
        href += ':';
        out.password_begin_ = mark();
        href += record.password;
        out.password_end_ = mark();
      }
      href += '@';
    }
    out.has_host_ = true;
  }
  out.host_begin_ = mark();
  if (record.host) href += *record.host;
  out.host_end_ = mark();
  if (record.port) href += ":" + std::to_string(*record.port);
  out.port_ = record.port;
  // A hostless path whose first segment is empty would otherwise start with "//" and read back as
  // an authority. Writing "/." before it keeps, for example, segments "" and "x" as the path
  // "/.//x".
  if (!record.host && !record.has_opaque_path && record.path.size() > 1 && record.path[0].empty()) {
    href += "/.";
  }
  out.path_begin_ = mark();
  if (record.has_opaque_path) {
    href += record.opaque_path;
  } else {
    for (const auto& segment : record.path) {
      href += '/';
      href += segment;
    }
  }
  out.path_end_ = out.query_begin_ = out.query_end_ = mark();
  if (record.query) {
    href += '?';
    out.query_begin_ = mark();
    href += *record.query;
    out.query_end_ = mark();
    out.has_query_ = true;
  }
  // fragment_begin_ moves past the '#' only when there is a fragment; fragment() reads from there
  // to the end of href_.
  out.fragment_begin_ = mark();
  if (record.fragment) {
    href += '#';
    out.fragment_begin_ = mark();
    href += *record.fragment;
    out.has_fragment_ = true;
  }
  return out;
}

Expected<Url> Url::parse(std::string_view input) {
  url::UrlRecord record;
  if (auto failure = url::basic_parse(input, nullptr, record)) return fail(failure->reason);
  return from_record(record);
}

Expected<Url> Url::parse(std::string_view input, const Url& base) {
  url::UrlRecord base_record;
  if (auto failure = url::basic_parse(base.href(), nullptr, base_record)) {
    return fail(failure->reason);
  }
  url::UrlRecord record;
  if (auto failure = url::basic_parse(input, &base_record, record)) return fail(failure->reason);
  return from_record(record);
}

std::string_view Url::scheme() const {
  return slice(0, scheme_end_);
}
std::string_view Url::username() const {
  return slice(username_begin_, username_end_);
}
std::string_view Url::password() const {
  return slice(password_begin_, password_end_);
}
std::string_view Url::host() const {
  return slice(host_begin_, host_end_);
}
std::optional<uint16_t> Url::port() const {
  return port_;
}
std::string_view Url::path() const {
  return slice(path_begin_, path_end_);
}
std::string_view Url::query() const {
  return slice(query_begin_, query_end_);
}
std::string_view Url::fragment() const {
  return has_fragment_ ? std::string_view(href_).substr(fragment_begin_) : std::string_view{};
}
bool Url::has_query() const {
  return has_query_;
}
bool Url::has_fragment() const {
  return has_fragment_;
}

}  // namespace oriel
