/*
 * Prepares a batch of inversions from its list, runs each entry through the driver on a console of
 * its own, and reports each outcome and a closing summary table. prepare_batch resolves the home
 * folder, the absolute paths and the list's entries, and stops the program when a line names the
 * summary file. run_batch_entry turns every failure into an outcome instead of letting it escape:
 * a problem from the list, a refusal from the driver's checks, or a thrown stop. run_batch runs
 * the entries in list order on one process. finish_batch then sorts the outcomes by line, prints
 * the table, writes it beside the list and derives the exit status.
 */
#include "engine/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "common/output_file.h"
#include "engine/driver.h"
#include "engine/error_stop.h"
#include "engine/io/data_file.h"
#include "engine/io/fixed_format.h"
#include "engine/io/result_file.h"

namespace quillon::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Uses a steady clock, so a change to the system clock during a run does not skew its seconds.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs of blanks made one (qln_array.txt's message pads its file name to 300).
std::string condensed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // A blank is dropped when it would lead the text or follow another blank, so "  a   b "
        // becomes "a b " before the loop below trims the last blank.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string reason_of(const ErrorStop& e) {
    // Builds "routine: message" with the message's trailing blanks trimmed, then the line number
    // when the stop carries one, then the detail in parentheses when it is not empty.
    std::string reason = e.routine() + ": " + std::string(trim_trailing_blanks(e.message()));
    if (e.line()) reason += " " + std::to_string(*e.line());
    if (!e.detail().empty()) reason += " (" + e.detail() + ")";
    return reason;
}

// Joins the stop's non-empty lines, each condensed, with single blanks; a stop with no printable
// text still gets a reason, so a failed line never shows an empty one.
std::string reason_of(const ProgramStop& s) {
    std::string reason;
    for (const std::string& line : s.lines()) {
        const std::string text = condensed(line);
        if (text.empty()) continue;
        if (!reason.empty()) reason += " ";
        reason += text;
    }
    return reason.empty() ? "the run stopped" : reason;
}

// Pads on the left when right is set and on the right otherwise; text as wide as width or wider is
// returned whole, so a long value widens its column instead of being cut. For example, "42" with
// width 7 and right gives five blanks then "42".
std::string fixed_text(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// Two decimals, so 3.14159 gives "3.14"; snprintf cuts text that would not fit the buffer instead
// of writing past it.
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

}  // namespace

PreparedBatch prepare_batch(Console& console, const BatchRequest& request) {
    console.empty_line();
    for (const auto& l : banner_lines()) console.line(l);
    // The current folder is looked up once, so the home, grid and list paths are all resolved
    // against the same base before any run starts.
    const std::string current = current_folder(console);
    PreparedBatch batch;
    batch.settings.home_directory = engine_home(console, request.home_directory, current);
    batch.settings.run_options = request.run_options;
    // Only the command line's grid is resolved here; grids named on list lines are joined to the
    // list's folder when the list is read.
    if (batch.settings.run_options.grid_path)
        batch.settings.run_options.grid_path = absolute_path(*batch.settings.run_options.grid_path, current);
    batch.settings.overwrite = request.overwrite;
    batch.list_path = absolute_path(request.list_path, current);
    console.empty_line();
    try {
        batch.entries = read_batch_list(batch.list_path);
    } catch (const BatchListError& e) {
        // A list that cannot be opened or read, or that has no inversion line, stops the whole
        // program before any inversion runs.
        console.line("  The batch list cannot be used --- Execution terminated.");
        console.line("  " + std::string(e.what()));
        throw ProgramStop(false, true);
    }
    // The summary replaces its file at the end: never one of the batch's files.
    const std::string summary = summary_path(batch.list_path);
    // Both paths of every entry are checked, including entries that already carry a problem; an
    // empty path is skipped because it names no file.
    for (const BatchEntry& entry : batch.entries) {
        for (const std::string* path : {&entry.data_path, &entry.result_path}) {
            if (path->empty() || !common::same_file(*path, summary)) continue;
            console.line("  Line " + std::to_string(entry.line) +
                         " of the list names the batch's summary file --- Execution terminated.");
            console.line("  " + summary);
            throw ProgramStop(false, true);
        }
    }
    return batch;
}

