// The fault-injecting platform: counts the calls of the armed kind and fails the chosen ones.
#include "tests/support/fault_platform.h"

namespace vidsyn_test {

using vidsyn::HFILE;
using vidsyn::HFILE_ERROR;

void FaultPlatform::Arm(FaultKind kind, int call, bool persistent) {
    kind_ = kind;
    fail_at_ = call;
    persistent_ = persistent;
    calls_ = 0;
    hits_ = 0;
}

bool FaultPlatform::Fails(FaultKind kind) {
    if (kind != kind_) return false;
    ++calls_;
    const bool fails = persistent_ ? calls_ >= fail_at_ : calls_ == fail_at_;
    if (fails) ++hits_;
    return fails;
}

HFILE FaultPlatform::Lopen(const char* path, std::uint16_t mode) {
    return Fails(FaultKind::kOpen) ? HFILE_ERROR : inner_.Lopen(path, mode);
}

HFILE FaultPlatform::Lcreat(const char* path, std::uint16_t attributes) {
    return Fails(FaultKind::kCreate) ? HFILE_ERROR : inner_.Lcreat(path, attributes);
}

std::uint16_t FaultPlatform::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    if (Fails(FaultKind::kWrite)) return inner_.Lwrite(file, buffer, count / 2);
    return inner_.Lwrite(file, buffer, count);
}

HFILE FaultPlatform::Lclose(HFILE file) {
    const HFILE result = inner_.Lclose(file);
    return Fails(FaultKind::kClose) ? HFILE_ERROR : result;
}

std::int16_t FaultPlatform::RemoveFile(const char* path) {
    return Fails(FaultKind::kRemove) ? 5 : inner_.RemoveFile(path);
}

std::int16_t FaultPlatform::RenameFile(const char* from, const char* to) {
    return Fails(FaultKind::kRename) ? 5 : inner_.RenameFile(from, to);
}

}  // namespace vidsyn_test
