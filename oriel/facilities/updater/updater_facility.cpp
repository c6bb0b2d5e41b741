// Placeholder until this facility's commands land.
#include "oriel/facilities.h"

namespace oriel {
namespace {
class PlaceholderFacility final : public Facility {
 public:
  std::string_view name() const override { return "updater"; }
  bool handle(AppHandle&, std::string_view, const Invocation&, const Responder&) override {
    return false;
  }
};
}  // namespace

std::unique_ptr<Facility> make_updater_facility() { return std::make_unique<PlaceholderFacility>(); }
}  // namespace oriel
