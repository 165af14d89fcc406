// System services that pass every operation on to another's (PassThroughSystemServices) and
// make chosen file calls fail as a FaultPlan says: the n-th call of one kind (create, open,
// read, write, seek, close, remove, rename), either that call only or every call from it on,
// as an error or (reads and writes) a short count. Tests count the calls of a clean run, then fail call 1, 2, 3 ... in
// turn and check after each run that the data is intact. The card bus is not wrapped: the
// library is attached to the faults beside the inner platform's own card bus. Free of any
// test framework.
#pragma once

#include <cstdint>

#include "tests/support/fault_plan.h"
#include "tests/support/pass_through_services.h"
#include "vidsyn/platform/platform.h"

namespace vidsyn_test {

class FaultPlatform : public PassThroughSystemServices {
  public:
    explicit FaultPlatform(vidsyn::SystemServices& inner) : PassThroughSystemServices(inner) {}
    virtual ~FaultPlatform() = default;
    // Not copied: a FaultPlatform handed in as the inner platform must be wrapped, not copied.
    FaultPlatform(const FaultPlatform&) = delete;
    FaultPlatform& operator=(const FaultPlatform&) = delete;

    // Fails call number `call` (1 = the next one) of the kind, and with persistent every
    // later one too. Counting restarts at each Arm.
    void Arm(FaultKind kind, int call, bool persistent = false,
             FaultForm form = FaultForm::kError) {
        plan_.Arm(kind, call, persistent, form);
    }
    void Disarm() { plan_.Disarm(); }
    bool FaultHit() const { return plan_.FaultHit(); }
    // Calls of the armed kind seen since Arm.
    int Calls() const { return plan_.Calls(); }
    FaultPlan& plan() { return plan_; }

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    // A short read or write moves half of what it is asked; a failed one nothing.
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    // A failing close releases the handle but reports that the data was not written out.
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    // Replacements count as renames.
    std::int16_t ReplaceFile(const char* from, const char* to) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;

  private:
    FaultPlan plan_;
};

}  // namespace vidsyn_test
