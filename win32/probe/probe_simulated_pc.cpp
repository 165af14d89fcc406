// The probe on the simulated PC of a machine folder:
//   probe_simulated_pc MACHINE-FOLDER      (it writes in the folder's Windows directory)
#include <cstdio>

#include "simpc/simulated_pc.h"
#include "win32/probe/platform_probe.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: probe_simulated_pc MACHINE-FOLDER\n");
        return 2;
    }
    simpc::LoadErrors errors;
    auto pc = simpc::SimulatedPc::Load(argv[1], errors);
    if (!pc) {
        for (const auto& error : errors)
            std::fprintf(stderr, "%s:%d: %s\n", error.file.c_str(), error.line,
                         error.message.c_str());
        return 2;
    }
    probe::ProbePlatform(*pc, stdout);
    return 0;
}
