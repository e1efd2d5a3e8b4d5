// The files shipped in data/ and examples/: the figures the grids must reach,
// the lines as the engine reads them, the score table, the preferences, and
// that every example is exactly what the command in its note produces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_bridge.h"
#include "temp_path.h"
#include "tools/grid.h"
#include "tools/score_table.h"
#include "tools/synth.h"

namespace qt = quillon::tools;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QUILLON_SOURCE_DIR) / "data";
const fs::path kExamples = fs::path(QUILLON_SOURCE_DIR) / "examples";

// Reads in binary so the CRLF line endings reach the checks byte for byte; a file that cannot be
// opened yields an empty string, which then fails the comparisons rather than throwing.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits only on "\r\n", so a bare LF stays inside a line. A final CRLF adds no empty line:
// "2\r\nx\r\n" gives {"2", "x"}. Text with no final CRLF keeps its tail as the last line, and
// empty text gives no lines.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Keeps the order of the states; measure_grid works on the five-vectors, not on the states.
std::vector<qt::Vec5> points_of(const std::vector<qt::StressState>& states) {
    std::vector<qt::Vec5> points;
    for (const auto& s : states) points.push_back(qt::five_vector(s));
    return points;
}

}  // namespace

TEST(SuppliedData, GridsHoldValidLinesThatTheEngineReadsAsUnitStates) {
    struct Case {
        const char* file;
        std::size_t count;
    } cases[] = {{"Unif60000.cgp", 60000}, {"cgp31.cgp", 10000}};
    for (const auto& c : cases) {
        const std::string text = read_all(kData / c.file);
        const auto lines = crlf_lines(text);
        // One count line plus one line per state. A file written with LF endings alone would split
        // into a single line and fail here.
        ASSERT_EQ(lines.size(), c.count + 1) << c.file;
        EXPECT_EQ(lines[0], std::to_string(c.count)) << c.file;  // a whole-line integer
        for (std::size_t i = 1; i < lines.size(); ++i) {
            double a1, p1, a3, p3, phi;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf %lf %lf", &a1, &p1, &a3, &p3, &phi), 5)
                << c.file << " line " << i + 1;
            // Azimuths must lie in [0, 360), plunges in [0, 90] and the ratio in [0, 1], as the
            // engine's reading is checked against them next.
            ASSERT_TRUE(a1 >= 0 && a1 < 360 && a3 >= 0 && a3 < 360 && p1 >= 0 && p1 <= 90 && p3 >= 0 &&
                        p3 <= 90 && phi >= 0 && phi <= 1)
                << c.file << " line " << i + 1 << ": " << lines[i];
            // The cosine between the sigma1 and sigma3 directions. Below 1e-4 means perpendicular
            // to within about 0.006 degrees, since acos(1e-4) is about 89.994 degrees.
            const double c13 = qt::dot(qt::direction_vector({a1, p1}), qt::direction_vector({a3, p3}));
            ASSERT_LT(std::fabs(c13), 1e-4) << c.file << " line " << i + 1;
            // The engine's tensor is the written state within 0.05 degrees.
            const qt::StressState written{{a1, p1}, {a3, p3}, phi};
            // The engine parses the raw line itself, so this checks its reading of the text, not
            // read_cgp's.
            const qt::Vec5 engine = qt::five_vector_of_tensor(quillon::test::engine_tensor_of_line(lines[i]));
            ASSERT_LT(qt::angle_between_deg(engine, qt::five_vector(written)), 0.05) << c.file << " line " << i + 1;
        }
    }
}

// The figures the README states for each grid, measured as qlgrid measures them
// (100 000 probe states, probe seed 12345) on the lines as written: within one
// unit of their last printed digit (the written lines are rounded to 0.001).
struct GridFigures {
    double min_nn, median_nn, max_nn, covering;
};

void expect_figures(const std::vector<qt::StressState>& states, const GridFigures& stated) {
    // Every figure uses the same probe count and seed, so the probe set is fixed. The 0.01
    // tolerance is one unit in the second printed decimal.
    const qt::GridQuality q = qt::measure_grid(points_of(states), 100000, 12345);
    EXPECT_NEAR(q.min_nn, stated.min_nn, 0.01);
    EXPECT_NEAR(q.median_nn, stated.median_nn, 0.01);
    EXPECT_NEAR(q.max_nn, stated.max_nn, 0.01);
    EXPECT_NEAR(q.covering, stated.covering, 0.01);
}

