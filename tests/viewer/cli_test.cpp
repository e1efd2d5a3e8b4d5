// qlv4's command line, run as a program: statistics and coordinate files of result
// files without any window; and a result written by this repository's engine, read
// end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "viewer/model/fault_data.h"
#include "viewer/model/result_model.h"

namespace quillon::viewer {
namespace {

using testing::Lines;
using testing::TempDir;

const std::string kFixtures = std::string(QUILLON_FIXTURES_DIR) + "/viewer/";

struct ProgramRun {
    int rc = -1;
    std::string out;
    std::string err;
};

// Wraps `s` in single quotes for /bin/sh, turning each embedded quote into '\'' (close, escaped
// quote, reopen), so any path or argument reaches the program as one word; for example it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `stdoutTo`: where the standard output goes instead of being captured.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                      const std::string& stdoutTo = "") {
    // Each run gets its own directory for the captured streams, so runs never read each other's
    // output.
    TempDir io;
    std::string cmd;
    // The cd runs inside the same shell command, so only the child's working directory changes and
    // the test's own stays as it was.
    if (!cwd.empty()) cmd = "cd " + Quote(cwd) + " && ";
    cmd += Quote(program);
    for (const std::string& a : args) cmd += " " + Quote(a);
    // Standard input comes from /dev/null so the program can never wait for input. Standard output
    // goes to `stdoutTo` when one is given. Standard error is always captured.
    cmd += " </dev/null >" + Quote(stdoutTo.empty() ? io.Path("out") : stdoutTo) + " 2>" + Quote(io.Path("err"));
    const int status = std::system(cmd.c_str());
    ProgramRun r;
    // std::system hands back a wait status. It is decoded only when the shell exited normally;
    // otherwise rc is -1.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = TempDir::Read(io.Path("out"));
    r.err = TempDir::Read(io.Path("err"));
    return r;
}

// QLV4_PATH is a compile-time definition, so the tests run the viewer binary that was just built.
ProgramRun Qlv4(const std::vector<std::string>& args) { return RunProgram(QLV4_PATH, args); }

std::string Text(std::initializer_list<std::string> lines) { return Lines(lines, "\n"); }

// The fixture result used by most tests; its grid, small.cgp, lies in the same fixture folder that
// is passed as --home.
const std::string kResult = kFixtures + "small.ql4";

TEST(Qlv4Average, GlobalAverageOfOneStressRatioClass) {
    // Bounds 3..3 keep only grid point 1 (Phi 0.3, 12 votes): its own axes come back.
    const ProgramRun r = Qlv4({"--average", kResult, "--home", kFixtures, "--ef", "0", "--sr", "3", "3"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A single grid state is selected, so the average reproduces that state's axes and Phi, and
    // both spread measures are exactly zero.
    EXPECT_EQ(r.out, Text({"File Name", "     small.ql4", "Enhance Factor = 0", "Np = 12", "Average",
                           "     sigma1 axis =  30.0  /  60.0", "     sigma3 axis =  210.0  /  30.0",
                           "     Phi         =  0.30", "Spread", "     mean stress difference =  0.000",
                           "     mean angular stress distance =  0.000"}));
}

TEST(Qlv4Average, SelectionFollowsEnhanceFactorAndBounds) {
    // Votes 12, 0, 4 over 3 states: Sd = 4.99, so ef 8 selects nothing and ef 1
    // (threshold 4.99) selects grid point 1 twice.
    ProgramRun r = Qlv4({"--average", kResult, "--home", kFixtures});
    // Without --ef nothing is selected here. The run fails with status 1, the message goes to
    // standard error, and standard output stays empty.
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "No data loaded.\n");
    EXPECT_EQ(r.out, "");
    // With ef 1 only grid point 1 is selected, twice, which is too few tensors to average.
    r = Qlv4({"--average", kResult, "--home", kFixtures, "--ef", "1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "Insufficient number of tensors.\nDecrease enhance factor.\n");
    // With ef 0 every vote counts: 12 + 0 + 4 gives Np = 16.
    r = Qlv4({"--average", kResult, "--home", kFixtures, "--ef", "0"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Np = 16\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Enhance Factor = 0\n"), std::string::npos);
    // Bounds 8..10 keep only the state with Phi 0.8, so Np is its 4 votes.
    r = Qlv4({"--average", kResult, "--home", kFixtures, "--ef", "0", "--sr", "8", "10"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Np = 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("     Phi         =  0.80\n"), std::string::npos) << r.out;
}

TEST(Qlv4Average, LoadFailures) {
    TempDir dir;
    ProgramRun r = Qlv4({"--average", dir.Path("absent.ql4"), "--home", kFixtures});
    EXPECT_EQ(r.rc, 1);
    // The message names only the file name, not the full path that was given.
    EXPECT_EQ(r.err, "File absent.ql4 not found.\n");
    // The grid is looked up in the home directory.
    r = Qlv4({"--average", kResult, "--home", dir.Dir()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "CGP File  [small.cgp]  not found.\n");
    // The third line should hold the grid count alone but holds "x". The error repeats the full
    // path, first for the format and then for the offending line.
    const std::string bad = dir.Write("bad.ql4", "       1\r\n 90.0 60.0  90.0 60.0 N\r\n   x\r\n");
    r = Qlv4({"--average", bad, "--home", kFixtures});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, bad + ": Invalid format.\n" + bad + ", line 3: the line holds '   x', not the number of grid points alone.\n");
}

TEST(Qlv4Average, GridsComeFromTheProgramDirectory) {
    TempDir dir;
    const std::string program = dir.Path("qlv4");
    // Here the grid sits beside a copy of the program, and no --home is passed.
    std::filesystem::copy_file(QLV4_PATH, program);
    std::filesystem::copy_file(kFixtures + "small.cgp", dir.Path("small.cgp"));
    TempDir elsewhere;  // the current directory does not matter
    // The run starts from an unrelated working directory, so finding Np = 12 shows that the grid
    // was taken from the program's own folder.
    const ProgramRun r = RunProgram(program, {"--average", kResult, "--ef", "0", "--sr", "3", "3"}, elsewhere.Dir());
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Np = 12\n"), std::string::npos) << r.out;
}

TEST(Qlv4Theta, DistanceText) {
    // The two states swap sigma1 and sigma3 and pair Phi 0.3 with Phi 0.7; the printed distance is
    // 180 degrees.
    ProgramRun r = Qlv4({"--theta", "30 60 210 30 0.3", "210 30 30 60 0.7"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, Text({"Stress State 1", "  sigma1 axis = 30.0 / 60.0", "  sigma3 axis = 210.0 / 30.0",
                           "  Phi =0.30", "", "Stress State 2", "  sigma1 axis = 210.0 / 30.0",
                           "  sigma3 axis = 30.0 / 60.0", "  Phi =0.70", "", "Theta = 180.00 deg"}));
    // Identical axes with Phi 0 and Phi 0.5 give a distance of 30 degrees.
    r = Qlv4({"--theta", "0 90 90 0 0", "0 90 90 0 0.5"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Theta = 30.00 deg\n"), std::string::npos) << r.out;
}

TEST(Qlv4Theta, MalformedStates) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--theta", "0 90 90 0 1.5", "0 90 90 0 0.5"}, "Invalid Phi value\n"},
        {{"--theta", "0 90 90 0", "0 90 90 0 0.5"},
         "The stress state \"0 90 90 0\" must hold five numbers: AZ1 PL1 AZ3 PL3 PHI.\n"},
        {{"--theta", "0 90 90 0 0.5", "0,90 90 0 0.5"}, "'0,90' is not a number in the stress state \"0,90 90 0 0.5\".\n"},
        // No stress states: the checks of --misfits --stress apply.
        {{"--theta", "0 0 0 0 0.5", "0 90 90 0 0.5"},
         "The sigma1 and sigma3 axes of \"0 0 0 0 0.5\" must be perpendicular; they are 0.0 degrees apart.\n"},
        {{"--theta", "0 90 90 0 0.5", "0 0 80 0 0.5"},
         "The sigma1 and sigma3 axes of \"0 0 80 0 0.5\" must be perpendicular; they are 80.0 degrees apart.\n"},
        {{"--theta", "400 0 90 0 0.5", "0 90 90 0 0.5"}, "Invalid azimuth\n"},
        {{"--theta", "0 90 90 0 0.5", "0 -95 90 0 0.5"}, "Invalid plunge\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = Qlv4(c.args);
        // For every malformed state: exit status 1, the exact message on standard error, and
        // nothing on standard output.
        EXPECT_EQ(r.rc, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Only one state: CLI11 refuses the arguments.
    const ProgramRun r = Qlv4({"--theta", "0 90 90 0 0.5"});
    // Only a nonzero status is checked, because the parser library chooses its own exit code here.
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Qlv4Coordinates, BothKinds) {
    TempDir dir;
    // Kind 0 with ef 0 writes one CRLF line per vote. The state with 0 votes adds no line, and the
    // 4-vote state comes before the 12-vote one.
    ProgramRun r = Qlv4({"--coordinates", kResult, dir.Path("axes.txt"), "--kind", "0", "--home", kFixtures, "--ef", "0"});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += "100 20 280 70 0.8000\r\n";  // 4 votes: drawn first
    for (int i = 0; i < 12; ++i) expected += "30 60 210 30 0.3000\r\n";
    EXPECT_EQ(TempDir::Read(dir.Path("axes.txt")), expected);

    // Kind 1 with ef 1 selects grid point 1 twice, as in the average test above.
    r = Qlv4({"--coordinates", kResult, dir.Path("t.txt"), "--kind", "1", "--home", kFixtures, "--ef", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string tensors = TempDir::Read(dir.Path("t.txt"));
    const auto eol = tensors.find("\r\n");
    ASSERT_NE(eol, std::string::npos);
    // The file equals its first line written twice, so it holds exactly two identical lines. That
    // line has six fields, separated by five spaces.
    EXPECT_EQ(tensors, tensors.substr(0, eol + 2) + tensors.substr(0, eol + 2));  // two equal lines
    EXPECT_EQ(std::count(tensors.begin(), tensors.begin() + eol, ' '), 5);

    // With the default enhance factor nothing is selected. The command fails before the output
    // file is created.
    r = Qlv4({"--coordinates", kResult, dir.Path("none.txt"), "--kind", "0", "--home", kFixtures});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "No data loaded.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.txt")));
}

// qlv4 run by the shell after `limits` (ulimit commands), e.g. "ulimit -f 1".
ProgramRun Qlv4Limited(const std::string& limits, const std::vector<std::string>& args) {
    // Under sh -c the word after the script becomes $0 and the rest become "$@". exec then
    // replaces the shell with qlv4, so the limits apply to it and its exit status is the one
    // returned.
    std::vector<std::string> shellArgs = {"-c", limits + " && exec \"$0\" \"$@\"", QLV4_PATH};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shellArgs);
}

// A grid of five states and a result with the given votes on states 1, 2, ...
std::string WriteVotes(const TempDir& dir, const std::vector<long long>& votes) {
    // Five grid states, one per line after the count; the result built below refers to them by
    // number.
    dir.Write("five.cgp", Lines({"5", "10 20 190 70 0.1", "120 5 30 40 0.6", "300 80 120 10 0.9",
                                 "90 0 0 0 0.4", "45 45 225 45 0.5"}));
    // A header of one datum, then the grid size 5, the number of voted entries, and the grid's
    // name. After it comes one "state votes" line per entry, numbering the states 1, 2, ... in the
    // order of `votes`.
    std::vector<std::string> lines = {"1", "120.0 45.0 200.0 30.0 n", "5", std::to_string(votes.size()), "five.cgp"};
    for (std::size_t i = 0; i < votes.size(); ++i) lines.push_back(std::to_string(i + 1) + " " + std::to_string(votes[i]));
    lines.push_back("Data = x.fdt");
    std::string text;
    // Every line ends in CRLF, as in the fixture results.
    for (const std::string& l : lines) text += l + "\r\n";
    return dir.Write("votes.ql4", text);
}

TEST(Qlv4Coordinates, OutputThatIsAnInputIsRefused) {
    // By file identity: the result itself, another name of it, the grid.
    TempDir dir;
    // Votes 3 and 4 fall on states 1 and 2.
    const std::string result = WriteVotes(dir, {3, 4});
    const std::string before = TempDir::Read(result);
    const std::string grid = dir.Path("five.cgp");
    const std::string gridBefore = TempDir::Read(grid);
    std::filesystem::create_symlink(result, dir.Path("other-name.txt"));
    // The fourth name reaches votes.ql4 through its own folder. For a folder a/b/ it is
    // a/b/../b/votes.ql4, so only comparing file identity can catch it.
    for (const std::string& out : {result, dir.Path("other-name.txt"), grid, dir.Dir() + "../" +
                                   std::filesystem::path(dir.Dir()).parent_path().filename().string() + "/votes.ql4"}) {
        const ProgramRun r = Qlv4({"--coordinates", result, out, "--kind", "0", "--ef", "0", "--home", dir.Dir()});
        EXPECT_EQ(r.rc, 1) << out;
        // rfind(..., 0) == 0 checks that the message starts with this text; the rest names the
        // input that matched.
        EXPECT_EQ(r.err.rfind("File " + out + " cannot be written.\nIt is the input file ", 0), 0u) << r.err;
    }
    // Both inputs must be byte for byte what they were before the four refused runs.
    EXPECT_EQ(TempDir::Read(result), before);
    EXPECT_EQ(TempDir::Read(grid), gridBefore);
}

TEST(Qlv4Coordinates, FileSizeLimitIsReportedAndLeavesNothing) {
    // 2000 lines of about 20 bytes against a limit of 4 KiB: the write error is
    // reported with the exit status 1, and no temporary file stays behind.
    TempDir dir;
    // One state with 2000 votes gives 2000 coordinate lines with ef 0.
    const std::string result = WriteVotes(dir, {2000});
    const std::string out = dir.Path("axes.txt");
    const ProgramRun r = Qlv4Limited("ulimit -f 8", {"--coordinates", result, out, "--kind", "0", "--ef", "0",
                                                     "--home", dir.Dir()});
    EXPECT_EQ(r.rc, 1) << r.err;
    // The second line is the system's own text for the file-size error.
    EXPECT_EQ(r.err, "File " + out + " cannot be written.\nFile too large\n");
    // Neither the output nor any name containing ".tmp" may remain once the write has failed.
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const auto& e : std::filesystem::directory_iterator(dir.Dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(Qlv4Average, TwoBillionVotesInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's reserved memory alone would break the address-space limit set below.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
#endif
    // 2^31 - 1 votes, the most an engine run can cast: under a 1 GiB address-space
    // limit (a list of one entry per vote would need 16 GiB) the average is
    // computed and a coordinate file of two billion lines is refused.
    TempDir dir;
    // 1 + 1000000000 + 147483646 + 1000000000 = 2147483647, which is 2^31 - 1.
    const std::string result = WriteVotes(dir, {1, 1000000000, 147483646, 1000000000});
    // ulimit -v counts KiB, so 1048576 is the 1 GiB limit.
    ProgramRun r = Qlv4Limited("ulimit -v 1048576", {"--average", result, "--ef", "0", "--home", dir.Dir()});
    ASSERT_EQ(r.rc, 0) << r.err;
    // Np is the full vote total, so the average was computed from the vote counts without listing
    // each vote.
    EXPECT_NE(r.out.find("Np = 2147483647\n"), std::string::npos) << r.out;
    // Kind 1 would need one line per vote, so it is refused against the 10000000-line cap before
    // any file exists.
    r = Qlv4Limited("ulimit -v 1048576", {"--coordinates", result, dir.Path("c.txt"), "--kind", "1", "--ef", "0",
                                          "--home", dir.Dir()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("The selection holds 2147483647 symbols, more than the 10000000 lines"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("c.txt")));
}

TEST(Qlv4Arguments, RefusedCombinations) {
    TempDir dir;
    const std::vector<std::vector<std::string>> refused = {
        {"--coordinates", kResult, dir.Path("a.txt")},                  // no --kind
        {"--coordinates", kResult, dir.Path("a.txt"), "--kind", "2"},
        {"--average", kResult, "--ef", "100"},
        {"--average", kResult, "--sr", "0", "11"},
        {"--average", kResult, "--theta", "0 90 90 0 0", "0 90 90 0 0"},
        {"--ef", "3"},
    };
    for (const auto& args : refused) {
        const ProgramRun r = Qlv4(args);
        // The first and last arguments identify which combination failed.
        EXPECT_NE(r.rc, 0) << args[0] << " " << args.back();
        EXPECT_FALSE(r.err.empty());
    }
    // Reversed --sr bounds get past the parser but are refused by the program itself, with status
    // 1 and an exact message.
    const ProgramRun r = Qlv4({"--average", kResult, "--home", kFixtures, "--sr", "5", "3"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "The lower stress-ratio bound 5 is above the upper bound 3.\n");
    // None of the refused --coordinates runs may have created its output.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.txt")));
    const ProgramRun help = Qlv4({"--help"});
    EXPECT_EQ(help.rc, 0);
    // The general help must mention every command-line mode.
    for (const char* mode : {"--average", "--theta", "--coordinates", "--export"})
        EXPECT_NE(help.out.find(mode), std::string::npos) << mode;
    // A mode's help answers wherever --help stands, even where the mode's own
    // values are missing (the parser would otherwise stop at the missing value).
    const struct {
        std::vector<std::string> args;
        const char* helpStarts;
    } helpCases[] = {
        {{"--export", "--help"}, "usage: qlv4 --export RESULT OUT"},
        {{"--export-data", "--help"}, "qlv4 --export-data: the data stereonet of RESULT"},
        {{"--export-mohr", "-h"}, "qlv4 --export-mohr: the Mohr diagram"},
        {{"--misfits", "--help"}, "qlv4 --misfits: the misfit of every datum"},
        {{"--misfits", "r.ql4", "--stress", "--help"}, "qlv4 --misfits: the misfit of every datum"},
        {{"--solutions", "--help"}, "qlv4 --solutions: the stress solutions"},
        {{"--average", "--help"}, "qlv4: the Quillon result viewer."},
        {{"--theta", "--help"}, "qlv4: the Quillon result viewer."},
        {{"--coordinates", "--help"}, "qlv4: the Quillon result viewer."},
    };
    for (const auto& c : helpCases) {
        const ProgramRun modeHelp = Qlv4(c.args);
        EXPECT_EQ(modeHelp.rc, 0) << c.args[0] << ": " << modeHelp.err;
        // rfind(..., 0) == 0 checks that the help text starts with the expected line. Modes
        // without their own help show the general one.
        EXPECT_EQ(modeHelp.out.rfind(c.helpStarts, 0), 0u) << c.args[0] << ":\n" << modeHelp.out << modeHelp.err;
        EXPECT_TRUE(modeHelp.err.empty()) << c.args[0] << ": " << modeHelp.err;
    }
    // An option the viewer does not know ends it before any window opens.
    // The toolkit's own options and their values are passed over.
    const struct {
        std::vector<std::string> args;
        const char* unknown;
    } unknownCases[] = {
        {{"--bogus", "x"}, "--bogus"},
        {{"-platform", "offscreen", "-nosuch"}, "-nosuch"},
        {{"--style=fusion", "r.ql4", "-x"}, "-x"},
    };
    for (const auto& c : unknownCases) {
        const ProgramRun unknown = Qlv4(c.args);
        // Unknown options end with status 2 and a pointer to --help. Toolkit options such as
        // -platform offscreen and --style=fusion are passed over before the unknown one is
        // reported.
        EXPECT_EQ(unknown.rc, 2) << c.unknown;
        EXPECT_EQ(unknown.err, std::string("qlv4: unknown option ") + c.unknown +
                                   "\nqlv4 --help lists the command-line modes.\n");
    }
}

// ---- a result written by qlmain ----

// Five faults whose slip directions are the theoretical ones under grid state 1, so
// that every 3-subset votes for it.
std::string DataConsistentWith(const Direction& s1, const Direction& s3, float phi) {
    // The reduced tensor of grid state 1; each plane's theoretical slip under it becomes that
    // datum's measured slip.
    const Matrix3 S = reducedStressTensor(s1, s3, phi);
    const Direction planes[] = {{10, 50}, {80, 70}, {150, 40}, {220, 65}, {300, 55}};
    std::string out;
    for (const Direction& plane : planes) {
        // A one-record set is used only to get the theoretical slip. Its record is addressed as
        // records[1], and `count` is set by hand.
        FaultDataSet set;
        set.reallocate(1);
        set.count = 1;
        set.records[1].plane = plane;
        // A placeholder slip; computeMisfits fills in theoreticalSlip from the plane and S.
        set.records[1].slip = makeDirection(0, 0);
        set.computeMisfits(S);
        Vector3 slip = directionToVector(set.records[1].theoreticalSlip);
        std::string sense = "N";
        if (slip.z > 0) {  // hanging wall moving up: the striation plunges the other way
            slip = negateVector(slip);
            sense = "R";
        }
        // Each line holds the plane's azimuth and plunge, then the slip's azimuth wrapped by
        // angleMod and its plunge, then the sense letter.
        const Direction d = vectorToDirection(slip);
        char line[128];
        std::snprintf(line, sizeof line, "%.1f %.1f %.4f %.4f %s\n", plane.az, plane.pl,
                      angleMod(d.az, 360), d.pl, sense.c_str());
        out += line;
    }
    return out;
}

// A home with a grid of three states, the score table and pref.txt, and the
// result faults.ql4 of five faults consistent with grid state 1, written by qlmain.
std::string InvertConsistentFaults(const TempDir& home) {
    // pref.txt names the grid file, followed by the value 30.
    home.Write("pref.txt", Lines({"grid.cgp", "30"}));
    std::string scores;
    // 181 values, from 200 down to 20, ten per line: a CRLF follows each value where i % 10 == 9,
    // so the first line runs 200 ... 191.
    for (int i = 0; i <= 180; ++i) scores += std::to_string(200 - i) + (i % 10 == 9 ? "\r\n" : " ");
    home.Write("qln_array.txt", scores + "\r\nlinear\r\n");
    // Three states; the first is the one the faults are built to fit.
    home.Write("grid.cgp", Lines({"3", "30 60 210 30 0.3", "0 0 90 0 0.5", "100 20 280 70 0.8"}));
    const std::string data = home.Write("faults.fdt", DataConsistentWith(makeDirection(30, 60), makeDirection(210, 30), 0.3f));
    const std::string result = home.Path("faults.ql4");
    // qlmain runs inside the home folder with class 1 and -k 3. Five data give C(5,3) = 10
    // subsets. --overwrite lets the result be written even if it exists.
    const ProgramRun engine = RunProgram(QLMAIN_PATH, {"--data", data, "--result", result, "--class", "1", "-k", "3",
                                                "--overwrite"}, home.Dir());
    // EXPECT rather than ASSERT, because this helper returns a value; callers check HasFailure
    // before going on.
    EXPECT_EQ(engine.rc, 0) << engine.out << engine.err;
    EXPECT_TRUE(std::filesystem::exists(result)) << engine.out;
    return result;
}

TEST(EngineResult, VotesSpreadAndAverageEndToEnd) {
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // The model reads the engine's file: 10 subsets of 5 data, all for state 1.
    ResultModel model;
    model.homeDir = home.Dir();
    FaultDataSet set;
    const LoadOutcome loaded = model.loadResultFile(result, set);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(set.count, 5);
    EXPECT_EQ(set.dataType, "g");
    EXPECT_EQ(model.gridFile, "grid.cgp");
    EXPECT_EQ(model.gridCount, 3u);
    EXPECT_EQ(model.votedCount, 1u);
    ASSERT_EQ(model.gridPoints.size(), 3u);
    // The entry with the 10 votes sits at index 2 yet has id 1, so the loaded order is not the
    // grid file's order.
    EXPECT_EQ(model.gridPoints[2].id, 1);
    EXPECT_EQ(model.gridPoints[2].votes, 10);
    EXPECT_EQ(model.gridPoints[0].votes + model.gridPoints[1].votes, 0);
    model.computeVoteSd();
    // Votes 10, 0, 0 have mean 10/3. The squared deviations sum to 600/9, and dividing by 3 gives
    // 200/9, about 4.714.
    EXPECT_NEAR(model.voteSd, std::sqrt(200.0 / 9.0), 1e-5);
    // The status text rounds 4.714 to two decimals.
    EXPECT_EQ(model.sdStatusText(), "Sd : 4.71");

    const ProgramRun avg = Qlv4({"--average", result, "--home", home.Dir(), "--ef", "0"});
    EXPECT_EQ(avg.rc, 0) << avg.err;
    EXPECT_EQ(avg.out, Text({"File Name", "     faults.ql4", "Enhance Factor = 0", "Np = 10", "Average",
                             "     sigma1 axis =  30.0  /  60.0", "     sigma3 axis =  210.0  /  30.0",
                             "     Phi         =  0.30", "Spread", "     mean stress difference =  0.000",
                             "     mean angular stress distance =  0.000"}));
    // Without --ef this result also selects nothing, and the run fails with status 1.
    const ProgramRun none = Qlv4({"--average", result, "--home", home.Dir()});
    EXPECT_EQ(none.rc, 1);
    EXPECT_EQ(none.err, "No data loaded.\n");
}

// ---- outputs: inputs, pipes, devices, planted links, a standard output that cannot be written ----

// Starts a reader of the named pipe `pipe` that copies what it reads to `copy` and
// gives up after a while; Join waits for it.
class PipeReader {
public:
    PipeReader(const std::string& pipe, const std::string& copy) {
        // The child runs cat under a 20-second timeout, so the test cannot hang if no writer ever
        // opens the pipe.
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string command = "cat " + Quote(pipe) + " > " + Quote(copy);
            ::execlp("timeout", "timeout", "20", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // The destructor also joins, so the child is reaped even when an ASSERT leaves the test early.
    ~PipeReader() { Join(); }
    void Join() {
        // Only the parent holds a positive pid. Resetting pid_ makes a second Join, or the
        // destructor after Join, do nothing. A failed fork leaves pid_ at -1.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A character device that takes no byte: a node of its own in `dir` when the
// system lets the test make one, else /dev/full (written in place either way).
std::string FullDevice(const TempDir& dir) {
    const std::string node = dir.Path("full");
    struct stat st {};
    // A node left from an earlier call is reused. mknod needs privileges the test may lack, and
    // then /dev/full is used instead.
    if (::lstat(node.c_str(), &st) == 0 || ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return node;
    return "/dev/full";
}

bool IsFifo(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so only a path that is itself a pipe counts.
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(Qlv4Outputs, AnOutputThatIsAnInputIsRefusedUnderAnyName) {
    // The result, its grid and the palette, compared as files: another spelling,
    // a hard link.  Nothing is written and the inputs stay as they were.
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string grid = home.Path("grid.cgp");
    // A hard link shares the grid's file, so only identity, not the path, reveals it.
    std::filesystem::create_hard_link(grid, home.Path("grid-link.txt"));
    // A palette of eleven clRed lines, used below as an input that the output may not overwrite.
    const std::string palette = home.Write("colors.pal", "clRed\r\nclRed\r\nclRed\r\nclRed\r\nclRed\r\nclRed\r\n"
                                                         "clRed\r\nclRed\r\nclRed\r\nclRed\r\nclRed\r\n");
    const std::string stress = "30 60 210 30 0.3";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--solutions", result, "--home", home.Dir(), "--csv"}, result},
        {{"--solutions", result, "--home", home.Dir(), "--csv"}, home.Dir() + "sub/../grid.cgp"},
        {{"--misfits", result, "--stress", stress, "--home", home.Dir()}, home.Path("grid-link.txt")},
        {{"--export-data", result, "--home", home.Dir()}, grid},
        {{"--export-mohr", result, "--stress", stress, "--home", home.Dir()}, home.Path("grid-link.txt")},
        {{"--export", result, "--home", home.Dir(), "--ef", "0", "--palette", palette}, palette},
    };
    // "sub/../grid.cgp" resolves only if sub exists, so the folder is made before any run.
    std::filesystem::create_directory(home.Path("sub"));
    const std::string resultBefore = TempDir::Read(result), gridBefore = TempDir::Read(grid),
                      paletteBefore = TempDir::Read(palette);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // OUT goes where the mode takes it: after --csv, or as the last positional.
        if (args[0] == "--export-data" || args[0] == "--export-mohr" || args[0] == "--export")
            args.insert(args.begin() + 2, c.out);
        else args.push_back(c.out);
        const ProgramRun r = Qlv4(args);
        EXPECT_EQ(r.rc, 1) << args[0] << " " << c.out << "\n" << r.out;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << args[0] << " " << c.out << "\n" << r.err;
    }
    // Every refused run must leave the result, the grid and the palette unchanged.
    EXPECT_EQ(TempDir::Read(result), resultBefore);
    EXPECT_EQ(TempDir::Read(grid), gridBefore);
    EXPECT_EQ(TempDir::Read(palette), paletteBefore);
}

TEST(Qlv4Outputs, NamedPipesAreWrittenInPlace) {
    // Renamed over, a pipe would become a file and its reader would get nothing.
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string stress = "30 60 210 30 0.3";
    struct Case {
        std::vector<std::string> args;   // "<pipe>" stands for the pipe
        std::string start;                // the first bytes the reader must get
    };
    const std::vector<Case> cases = {
        {{"--solutions", result, "--home", home.Dir(), "--csv", "<pipe>"}, "cluster,votes_percent,"},
        {{"--misfits", result, "--stress", stress, "<pipe>", "--home", home.Dir()}, "   1 "},
        {{"--coordinates", result, "<pipe>", "--kind", "0", "--ef", "0", "--home", home.Dir()}, "30 60 210 30 0.3000\r\n"},
        {{"--export", result, "<pipe>.png", "--ef", "0", "--home", home.Dir()}, "\x89PNG"},
        {{"--export-data", result, "<pipe>.svg", "--home", home.Dir()}, "<?xml"},
        {{"--export-mohr", result, "<pipe>.png", "--stress", stress, "--home", home.Dir()}, "\x89PNG"},
    };
    // Each case gets its own pipe and copy names, pipe1, pipe2, ...
    int n = 0;
    for (const Case& c : cases) {
        const std::string base = home.Path("pipe" + std::to_string(++n));
        std::vector<std::string> args = c.args;
        std::string pipe;
        for (std::string& a : args)
            if (a.rfind("<pipe>", 0) == 0) a = pipe = base + a.substr(6);
        // The pipe must exist before the reader's cat opens it; that open blocks until qlv4 opens
        // the pipe for writing.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        PipeReader reader(pipe, base + ".copy");
        const ProgramRun r = Qlv4(args);
        // Joining before reading the copy makes sure cat has written everything it got.
        reader.Join();
        EXPECT_EQ(r.rc, 0) << args[0] << "\n" << r.err;
        EXPECT_EQ(TempDir::Read(base + ".copy").rfind(c.start, 0), 0u) << args[0];
        // A pipe still in place shows the output was written through it rather than replaced by
        // rename.
        EXPECT_TRUE(IsFifo(pipe)) << args[0] << ": the pipe was replaced";
    }
}

TEST(Qlv4Outputs, ADeviceIsWrittenInPlaceAndAFullOneSaysWhy) {
    // A picture's write error names the system's reason, not "Unknown error".
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // One full device serves all four modes; each run must fail on it.
    const std::string full = FullDevice(home);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--export", result, full, "--ef", "0", "--home", home.Dir()},
          std::vector<std::string>{"--export-data", result, full, "--home", home.Dir()},
          std::vector<std::string>{"--coordinates", result, full, "--kind", "0", "--ef", "0", "--home", home.Dir()},
          std::vector<std::string>{"--solutions", result, "--home", home.Dir(), "--csv", full}}) {
        const ProgramRun r = Qlv4(args);
        EXPECT_EQ(r.rc, 1) << args[0];
        // The message carries the system's text for a full device.
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << args[0] << "\n" << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(full.c_str(), &st), 0);
        // stat follows links, and the path must still be a character device after the failed
        // write.
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << args[0] << ": the device was replaced by a file";
    }
    // Past a file-size limit: "File too large".
    const ProgramRun r = Qlv4Limited("ulimit -f 1", {"--export", result, home.Path("big.png"), "--ef", "0", "--home",
                                                     home.Dir()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Cannot write the file " + home.Path("big.png") + "\nFile too large"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(home.Path("big.png")));
}

TEST(Qlv4Outputs, ALinkPlantedUnderTheOldTemporaryNameIsNotWrittenThrough) {
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string victim = home.Write("victim.txt", "precious");
    const std::string csv = home.Path("s.csv");
    // A link to the victim sits under the output name plus ".tmp".
    std::filesystem::create_symlink(victim, csv + ".tmp");
    const ProgramRun r = Qlv4({"--solutions", result, "--home", home.Dir(), "--csv", csv});
    EXPECT_EQ(r.rc, 0) << r.err;
    // The victim keeps its contents, so the output was not written through the link.
    EXPECT_EQ(TempDir::Read(victim), "precious");
    // symlink_status does not follow links, so s.csv must be a regular file and not a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(csv)));
    EXPECT_EQ(TempDir::Read(csv).rfind("cluster,votes_percent,", 0), 0u);
}

TEST(Qlv4Outputs, AStandardOutputThatCannotBeWrittenFailsTheCommand) {
    // A script sending the output to a full disk must not get an empty file and success.
    TempDir home;
    const std::string result = InvertConsistentFaults(home);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--average", result, "--ef", "0", "--home", home.Dir()},
          std::vector<std::string>{"--theta", "30 60 210 30 0.3", "210 30 30 60 0.7"},
          std::vector<std::string>{"--misfits", result, "--stress", "30 60 210 30 0.3", "--home", home.Dir()},
          std::vector<std::string>{"--solutions", result, "--home", home.Dir()}}) {
        // Only standard output goes to the full device; standard error is still captured for the
        // check.
        const ProgramRun r = RunProgram(QLV4_PATH, args, "", FullDevice(home));
        EXPECT_EQ(r.rc, 1) << args[0];
        // Every mode reports the failed standard output with status 1 and the same exact message.
        EXPECT_EQ(r.err, "qlv4: cannot write the standard output (No space left on device)\n") << args[0];
    }
}

}  // namespace
}  // namespace quillon::viewer
