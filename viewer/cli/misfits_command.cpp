/*
 * Implements the --misfits mode. It reads a stress state given as five numbers, loads a result and
 * its data, designates that stress on the data, and prints or writes one misfit line per datum,
 * optionally with a CSV table as well. runMisfitsCommand parses the stress before loading
 * anything, then calls loadResultData, then checks the output names against the inputs, and only
 * then computes. A malformed stress or an output that names an input therefore fails before any
 * file is opened. The CSV is written before the listing, so a failed listing write comes after the
 * table is already on disk.
 */
#include "viewer/cli/misfits_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "viewer/cli/cli.h"
#include "viewer/cli/mode_arguments.h"
#include "viewer/model/data_listing.h"
#include "viewer/model/number_format.h"
#include "viewer/model/output_file.h"
#include "viewer/model/text_reader.h"

namespace quillon::viewer {

namespace {

// Model messages end their lines with CR LF; each pair becomes a lone LF so they print as console
// lines, and a lone CR is left as it is. For example, "a\r\nb\r\n" becomes "a\nb\n".
std::string consoleText(std::string s) {
    for (std::size_t pos; (pos = s.find("\r\n")) != std::string::npos;) s.replace(pos, 2, "\n");
    return s;
}

}  // namespace

// Only the exact token "--misfits" counts, so "--misfits=FILE" does not select this mode, unlike
// the prefix test of the solutions mode.
bool isMisfitsMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--misfits") return true;
    return false;
}

// No ranges are checked here, so "400 0 0 90 0.5" passes and is left to parseStressState. Reading
// stops at the first token that is not a number, and `error` quotes that token and the whole text.
std::optional<std::array<double, 5>> readStressNumbers(const std::string& text, std::string& error) {
    TextReader r(text);
    std::vector<double> v;
    while (auto token = r.nextToken()) {
        const auto x = parseRealToken(*token);
        if (!x) {
            error = "'" + *token + "' is not a number in the stress state \"" + text + "\".";
            return std::nullopt;
        }
        v.push_back(*x);
    }
    // The count is checked after every token has been read, so six numbers are refused just as
    // four are.
    if (v.size() != 5) {
        error = "The stress state \"" + text + "\" must hold five numbers: AZ1 PL1 AZ3 PL3 PHI.";
        return std::nullopt;
    }
    return std::array<double, 5>{v[0], v[1], v[2], v[3], v[4]};
}

std::optional<StressState> parseStressState(const std::string& text, std::string& error) {
    const auto numbers = readStressNumbers(text, error);
    if (!numbers) return std::nullopt;
    const std::array<double, 5>& v = *numbers;
    // The tests are written as negations, so a NaN fails them as well. Both ends are inclusive: an
    // azimuth of 360 and a plunge of 90 are accepted. Indices 0 and 2 hold the azimuths of sigma1
    // and sigma3, and 1 and 3 their plunges.
    for (int i : {0, 2})
        if (!(v[size_t(i)] >= 0 && v[size_t(i)] <= 360)) {
            error = "Invalid azimuth";
            return std::nullopt;
        }
    for (int i : {1, 3})
        if (!(v[size_t(i)] >= 0 && v[size_t(i)] <= 90)) {
            error = "Invalid plunge";
            return std::nullopt;
        }
    if (!(v[4] >= 0 && v[4] <= 1)) {
        error = "Invalid Phi value";
        return std::nullopt;
    }
    StressState s;
    // The checked doubles are narrowed to float when they are stored in the stress state.
    s.axis[Sigma1] = makeDirection(float(v[0]), float(v[1]));
    s.axis[Sigma3] = makeDirection(float(v[2]), float(v[3]));
    s.stressRatio = float(v[4]);
    // The angle between the axes comes from the dot product of their vectors. The clamp keeps acos
    // defined when rounding leaves the product just outside -1..1. For example, 0/0 with 90/0
    // gives 90 degrees and is accepted, while 0/0 with 0/30 gives 30 and is refused as "30.0
    // degrees apart"; anything from 89 to 91 passes.
    const double c = dotProduct(directionToVector(s.axis[Sigma1]), directionToVector(s.axis[Sigma3]));
    const double angle = std::acos(std::clamp(c, -1.0, 1.0)) * kRadToDeg;
    if (std::fabs(angle - 90.0) > 1.0) {
        error = "The sigma1 and sigma3 axes of \"" + text + "\" must be perpendicular; they are " +
                formatDecimals(angle, 1) + " degrees apart.";
        return std::nullopt;
    }
    return s;
}

