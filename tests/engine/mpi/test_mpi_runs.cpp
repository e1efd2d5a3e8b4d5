// One inversion under mpirun: the votes of 1 to 4 ranks against one process
// (fault runs at k = 4, 5 and 6, focal runs at k = 4 and 5, a run of a single
// subset, runs with fewer units of work than ranks, ranks with two threads,
// the reference loop), and the failures: bad data on every rank, a grid
// missing on one rank, inputs that differ between ranks, a rank killed in the
// main loop, and the questions nobody can answer. A failure ends the run with
// one report, no result and a non-zero status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/mpi/mpi_harness.h"
#include "tests/engine/qlmain_harness.h"
#include "tests/engine/stress_map.h"

namespace quillon::engine {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::mpirun;
using test::occurrences;
using test::QlmainHome;

// The first lines of a supplied example as a data file of the home.
void write_head(const QlmainHome& home, const std::string& example, int lines, const std::string& name) {
    std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/examples/" + example);
    std::string line, text;
    for (int i = 0; i < lines && std::getline(in, line); ++i) text += line + "\n";
    home.write(name, text);
}

// No file of the home is a result or a temporary result.
void expect_no_result(const QlmainHome& home) {
    for (const std::string& name : home.listing()) {
        EXPECT_THAT(name, Not(HasSubstr(".ql4"))) << "a result or its temporary file was left";
    }
}

struct VotesCase {
    const char* name;
    const char* example;
    int lines;
    int data_class;
    int k;
    std::vector<std::string> extra;  // options of every run
};

class MpiVotes : public ::testing::TestWithParam<VotesCase> {};

TEST_P(MpiVotes, AsOneProcessForOneToFourRanks) {
    const VotesCase& c = GetParam();
    QlmainHome home;
    test::write_engine_files(home);
    write_head(home, c.example, c.lines, c.data_class == 1 ? "data.fdt" : "data.fmd");
    const std::string data = c.data_class == 1 ? "data.fdt" : "data.fmd";
    std::vector<std::string> args = {"--data", data, "--class", std::to_string(c.data_class), "-k",
                                     std::to_string(c.k), "--overwrite"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    if (std::find(args.begin(), args.end(), "--threads") == args.end()) args.insert(args.end(), {"--threads", "1"});

    std::vector<std::string> alone = args;
    alone.insert(alone.end(), {"--result", "alone.ql4"});
    const auto one = home.run("", alone);
    ASSERT_EQ(one.exit_code, 0) << one.out;
    const std::string expected = test::without_job_times(home.read("alone.ql4"));

    for (int n = 1; n <= 4; ++n) {
        std::vector<std::string> shared = args;
        shared.insert(shared.end(), {"--result", "shared.ql4"});
        const auto r = mpirun(home, n, shared);
        ASSERT_EQ(r.exit_code, 0) << n << " ranks\n" << r.out << r.err;
        EXPECT_EQ(test::without_job_times(home.read("shared.ql4")), expected) << n << " ranks";
        // Rank 0 alone speaks: one banner, one run.
        EXPECT_EQ(occurrences(r.out, "Main Processor, Version"), 1) << r.out;
        EXPECT_EQ(occurrences(r.out, "* Writing Results"), 1) << r.out;
        // The units each rank ran add up to all of the run's.
        const std::regex shared_line("Main loop shared by (\\d+) processes: ([0-9, ]+) of (\\d+) units");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, shared_line)) << r.out;
        EXPECT_EQ(std::stoi(m[1]), n);
        std::istringstream shares(m[2].str());
        long long sum = 0, count = 0;
        for (std::string part; std::getline(shares, part, ',');) {
            sum += std::stoll(part);
            ++count;
        }
        EXPECT_EQ(count, n);
        EXPECT_EQ(sum, std::stoll(m[3])) << m[0];
        std::filesystem::remove(home.path("shared.ql4"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpiVotes,
    ::testing::Values(VotesCase{"faults_k4", "two_stresses.fdt", 24, 1, 4, {}},
                      VotesCase{"faults_k5", "two_stresses.fdt", 22, 1, 5, {}},
                      VotesCase{"faults_k6", "two_stresses.fdt", 20, 1, 6, {}},
                      VotesCase{"focal_k4", "focal.fmd", 24, 2, 4, {}},
                      VotesCase{"focal_k5", "focal.fmd", 24, 2, 5, {}},
                      // n = k: one subset, one unit; the other ranks get nothing.
                      VotesCase{"single_subset", "single_stress.fdt", 5, 1, 5, {}},
                      // 6 data, k = 5: three units for up to four ranks.
                      VotesCase{"fewer_units_than_ranks", "single_stress.fdt", 6, 1, 5, {}},
                      // 5 mechanisms, k = 5: 32 subsets in four units.
                      VotesCase{"focal_fewer_units_than_ranks", "focal.fmd", 10, 2, 5, {}},
                      VotesCase{"two_threads_per_rank", "two_stresses.fdt", 22, 1, 5, {"--threads", "2"}},
                      VotesCase{"reference_loop", "single_stress.fdt", 12, 1, 4, {"--main-loop", "reference"}}),
    [](const ::testing::TestParamInfo<VotesCase>& info) { return std::string(info.param.name); });

TEST(MpiFailures, BadDataOnEveryRankIsReportedOnce) {
    QlmainHome home;
    test::write_engine_files(home);
    home.write("bad.fdt", " 90 60  90 60 N\r\n 90 60 x 60 N\r\n");
    const auto r = mpirun(home, 3, {"--data", "bad.fdt", "--result", "bad.ql4", "--class", "1", "-k", "4"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(occurrences(r.out, "Error in the subprogram read_data_file"), 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Invalid data at line number         2"));
    EXPECT_THAT(r.out, Not(HasSubstr(" on rank ")));  // rank 0 met it first
    expect_no_result(home);
}

// Every rank reads its engine files from its own folder (/proc/self/cwd is
// the folder mpirun starts it in): rank 2's folder has no grid.
TEST(MpiFailures, AGridMissingOnOneRankIsReportedOnceWithTheRank) {
    QlmainHome home;
    test::write_engine_files(home);
    write_head(home, "single_stress.fdt", 12, "data.fdt");
    for (const char* folder : {"all", "no-grid"}) {
        std::filesystem::create_directory(home.path(folder));
        for (const char* file : {"pref.txt", "qln_array.txt"})
            std::filesystem::copy_file(home.path(file), home.path(folder) / file);
    }
    std::filesystem::copy_file(home.path("cgp31.cgp"), home.path("all") / "cgp31.cgp");
    const std::vector<std::string> run = {QLMAIN_PATH, "--home", "/proc/self/cwd", "--data",
                                          home.path("data.fdt").string(), "--result", home.path("r.ql4").string(),
                                          "--class", "1", "-k", "4"};
    std::vector<std::string> arguments = {"-np", "2", "--wdir", home.path("all").string()};
    arguments.insert(arguments.end(), run.begin(), run.end());
    arguments.insert(arguments.end(), {":", "-np", "1", "--wdir", home.path("no-grid").string()});
    arguments.insert(arguments.end(), run.begin(), run.end());
    const auto r = test::mpirun_parts(home, arguments);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(occurrences(r.out, "Error in the subprogram read_cgp_file"), 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("CGP file not found"));
    EXPECT_THAT(r.out, HasSubstr("/proc/self/cwd/cgp31.cgp: No such file or directory; on rank 2 of 3"));
    expect_no_result(home);

    // The same grid on every rank, but another threshold on rank 2.
    std::filesystem::copy_file(home.path("cgp31.cgp"), home.path("no-grid") / "cgp31.cgp");
    test::write_whole_file(home.path("no-grid") / "pref.txt", "cgp31.cgp\r\n30\r\n");
    const auto other = test::mpirun_parts(home, arguments);
    EXPECT_NE(other.exit_code, 0);
    EXPECT_EQ(occurrences(other.out, "The processes of the run read different inputs"), 1) << other.out;
    EXPECT_THAT(other.out, HasSubstr("rank 2 of 3"));
    expect_no_result(home);
}

// mpirun ends the job when a rank dies; rank 0 says so and writes nothing.
TEST(MpiFailures, ARankKilledInTheMainLoopEndsTheRun) {
    QlmainHome home;
    test::write_engine_files(home);
    home.copy(std::filesystem::path(QUILLON_BIN_DIR) / "Unif60000.cgp");
    // 60 faults at k = 6 on 60000 states: the main loop lasts long enough to be hit.
    ASSERT_EQ(test::run_in_folder(home.home(), test::shell_quote(QLSYNTH_PATH) +
                                                   " -o long.fdt -s '70 60 182 12 0.3' -n 60 --noise 8 --seed 5"),
              0);
    const std::filesystem::path out = home.home().parent_path() / "io" / "kill-out";
    const std::filesystem::path err = home.home().parent_path() / "io" / "kill-err";
    const std::string command = test::mpirun_command(
        home.home(),
        {"-np", "3", QLMAIN_PATH, "--data", "long.fdt", "--result", "long.ql4", "--class", "1", "-k", "6",
         "--threads", "1", "--grid", "Unif60000.cgp"},
        out, err);
    const pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait for the main loop, then kill rank 1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (test::read_whole_file(out).find("Main Loop") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bool killed = false;
    for (const pid_t child : test::children_of(launcher)) {
        if (!test::environment_has(child, "OMPI_COMM_WORLD_RANK=1")) continue;
        killed = ::kill(child, SIGKILL) == 0;
    }
    int status = 0;
    while (waitpid(launcher, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(launcher, SIGKILL);
            waitpid(launcher, &status, 0);
            FAIL() << "mpirun did not end after a rank was killed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(killed) << "rank 1 was not found among mpirun's processes\n" << test::read_whole_file(out);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended as if nothing happened";
    const std::string said = test::read_whole_file(out) + test::read_whole_file(err);
    // mpirun names the rank that died; rank 0's own line, when the launcher
    // passed it on before the end, comes once.
    EXPECT_THAT(said, HasSubstr("rank 1"));
    EXPECT_LE(occurrences(said, "The run was ended from outside"), 1);
    EXPECT_THAT(said, Not(HasSubstr("* Writing Results")));
    expect_no_result(home);
}

TEST(MpiFailures, NoQuestionsUnderMpirun) {
    QlmainHome home;
    test::write_engine_files(home);
    write_head(home, "single_stress.fdt", 12, "data.fdt");
    const auto bare = mpirun(home, 2, {});
    EXPECT_NE(bare.exit_code, 0);
    EXPECT_EQ(occurrences(bare.out, "Under mpirun qlmain asks no questions: --data, --result, --class, -k missing "
                                    "(or give --batch LIST) --- Execution terminated."),
              1)
        << bare.out;
    const auto partial = mpirun(home, 2, {"--data", "data.fdt", "--class", "1"});
    EXPECT_NE(partial.exit_code, 0);
    EXPECT_THAT(partial.out, HasSubstr("asks no questions: --result, -k missing"));

    home.write("old.ql4", "an earlier result\r\n");
    const auto exists = mpirun(home, 2, {"--data", "data.fdt", "--result", "old.ql4", "--class", "1", "-k", "4"});
    EXPECT_NE(exists.exit_code, 0);
    EXPECT_THAT(exists.out, HasSubstr("already exists; give --overwrite to replace it --- Execution aborted."));
    EXPECT_EQ(home.read("old.ql4"), "an earlier result\r\n");

    // --help and --version from rank 0 alone.
    const auto help = mpirun(home, 3, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(occurrences(help.out, "Usage: qlmain"), 1);
    EXPECT_THAT(help.out, HasSubstr("--batch"));
}

}  // namespace
}  // namespace quillon::engine
