// The main loop shared among processes, without MPI: the units of work, the
// subsets an enumeration holds, the fast loop taking its units from a
// WorkShare (the same votes whichever process runs which unit), and the
// tables filled by shares of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/core/fitness_tables.h"
#include "engine/core/kernels.h"
#include "engine/core/main_loop.h"
#include "engine/core/main_loop_fast.h"
#include "tests/engine/fault_datum.h"
#include "tests/engine/byte_tables.h"
#include "tests/engine/oracle.h"

namespace quillon::engine {
namespace {

using Tables = testing::ByteTables;

// Scores that fall with the distance of a grid state from a datum's own state,
// compatible when close: votes concentrate, and pruning happens.
// clustered: the share of the data drawn near one common state.
Tables correlated_tables(std::int32_t n_data, std::int32_t n_grid, int k, Enumeration enumeration,
                         std::uint32_t seed, double clustered) {
    Tables t{n_data, n_grid, {}, {}, k, enumeration};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> gx(static_cast<std::size_t>(n_grid)), gy(static_cast<std::size_t>(n_grid));
    for (std::int32_t g = 0; g < n_grid; ++g) {
        gx[static_cast<std::size_t>(g)] = unit(rng);
        gy[static_cast<std::size_t>(g)] = unit(rng);
    }
    for (std::int32_t d = 0; d < n_data; ++d) {
        const bool near = unit(rng) < clustered;
        const double x = near ? 0.3 + 0.1 * unit(rng) : unit(rng);
        const double y = near ? 0.6 + 0.1 * unit(rng) : unit(rng);
        for (std::int32_t g = 0; g < n_grid; ++g) {
            const double r = std::hypot(gx[static_cast<std::size_t>(g)] - x, gy[static_cast<std::size_t>(g)] - y);
            t.fitness.push_back(static_cast<std::int8_t>(std::clamp(100.0 - 250.0 * r, -100.0, 100.0)));
            t.compat.push_back(r < 0.25 ? 1 : 0);
        }
    }
    return t;
}

TEST(EnumeratedSubsets, CountsWhatTheEnumerationVisits) {
    for (const Enumeration e : {Enumeration::AllSubsets, Enumeration::FocalPairs}) {
        for (std::int32_t n = 0; n <= 13; ++n) {
            for (int k = 3; k <= 8; ++k) {
                const auto expected = static_cast<std::int64_t>(testing::oracle_subsets(n, k, e).size());
                EXPECT_EQ(enumerated_subsets(e, n, k), expected)
                    << (e == Enumeration::FocalPairs ? "focal" : "faults") << " n " << n << " k " << k;
            }
        }
    }
    // Large counts without enumerating: C(60, 5) and 30 mechanisms, k = 5: C(30, 5) * 2^5.
    EXPECT_EQ(enumerated_subsets(Enumeration::AllSubsets, 60, 5), 5461512);
    EXPECT_EQ(enumerated_subsets(Enumeration::FocalPairs, 60, 5), 142506LL * 32);
}

// The units are the pairs (i_1, i_2) that begin a subset, in lexicographic
// order; the subsets below them add up to every subset the enumeration visits.
TEST(MainLoopUnits, CoverEverySubsetOnce) {
    for (const Enumeration e : {Enumeration::AllSubsets, Enumeration::FocalPairs}) {
        for (const auto& [n, k] : std::vector<std::pair<int, int>>{{4, 4}, {5, 4}, {12, 5}, {20, 6}, {11, 3}}) {
            MainLoopInput in;
            in.n_data = n;
            in.k = k;
            in.enumeration = e;
            const std::vector<WorkUnit> units = main_loop_units(in);
            std::vector<std::pair<std::int32_t, std::int32_t>> expected;
            for (const auto& s : testing::oracle_subsets(n, k, e))
                if (expected.empty() || expected.back() != std::pair{s[0], s[1]}) expected.emplace_back(s[0], s[1]);
            std::vector<std::pair<std::int32_t, std::int32_t>> got;
            for (const WorkUnit& u : units) got.emplace_back(u.first, u.second);
            // Every pair that begins a subset is a unit (a focal unit may begin none).
            for (const auto& p : expected) EXPECT_NE(std::find(got.begin(), got.end(), p), got.end());
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
            if (e == Enumeration::AllSubsets) {
                EXPECT_EQ(got, expected) << "n " << n << " k " << k;
                std::int64_t sum = 0;
                for (const WorkUnit& u : units) sum += u.subsets;
                EXPECT_EQ(sum, enumerated_subsets(e, n, k));
            }
        }
    }
}

// Units handed out from a list: one "process" of several, whose share is the
// units its list names.
class ListShare final : public WorkShare {
public:
    explicit ListShare(std::vector<std::int64_t> units) : units_(std::move(units)) {}
    std::int64_t take(bool calling_thread) override {
        if (calling_thread) ++calling_takes_;
        std::lock_guard<std::mutex> lock(mutex_);
        return next_ < units_.size() ? units_[next_++] : -1;
    }
    void serve(std::int64_t counted) override {
        ++serves_;
        EXPECT_GE(counted, last_counted_) << "the counter went back";
        last_counted_ = counted;
    }
    int serves() const { return serves_; }

private:
    std::vector<std::int64_t> units_;
    std::size_t next_ = 0;
    std::mutex mutex_;
    std::atomic<int> calling_takes_{0};
    int serves_ = 0;
    std::int64_t last_counted_ = 0;
};

struct ShareCase {
    const char* name;
    std::int32_t n_data;
    int k;
    Enumeration enumeration;
    int processes;
    int threads;
    double clustered = 0.6;
};

class SharedFastLoop : public ::testing::TestWithParam<ShareCase> {};

// Processes that run disjoint shares of the units, in any order, cast between
// them exactly the votes of one process running them all.
TEST_P(SharedFastLoop, SharesAddUpToTheWholeRun) {
    const ShareCase& c = GetParam();
    const Tables t = correlated_tables(c.n_data, 700, c.k, c.enumeration, 7u + static_cast<std::uint32_t>(c.k), c.clustered);
    const MainLoopInput in = t.input();
    std::vector<std::int32_t> whole(static_cast<std::size_t>(t.n_grid));
    const FastLoopStats single = main_loop_fast(in, whole, {}, 1);
    ASSERT_GT(std::accumulate(whole.begin(), whole.end(), 0), 0) << "a case without votes proves nothing";

    // Units dealt out round robin over the processes, each share shuffled.
    const auto n_units = static_cast<std::int64_t>(main_loop_units(in).size());
    std::vector<std::vector<std::int64_t>> shares(static_cast<std::size_t>(c.processes));
    for (std::int64_t u = 0; u < n_units; ++u) shares[static_cast<std::size_t>(u % c.processes)].push_back(u);
    std::mt19937 rng(3);
    std::vector<std::int32_t> summed(whole.size(), 0);
    std::int64_t counter = 0;
    for (auto& share_units : shares) {
        std::shuffle(share_units.begin(), share_units.end(), rng);
        ListShare share(share_units);
        std::vector<std::int32_t> votes(whole.size(), -1);
        const FastLoopStats stats = main_loop_fast(in, votes, {}, c.threads, share);
        counter += stats.counter;
        for (std::size_t g = 0; g < votes.size(); ++g) summed[g] += votes[g];
        // With one thread the calling thread runs every unit and must serve the
        // share as it goes; with more, the others may take every unit first.
        if (!share_units.empty() && c.threads == 1) {
            EXPECT_GT(share.serves(), 0) << "the calling thread never served the share";
        }
    }
    EXPECT_EQ(summed, whole);
    EXPECT_EQ(counter, single.counter) << "the subsets counted by the shares differ from one run's";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFastLoop,
    ::testing::Values(ShareCase{"faults_k4_three", 14, 4, Enumeration::AllSubsets, 3, 1},
                      ShareCase{"faults_k5_two_threads", 13, 5, Enumeration::AllSubsets, 2, 2},
                      ShareCase{"faults_k6_four", 12, 6, Enumeration::AllSubsets, 4, 1},
                      ShareCase{"focal_k4_two", 16, 4, Enumeration::FocalPairs, 2, 2},
                      ShareCase{"focal_k5_three", 14, 5, Enumeration::FocalPairs, 3, 1},
                      // One unit: the other processes get nothing to do.
                      ShareCase{"single_subset", 5, 5, Enumeration::AllSubsets, 4, 2, 1.0},
                      // Fewer units than processes.
                      ShareCase{"fewer_units_than_processes", 6, 5, Enumeration::AllSubsets, 4, 1, 1.0}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// The tables filled in shares of the data columns are the tables filled at once.
TEST(FillFitnessColumns, SharesMakeTheWholeTable) {
    EngineTables tables;
    tables.misft_threshold = 25;
    for (int i = 0; i <= 180; ++i) tables.misfit_score_table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(200 - i);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f), dip(5.0f, 85.0f), phi(0.0f, 1.0f);
    for (int d = 0; d < 7; ++d) tables.fault_data.push_back(datum(angle(rng), dip(rng), angle(rng), dip(rng) / 3, "NRSD"[d % 4]));
    tables.n_data = static_cast<std::int16_t>(tables.fault_data.size());
    prepare_fault_data(tables.fault_data);
    for (int g = 0; g < 300; ++g) {
        GridState s;
        s.tensor = stress_state_tensor(angle(rng) * 0.017453292f, dip(rng) * 0.017453292f,
                                       angle(rng) * 0.017453292f, 0.1f, phi(rng));
        tables.stress_grid.push_back(s);
    }
    tables.n_grid = static_cast<std::int32_t>(tables.stress_grid.size());
    allocate_fitness_table(tables);
    fill_fitness_tables(tables, 1);
    const auto fitness = tables.fitness_table;
    const auto compat = tables.compatibility_table;

    allocate_fitness_table(tables);  // cleared
    for (const auto& [first, end] : std::vector<std::pair<int, int>>{{0, 2}, {2, 2}, {2, 5}, {5, 7}})
        fill_fitness_columns(tables, 2, first, end);
    EXPECT_EQ(tables.fitness_table, fitness);
    EXPECT_EQ(tables.compatibility_table, compat);
}

}  // namespace
}  // namespace quillon::engine
