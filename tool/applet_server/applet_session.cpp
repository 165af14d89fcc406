// The applet session: page requests run as console commands, one at a time, with the
// adjustment's holder, its undo and redo, and the change counter the event streams follow.
#include "tool/applet_server/applet_session.h"

#include <iostream>
#include <optional>

#include "display_standards/modeline.h"
#include "display_standards/timing.h"
#include "simpc/simulated_pc.h"
#include "tool/console/applet/applet_commands.h"
#include "tool/exchange/modeline_commands.h"
#include "tool/exchange/timing_section.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

namespace {

constexpr const char* kValueNames[] = {"hsize", "vsize", "hpos", "vpos"};

bool IsSize(int index) {
    return index < 2;
}

std::string JoinWords(const CommandWords& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string ModeWord(std::uint16_t width, std::uint16_t height, std::uint16_t bpp) {
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bpp);
}

}  // namespace

AppletSession::AppletSession(simpc::SimulatedPc& pc, vidsyn::LibraryState& lib,
                             bool temporary_machine)
    : pc_(pc), lib_(lib), console_(pc, lib, out_, /*json=*/true) {
    console_.temporary_machine = temporary_machine;
    std::lock_guard<std::mutex> lock(mutex_);
    messages_seen_ = pc_.posted_messages().size();
    Run({"notify", "add", std::to_string(kAppletWindow), std::to_string(kAppletMessage)}, true);
    fixed_["card"] = Query({"card"});
    fixed_["resolutions"] = Query({"resolutions"});
    fixed_["depths"] = Query({"depths"});
    pc_.TakeTraceText();
}

AppletSession::~AppletSession() {
    Close();
}

void AppletSession::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lib_.adjust_active) EndAdjustment();
}

AppletSession::Answer AppletSession::Run(const CommandWords& words, bool changing) {
    Answer answer;
    out_.str("");
    out_.clear();
    std::ostringstream errors;
    std::streambuf* saved = std::cerr.rdbuf(errors.rdbuf());
    answer.status = console_.Run(words);
    std::cerr.rdbuf(saved);
    answer.errors = errors.str();
    std::istringstream lines(out_.str());
    for (std::string line; std::getline(lines, line);) {
        auto object = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!object.is_discarded()) answer.lines.push_back(std::move(object));
    }
    if (!answer.errors.empty()) {
        std::istringstream error_lines(answer.errors);
        for (std::string line; std::getline(error_lines, line);) {
            auto object = nlohmann::ordered_json::parse(line, nullptr, false);
            answer.lines.push_back(object.is_discarded() ? nlohmann::ordered_json{{"error", line}}
                                                         : std::move(object));
        }
    }
    if (changing) {
        log_.push_back(JoinWords(words));
        while (log_.size() > kCommandLog) log_.pop_front();
    }
    NoteMessages();
    return answer;
}

void AppletSession::NoteMessages() {
    const auto& posted = pc_.posted_messages();
    bool mode_set = false;
    for (std::size_t i = messages_seen_; i < posted.size(); ++i) {
        if (posted[i].window != kAppletWindow || posted[i].message != kAppletMessage) continue;
        mode_set = true;
        ++notifications_;
    }
    messages_seen_ = posted.size();
    if (mode_set) Publish("mode");
}

void AppletSession::Publish(const std::string& kind) {
    ++changes_;
    change_kind_ = kind;
    changed_.notify_all();
}

nlohmann::ordered_json AppletSession::Query(const CommandWords& words) {
    Answer answer = Run(words, false);
    return answer.lines.empty() ? nlohmann::ordered_json() : answer.lines.front();
}

std::uint64_t AppletSession::OpenPage() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pages_.size() >= kMaxPages) return 0;
    const std::uint64_t page = next_page_++;
    pages_[page].last_seen = Clock::now();
    return page;
}

bool AppletSession::KnownPage(std::uint64_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_.count(page) != 0;
}

void AppletSession::StreamOpened(std::uint64_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pages_.find(page);
    if (it == pages_.end()) return;
    ++it->second.streams;
    it->second.last_seen = Clock::now();
}

