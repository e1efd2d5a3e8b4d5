// The engine's console conventions: every line starts with one blank and ends
// with a line end; a prompt is a line end followed by the text, and the cursor
// waits after it. The streams are injected so that tests can script a session.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/progress_pacer.h"
#include "engine/io/list_input.h"

namespace quillon::engine {

class Console {
public:
    Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    // " " + text + line end.
    void line(std::string_view text) { out_ << ' ' << text << '\n'; }
    // A line end alone.
    void empty_line() { out_ << '\n'; }
    // Line end + text, no line end after it; flushed so the user sees it.
    void prompt(std::string_view text) { out_ << '\n' << text << std::flush; }
    // Text as it stands (no blank, no line end).
    void raw(std::string_view text) { out_ << text; }
    // Progress written as lines (output to a file or a pipe) instead of one
    // overprinting line (a terminal): see ProgressPacer.
    void write_progress_as_lines(ProgressPacer::Clock::duration interval = ProgressPacer::kDefaultInterval) {
        pacer_.emplace(interval);
    }
    // A progress update: on a terminal, return to the start of the console line
    // and write text; as lines, the text on a line of its own when one is due,
    // else kept as the last update.
    void progress(std::string_view text, ProgressPacer::Clock::time_point now = ProgressPacer::Clock::now()) {
        progress_shown_ = true;
        if (!pacer_) {
            out_ << '\r' << text << std::flush;
            return;
        }
        if (pacer_->due(now)) {
            out_ << text << '\n' << std::flush;
            unwritten_progress_.reset();
        } else {
            unwritten_progress_ = std::string(text);
        }
    }
    // After the last update: the overprinted line is left standing and ended;
    // as lines, the last update is written when it was not yet.
    void end_progress() {
        if (!progress_shown_) return;
        if (!pacer_) out_ << '\n';
        else if (unwritten_progress_) out_ << *unwritten_progress_ << '\n';
        progress_shown_ = false;
        unwritten_progress_.reset();
        if (pacer_) pacer_->reset();
    }
    void flush() { out_.flush(); }

    // One input line without its line end (LF, CR LF or a lone CR, as in the
    // files the engine reads); nullopt at the end of input. Of a line longer
    // than the readers' limit the first kMaxLineLength characters are kept and
    // the rest is passed over.
    std::optional<std::string> read_line() {
        std::string s;
        const LineRead r = read_text_line(in_, s);
        if (r == LineRead::EndOfFile) return std::nullopt;
        if (r == LineRead::TooLong) {
            std::string rest;
            while (read_text_line(in_, rest) == LineRead::TooLong) {
            }
        }
        return s;
    }

    std::ostream& out() { return out_; }
    std::istream& in() { return in_; }

private:
    std::istream& in_;
    std::ostream& out_;
    std::optional<ProgressPacer> pacer_;
    bool progress_shown_ = false;
    std::optional<std::string> unwritten_progress_;
};

}  // namespace quillon::engine
