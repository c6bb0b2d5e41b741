#include "bridge/bounded_json.h"

#include <utility>
#include <vector>

namespace oriel {
namespace {

// Receives the parser's events and lays the value down, refusing to open a container beyond
// the bound (which stops the parser at once).
class BoundedBuilder {
 public:
  explicit BoundedBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return place(Json()); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return place(Json(value));
  }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool key(Json::string_t& name) {
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_array() { return close(); }

  template <class Error>
  bool parse_error(std::size_t, const std::string&, const Error&) {
    return false;
  }

  bool too_deep() const { return too_deep_; }
  Json& root() { return root_; }

 private:
  // Puts a finished value where the parser is: the root, the next array item, or the member
  // whose key came last.
  Json* put(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }
  bool open(Json::value_t kind) {
    if (open_.size() >= max_depth_) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(put(Json(kind)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  Json root_;
  // The containers being filled, outermost first. Each pointer stays valid while its
  // container is open: its parent gets no new item until it is closed.
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  bool too_deep_ = false;
};

}  // namespace

Expected<Json, JsonRefusal> parse_bounded_json(std::string_view text, std::size_t max_depth) {
  BoundedBuilder builder(max_depth);
  const char* begin = text.data();
  if (!Json::sax_parse(begin, begin + text.size(), &builder)) {
    return fail(builder.too_deep() ? JsonRefusal::kTooDeep : JsonRefusal::kMalformed);
  }
  return std::move(builder.root());
}

}  // namespace oriel
