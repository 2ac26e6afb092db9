#pragma once
// SKIFF_ASSERT: a broken internal invariant is a bug, not input; it stops the process with its place.

#include <cstdio>
#include <cstdlib>

#define SKIFF_ASSERT(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: assertion failed: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
