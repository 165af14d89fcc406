// The fault-injecting installer layer and DOS files.
#include "tests/installer/faulty_system.h"

namespace installer_test {

using vidsyn_test::FaultForm;
using vidsyn_test::FaultKind;

namespace {

// Wraps two file layers so that chosen calls fail on demand. Each file call that can fail asks the
// shared plan about its kind, then either returns that call's error value or passes on to the real
// layer. Reads and writes go through one template that can also shorten them. A close is the
// exception in order: it is carried out first and may then be reported as failed.
constexpr int kAccessDenied = 5;

// A read or write as the plan has it: the whole count, half of it, or a failure.
template <typename Count, typename Call>
Count CountedCall(vidsyn_test::FaultPlan& plan, FaultKind kind, Count count, Count error,
                  Call call) {
    // The plan is asked once per call, before anything is transferred.
    if (!plan.Fails(kind)) return call(count);
    if (plan.form() == FaultForm::kError) return error;
    // A short transfer is a real one of half the size: 4096 bytes become 2048, and a count of 1
    // becomes 0. The cast is needed because a 16-bit count is widened to int by the division.
    return call(static_cast<Count>(count / 2));
}

}  // namespace

installer::HFILE FaultySystem::Lopen(const char* path, int mode) {
    if (Killed() || plan_.Fails(FaultKind::kOpen)) return installer::HFILE_ERROR;
    return MachineSystem::Lopen(path, mode);
}

installer::HFILE FaultySystem::Lcreat(const char* path, int attributes) {
    if (Killed() || plan_.Fails(FaultKind::kCreate)) return installer::HFILE_ERROR;
    return MachineSystem::Lcreat(path, attributes);
}

installer::UINT FaultySystem::Lread(installer::HFILE file, void* buffer, installer::UINT count) {
    if (Killed()) return installer::kFileIoError;
    return CountedCall(plan_, FaultKind::kRead, count, installer::kFileIoError,
                       [&](installer::UINT n) { return MachineSystem::Lread(file, buffer, n); });
}

installer::UINT FaultySystem::Lwrite(installer::HFILE file, const void* buffer,
                                     installer::UINT count) {
    if (Killed()) return installer::kFileIoError;
    return CountedCall(plan_, FaultKind::kWrite, count, installer::kFileIoError,
                       [&](installer::UINT n) { return MachineSystem::Lwrite(file, buffer, n); });
}

installer::HFILE FaultySystem::Lclose(installer::HFILE file) {
    const bool killed = Killed();
    const installer::HFILE result = MachineSystem::Lclose(file);
    return killed || plan_.Fails(FaultKind::kClose) ? installer::HFILE_ERROR : result;
}

installer::HFILE FaultySystem::CommitFile(installer::HFILE file) {
    if (Killed() || plan_.Fails(FaultKind::kCommit)) return installer::HFILE_ERROR;
    return MachineSystem::CommitFile(file);
}

int FaultySystem::RemoveFile(const char* path) {
    if (Killed() || plan_.Fails(FaultKind::kRemove)) return kAccessDenied;
    return MachineSystem::RemoveFile(path);
}

int FaultySystem::RenameFile(const char* from, const char* to) {
    if (Killed() || plan_.Fails(FaultKind::kRename)) return kAccessDenied;
    return MachineSystem::RenameFile(from, to);
}

int FaultySystem::ReplaceFile(const char* from, const char* to) {
    if (Killed() || plan_.Fails(FaultKind::kRename)) return kAccessDenied;
    return MachineSystem::ReplaceFile(from, to);
}

void* FaultySystem::LocalAlloc(installer::UINT flags, installer::UINT bytes) {
    // Depends on the flag alone and does not ask the plan, so FaultHit says nothing about this
    // failure.
    return no_heap ? nullptr : MachineSystem::LocalAlloc(flags, bytes);
}

vidsyn::HFILE FaultyFiles::Lopen(const char* path, std::uint16_t mode) {
    if (Killed() || plan_.Fails(FaultKind::kOpen)) return vidsyn::HFILE_ERROR;
    return inner_.Lopen(path, mode);
}

vidsyn::HFILE FaultyFiles::Lcreat(const char* path, std::uint16_t attributes) {
    if (Killed() || plan_.Fails(FaultKind::kCreate)) return vidsyn::HFILE_ERROR;
    return inner_.Lcreat(path, attributes);
}

std::uint16_t FaultyFiles::Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) {
    if (Killed()) return vidsyn::kLreadError;
    return CountedCall(plan_, FaultKind::kRead, count, vidsyn::kLreadError,
                       [&](std::uint16_t n) { return inner_.Lread(file, buffer, n); });
}

std::uint16_t FaultyFiles::Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) {
    if (Killed()) return vidsyn::kLreadError;
    return CountedCall(plan_, FaultKind::kWrite, count, vidsyn::kLreadError,
                       [&](std::uint16_t n) { return inner_.Lwrite(file, buffer, n); });
}

vidsyn::HFILE FaultyFiles::Lclose(vidsyn::HFILE file) {
    const bool killed = Killed();
    const vidsyn::HFILE result = inner_.Lclose(file);
    return killed || plan_.Fails(FaultKind::kClose) ? vidsyn::HFILE_ERROR : result;
}

vidsyn::HFILE FaultyFiles::CommitFile(vidsyn::HFILE file) {
    if (Killed() || plan_.Fails(FaultKind::kCommit)) return vidsyn::HFILE_ERROR;
    return inner_.CommitFile(file);
}

std::int16_t FaultyFiles::RemoveFile(const char* path) {
    if (Killed() || plan_.Fails(FaultKind::kRemove)) return kAccessDenied;
    return inner_.RemoveFile(path);
}

std::int16_t FaultyFiles::RenameFile(const char* from, const char* to) {
    if (Killed() || plan_.Fails(FaultKind::kRename)) return kAccessDenied;
    return inner_.RenameFile(from, to);
}

std::int16_t FaultyFiles::ReplaceFile(const char* from, const char* to) {
    if (Killed() || plan_.Fails(FaultKind::kRename)) return kAccessDenied;
    return inner_.ReplaceFile(from, to);
}

std::int16_t FaultyFiles::ReplaceAtStart(const char* from, const char* to) {
    if (Killed() || plan_.Fails(FaultKind::kRename)) return kAccessDenied;
    return inner_.ReplaceAtStart(from, to);
}

}  // namespace installer_test