TEST(SuppliedData, Unif60000MeetsItsFigures) {
    std::vector<qt::StressState> states;
    std::string error;
    ASSERT_TRUE(qt::read_cgp((kData / "Unif60000.cgp").string(), states, error)) << error;
    ASSERT_EQ(states.size(), 60000u);
    expect_figures(states, {7.00, 8.55, 9.63, 7.35});
}

TEST(SuppliedData, Cgp31IsWhatItsDocumentedCommandWrites) {
    // qlgrid -n 10000 --seed 31 -o data/cgp31.cgp, rerun here: the same bytes.
    const fs::path out = quillon::test::private_temp_path("cgp31.cgp");
    // Paths are single-quoted for the shell. The standard output is discarded, so only the exit
    // status and the written file are checked.
    const std::string command = "'" + std::string(QLGRID_PATH) + "' -n 10000 --seed 31 -q -o '" + out.string() +
                                "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string rebuilt = read_all(out);
    // Removed before the comparison, so a failed expectation leaves no file behind.
    fs::remove(out);
    // Compared with == inside EXPECT_TRUE, so a failure prints the message rather than both
    // 10000-line files.
    EXPECT_TRUE(rebuilt == read_all(kData / "cgp31.cgp")) << "data/cgp31.cgp is not what its command writes";
    std::vector<qt::StressState> states;
    std::string error;
    ASSERT_TRUE(qt::read_cgp((kData / "cgp31.cgp").string(), states, error)) << error;
    ASSERT_EQ(states.size(), 10000u);
    expect_figures(states, {10.83, 13.42, 14.84, 11.58});
}

TEST(SuppliedData, ScoreTableIsOneHundredCosineOfTheMisfit) {
    const std::string text = read_all(kData / "qln_array.txt");
    EXPECT_EQ(text, qt::format_score_table());
    std::istringstream in(text);
    // Starts above the largest possible score of 200, so entry 0 always passes the non-rising
    // check.
    int previous = 201;
    for (int i = 0; i <= 180; ++i) {
        int v = -1;
        ASSERT_TRUE(in >> v) << "entry " << i;
        EXPECT_LE(v, previous) << "scores never rise with the misfit, entry " << i;
        // Worked example at i = 60: cos is 0.5, which gives 50, so the entry is 150, matching
        // table[60] below.
        EXPECT_EQ(v - 100, static_cast<int>(std::lround(100 * std::cos(i * qt::kDeg)))) << "entry " << i;
        previous = v;
    }
    std::string label;
    in >> label;
    EXPECT_EQ(label, "100*cos(misfit)");
    const auto table = qt::cosine_score_table();
    EXPECT_EQ(table[0], 200);
    EXPECT_EQ(table[60], 150);
    EXPECT_EQ(table[90], 100);
    EXPECT_EQ(table[180], 0);
}

TEST(SuppliedData, PreferencesNameTheUniformGridAndThreshold) {
    // The whole file is compared byte for byte, CRLF endings included.
    EXPECT_EQ(read_all(kData / "pref.txt"), "Unif60000.cgp\r\n20\r\n");
}

TEST(SuppliedData, ExamplesAreWhatTheCommandsInTheirNotesWrite) {
    const fs::path work = quillon::test::private_temp_path("examples");
    // Clears anything left by an earlier run, so a stale output cannot pass as freshly written.
    fs::remove_all(work);
    fs::create_directories(work);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        const auto ext = entry.path().extension();
        // Only data files are checked. Each one needs a .txt note with the same stem.
        if (ext != ".fdt" && ext != ".fmd") continue;
        fs::path note = entry.path();
        note.replace_extension(".txt");
        ASSERT_TRUE(fs::exists(note)) << "no note beside " << entry.path();
        const std::string text = read_all(note);
        const auto at = text.find("Command: qlsynth ");
        ASSERT_NE(at, std::string::npos) << note;
        // 17 is the length of "Command: qlsynth ". The arguments run to the end of that line, or
        // to the end of the note if no CRLF follows.
        const std::string args = text.substr(at + 17, text.find("\r\n", at) - at - 17);
        // Runs inside the work folder, so relative output names land there. The arguments are left
        // unquoted, so the shell splits them as they are written in the note.
        const std::string command = "cd '" + work.string() + "' && '" + QLSYNTH_PATH + "' " + args + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The rebuilt file has the same name as the shipped example.
        EXPECT_EQ(read_all(work / entry.path().filename()), read_all(entry.path())) << entry.path();
        ++checked;
    }
    // Requiring at least three checks keeps an emptied examples folder from passing with nothing
    // checked.
    EXPECT_GE(checked, 3);
    fs::remove_all(work);
}
