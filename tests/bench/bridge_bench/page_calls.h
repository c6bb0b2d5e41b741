// Driving a benchmark page from native code: each page defines `bench(size, count)`, which makes
// `count` calls whose argument holds `size` characters, one after the other, and answers the
// milliseconds they took in all.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace bench {

// The page script both sides share; `call` is the script of a function (text) -> Promise that
// makes one call carrying `text` and settles with its answer.
std::string bench_script(const std::string& call);

// Calls `ready` once the view's page defines bench().
void when_ready(WebKitWebView* view, std::function<void()> ready);

// Runs bench(size, count) in the view's page; `done` gets the milliseconds, or the error text
// when the page failed.
void time_calls(WebKitWebView* view, int size, int count,
                std::function<void(double ms, const std::string& error)> done);

}  // namespace bench