bool loadResultData(ResultModel& model, FaultDataSet& data, const std::string& path, const std::string& homeDir,
                    std::string& error, std::string* notice) {
    // A trailing slash is added unless the directory is empty or already has one: "grids" becomes
    // "grids/", and an empty directory stays empty.
    model.homeDir = homeDir.empty() || homeDir.back() == '/' ? homeDir : homeDir + "/";
    std::error_code ec;
    // When the absolute path cannot be formed, the path is passed as given.
    const auto full = std::filesystem::absolute(path, ec);
    const LoadOutcome loaded = model.loadResultFile(ec ? path : full.string(), data);
    if (!loaded.ok) {
        error = consoleText(loaded.message);
        return false;
    }
    if (notice) *notice = loaded.notice;
    data.determineSenses();
    // Index 0 is not reset. The loop stops at data.count or at the end of the records, whichever
    // comes first. With every misfit at 180 and stressDesignated cleared, no datum shows as fitted
    // until designateStress runs.
    for (int i = 1; i < int(data.records.size()) && i <= data.count; ++i) data.records[size_t(i)].misfit = 180.0f;
    data.stressDesignated = false;
    return true;
}

int runMisfitsCommand(int argc, char** argv, std::ostream& out, std::ostream& err, const std::string& programDir) {
    CLI::App app{"qlv4 --misfits: the misfit of every datum of RESULT under a stress state"};
    app.name("qlv4 --misfits");
    std::string result, stressText, home, output, csv;
    app.add_option("--misfits", result, "Result file")->type_name("RESULT")->required();
    app.add_option("--stress", stressText, "The stress state \"AZ1 PL1 AZ3 PL3 PHI\" (sigma1 axis, sigma3 axis, Phi)")
        ->type_name("STATE")
        ->required();
    app.add_option("OUT", output, "Write the lines to OUT instead of printing them");
    app.add_option("--csv", csv, "Also write the misfits as a table for scripts to CSV (LF line ends)")
        ->type_name("CSV");
    app.add_option("--home", home,
                   "Directory holding the CGP grids (default: the program's directory, then the installed data "
                   "folder)")
        ->type_name("DIR");
    app.footer("One line per datum: label, dip direction and dip, slip trend and plunge, sense,\n"
               "misfit in degrees (ZSS: no shear stress on the plane), normal and shear stress of\n"
               "the reduced stress tensor (principal values 1, Phi, 0).\n"
               "--csv: the header line datum,dip_direction,dip,slip_trend,slip_plunge,sense,misfit,\n"
               "normal_stress,shear_stress and one row per datum; datum is the identifier that\n"
               "qlconvert kept beside the data file (DATA.ids.csv), else the datum's line. Focal\n"
               "mechanisms add plane (a or b) after datum and fits_better (1 for the plane of the\n"
               "mechanism with the smaller misfit). The misfit is empty when there is no shear stress.");
    // When the argument parsing yields a status (help or malformed arguments), the mode ends with
    // it.
    if (const auto status = parseModeArguments(app, argc, argv, out, err)) return *status;
    std::string error;
    // The stress is parsed before the result is loaded, so a bad state costs no loading.
    const auto stress = parseStressState(stressText, error);
    if (!stress) {
        err << error << '\n';
        return 1;
    }
    ResultModel model;
    FaultDataSet data;
    std::string notice;
    // --home, when given, replaces the program's directory as the place of the grids.
    if (!loadResultData(model, data, result, home.empty() ? programDir : home, error, &notice)) {
        err << error << '\n';
        return 1;
    }
    if (!notice.empty()) err << notice << '\n';
    // Compared as files: the result or its grid under any name.
    for (const std::string& file : {output, csv}) {
        if (file.empty()) continue;
        if (const auto input = model.inputSameAs(file)) {
            err << "The output file " << file << " is the input file " << *input << "; nothing was written.\n";
            return 1;
        }
    }
    // The names are compared by spelling; writing the listing to the same name would replace the
    // table just written.
    if (!output.empty() && output == csv) {
        err << "The listing and the CSV table cannot both be written to " << output << "; nothing was written.\n";
        return 1;
    }
    // The zero-shear flags returned here go to both the CSV table and the listing, which show an
    // empty misfit or ZSS for those data.
    const std::vector<bool> zeroShear = designateStress(data, *stress);
    if (!csv.empty()) {
        // The table for scripts ends its lines with LF alone.
        std::string table;
        for (const std::string& line : misfitTable(data, zeroShear)) table += line + "\n";
        if (!writeWholeFile(csv, table, error)) {
            err << "Cannot write the file " << csv << "\n" << error << '\n';
            return 1;
        }
    }
    const std::vector<std::string> lines = misfitListing(data, zeroShear);
    // Without OUT the lines are printed with LF ends; with OUT they go through writeTextFileLines
    // instead.
    if (output.empty()) {
        for (const std::string& l : lines) out << l << '\n';
        return 0;
    }
    if (!writeTextFileLines(output, lines, error)) {
        err << "Cannot write the file " << output << "\n" << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace quillon::viewer
