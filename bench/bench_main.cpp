// The benchmark program's entry: every bench/*.cpp registers its benchmarks with the library.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
