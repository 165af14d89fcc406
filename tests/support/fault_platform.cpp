// The fault-injecting platform: counts the calls of the armed kind and fails the chosen ones.
#include "tests/support/fault_platform.h"

namespace vidsyn_test {

using vidsyn::HFILE;
using vidsyn::HFILE_ERROR;
using vidsyn::kLreadError;

HFILE FaultPlatform::Lopen(const char* path, std::uint16_t mode) {
    return plan_.Fails(FaultKind::kOpen) ? HFILE_ERROR : inner().Lopen(path, mode);
}

HFILE FaultPlatform::Lcreat(const char* path, std::uint16_t attributes) {
    return plan_.Fails(FaultKind::kCreate) ? HFILE_ERROR : inner().Lcreat(path, attributes);
}

std::uint16_t FaultPlatform::Lread(HFILE file, void* buffer, std::uint16_t count) {
    if (!plan_.Fails(FaultKind::kRead)) return inner().Lread(file, buffer, count);
    if (plan_.form() == FaultForm::kError) return kLreadError;
    return inner().Lread(file, buffer, count / 2);
}

std::uint16_t FaultPlatform::Lwrite(HFILE file, const void* buffer, std::uint16_t count) {
    if (!plan_.Fails(FaultKind::kWrite)) return inner().Lwrite(file, buffer, count);
    if (plan_.form() == FaultForm::kError) return kLreadError;
    return inner().Lwrite(file, buffer, count / 2);
}

std::int32_t FaultPlatform::Llseek(HFILE file, std::int32_t offset, std::int16_t origin) {
    return plan_.Fails(FaultKind::kSeek) ? -1 : inner().Llseek(file, offset, origin);
}

HFILE FaultPlatform::Lclose(HFILE file) {
    const HFILE result = inner().Lclose(file);
    return plan_.Fails(FaultKind::kClose) ? HFILE_ERROR : result;
}

std::int16_t FaultPlatform::RemoveFile(const char* path) {
    return plan_.Fails(FaultKind::kRemove) ? 5 : inner().RemoveFile(path);
}

std::int16_t FaultPlatform::RenameFile(const char* from, const char* to) {
    return plan_.Fails(FaultKind::kRename) ? 5 : inner().RenameFile(from, to);
}

std::int16_t FaultPlatform::ReplaceFile(const char* from, const char* to) {
    return plan_.Fails(FaultKind::kRename) ? 5 : inner().ReplaceFile(from, to);
}

vidsyn::HFILE FaultPlatform::CommitFile(vidsyn::HFILE file) {
    return plan_.Fails(FaultKind::kCommit) ? vidsyn::HFILE_ERROR : inner().CommitFile(file);
}

}  // namespace vidsyn_test
