// The fault plan and the loop over its fault points.
#include "tests/support/fault_plan.h"

namespace vidsyn_test {

const char* FaultKindName(FaultKind kind) {
    static const char* const names[] = {"none", "create", "open",   "read",   "write",
                                        "seek", "close",  "remove", "rename", "commit"};
    return names[static_cast<int>(kind)];
}

std::string FaultPoint::Text() const {
    return std::string(FaultKindName(kind)) + " call " + std::to_string(call) +
           (persistent ? " persistent" : "") + (form == FaultForm::kShort ? " short" : "");
}

void FaultPlan::Arm(const FaultPoint& point) {
    point_ = point;
    calls_ = 0;
    hits_ = 0;
}

bool FaultPlan::Fails(FaultKind kind) {
    if (kind != point_.kind || kind == FaultKind::kNone) return false;
    ++calls_;
    // With call 3, the third call fails; if persistent, the fourth and later ones do too.
    const bool fails = point_.persistent ? calls_ >= point_.call : calls_ == point_.call;
    if (fails) ++hits_;
    return fails;
}

int RunFaultLoop(FaultPlan& plan, std::initializer_list<FaultKind> kinds, const FaultLoop& loop,
                 int max_calls) {
    int points = 0;
    for (FaultKind kind : kinds) {
        const bool counts = kind == FaultKind::kRead || kind == FaultKind::kWrite;
        for (FaultForm form : {FaultForm::kError, FaultForm::kShort}) {
            if (form == FaultForm::kShort && !counts) continue;
            for (bool persistent : {false, true}) {
                for (int call = 1;; ++call) {
                    if (call > max_calls) return -1;
                    loop.prepare();
                    // Armed after prepare, so that its file calls are not counted.
                    const FaultPoint point{kind, call, persistent, form};
                    plan.Arm(point);
                    const int result = loop.act();
                    // Read before Disarm, which sets the hits back to zero.
                    const bool hit = plan.FaultHit();
                    plan.Disarm();
                    loop.check(point, hit, result);
                    if (!hit) break;
                    ++points;
                }
            }
        }
    }
    return points;
}

}  // namespace vidsyn_test
