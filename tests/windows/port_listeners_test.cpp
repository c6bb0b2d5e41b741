// Which listeners on the server's port the watcher counts as foreign: owners outside the
// started server's process tree.
#include "lib/os/windows/port_listeners.h"

#include <gtest/gtest.h>

namespace solvaren::os {
namespace {

// A tree: 100 started 200 and 300; 200 started 210. 500 and 600 stand apart; 4 is the
// system, started by 0.
const std::map<uint32_t, uint32_t> kParents = {{0, 0},     {4, 0},     {100, 50},  {200, 100},
                                               {300, 100}, {210, 200}, {500, 400}, {600, 1}};

struct OwnersCase {
  const char* name;
  std::vector<uint32_t> listening;
  std::optional<uint32_t> server;
  std::vector<uint32_t> foreign;
};

class ForeignOwners : public ::testing::TestWithParam<OwnersCase> {};

TEST_P(ForeignOwners, AreThoseOutsideTheServersTree) {
  EXPECT_EQ(foreign_owners(GetParam().listening, kParents, GetParam().server), GetParam().foreign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignOwners,
    ::testing::Values(OwnersCase{"TheServer", {100}, 100, {}},
                      OwnersCase{"ItsChildAndGrandchild", {200, 210, 300}, 100, {}},
                      OwnersCase{"ItsParentIsForeign", {50}, 100, {50}},
                      OwnersCase{"AStranger", {100, 500}, 100, {500}},
                      OwnersCase{"TheSystem", {4}, 100, {4}},
                      OwnersCase{"AnUnknownProcess", {700}, 100, {700}},
                      OwnersCase{"EachOnce", {500, 600, 500, 100}, 100, {500, 600}},
                      OwnersCase{
                          "NoServerMakesEveryOwnerForeign", {100, 200}, std::nullopt, {100, 200}},
                      OwnersCase{"AnUnnamedOwnerCannotBeJudged", {kUnnamedOwner}, 100, {}},
                      OwnersCase{"NoListener", {}, 100, {}}),
    [](const ::testing::TestParamInfo<OwnersCase>& info) { return info.param.name; });

}  // namespace
}  // namespace solvaren::os
