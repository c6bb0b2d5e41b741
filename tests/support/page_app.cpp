/*
 * Builds the program's context from its generated asset table, then replaces its asset provider
 * with one that serves a single page given by the caller.
 */
#include "page_app.h"

#include "context/build_app_context.h"
#include "context/generated.h"

namespace solvaren::test {
namespace {

// Only /index.html exists. get returns a copy of the HTML bytes for that path and nothing for any
// other, iter lists the same single entry over html_'s buffer, and no CSP hashes are given.
class SinglePage final : public oriel::AssetProvider {
 public:
  explicit SinglePage(std::string html) : html_(std::move(html)) {}
  void prepare(oriel::AppHandle&) override {}
  std::optional<std::vector<uint8_t>> get(std::string_view path) const override {
    if (path != "/index.html") return std::nullopt;
    return std::vector<uint8_t>(html_.begin(), html_.end());
  }
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> iter() const override {
    return {
        {"/index.html", std::span(reinterpret_cast<const uint8_t*>(html_.data()), html_.size())}};
  }
  std::vector<oriel::CspHash> csp_hashes(std::string_view) const override { return {}; }

 private:
  std::string html_;
};

}  // namespace

oriel::Context context_with_page(std::string html) {
  oriel::Context context = build_app_context(generated::kAssetTable);
  context.assets = std::make_unique<SinglePage>(std::move(html));
  return context;
}

}  // namespace solvaren::test