void AppletSession::StreamEnded(std::uint64_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pages_.find(page);
    if (it == pages_.end()) return;
    if (it->second.streams > 0) --it->second.streams;
    it->second.last_seen = Clock::now();
}

void AppletSession::Sweep(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it->second.streams > 0 || now - it->second.last_seen < kPageGrace) {
            ++it;
            continue;
        }
        if (holder_ == it->first && lib_.adjust_active) {
            EndAdjustment();
            Publish("adjust");
        }
        it = pages_.erase(it);
    }
}

std::uint64_t AppletSession::changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

std::uint64_t AppletSession::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout,
                                           std::string* kind) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return changes_ != seen; });
    if (kind) *kind = change_kind_;
    return changes_;
}

void AppletSession::EndAdjustment() {
    Run({"adjust", "end", "--close"}, true);
    holder_ = 0;
    undo_.clear();
    undo_trimmed_ = false;
    redo_.clear();
}

AppletSession::SetValues AppletSession::ReadSetValues() {
    SetValues values{};
    for (int i = 0; i < 4; ++i) {
        const nlohmann::ordered_json got = Query({"adjust", "get", kValueNames[i]});
        const int read = got.value("result", -1) == 0 ? got.value("value", 0) : 0;
        // A size reads one more than the value that sets it.
        values[i] = static_cast<std::uint16_t>(IsSize(i) && read > 0 ? read - 1 : read);
    }
    return values;
}

// Sets the values that differ, sizes first (a size keeps the position's percentage), then
// both positions when a size changed, so that the porches come back as they were set.
std::vector<AppletSession::Answer> AppletSession::SetTo(const SetValues& target,
                                                        const SetValues& from) {
    std::vector<Answer> answers;
    const bool size_changed = target[0] != from[0] || target[1] != from[1];
    for (int i = 0; i < 4; ++i) {
        if (target[i] == from[i] && !(size_changed && !IsSize(i))) continue;
        answers.push_back(Run({"adjust", "set", kValueNames[i], std::to_string(target[i])}, true));
    }
    return answers;
}

CommandWords AppletSession::Step::Command() const {
    if (value < 0) return {"adjust", "reset"};
    return {"adjust", "set", kValueNames[value], std::to_string(number)};
}

nlohmann::ordered_json AppletSession::Handle(const AppletRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto page = pages_.find(request.page);
    if (page == pages_.end()) return Refuse(request.page, "this page is not known (reload it)");
    page->second.last_seen = Clock::now();
    return HandleLocked(request);
}

