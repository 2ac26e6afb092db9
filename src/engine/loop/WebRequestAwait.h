#pragma once
// Waiting for a web request from a routine: `co_await request;` resumes in the first frame after the
// request is done (the web thread finishes it; the frame loop checks once per frame).

#include "engine/io/WebRequest.h"
#include "engine/loop/Routine.h"

namespace skiff::engine {

inline Until operator co_await(const WebRequest& request) {
    return Until{[&request] { return request.IsDone(); }};
}

} // namespace skiff::engine
