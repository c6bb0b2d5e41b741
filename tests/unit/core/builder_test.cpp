/*
 * Checks how detail::build_app turns a Builder's registered facilities into an App.
 * RecordingFacility logs each initialisation into a shared journal, and FakeBackend stands in for
 * the browser runtime. Each test fills a Built with a fresh journal and backend record, registers
 * facilities, builds, and then inspects the app's facility list, the journal or the build error.
 * The expectations cover registration order, replacement by name, per-facility settings, stopping
 * at the first failing initialisation, a backend that cannot start, and a null facility.
 */
#include <gtest/gtest.h>

#include "core/app_core.h"
#include "fakes.h"

namespace oriel {
namespace {

using testing::FakeBackend;
using testing::RecordingFacility;

// State the test reads after building: the journal the facilities append to and the record
// FakeBackend writes to. Both are shared pointers, so they outlive the builder and backend that
// are moved into build_app.
struct Built {
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<FakeBackend::Record> backend = std::make_shared<FakeBackend::Record>();
};

// Builds a Context whose facility settings hold each given name and value, for build_app to hand
// to the facility of that name.
Context context_with_settings(std::vector<std::pair<std::string, Json>> settings) {
  Context context;
  for (auto& [name, value] : settings) context.config.facilities.emplace(name, value);
  return context;
}

std::vector<std::string> facility_names(const App& app) {
  std::vector<std::string> names;
  // handle() is not const, hence the const_cast; the names come back in the order the core keeps
  // its facilities.
  for (const auto& facility : const_cast<App&>(app).handle().core().facilities) {
    names.emplace_back(facility->name());
  }
  return names;
}

TEST(Builder, KeepsFacilitiesInRegistrationOrder) {
  Built built;
  Builder builder;
  // Registered in a non-alphabetical order, so a sorted container would fail the check.
  for (const char* name : {"shell", "updater", "dialog", "process"}) {
    builder.facility(std::make_unique<RecordingFacility>(name, built.journal));
  }
  auto app = detail::build_app(std::move(builder), Context{},
                               std::make_unique<FakeBackend>(built.backend));
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(facility_names(*app),
            (std::vector<std::string>{"shell", "updater", "dialog", "process"}));
}

TEST(Builder, LaterRegistrationUnderTheSameNameReplacesTheEarlier) {
  Built built;
  Builder builder;
  // The second "shell" (tag 2) is registered after "dialog", and the expected list puts it last,
  // so a replacement takes the later position rather than the earlier one's slot.
  builder.facility(std::make_unique<RecordingFacility>("shell", built.journal, 1))
      .facility(std::make_unique<RecordingFacility>("dialog", built.journal))
      .facility(std::make_unique<RecordingFacility>("shell", built.journal, 2));
  auto app = detail::build_app(std::move(builder), Context{},
                               std::make_unique<FakeBackend>(built.backend));
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(facility_names(*app), (std::vector<std::string>{"dialog", "shell"}));
  // Index 1 is the surviving shell; its tag tells which of the two registrations was kept.
  auto& kept = static_cast<RecordingFacility&>(*app->handle().core().facilities[1]);
  EXPECT_EQ(kept.tag(), 2);
  // Only the kept facility is initialised.
  EXPECT_EQ(*built.journal, (std::vector<std::string>{"init dialog null", "init shell null"}));
}

TEST(Builder, InitialisesEachFacilityWithItsSettingsEntryOrNull) {
  Built built;
  Builder builder;
  builder.facility(std::make_unique<RecordingFacility>("shell", built.journal))
      .facility(std::make_unique<RecordingFacility>("updater", built.journal))
      .facility(std::make_unique<RecordingFacility>("dialog", built.journal));
  // Settings are listed in a different order from registration, and dialog has none. The journal
  // therefore shows that initialisation follows registration order and that a missing entry
  // arrives as JSON null.
  auto context = context_with_settings(
      {{"updater", Json{{"endpoints", {"https://x/"}}}}, {"shell", Json{{"open", true}}}});
  auto app = detail::build_app(std::move(builder), std::move(context),
                               std::make_unique<FakeBackend>(built.backend));
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(*built.journal, (std::vector<std::string>{
                                "init shell {\"open\":true}",
                                "init updater {\"endpoints\":[\"https://x/\"]}",
                                "init dialog null",
                            }));
  EXPECT_TRUE(app->handle().windows().empty()) << "building creates no window";
  EXPECT_TRUE(built.backend->created.empty());
}

TEST(Builder, FirstFacilityThatFailsToInitialiseFailsTheBuild) {
  Built built;
  Builder builder;
  // Only updater carries an init error; the third facility should never be reached.
  builder.facility(std::make_unique<RecordingFacility>("shell", built.journal))
      .facility(std::make_unique<RecordingFacility>("updater", built.journal, 0, "bad key"))
      .facility(std::make_unique<RecordingFacility>("dialog", built.journal));
  auto app = detail::build_app(std::move(builder), Context{},
                               std::make_unique<FakeBackend>(built.backend));
  ASSERT_FALSE(app);
  // The error has to name both the facility and the facility's own message.
  EXPECT_NE(app.error().find("updater"), std::string::npos) << app.error();
  EXPECT_NE(app.error().find("bad key"), std::string::npos) << app.error();
  // Two entries: shell's line and updater's line, which RecordingFacility writes before returning
  // its error.
  EXPECT_EQ(built.journal->size(), 2u) << "nothing after the failing facility is initialised";
}

TEST(Builder, BrowserRuntimeThatCannotStartIsABuildError) {
  Built built;
  // FakeBackend::start returns "no display" when this flag is set.
  built.backend->start_fails = true;
  auto app = detail::build_app(Builder{}, Context{}, std::make_unique<FakeBackend>(built.backend));
  ASSERT_FALSE(app);
  EXPECT_NE(app.error().find("no display"), std::string::npos) << app.error();
}

TEST(Builder, NullFacilityIsAFatalStop) {
  Builder builder;
  // The throw is expected at registration itself, before any build is attempted.
  EXPECT_THROW(builder.facility(nullptr), PanicUnwind);
}

}  // namespace
}  // namespace oriel
