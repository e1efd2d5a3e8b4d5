/*
 * Implements the --solutions mode for one or more results. Each result is loaded with its run
 * record, its stress solutions are computed with progress reporting, and a preamble and table are
 * printed, while CSV rows for the solutions and for the per-datum assignments are gathered. The
 * CSVs are written only after every result has been processed. A result that fails to load, lacks
 * a run record or fails to compute is reported and skipped, and the exit status becomes 1. With a
 * single result such a failure suppresses both CSVs; with several, the CSVs hold the results that
 * succeeded. An output naming any input stops the run at once, and no CSV is written.
 */
#include "viewer/cli/solutions_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/identifiers_file.h"
#include "viewer/cli/cli.h"
#include "viewer/cli/mode_arguments.h"
#include "viewer/cli/progress_report.h"
#include "viewer/analysis/stress_solutions.h"
#include "viewer/model/output_file.h"
#include "viewer/model/result_model.h"

namespace quillon::viewer {
namespace {

// An empty directory becomes "./" and "grids" becomes "grids/", so grid names can be appended
// directly.
std::string withSeparator(std::string dir) {
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// After the CR LF pairs become LF, one more LF is always added. A message that already ends in CR
// LF therefore prints with a blank line after it: "a\r\n" comes out as "a\n\n".
void writeLines(std::ostream& os, const std::string& text) {
    std::string s = text;
    for (std::size_t pos; (pos = s.find("\r\n")) != std::string::npos;) s.replace(pos, 2, "\n");
    os << s << '\n';
}

// A CSV, whole or not at all (a pipe or device in place).  The solutions table ends its
// lines with CR LF, as every text file of the system; the tables by datum for scripts
// with LF alone, as qlv4 --misfits --csv.
bool writeCsv(const std::string& path, const std::vector<std::string>& rows, std::string& error,
              const char* lineEnd = "\r\n") {
    // The whole text is built in memory and handed to OutputFile in one write. Because of
    // short-circuit evaluation, a failed open skips the write and the commit, and failed_stage
    // then picks which of the three messages is given.
    std::string text;
    for (const std::string& row : rows) text += row + lineEnd;
    common::OutputFile out;
    if (out.open(path, kOutputTag) && out.write(text) && out.commit()) return true;
    switch (out.failed_stage()) {
        case common::OutputFile::Stage::Create: error = path + ": cannot be written."; break;
        case common::OutputFile::Stage::Write: error = path + ": writing failed (" + out.error() + ")."; break;
        default: error = path + ": cannot be written (" + out.error() + ")."; break;
    }
    return false;
}

// One row of the assignments: the datum's name, the solution that explains it (or
// "none"), for a focal mechanism the plane chosen (a: its first line, b: its second),
// and its misfit in degrees (90 on a plane without shear, as the solutions count it).
std::string assignmentCsvRow(const DatumAssignment& a, const FaultDataSet& data) {
    // The misfit is printed with two decimals, so 7.5 becomes "7.50".
    char misfit[32];
    std::snprintf(misfit, sizeof misfit, "%.2f", a.misfitDeg);
    // The plane field stays empty unless the datum has more than one plane, so every row keeps
    // four fields: "F12,3,,7.50". A solution number of 0 or less is written as "none".
    const std::string plane = a.planeCount > 1 ? (a.chosenLine == a.firstLine ? "a" : "b") : "";
    return csv_field(data.datumName(a.firstLine)) + "," + (a.solution > 0 ? std::to_string(a.solution) : "none") +
           "," + plane + "," + misfit;
}

}  // namespace

// A prefix test (rfind at position 0) also accepts "--solutions=FILE".
bool isSolutionsMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--solutions" || arg.rfind("--solutions=", 0) == 0) return true;
    }
    return false;
}

