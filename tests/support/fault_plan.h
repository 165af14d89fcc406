// Which call of which kind fails, and how: the plan shared by every fault-injecting layer of
// the tests (the library's platform, the installer's system layer, the restart's files).
//
// A plan is armed with a kind, a call number (1 = the next call of that kind), whether every
// later call of the kind fails too (persistent) and the form of the failure: an error return,
// or for reads and writes a short count (half of what was asked, as a disk that fills up).
// RunFaultLoop walks every fault point of a set of kinds: fail call 1, 2, 3 ... of each kind,
// transient and persistent, in each form, until a run completes without reaching the fault.
// Free of any test framework.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace vidsyn_test {

enum class FaultKind {
    kNone,
    kCreate,
    kOpen,
    kRead,
    kWrite,
    kSeek,
    kClose,
    kRemove,
    kRename,
    kCommit
};
enum class FaultForm { kError, kShort };

const char* FaultKindName(FaultKind kind);

// One armed fault.
struct FaultPoint {
    FaultKind kind = FaultKind::kNone;
    int call = 0;
    bool persistent = false;
    FaultForm form = FaultForm::kError;
    // "write call 3 persistent short", for failure messages.
    std::string Text() const;
};

class FaultPlan {
  public:
    void Arm(const FaultPoint& point);
    void Arm(FaultKind kind, int call, bool persistent = false,
             FaultForm form = FaultForm::kError) {
        Arm(FaultPoint{kind, call, persistent, form});
    }
    void Disarm() { Arm(FaultPoint{}); }
    // Counts a call of the kind; true when this one is to fail.
    bool Fails(FaultKind kind);
    bool FaultHit() const { return hits_ > 0; }
    // Calls of the armed kind seen since Arm.
    int Calls() const { return calls_; }
    FaultForm form() const { return point_.form; }

  private:
    FaultPoint point_;
    int calls_ = 0;
    int hits_ = 0;
};

// One pass of a fault loop: prepare puts the files in their starting state (no fault armed),
// act runs the operation under the armed plan and returns its result code, check looks at
// the outcome (hit: the fault was reached; false: the run was clean and the loop of that
// kind, persistence and form ends).
struct FaultLoop {
    std::function<void()> prepare;
    std::function<int()> act;
    std::function<void(const FaultPoint& point, bool hit, int result)> check;
};

// Runs the loop over every fault point of the kinds; short counts are tried for reads and
// writes only. Returns the number of fault points reached, or -1 when a kind never ran clean
// within max_calls calls (an operation that never stops calling).
int RunFaultLoop(FaultPlan& plan, std::initializer_list<FaultKind> kinds, const FaultLoop& loop,
                 int max_calls = 1000);

}  // namespace vidsyn_test