nlohmann::ordered_json AppletSession::HandleLocked(const AppletRequest& request) {
    const std::string& action = request.action;
    const bool open = lib_.adjust_active != 0;
    const bool mine = open && holder_ == request.page;
    if (open && !mine && holder_ != 0 && action != "mode")
        return Refuse(request.page, "another page holds the adjustment (page " +
                                        std::to_string(holder_) +
                                        "); it keeps it until it stores, cancels or is closed");
    if (action == "mode") {
        Answer answer = Run({"set", ModeWord(request.width, request.height, request.bpp)}, true);
        if (open && !mine && !answer.lines.empty()) answer.lines.front()["held_by"] = holder_;
        return Reply(request.page, {answer}, answer.status == CommandStatus::kDone);
    }
    if (action == "begin") {
        Answer answer = Run({"adjust", "begin"}, true);
        const bool done = !answer.lines.empty() && answer.lines.front().value("result", -1) == 0;
        if (done) {
            holder_ = request.page;
            undo_.clear();
            undo_trimmed_ = false;
            redo_.clear();
            current_ = ReadSetValues();
            last_trace_.clear();
            pc_.TakeTraceText();
        }
        Publish("adjust");
        return Reply(request.page, {answer}, done);
    }
    if (!open) return Refuse(request.page, "no adjustment is open (Adjust opens one)");
    if (holder_ == 0) holder_ = request.page;  // opened outside the pages (at start)

    std::vector<Answer> answers;
    bool done = true;
    if (action == "step" || action == "set" || action == "reset") {
        Step step;
        step.before = current_;
        if (action == "reset") {
            step.value = -1;
        } else {
            const int index = static_cast<int>(request.value);
            long target;
            if (action == "step")
                target = static_cast<long>(current_[index]) + request.steps;
            else
                target = IsSize(index) ? static_cast<long>(request.to) - 1 : request.to;
            if (target < 0 || target > 0xFFFF)
                return Refuse(request.page, std::string(kValueNames[index]) +
                                                " cannot go below 0 or above 65535");
            step.value = static_cast<std::int8_t>(index);
            step.number = static_cast<std::uint16_t>(target);
        }
        pc_.TakeTraceText();
        answers.push_back(Run(step.Command(), true));
        const nlohmann::ordered_json& first = answers.front().lines.empty()
                                                  ? nlohmann::ordered_json()
                                                  : answers.front().lines.front();
        done = first.value("result", -1) == 0;
        const std::string trace = pc_.TakeTraceText();
        last_trace_.clear();
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) last_trace_.push_back(line);
        if (done) {
            if (action == "reset") {
                current_ = ReadSetValues();
            } else {
                current_[static_cast<int>(request.value)] = step.number;
            }
            step.after = current_;
            undo_.push_back(std::move(step));
            while (undo_.size() > kUndoSteps) {
                undo_.pop_front();
                undo_trimmed_ = true;
            }
            redo_.clear();
        }
    } else if (action == "undo" || action == "redo") {
        std::deque<Step>& from = action == "undo" ? undo_ : redo_;
        std::deque<Step>& to = action == "undo" ? redo_ : undo_;
        if (from.empty()) return Refuse(request.page, "nothing to " + action);
        Step step = std::move(from.back());
        from.pop_back();
        pc_.TakeTraceText();
        if (action == "undo" && undo_.empty() && !undo_trimmed_) {
            // Back to where the adjustment began: closing without a store programs the
            // stored adjustment again, and the adjustment is opened anew on it.
            answers.push_back(Run({"adjust", "end", "--close"}, true));
            answers.push_back(Run({"adjust", "begin"}, true));
            current_ = ReadSetValues();
        } else if (action == "undo") {
            answers = SetTo(step.before, current_);
            current_ = step.before;
        } else {
            answers.push_back(Run(step.Command(), true));
            current_ = step.value < 0 ? ReadSetValues() : step.after;
        }
        const std::string trace = pc_.TakeTraceText();
        last_trace_.clear();
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) last_trace_.push_back(line);
        to.push_back(std::move(step));
    } else if (action == "store" || action == "cancel") {
        // The store first, alone: one that fails leaves the adjustment open, to try again or
        // cancel; one that succeeds is followed by the close, which programs what was stored.
        answers.push_back(Run({"adjust", "end", action == "store" ? "--store" : "--close"}, true));
        const nlohmann::ordered_json& first = answers.front().lines.empty()
                                                  ? nlohmann::ordered_json()
                                                  : answers.front().lines.front();
        done = first.value("result", -1) == 0 && answers.front().status == CommandStatus::kDone;
        if (done && action == "store") answers.push_back(Run({"adjust", "end", "--close"}, true));
        if (done || action == "cancel") {
            holder_ = 0;
            undo_.clear();
            undo_trimmed_ = false;
            redo_.clear();
        }
    } else {
        return Refuse(request.page, "unknown action");
    }
    Publish("adjust");
    return Reply(request.page, answers, done);
}

nlohmann::ordered_json AppletSession::Refuse(std::uint64_t page, const std::string& why) {
    nlohmann::ordered_json reply;
    reply["ok"] = false;
    reply["error"] = why;
    reply["state"] = StateLocked(page);
    return reply;
}

nlohmann::ordered_json AppletSession::Reply(std::uint64_t page, const std::vector<Answer>& answers,
                                            bool ok) {
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    for (const Answer& answer : answers)
        for (const auto& line : answer.lines) results.push_back(line);
    last_result_ = results;
    nlohmann::ordered_json reply;
    reply["ok"] = ok;
    if (!ok) {
        std::string why;
        for (const auto& line : results) {
            if (line.contains("why")) why = line["why"].get<std::string>();
            if (line.contains("error")) why = line["error"].get<std::string>();
        }
        reply["error"] = why.empty() ? std::string("refused") : why;
    }
    reply["results"] = results;
    reply["state"] = StateLocked(page);
    return reply;
}