// A value that std::stoi rejects (no number, or beyond int) and one with trailing characters such
// as "500x" both leave n at -1, which lies outside both accepted ranges. "0" and "100000" pass and
// "100001" is refused. Leading blanks are skipped by stoi, so " 500" passes. An empty return means
// the value is valid for CLI11's check.
std::string resamplesProblem(const std::string& text) {
    int n = -1;
    try {
        std::size_t used = 0;
        n = std::stoi(text, &used);
        if (used != text.size()) n = -1;
    } catch (const std::exception&) {
        n = -1;
    }
    if (n == 0 || (n >= kMinResamples && n <= 100000)) return {};
    return "the resamples must be 0 (no limits) or " + std::to_string(kMinResamples) +
           " to 100000: fewer do not give 95 % limits";
}

SolutionsOutcome computeSolutionsReporting(const ResultModel& model, const FaultDataSet& data, const RunRecord& run,
                                           const SolutionOptions& options, std::FILE* progressStream,
                                           const std::string& what) {
    // The report lives only for this call; its destructor finishes it once the computation
    // returns, so a terminal bar gets its line end.
    ProgressReport report(what, progressStream);
    // A total of 0 marks a stage of unknown length and shows as busy text; otherwise the count of
    // resamples is shown. The callback returns true on every call.
    return computeStressSolutions(model, data, run, options, [&report](int done, int total) {
        if (total == 0)
            report.busy("separating the stresses");
        else
            report.advance(done, total, "resamples");
        return true;
    });
}

int runSolutionsCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                        const std::string& programDir, std::FILE* progressStream) {
    CLI::App app{"qlv4 --solutions: the stress solutions of a result, or of several (for a stress map, one "
                 "result per window). How many stresses the data hold, and which data each explains, is "
                 "decided by a mixture of stresses fitted to the data, started from the clusters of the "
                 "votes: the number minimises the Bayesian information criterion, each stress explaining "
                 "alone at least 10 % of the data (and 6) within the run's misfit threshold, any two 40 "
                 "degrees apart or more. Each stress is refined off the grid on its data (plane and "
                 "striation corrected together) and taken at the centre of the evidence (the mean of all "
                 "stresses weighted by how likely they make its data), never fitting fewer of its data than "
                 "the mean of its votes, with 95 % bootstrap limits. "
                 "Solutions are ranked by the data each explains alone (own), then by votes; sigma3 is "
                 "reported unresolved when Phi may be below 0.1 (sigma1 above 0.9), a direction whose 95 % "
                 "limit is wider than 45 degrees too, and a warning says when more than half of the grid "
                 "states received votes. With several results the CSV has a first column, result."};
    app.name("qlv4");
    std::vector<std::string> resultPaths;
    std::string csvPath, assignmentsPath, home;
    SolutionOptions options;
    app.add_option("--solutions", resultPaths, "Result file(s) (.ql4)")
        ->required()
        ->expected(1, -1)
        ->type_name("RESULT...");
    app.add_option("--csv", csvPath, "Also write the table(s) as CSV to OUT")->type_name("OUT");
    app.add_option("--assignments", assignmentsPath,
                   "Also write a CSV with one row per datum to OUT: its identifier (or data line), the solution "
                   "that explains it (or none), the plane it chose for a focal mechanism (a: the first line, b: "
                   "the second) and its misfit under that solution")
        ->type_name("OUT");
    app.add_option("--home", home, "Directory holding the CGP grids (default: the program's directory)")
        ->type_name("DIR");
    app.add_option("--resamples", options.resamples,
                   "Bootstrap resamples per solution: 0 (no limits) or " + std::to_string(kMinResamples) +
                       " to 100000 (default 500)")
        ->check(resamplesProblem);
    app.add_option("--seed", options.seed, "Seed of the bootstrap resampling (default 1)");
    // "--solutions --help" asks for this help, not for a result named "--help".
    if (const auto status = parseModeArguments(app, argc, argv, out, err)) return *status;

    // The names are compared by spelling; sharing one file would make the assignments replace the
    // solutions table.
    if (!csvPath.empty() && !assignmentsPath.empty() && csvPath == assignmentsPath) {
        err << "The solutions and the assignments cannot both be written to " << csvPath
            << "; nothing was written.\n";
        return 1;
    }
    // With several results the CSVs name each row's result in a first column.
    const bool several = resultPaths.size() > 1;
    // The "result," prefix keeps the headers aligned with the rows, which gain a result field only
    // when several results are given.
    const std::string resultColumn = several ? "result," : "";
    std::vector<std::string> rows{resultColumn + kSolutionsCsvHeader};
    std::vector<std::string> assignmentRows{resultColumn + kAssignmentsCsvHeader};
    bool failed = false;
    for (std::size_t r = 0; r < resultPaths.size(); ++r) {
        const std::string& resultPath = resultPaths[r];
        ResultModel model;
        // A new model and data set for each result keep nothing from the previous one.
        model.homeDir = withSeparator(home.empty() ? programDir : home);
        FaultDataSet data;
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(resultPath, ec);
        const LoadOutcome loaded = model.loadResultFile(ec ? resultPath : full.string(), data);
        if (!loaded.ok) {
            writeLines(err, loaded.message);
            failed = true;
            continue;
        }
        if (!loaded.notice.empty()) writeLines(err, loaded.notice);
        std::string error;
        // The run record is read from the path the model actually loaded, which is the absolute
        // one when it could be formed.
        const auto run = readRunRecord(model.resultPath, error);
        if (!run) {
            err << error << '\n';
            failed = true;
            continue;
        }
        // Refused before the computation: a CSV would replace a result or its grid.
        for (const std::string& output : {csvPath, assignmentsPath}) {
            if (output.empty()) continue;
            if (const auto input = model.inputSameAs(output)) {
                err << "The output file " << output << " is the input file " << *input << "; nothing was written.\n";
                return 1;
            }
        }
        // For example, with three results the second is reported as "Stress solutions of b.ql4 (2
        // of 3)".
        const std::string what = several ? "Stress solutions of " + fileNamePart(model.resultPath) + " (" +
                                               std::to_string(r + 1) + " of " + std::to_string(resultPaths.size()) +
                                               ")"
                                         : std::string("Stress solutions");
        const SolutionsOutcome outcome = computeSolutionsReporting(model, data, *run, options, progressStream, what);
        if (!outcome.ok) {
            err << fileNamePart(model.resultPath) << ": " << outcome.message << '\n';
            failed = true;
            continue;
        }
        // The result column holds the path as given on the command line, quoted by csv_field, not
        // just the file name.
        const std::string resultField = several ? csv_field(resultPath) + "," : std::string();
        for (const StressSolution& s : outcome.solutions) rows.push_back(resultField + solutionCsvRow(s));
        for (const DatumAssignment& a : outcome.assignments)
            assignmentRows.push_back(resultField + assignmentCsvRow(a, data));
        // Every result after the first that reaches this point is preceded by a blank line, even
        // when the first result failed and printed nothing.
        if (r > 0) out << '\n';
        for (const std::string& line : solutionsPreamble(outcome, fileNamePart(model.resultPath), options))
            out << line << '\n';
        for (const std::string& line : solutionsTable(outcome.solutions)) out << line << '\n';
    }
    std::string error;
    // One result that failed writes no CSV; several results write whatever succeeded; no failure
    // writes all.
    const bool write = !(failed && !several);
    if (write && !csvPath.empty() && !writeCsv(csvPath, rows, error)) {
        err << error << '\n';
        return 1;
    }
    // The assignments end their lines with LF alone, while the solutions use the default CR LF.
    // When the solutions CSV fails, the assignments are not attempted.
    if (write && !assignmentsPath.empty() && !writeCsv(assignmentsPath, assignmentRows, error, "\n")) {
        err << error << '\n';
        return 1;
    }
    return failed ? 1 : 0;
}

}  // namespace quillon::viewer
