// Which page addresses are packaged pages, as the shell serves them, the command bridge tells
// the access check, and `kill_server` decides: one table, with every reader of the rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "context/build_app_context.h"
#include "context/generated.h"
#include "core/dispatch.h"
#include "lib/kill_server_access.h"
#include "oriel/acl.h"
#include "oriel/packaged_address.h"

namespace solvaren {
namespace {

struct PackagedCase {
  const char* address;
  const char* path;  // the packaged path, or nullptr for a page the shell does not serve
};

constexpr PackagedCase kCases[] = {
    {"oriel://localhost/index.html", "/index.html"},
    {"oriel://localhost/", "/"},
    {"oriel://localhost", "/"},  // no path: the shell serves its start page
    {"oriel://localhost/index.html?x=1#top", "/index.html"},
    {"ORIEL://localhost/x", "/x"},  // schemes are case-insensitive
    {"Oriel://localhost/a%20b", "/a%20b"},
    {"oriel://localhost:/x", "/x"},   // an empty port is no port
    {"oriel://:@localhost/x", "/x"},  // empty credentials are no credentials
    {"oriel://localhost/a/../b", "/b"},
    {"oriel://localhost/%2e%2e/x", "/x"},
    {"oriel://localhost:1/index.html", nullptr},
    {"oriel://localhost:80/", nullptr},
    {"oriel://LOCALHOST/x", nullptr},  // the host of a non-special scheme keeps its case
    {"oriel://LocalHost/x", nullptr},
    {"oriel://localhost./x", nullptr},
    {"oriel://local%68ost/x", nullptr},
    {"oriel://localhost%2F/x", nullptr},
    {"oriel://user@localhost/x", nullptr},
    {"oriel://user:pw@localhost/x", nullptr},
    {"oriel://:pw@localhost/x", nullptr},
    {"oriel://localhost.evil/index.html", nullptr},
    {"oriel://evil.localhost/", nullptr},
    {"oriel://other/index.html", nullptr},
    {"oriel://[::1]/", nullptr},
    {"oriel:localhost/index.html", nullptr},
    {"oriel:/index.html", nullptr},
    {"oriel:///index.html", nullptr},
    {"orielx://localhost/", nullptr},
    {"http://localhost/index.html", nullptr},
    {"https://localhost/", nullptr},
    {"file:///index.html", nullptr},
    {"about:blank", nullptr},
    {"", nullptr},
};

class PackagedPageTest : public testing::TestWithParam<PackagedCase> {
 protected:
  oriel::Context context_ = build_app_context(generated::kAssetTable);
  oriel::detail::AccessCheck bridge_check_ =
      oriel::detail::access_check_of(context_.authority.get());
};

TEST_P(PackagedPageTest, OneRuleForEveryReader) {
  const std::string address = GetParam().address;
  const bool packaged = GetParam().path != nullptr;

  const std::optional<std::string> path = oriel::packaged_page_path(address);
  EXPECT_EQ(path, packaged ? std::optional<std::string>(GetParam().path) : std::nullopt);

  const oriel::acl::PageOrigin origin = oriel::acl::page_origin_of(address);
  EXPECT_EQ(origin.packaged, packaged);
  EXPECT_EQ(origin.url, packaged ? "" : address);

  // The shell facility's `execute` is granted to the packaged pages alone.
  EXPECT_EQ(bridge_check_("plugin:shell|execute", "main", "main", origin), packaged);

  // None of these addresses is a served page, so `kill_server` follows the same rule.
  oriel::Invocation call;
  call.command = "kill_server";
  call.window_label = "main";
  call.url = address;
  EXPECT_EQ(may_call_kill_server(call), packaged);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PackagedPageTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PackagedCase>& info) {
                           return std::to_string(info.index) +
                                  (info.param.path != nullptr ? "_packaged" : "_remote");
                         });

}  // namespace
}  // namespace solvaren
