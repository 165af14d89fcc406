// The host time a benchmark charges to the code it times: the CPU time of the calling thread,
// so that other work on a shared machine (time spent waiting for a processor) does not count.
// The code timed here only computes and reads files from the page cache, so on a quiet
// machine this is its elapsed time too.
#pragma once

#include <time.h>

namespace vidsyn_bench {

inline double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

}  // namespace vidsyn_bench