// Every return goes through failed or the last line, so each outcome carries its list line, the
// result as written and the elapsed seconds.
BatchOutcome run_batch_entry(const BatchEntry& entry, const BatchSettings& settings, RunTeam* team) {
    const Clock::time_point start = Clock::now();
    BatchOutcome outcome;
    outcome.line = entry.line;
    outcome.result = entry.result_as_written;
    const auto failed = [&](std::string reason) {
        outcome.reason = std::move(reason);
        outcome.seconds = seconds_since(start);
        return outcome;
    };
    // A line rejected while the list was read fails here without touching any file.
    if (!entry.problem.empty()) return failed(entry.problem);

    // A line's grid and threshold override the shared options only when the line gives them, and
    // the team is set for this run alone.
    RunOptions options = settings.run_options;
    if (entry.grid_path) options.grid_path = entry.grid_path;
    if (entry.threshold) options.misfit_threshold = entry.threshold;
    options.team = team;
    // Reuses the driver's refusal text, with its detail in parentheses when there is one.
    if (const auto refusal = check_run_files(settings.home_directory, options, entry.data_path, entry.result_path))
        return failed(refusal->reason + (refusal->detail.empty() ? "" : " (" + refusal->detail + ")"));
    // An error from exists is held in ec and makes it report false, so the run goes on and the
    // driver meets the problem itself.
    std::error_code ec;
    if (!settings.overwrite && std::filesystem::exists(entry.result_path, ec))
        return failed("the result file exists; --overwrite replaces it");
    // Leftover temporaries of this result are removed only after every refusal above, so a refused
    // line leaves the disk as it was.
    remove_stale_temporaries(entry.result_path);

    // The run reads from an empty stream and writes into a string, so nothing it prints reaches
    // the batch console, and any read it makes meets end of input.
    std::istringstream no_input;
    std::ostringstream lines;
    Console console(no_input, lines);
    console.write_progress_as_lines();
    try {
        // Class 1 goes to QLN_execute and any other class to QLN_focal_execute; the list lets only
        // classes 1 and 2 through without a problem.
        const RunTotals totals =
            entry.data_class == 1
                ? QLN_execute(settings.home_directory, entry.data_path, entry.result_path, entry.k, console, options)
                : QLN_focal_execute(settings.home_directory, entry.data_path, entry.result_path, entry.k, console,
                                    options);
        outcome.done = true;
        outcome.subsets = totals.subsets;
        outcome.votes = totals.votes;
    } catch (const ErrorStop& e) {
        return failed(reason_of(e));
    } catch (const ProgramStop& s) {
        return failed(reason_of(s));
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    outcome.seconds = seconds_since(start);
    return outcome;
}

// Reads the line's settings and data the way a run would, to learn the grid's path and the data
// count. It then multiplies the number of subsets the enumeration visits by the grid's states: 20
// subsets over a grid whose first line reads 1000 give 20000.
double estimated_work(const BatchEntry& entry, const BatchSettings& settings) {
    if (!entry.problem.empty()) return 0;
    try {
        EngineTables tables;
        tables.data_path = entry.data_path;
        RunOptions options = settings.run_options;
        if (entry.grid_path) options.grid_path = entry.grid_path;
        if (entry.threshold) options.misfit_threshold = entry.threshold;
        read_run_settings(settings.home_directory, options, tables);
        read_data_file(tables);
        // The grid's first line holds its number of states.
        std::ifstream grid;
        std::string first_line;
        // A grid that cannot be opened, or that has no first line, gives 0 instead of an
        // exception.
        if (!common::open_for_reading(tables.cgp_file_path, grid) ||
            common::read_text_line(grid, first_line) != common::LineRead::Ok)
            return 0;
        // strtod reads the leading number of the line and gives 0 when there is none; a negative
        // count is raised to 0 below.
        const double states = std::strtod(first_line.c_str(), nullptr);
        const Enumeration enumeration = entry.data_class == 2 ? Enumeration::FocalPairs : Enumeration::AllSubsets;
        return static_cast<double>(enumerated_subsets(enumeration, tables.n_data, entry.k)) * std::max(states, 0.0);
    } catch (const ErrorStop&) {
        return 0;
    }
}

std::string outcome_line(const BatchOutcome& outcome, std::size_t index, std::size_t count, bool show_process) {
    // The index is padded to as many digits as count has, so with 120 entries the seventh head
    // reads "[  7/120]" and the heads stay aligned.
    const std::string width = std::to_string(std::to_string(count).size());
    char head[64];
    // The format is built at run time, giving "[%3zu/%zu] line %d: " for a count of 120; snprintf
    // cuts a head longer than the buffer.
    std::snprintf(head, sizeof head, ("[%" + width + "zu/%zu] line %d: ").c_str(), index, count, outcome.line);
    std::string text = head + outcome.result;
    if (outcome.done) {
        text += " done: " + std::to_string(outcome.votes) + " votes of " + std::to_string(outcome.subsets) +
                " subsets, " + seconds_text(outcome.seconds) + " s";
    } else {
        text += " failed: " + outcome.reason;
    }
    if (show_process) text += " (rank " + std::to_string(outcome.process) + ")";
    return text;
}

std::vector<std::string> batch_summary(const std::string& list_path, const std::vector<BatchOutcome>& outcomes,
                                       double seconds, int processes) {
    // The failed count is the total minus done, which cannot go below zero because done counts
    // some of the same outcomes.
    const auto done = static_cast<std::size_t>(
        std::count_if(outcomes.begin(), outcomes.end(), [](const BatchOutcome& o) { return o.done; }));
    std::vector<std::string> lines;
    lines.push_back("Batch " + list_path + ": " + std::to_string(outcomes.size()) + " inversions, " +
                    std::to_string(done) + " done, " + std::to_string(outcomes.size() - done) + " failed; " +
                    seconds_text(seconds) + " s on " + std::to_string(processes) +
                    (processes == 1 ? " process" : " processes"));
    lines.push_back("   line  status        subsets          votes    seconds  result");
    for (const BatchOutcome& o : outcomes) {
        // The widths match the header above: the line is right-aligned in 7 and the status
        // left-aligned in 6, then subsets and votes are right-aligned in 15 each and the seconds
        // in 11. A failed line shows "-" for both counts and adds its reason after the result.
        std::string line = fixed_text(std::to_string(o.line), 7, true) + "  " + fixed_text(o.done ? "done" : "failed", 6, false);
        line += fixed_text(o.done ? std::to_string(o.subsets) : "-", 15, true);
        line += fixed_text(o.done ? std::to_string(o.votes) : "-", 15, true);
        line += fixed_text(seconds_text(o.seconds), 11, true) + "  " + o.result;
        if (!o.done) line += ": " + o.reason;
        lines.push_back(line);
    }
    return lines;
}

std::string summary_path(const std::string& list_path) {
    std::filesystem::path path(list_path);
    // replace_extension swaps only the last extension, so "runs/list.txt" becomes
    // "runs/list.summary.txt", and a list with no extension just gains ".summary.txt".
    path.replace_extension(".summary.txt");
    return path.string();
}

int finish_batch(Console& console, const std::string& list_path, std::vector<BatchOutcome> outcomes, double seconds,
                 int processes) {
    // Sorting by list line puts outcomes back in list order even when they arrive in the order
    // they ended; stable_sort keeps equal lines in their order of arrival.
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [](const BatchOutcome& a, const BatchOutcome& b) { return a.line < b.line; });
    const std::vector<std::string> lines = batch_summary(list_path, outcomes, seconds, processes);
    console.empty_line();
    std::string text;
    for (const std::string& line : lines) {
        console.line(line);
        // The file ends every line with CR LF whatever the platform, while the console gets the
        // lines as they are.
        text += line + "\r\n";
    }
    const std::string path = summary_path(list_path);
    std::string why;
    // The status starts at 1 when any inversion failed, and it is also set to 1 below when the
    // summary file cannot be written.
    int status = std::all_of(outcomes.begin(), outcomes.end(), [](const BatchOutcome& o) { return o.done; }) ? 0 : 1;
    if (common::write_file(path, text, "qlmain", why)) {
        console.line("  Summary written to " + path);
    } else {
        console.line("  The batch summary cannot be written: " + path + ": " + why);
        status = 1;
    }
    console.flush();
    return status;
}

int run_batch(Console& console, const BatchRequest& request) {
    const PreparedBatch batch = prepare_batch(console, request);
    // The clock starts after preparation, so the summary's seconds cover only the runs.
    const Clock::time_point start = Clock::now();
    console.line("  Batch of " + std::to_string(batch.entries.size()) + " inversions: " + batch.list_path);
    console.flush();
    std::vector<BatchOutcome> outcomes;
    for (const BatchEntry& entry : batch.entries) {
        // No team is passed: this process runs every entry itself, one after another in list
        // order, and prints and flushes each outcome as it ends.
        outcomes.push_back(run_batch_entry(entry, batch.settings));
        console.line("  " + outcome_line(outcomes.back(), outcomes.size(), batch.entries.size(), false));
        console.flush();
    }
    return finish_batch(console, batch.list_path, std::move(outcomes), seconds_since(start), 1);
}

}  // namespace quillon::engine
