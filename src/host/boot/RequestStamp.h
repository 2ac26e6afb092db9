#pragma once
// The "?r=" suffix that keeps caches from answering the boot's requests: the current time in whole
// milliseconds since 1970, made strictly increasing so that two requests of one millisecond still differ.

#include <cstdint>
#include <string>

namespace skiff::host {

// The current time in milliseconds, or one more than the value returned before when the clock has not
// moved on (or went back). Safe from any thread.
int64_t RequestStamp();

// "?r=" + RequestStamp().
std::string NoCacheSuffix();

} // namespace skiff::host
