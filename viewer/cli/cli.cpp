/*
 * Runs the viewer's statistics modes without windows: --average, --theta and --coordinates. The
 * --solutions and --misfits modes are handed to their own commands before any parsing.
 * runCommandLine declares the options and their exclusions with CLI11, lets parseModeArguments end
 * early for help, version or malformed input, checks the stress-ratio bounds and then runs the
 * single mode given. Modes that need a result load it through loadForStatistics, which also
 * computes the vote spread. The other exported helpers decide from raw arguments whether
 * command-line mode, help or an unknown window option is involved.
 */
#include "viewer/cli/cli.h"
#include "viewer/cli/mode_arguments.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/version.h"
#include "viewer/cli/misfits_command.h"
#include "viewer/cli/solutions_command.h"
#include "viewer/model/coordinates.h"
#include "viewer/model/result_model.h"
#include "viewer/model/stress_statistics.h"
#include "viewer/model/text_reader.h"

namespace quillon::viewer {
namespace {

// isCommandLineMode matches these names exactly or as "name=value".
constexpr std::string_view kOptions[] = {"--average", "--theta", "--coordinates", "--kind",
                                         "--ef", "--sr", "--home", "--help", "-h", "--solutions", "--misfits"};

// Message texts join their lines with CR LF (message boxes); a console wants LF.
void writeLines(std::ostream& os, const std::string& text) {
    std::string s = text;
    // Only CR LF pairs are changed; a lone CR or LF stays, and a final newline is always added.
    for (std::size_t pos; (pos = s.find("\r\n")) != std::string::npos;) s.replace(pos, 2, "\n");
    os << s << '\n';
}

void writeLines(std::ostream& os, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) os << line << '\n';
}

// Examples: "" gives "./" and "/opt/q" gives "/opt/q/", so a file name can be appended directly.
std::string withSeparator(std::string dir) {
    if (dir.empty()) dir = ".";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Loads a result with its grid and computes the spread of its votes.
bool loadForStatistics(ResultModel& model, const std::string& path, std::ostream& err) {
    FaultDataSet data;
    std::error_code ec;
    // If the absolute path cannot be formed, ec is set and the path is passed on as given.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const LoadOutcome loaded = model.loadResultFile(ec ? path : full.string(), data);
    if (!loaded.ok) {
        writeLines(err, loaded.message);
        return false;
    }
    // The vote spread is computed only after a successful load.
    model.computeVoteSd();
    return true;
}

}  // namespace

bool isCommandLineMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        for (std::string_view opt : kOptions)
            if (arg == opt || (arg.size() > opt.size() && arg.substr(0, opt.size()) == opt &&
                               arg[opt.size()] == '='))
                return true;
    }
    return false;
}

std::optional<std::string> unknownWindowOption(int argc, char** argv) {
    // The options the toolkit takes itself, with one or two dashes; those in the
    // first list take a value (as the next argument or after '=').
    static constexpr std::string_view withValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "name",
        "style", "stylesheet", "qmljsdebugger", "fontengine"};
    static constexpr std::string_view flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Plain arguments and a bare "-" are never reported.
        if (arg.size() < 2 || arg[0] != '-') continue;  // a result file (or "-")
        // One or two dashes are stripped and any "=value" is cut off, so "--style=fusion" is
        // looked up as "style".
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        const auto eq = name.find('=');
        const bool inlineValue = eq != std::string_view::npos;
        if (inlineValue) name = name.substr(0, eq);
        bool known = false;
        for (std::string_view o : withValue)
            if (name == o) {
                known = true;
                // In "-style fusion" the next argument is taken as the value, so "fusion" is not
                // checked as an option.
                if (!inlineValue) ++i;  // its value
            }
        for (std::string_view o : flags)
            if (name == o && !inlineValue) known = true;
        // The argument is returned exactly as typed, dashes and value included.
        if (!known) return std::string(arg);
    }
    return std::nullopt;
}

std::string programDirectory() {
    std::error_code ec;
    // This relies on Linux's /proc; on failure the current directory "./" is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return withSeparator(exe.parent_path().string());
}

bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const std::string& programDir) {
    // These two modes parse all the arguments themselves, so they are tested before this parser is
    // built.
    if (isSolutionsMode(argc, argv)) return runSolutionsCommand(argc, argv, out, err, programDir);
    if (isMisfitsMode(argc, argv)) return runMisfitsCommand(argc, argv, out, err, programDir);
    CLI::App app{"qlv4: the Quillon result viewer. Without these options it opens its windows "
                 "(qlv4 [RESULT] opens RESULT)."};
    app.name("qlv4");
    app.set_version_flag("--version", quillon::version_line("qlv4"));
    app.footer(
        "Pictures without a display:\n"
        "  qlv4 --export RESULT OUT [--ef N] [--df N] [--sr LO HI] [--head-only] [--small-head] "
        "[--home DIR]\n"
        "          [--palette FILE.pal]\n"
        "      the stress-state stereonets Draw would show, by OUT's extension (.png .bmp .jpg: "
        "the canvas;\n"
        "      .svg .pdf: vectors; anything else an enhanced metafile); qlv4 --export --help "
        "for details\n"
        "Checking a stress against the data:\n"
        "  qlv4 --misfits RESULT --stress \"AZ1 PL1 AZ3 PL3 PHI\" [OUT] [--csv CSV] [--home DIR]\n"
        "      one line per datum: label, plane, slip, sense, misfit (or ZSS), normal and shear stress;\n"
        "      --csv also writes them as a table for scripts, each datum named by its identifier\n"
        "  qlv4 --export-data RESULT OUT [--stress \"...\"] [--tld] [--equal-area] [--home DIR]\n"
        "      the data stereonet (great circles with slip symbols, or --tld the tangent-lineation\n"
        "      diagram), with the stress and the misfit colours when --stress is given\n"
        "  qlv4 --export-mohr RESULT OUT --stress \"...\" [--home DIR]\n"
        "      the Mohr diagram of the data under the stress; pictures by OUT's extension as --export\n"
        "Print figures:\n"
        "  qlv4 --figure RESULT OUT [--panels nets,data,mohr,table] [--size a4|letter|WxHmm] [--equal-angle]\n"
        "          [--density] [--tld] [--stress \"...\"] [--ef N] [--df N] [--sr LO HI] [--palette FILE.pal]\n"
        "          [--resamples N] [--seed S] [--home DIR]\n"
        "      one labelled page by OUT's extension (.pdf .svg, or .png at 300 dpi): the sigma1 and sigma3\n"
        "      nets with the stress solutions and their 95 % cones, the data net, the Mohr diagram and the\n"
        "      solutions table with a caption; qlv4 --figure --help for details\n"
        "Stress solutions:\n"
        "  qlv4 --solutions RESULT... [--csv OUT] [--assignments OUT] [--home DIR] [--resamples N] [--seed S]\n"
        "      the stresses the data hold, ranked by the data each explains alone, each estimated\n"
        "      off the grid with 95 % bootstrap limits (directions the data leave free reported\n"
        "      unresolved); qlv4 --solutions --help for details");
    std::string averagePath;
    std::vector<std::string> thetaStates;
    std::vector<std::string> coordinateFiles;
    // Stays -1 unless --kind is given; --kind and --coordinates each need the other, so
    // --coordinates always runs with 0 or 1.
    int kind = -1;
    int ef = 8;
    std::vector<int> bounds;
    std::string home;

    auto* average = app.add_option("--average", averagePath,
                                   "Print the Global Average and Spread of the plotted states of RESULT")
                        ->type_name("RESULT");
    auto* theta = app.add_option("--theta", thetaStates,
                                 "Print the angular stress distance between two states, "
                                 "each given as \"AZ1 PL1 AZ3 PL3 PHI\"")
                      ->expected(2)
                      ->type_name("STATE");
    auto* coordinates = app.add_option("--coordinates", coordinateFiles,
                                       "Write the coordinates of the plotted states of RESULT to OUT")
                            ->expected(2)
                            ->type_name("RESULT OUT");
    auto* kindOpt = app.add_option("--kind", kind,
                                   "Coordinate file: 0 principal axes and stress ratios, 1 reduced stress tensors")
                        ->check(CLI::Range(0, 1));
    auto* efOpt = app.add_option("--ef", ef, "Enhance factor, 0 to 99 (default 8)")->check(CLI::Range(0, 99));
    auto* srOpt = app.add_option("--sr", bounds, "Lower and upper stress-ratio bounds, classes 0 to 10 (default 0 10)")
                      ->expected(2)
                      ->check(CLI::Range(0, 10))
                      ->type_name("LO HI");
    app.add_option("--home", home,
                   "Directory holding the CGP grids (default: the program's directory, then the installed "
                   "data folder)")
        ->type_name("DIR");
    // With these rules at most one of --average, --theta and --coordinates can be present, and
    // --theta accepts no grid settings.
    average->excludes(theta)->excludes(coordinates);
    theta->excludes(coordinates)->excludes(efOpt)->excludes(srOpt)->excludes(kindOpt);
    kindOpt->needs(coordinates);
    coordinates->needs(kindOpt);

    // A status comes back when parsing ends the run (help, version, bad arguments); nothing comes
    // back when the mode should go on.
    if (const auto status = parseModeArguments(app, argc, argv, out, err)) return *status;

    PlotSettings settings;
    settings.ef = ef;
    // bounds holds two values only when --sr was given; equal bounds are accepted, reversed ones
    // are not.
    if (bounds.size() == 2) {
        if (bounds[0] > bounds[1]) {
            err << "The lower stress-ratio bound " << bounds[0] << " is above the upper bound " << bounds[1]
                << ".\n";
            return 1;
        }
        settings.srLo = bounds[0];
        settings.srUp = bounds[1];
    }
    ResultModel model;
    // An empty --home falls back to the caller's program directory, always with a trailing
    // separator.
    model.homeDir = withSeparator(home.empty() ? programDir : home);
    // Messages produced during the computation reach err as console lines.
    const MessageSink toErr = [&err](const std::string& text) { writeLines(err, text); };

    // Only one of the three modes can be set, so the order of these tests does not change the
    // result.
    if (*average) {
        if (!loadForStatistics(model, averagePath, err)) return 1;
        const GlobalAverage ga = computeGlobalAverage(model, settings, toErr);
        if (!ga.ok) {
            writeLines(err, ga.message);
            return 1;
        }
        writeLines(out, statisticsText(model.resultPath, settings.ef, ga.symbolCount, ga.mean.sigma1, ga.mean.sigma3, ga.mean.phi,
                                 0.0f, 0.0f, 0.0f, ga.meanStressDifference, ga.meanTheta));
        return 0;
    }
    if (*theta) {
        // The checks of --misfits --stress: azimuth and plunge in range, axes
        // perpendicular within 1 degree; anything else is no stress state.
        std::string error;
        // The same error string serves both parses; each failure prints it and stops.
        const auto s1 = parseStressState(thetaStates[0], error);
        if (!s1) {
            err << error << '\n';
            return 1;
        }
        const auto s2 = parseStressState(thetaStates[1], error);
        if (!s2) {
            err << error << '\n';
            return 1;
        }
        // The angle is printed together with both parsed states.
        const float angle = thetaBetweenStressStates(*s1, *s2);
        writeLines(out, thetaDistanceText(s1->axis[Sigma1], s1->axis[Sigma3], s1->stressRatio, s2->axis[Sigma1],
                                          s2->axis[Sigma3], s2->stressRatio, angle));
        return 0;
    }
    if (*coordinates) {
        if (!loadForStatistics(model, coordinateFiles[0], err)) return 1;
        // kind selects which coordinate file is written: principal axes and ratios (0) or reduced
        // tensors (1).
        const SaveOutcome saved = saveCoordinates(model, settings, kind, coordinateFiles[1]);
        if (!saved.ok) {
            writeLines(err, saved.message);
            return 1;
        }
        return 0;
    }
    // Reached when only shared settings such as --ef or --home were given.
    err << "qlv4: give one of --average, --theta or --coordinates (see qlv4 --help).\n";
    return 1;
}

}  // namespace quillon::viewer
