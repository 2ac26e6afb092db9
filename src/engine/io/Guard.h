#pragma once
// The one-line guard at an entry point: when a condition that input or state can break holds, say so in
// the log and return a safe value, the way Godot's ERR_FAIL_COND_V_MSG guards its entry points.

#include "engine/io/Log.h"

// When `condition` holds: passes `message` to `log` (engine::Log::Warning or engine::Log::Error, or any
// function that takes the text) and returns the trailing argument, if any, from the enclosing function.
// Not for coroutines, whose return is co_return.
#define SKIFF_LOG_RETURN_IF(condition, log, message, ...)                                                              \
    do {                                                                                                               \
        if (condition) {                                                                                               \
            log(message);                                                                                              \
            return __VA_ARGS__;                                                                                        \
        }                                                                                                              \
    } while (false)
