// The check of the fuzz targets: a broken rule stops the run and names itself.
#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run, naming the broken rule.
#define REQUIRE(condition)                                                        \
    do {                                                                          \
        if (!(condition)) {                                                       \
            std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)
