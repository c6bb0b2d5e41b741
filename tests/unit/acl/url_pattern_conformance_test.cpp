// The URL-pattern matcher against the web-platform-tests URL Pattern data: every case whose
// pattern is a constructor string (with an optional base URL and options) and whose inputs
// are URL strings. The pass count is printed; the cases in the shape of our grant patterns
// (an absolute http or https pattern without regular-expression groups) must all pass.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "oriel/json.h"
#include "oriel/url_pattern.h"

namespace oriel {
namespace {

struct Outcome {
  bool ran = false;
  bool passed = false;
  std::string detail;
};

Outcome run_case(const Json& entry) {
  Outcome outcome;
  const Json& pattern = entry.at("pattern");
  if (!pattern.is_array() || pattern.empty() || !pattern[0].is_string()) return outcome;
  std::string base;
  UrlPatternOptions options;
  for (size_t i = 1; i < pattern.size(); ++i) {
    if (pattern[i].is_string() && i == 1) {
      base = pattern[i].get<std::string>();
    } else if (pattern[i].is_object()) {
      options.ignore_case = pattern[i].value("ignoreCase", false);
    } else {
      return outcome;
    }
  }
  const Json inputs = entry.value("inputs", Json::array());
  for (const Json& input : inputs) {
    if (!input.is_string()) return outcome;
  }
  outcome.ran = true;

  auto compiled = UrlPattern::parse(pattern[0].get<std::string>(), base, options);
  const Json expected_obj = entry.value("expected_obj", Json());
  if (expected_obj.is_string() && expected_obj.get<std::string>() == "error") {
    outcome.passed = !compiled;
    if (compiled) outcome.detail = "parsed although an error was expected";
    return outcome;
  }
  if (!compiled) {
    outcome.detail = "parse failed: " + compiled.error();
    return outcome;
  }
  const UrlPattern& p = *compiled;
  const std::pair<const char*, const std::string*> components[] = {
      {"protocol", &p.protocol()}, {"username", &p.username()}, {"password", &p.password()},
      {"hostname", &p.hostname()}, {"port", &p.port()},         {"pathname", &p.pathname()},
      {"search", &p.search()},     {"hash", &p.hash()},
  };
  const Json empty_components = entry.value("exactly_empty_components", Json::array());
  for (const auto& [name, actual] : components) {
    std::optional<std::string> expected;
    if (expected_obj.is_object() && expected_obj.contains(name)) {
      expected = expected_obj[name].get<std::string>();
    }
    for (const Json& empty : empty_components) {
      if (empty == name) {
        expected = "";
      }
    }
    if (expected && *expected != *actual) {
      outcome.detail =
          std::string(name) + " is \"" + *actual + "\", expected \"" + *expected + "\"";
      return outcome;
    }
  }
  const Json expected_match = entry.value("expected_match", Json());
  if (!inputs.empty()) {
    if (expected_match.is_string()) {
      // An error from the test call itself: only object inputs produce one.
      outcome.detail = "expects an error from test()";
      return outcome;
    }
    const std::string input = inputs[0].get<std::string>();
    const std::string input_base = inputs.size() > 1 ? inputs[1].get<std::string>() : "";
    const bool matched = p.test(input, input_base);
    const bool expected = expected_match.is_object();
    if (matched != expected) {
      outcome.detail = std::string("test() gave ") + (matched ? "true" : "false");
      return outcome;
    }
  }
  outcome.passed = true;
  return outcome;
}

// Absolute http or https patterns without regular-expression groups, base URL or options.
bool in_the_shape_of_grant_patterns(const Json& entry) {
  const Json& pattern = entry.at("pattern");
  if (pattern.size() != 1 || !pattern[0].is_string()) return false;
  const std::string text = pattern[0].get<std::string>();
  if (text.find('(') != std::string::npos) return false;
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

TEST(UrlPatternConformance, WebPlatformTestData) {
  std::ifstream file(ORIEL_URLPATTERN_TESTDATA);
  if (!file) GTEST_SKIP() << "test data not found: " << ORIEL_URLPATTERN_TESTDATA;
  const Json cases = Json::parse(file);
  int ran = 0, passed = 0, relevant = 0;
  for (const Json& entry : cases) {
    const Outcome outcome = run_case(entry);
    if (!outcome.ran) continue;
    ++ran;
    if (outcome.passed) ++passed;
    const bool must_pass = in_the_shape_of_grant_patterns(entry);
    if (must_pass) ++relevant;
    if (!outcome.passed) {
      std::cout << (must_pass ? "FAIL (required) " : "fail ") << entry.at("pattern").dump() << " "
                << entry.value("inputs", Json::array()).dump() << ": " << outcome.detail << "\n";
    }
    if (must_pass) {
      EXPECT_TRUE(outcome.passed) << entry.dump();
    }
  }
  std::cout << "URL pattern conformance: " << passed << " of " << ran << " string cases pass ("
            << relevant << " required)\n";
  EXPECT_GT(relevant, 0);
}

}  // namespace
}  // namespace oriel
