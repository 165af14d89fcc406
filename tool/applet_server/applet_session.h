// The control applet's side of one library lifetime, shared by every open page: the page's
// requests become the console's own commands (so that each value is checked, each refusal
// explained and each store written exactly as the console does it), run one at a time, and
// the session keeps what the pages need besides: which page holds the open adjustment, the
// steps it can undo and redo, and a counter of changes that the pages' event streams follow.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tool/console/console.h"

namespace simpc {
class SimulatedPc;
}
namespace vidsyn {
struct LibraryState;
}

namespace vidsyn_tool {

// The window and message the session registers with SetNotify, so that the library tells it
// of every mode set.
constexpr std::uint16_t kAppletWindow = 0x0A11;
constexpr std::uint16_t kAppletMessage = 0x0401;

// The four geometry values, in the order the page shows them.
enum class GeometryValue { kHsize, kVsize, kHpos, kVpos };

// What a page asked for, already checked for shape by the server.
struct AppletRequest {
    std::uint64_t page = 0;
    std::string action;  // "mode", "begin", "step", "set", "undo", "redo", "reset", "store",
                         // "cancel"
    std::uint16_t width = 0, height = 0, bpp = 0;  // "mode"
    GeometryValue value = GeometryValue::kHsize;   // "step", "set"
    int steps = 0;                                 // "step": -100..100, not 0
    std::uint32_t to = 0;                          // "set": the value as read, 0..65535
};

class AppletSession {
  public:
    using Clock = std::chrono::steady_clock;

    // Works on a lifetime already started (the driver's resources handed over). The folder
    // is a temporary copy when temporary_machine is set, which the store's message says.
    AppletSession(simpc::SimulatedPc& pc, vidsyn::LibraryState& lib, bool temporary_machine);
    ~AppletSession();
    AppletSession(const AppletSession&) = delete;
    AppletSession& operator=(const AppletSession&) = delete;

    // A new page: its number, or 0 when kMaxPages are known already.
    std::uint64_t OpenPage();
    bool KnownPage(std::uint64_t page);
    // The page's event stream opened or ended; a page whose streams have all been gone for
    // kPageGrace is closed (Sweep).
    void StreamOpened(std::uint64_t page);
    void StreamEnded(std::uint64_t page);
    // Closes the pages gone for kPageGrace; an adjustment such a page held is ended without
    // storing. Called about once a second.
    void Sweep(Clock::time_point now);

    // Runs a page's request -> {"ok": .., "error": .., "result": the console's answers,
    // "state": State(page)}. "ok" false with "error" when the session refused it before the
    // library (another page holds the adjustment, nothing to undo, ...).
    nlohmann::ordered_json Handle(const AppletRequest& request);
    // Everything a page shows, as this page sees it.
    nlohmann::ordered_json State(std::uint64_t page);

    // The change counter; WaitForChange returns once it passes seen or timeout has gone.
    std::uint64_t changes();
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout,
                                std::string* kind);
    // Ends an open adjustment without storing (when the program ends).
    void Close();

    static constexpr std::size_t kMaxPages = 32;
    static constexpr std::chrono::seconds kPageGrace{5};
    // Undo keeps this many steps; older ones are let go.
    static constexpr std::size_t kUndoSteps = 1000;
    // The commands the lifetime ran that change something, the latest kept.
    static constexpr std::size_t kCommandLog = 256;

  private:
    struct Page {
        int streams = 0;
        Clock::time_point last_seen;
    };
    // The values a set of each geometry value last gave (sizes in the set's convention).
    using SetValues = std::array<std::uint16_t, 4>;
    struct Step {
        // "adjust set hpos 61", or "adjust reset" for value -1; kept small, as a thousand of
        // them are.
        std::int8_t value = -1;
        std::uint16_t number = 0;
        CommandWords Command() const;
        SetValues before, after;
    };
    struct Answer {
        CommandStatus status = CommandStatus::kDone;
        std::vector<nlohmann::ordered_json> lines;  // the JSON objects printed
        std::string errors;                         // what went to standard error
    };

    // Runs one console command; changing ones go into the log, and a posted notification of
    // the session's window raises a "mode" change.
    Answer Run(const CommandWords& words, bool changing);
    void Publish(const std::string& kind);
    void NoteMessages();
    nlohmann::ordered_json Query(const CommandWords& words);
    nlohmann::ordered_json Refuse(std::uint64_t page, const std::string& why);
    nlohmann::ordered_json Reply(std::uint64_t page, const std::vector<Answer>& answers, bool ok);
    nlohmann::ordered_json StateLocked(std::uint64_t page);
    nlohmann::ordered_json AdjustState();
    nlohmann::ordered_json PictureState();
    SetValues ReadSetValues();
    std::vector<Answer> SetTo(const SetValues& target, const SetValues& from);
    nlohmann::ordered_json HandleLocked(const AppletRequest& request);
    void EndAdjustment();

    simpc::SimulatedPc& pc_;
    vidsyn::LibraryState& lib_;
    std::ostringstream out_;
    Console console_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t changes_ = 0;
    std::string change_kind_;
    std::size_t messages_seen_ = 0;
    std::uint64_t notifications_ = 0;  // mode-set messages the library posted to the window

    std::uint64_t next_page_ = 1;
    std::map<std::uint64_t, Page> pages_;
    std::uint64_t holder_ = 0;  // the page that holds the open adjustment, 0: none
    SetValues current_{};
    std::deque<Step> undo_, redo_;
    bool undo_trimmed_ = false;  // steps older than the kept ones were let go
    std::deque<std::string> log_;
    std::vector<std::string> last_trace_;
    nlohmann::ordered_json last_result_;
    nlohmann::ordered_json fixed_;  // card, resolutions, depths: read once
};

}  // namespace vidsyn_tool
