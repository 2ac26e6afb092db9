// Strictly increasing request stamps.
#include "host/boot/RequestStamp.h"

#include "host/services/Util.h"

#include <atomic>

namespace skiff::host {

int64_t RequestStamp() {
    // Class-wide by nature: distinct URLs are a property of the process, whichever manager asks.
    static std::atomic<int64_t> last{0};
    int64_t now = Util::GetTime();
    int64_t previous = last.load();
    int64_t next = 0;
    do {
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

std::string NoCacheSuffix() { return "?r=" + std::to_string(RequestStamp()); }

} // namespace skiff::host
