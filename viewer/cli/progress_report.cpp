#include "viewer/cli/progress_report.h"

#include <unistd.h>

namespace quillon::viewer {
namespace {

// Shown after this long.
constexpr auto kFirstShown = std::chrono::seconds(1);

}  // namespace

ProgressReport::ProgressReport(std::string what, std::FILE* stream)
    : what_(std::move(what)),
      stream_(stream),
      terminal_(stream && ::isatty(::fileno(stream)) == 1),
      start_(std::chrono::steady_clock::now()) {}

ProgressReport::~ProgressReport() { finish(); }

void ProgressReport::busy(const std::string& stage) { show(what_ + ": " + stage, false); }

void ProgressReport::advance(int done, int total, const std::string& unit) {
    if (total <= 0) return;
    const int percent = static_cast<int>(100.0 * done / total);
    std::string text = what_ + ": ";
    if (terminal_) {
        const int filled = percent / 5;
        text += "[" + std::string(filled, '#') + std::string(20 - filled, ' ') + "] ";
    }
    text += std::to_string(percent) + " % (" + std::to_string(done) + " of " + std::to_string(total) + " " + unit + ")";
    show(text, done >= total);
}

void ProgressReport::show(const std::string& text, bool last) {
    if (!stream_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kFirstShown) return;
    // The same state reported again (work after the last step, asking whether to go on)
    // adds nothing to what is shown.
    if (shown_ && text == lastText_) return;
    lastText_ = text;
    if (terminal_) {
        // Overprint the line, blanking what a longer line before left.
        std::string line = "\r" + text;
        if (text.size() < width_) line += std::string(width_ - text.size(), ' ');
        width_ = text.size();
        std::fputs(line.c_str(), stream_);
        std::fflush(stream_);
        shown_ = true;
        return;
    }
    const bool due = pacer_.due(now);  // the first line starts the pacer's clock
    if (!last && shown_ && !due) return;
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
    std::fprintf(stream_, "%s, %ld s\n", text.c_str(), seconds);
    std::fflush(stream_);
    shown_ = true;
}

void ProgressReport::finish() {
    if (terminal_ && shown_ && stream_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
    }
    shown_ = false;
    terminal_ = false;  // nothing more is drawn
    stream_ = nullptr;
}

}  // namespace quillon::viewer