nlohmann::ordered_json AppletSession::State(std::uint64_t page) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = pages_.find(page);
    if (it != pages_.end()) it->second.last_seen = Clock::now();
    return StateLocked(page);
}

nlohmann::ordered_json AppletSession::StateLocked(std::uint64_t page) {
    nlohmann::ordered_json state;
    state["page"] = page;
    state["changes"] = changes_;
    state["notifications"] = notifications_;
    state["card"] = fixed_["card"];
    state["monitor"] = Query({"monitor"});
    state["mode"] = Query({"mode"});
    state["resolutions"] = fixed_["resolutions"];
    state["depths"] = fixed_["depths"];
    const ModeRequest& mode = lib_.current_mode;
    state["current"] = {{"width", mode.width}, {"height", mode.height}, {"bpp", mode.bpp}};
    if (mode.width != 0)
        state["rates"] = Query({"rates", ModeWord(mode.width, mode.height, mode.bpp)});
    nlohmann::ordered_json adjust = AdjustState();
    adjust["holder"] = holder_;
    adjust["mine"] = lib_.adjust_active && holder_ == page;
    adjust["undo"] = undo_.size();
    adjust["redo"] = redo_.size();
    state["adjust"] = adjust;
    state["picture"] = PictureState();
    state["trace"] = last_trace_;
    state["last"] = last_result_;
    state["commands"] = log_;
    pc_.TakeTraceText();  // the queries' own reads are not the step's
    return state;
}

nlohmann::ordered_json AppletSession::AdjustState() {
    nlohmann::ordered_json adjust;
    adjust["open"] = lib_.adjust_active != 0;
    if (!lib_.adjust_active) return adjust;
    nlohmann::ordered_json values;
    for (int i = 0; i < 4; ++i) {
        const nlohmann::ordered_json got = Query({"adjust", "get", kValueNames[i]});
        nlohmann::ordered_json value;
        value["result"] = got.value("result", -1);
        if (got.contains(kValueNames[i]))
            value = got[kValueNames[i]];
        else
            for (const char* key : {"value", "range", "base_value", "h_freq_tenths_hz",
                                    "v_freq_tenths_hz", "accepted_min", "accepted_max"})
                if (got.contains(key)) value[key] = got[key];
        value["result"] = got.value("result", -1);
        if (got.contains("note")) value["note"] = got["note"];
        if (got.contains("why")) value["why"] = got["why"];
        values[kValueNames[i]] = value;
    }
    adjust["values"] = values;
    return adjust;
}

nlohmann::ordered_json AppletSession::PictureState() {
    vidsyn::TimingParams shown;
    const std::optional<PictureInput> input = CurrentModePicture(console_, &shown);
    if (!input) return nullptr;
    nlohmann::ordered_json picture;
    picture["mode"] = input->mode_name;
    picture["label"] = input->shown_label;
    picture["note"] = input->note;
    picture["adjusted"] = HasAdjustment(*input);
    picture["base"] = GeometryJson(input->base);
    picture["shown"] = GeometryJson(input->shown);
    picture["pixel_clock_khz"] = input->pixel_clock_khz;
    picture["svg"] = RenderPictureSvg(*input);
    // The refresh of the timing shown is its own, worked out from its totals: the record's Hz
    // is the nominal one of the base timing, which an adjustment does not change.
    display_standards::Timing timing = TimingFromRecord(shown, input->pixel_clock_khz);
    timing.refresh_millihertz.reset();
    picture["timing_ini"] = FormatTimingSection(input->mode_name, timing);
    const std::string fault = display_standards::ModelineFault(timing);
    picture["modeline"] =
        fault.empty() ? display_standards::FormatModeline(timing) : "# no modeline: " + fault;
    return picture;
}

}  // namespace vidsyn_tool
