// What end-to-end tests read from the fixture pages' step reports ({step, ok, value | error},
// see fixture/report_server.js), and the access-control refusal they compare errors with.
// Header only: the test that includes it links GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace solvaren::test {

// The value of a step that succeeded; fails the test on a missing or failed step.
inline nlohmann::json value_of(const std::optional<nlohmann::json>& report) {
  EXPECT_TRUE(report.has_value()) << "no report";
  if (!report) return nlohmann::json();
  EXPECT_TRUE(report->value("ok", false)) << report->dump();
  return report->value("value", nlohmann::json());
}

// The error of a step that failed; fails the test on a missing or successful step.
inline std::string error_of(const std::optional<nlohmann::json>& report) {
  EXPECT_TRUE(report.has_value()) << "no report";
  if (!report) return "";
  EXPECT_FALSE(report->value("ok", true)) << report->dump();
  return report->value("error", "");
}

// The access-control refusal of the command `key`.
inline std::string refusal(const std::string& key) {
  return "Command " + key + " not allowed by ACL";
}

}  // namespace solvaren::test
