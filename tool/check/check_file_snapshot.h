// The files the check reads, as the library sees them during the check: each file is read
// once, and the library's own reads of it are served from those bytes, so that the text the
// findings quote and the lookups the library makes agree even while another program rewrites
// the file.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "simpc/pass_through_services.h"

namespace simpc {
class DosDrives;
}

namespace vidsyn_tool {

class FileSnapshot : public simpc::PassThroughSystemServices {
  public:
    // inner: the machine's services; drives: where a DOS path's host file is.
    FileSnapshot(vidsyn::SystemServices& inner, const simpc::DosDrives& drives)
        : PassThroughSystemServices(inner), drives_(drives) {}

    // From now on, an open for reading of the host file host gives bytes. Opens for writing,
    // and every other file, reach the machine as they stand.
    void Keep(const std::filesystem::path& host, std::string bytes);

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;

  private:
    struct Kept {
        std::filesystem::path host;
        std::string bytes;
    };
    struct OpenKept {
        int kept = -1;  // the index in kept_; -1: the slot is free
        std::size_t position = 0;
    };
    // Handles of kept files lie above every handle of the machine's own table.
    static constexpr int kFirstHandle = 1000;

    OpenKept* Find(vidsyn::HFILE file);

    const simpc::DosDrives& drives_;
    std::vector<Kept> kept_;
    std::array<OpenKept, 32> open_{};
};

}  // namespace vidsyn_tool
