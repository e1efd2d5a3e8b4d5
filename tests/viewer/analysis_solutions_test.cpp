// Stress solutions end to end: synthetic data from known stresses, inverted by the
// built qlmain and solved as qlv4 --solutions does, over several seeds each.  With 5
// degrees of noise on planes and striations the answer cannot be exact: even the
// optimum of the criterion itself, sought from the stress the data were made from, lies
// a few degrees away, and on some seeds farther than the aimed-for bound; such a seed
// is held to that optimum instead, and the mean over the seeds to a bound.  A sign or
// frame error would put the answer tens of degrees away.  Every solution explains at
// least as many of its data as the mean of its votes does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <chrono>

#include "analysis_inversion.h"
#include "viewer/analysis/linear_inversion.h"
#include "viewer/analysis/refinement.h"
#include "viewer/model/stress_statistics.h"

namespace quillon::viewer {
namespace {

using testing::InversionHome;
using testing::solve;
using testing::viewerState;

double distance(const StressState& a, const tools::StressState& truth) {
    return thetaBetweenStressStates(a, viewerState(truth));
}

std::string describe(const SolutionsOutcome& o) {
    std::string s;
    for (const std::string& line : solutionsTable(o.solutions)) s += line + "\n";
    return s;
}

// Never fewer of its data fitted within the threshold (by the criterion) than the mean
// of its votes fits.
void expectNeverBelowItsVotes(const SolutionsOutcome& o) {
    for (const StressSolution& s : o.solutions) EXPECT_GE(s.fitted, s.fittedByMean) << "solution " << s.rank;
}

std::vector<int> allOf(const std::vector<SlipDatum>& items) {
    std::vector<int> all(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) all[i] = int(i);
    return all;
}

// The criterion's own optimum near the truth: the refinement started at the truth, on
// the data of lines first to last (all of them by default).
double optimumNearTruth(const FaultDataSet& set, const tools::StressState& truth, double thresholdDeg,
                        int first = 1, int last = 1 << 30) {
    const std::vector<SlipDatum> items = analysisData(set);
    std::vector<int> pool;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].firstLine >= first && items[i].firstLine <= last) pool.push_back(int(i));
    const Vector5 t = unitFiveVector(viewerState(truth));
    return angleBetween5(refineStress(items, pool, t, thresholdDeg).x, t);
}

struct OneStressCase {
    std::uint64_t seed;
    tools::StressState truth;
};

// 30 faults of one stress: one solution, near the stress, explaining at least as many
// data as the standard linear inversion of all the data (less one).
TEST(StressSolutions, ThirtyFaultsWithFiveDegreesOfNoiseFindTheirStress) {
    const OneStressCase cases[] = {
        {11, {{70, 60}, {182, 12}, 0.3}},
        {12, {{300, 12}, {120, 78}, 0.5}},
        {13, {{20, 5}, {110, 10}, 0.7}},
        {14, {{135, 40}, {12, 33}, 0.2}},
        // A quarter of these faults misfit by more than the threshold; split in two,
        // the data would fit several more, which must not make a second stress.
        {1070, {{40, 3}, {131, 8}, 0.47}},
    };
    InversionHome home;
    double sum = 0.0;
    for (const OneStressCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        tools::SynthOptions synth;
        synth.states = {c.truth};
        synth.per_state = 30;
        synth.noise_deg = 5;
        synth.seed = c.seed;
        ResultModel model;
        FaultDataSet set;
        std::string why;
        ASSERT_TRUE(home.invert("one.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
        const SolutionsOutcome o = solve(model, set, 100);
        ASSERT_TRUE(o.ok) << o.message;
        ASSERT_EQ(o.solutions.size(), 1u) << describe(o);
        const StressSolution& top = o.solutions[0];
        const double bound = std::max(4.0, optimumNearTruth(set, c.truth, o.thresholdDeg) + 1.0);
        EXPECT_LE(distance(top.refined, c.truth), bound) << describe(o);
        sum += distance(top.refined, c.truth);
        EXPECT_GT(top.votePercent, 50.0) << describe(o);
        expectNeverBelowItsVotes(o);
        const std::vector<SlipDatum> items = analysisData(set);
        Vector5 linear{};
        ASSERT_TRUE(linearStressOfAllData(items, allOf(items), linear));
        EXPECT_GE(top.explainedLines.size() + 1, explainedData(items, linear, o.thresholdDeg).size());
        ASSERT_TRUE(o.haveLinear);
        EXPECT_LT(thetaBetweenStressStates(o.linear, stressStateOf(linear)), 0.05);  // kept as floats
    }
    EXPECT_LE(sum / std::size(cases), 4.0);
}

struct TwoStressCase {
    std::uint64_t seed;
    tools::StressState a, b;
};

TEST(StressSolutions, TwoMixedStressesAreTwoSolutionsEachNearItsStress) {
    const TwoStressCase cases[] = {
        {21, {{70, 60}, {182, 12}, 0.3}, {{170, 8}, {350, 82}, 0.5}},
        {22, {{10, 80}, {100, 0}, 0.4}, {{45, 0}, {135, 0}, 0.5}},
        {23, {{250, 10}, {345, 30}, 0.6}, {{300, 70}, {120, 20}, 0.2}},
        // Subsets mixing data of the two stresses give a third pile of votes.
        {739, {{306, 54}, {102, 34}, 0.77}, {{293, 26}, {38, 28}, 0.76}},
        // Two stresses 50 degrees apart give one pile of votes.
        {749, {{313, 42}, {221, 2}, 0.64}, {{253, 67}, {1, 8}, 0.52}},
    };
    InversionHome home;
    double sum = 0.0;
    for (const TwoStressCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        tools::SynthOptions synth;
        synth.states = {c.a, c.b};
        synth.per_state = 20;
        synth.noise_deg = 5;
        synth.seed = c.seed;
        ResultModel model;
        FaultDataSet set;
        std::string why;
        ASSERT_TRUE(home.invert("two.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
        const SolutionsOutcome o = solve(model, set, 100);
        ASSERT_TRUE(o.ok) << o.message;
        ASSERT_EQ(o.solutions.size(), 2u) << describe(o);
        const double direct = distance(o.solutions[0].refined, c.a) + distance(o.solutions[1].refined, c.b);
        const double crossed = distance(o.solutions[0].refined, c.b) + distance(o.solutions[1].refined, c.a);
        const StressSolution& forA = direct <= crossed ? o.solutions[0] : o.solutions[1];
        const StressSolution& forB = direct <= crossed ? o.solutions[1] : o.solutions[0];
        // 20 faults per stress are few: even on each stress's own faults alone the
        // criterion's optimum lies up to 9 degrees away on these seeds, and the criterion
        // scores the sharing found (data of one stress that fit the other within the
        // threshold go to it) above a perfect separation on every one of them.  Each
        // answer is held to 15 degrees (the farthest here lies 12.5 away; a blend of the
        // two, or a frame error, lies tens of degrees away), and the mean to a bound.
        EXPECT_LE(distance(forA.refined, c.a), 15.0) << describe(o);
        EXPECT_LE(distance(forB.refined, c.b), 15.0) << describe(o);
        sum += distance(forA.refined, c.a) + distance(forB.refined, c.b);
        // Ranked by the data each explains alone.
        EXPECT_GE(o.solutions[0].exclusiveCount, o.solutions[1].exclusiveCount);
        expectNeverBelowItsVotes(o);
    }
    // The accuracy bench's 153 random pairs give 6.4 on average; these seeds are harder.
    EXPECT_LE(sum / (2 * std::size(cases)), 7.5);
}

// A nearly uniaxial stress (sigma1 within 10 degrees of vertical, Phi 0.1) of 38 faults
// with 8 degrees of noise: the criterion is flat along the turn of sigma3 about sigma1,
// which once drove the answer to the far end of that ridge.  The leading solution lies
// no farther from the stress than its votes' mean, with 2 degrees to spare, on average
// over the seeds, and reports sigma3 unresolved.
TEST(StressSolutions, NearlyUniaxialStressIsEstimatedAtTheCentreAndItsFreeAxisUnresolved) {
    InversionHome home;
    double leading = 0.0, votes = 0.0;
    const std::uint64_t seeds[] = {900, 901, 902, 903, 904, 905};
    for (std::uint64_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        tools::SynthOptions synth;
        synth.states = {testing::nearlyUniaxialStress(seed)};
        synth.per_state = 38;
        synth.noise_deg = 8;
        synth.seed = seed;
        ResultModel model;
        FaultDataSet set;
        std::string why;
        ASSERT_TRUE(home.invert("uniaxial.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
        const SolutionsOutcome o = solve(model, set, 200);
        ASSERT_TRUE(o.ok) << o.message;
        ASSERT_GE(o.solutions.size(), 1u);
        const StressSolution& top = o.solutions[0];
        ASSERT_GT(top.votes, 0);
        leading += distance(top.refined, synth.states[0]);
        votes += distance(top.mean, synth.states[0]);
        EXPECT_TRUE(top.uncertainty.sigma3Unresolved) << describe(o);
        EXPECT_FALSE(top.uncertainty.sigma1Unresolved) << describe(o);
        EXPECT_NE(solutionCsvRow(top).find(",s3"), std::string::npos);
        expectNeverBelowItsVotes(o);
    }
    EXPECT_LE(leading / std::size(seeds), votes / std::size(seeds) + 2.0);
}

// 56 strike-slip focal mechanisms (Phi 0.6, 10 degrees of noise) and 14 random ones, at
// k = 4 and 5: with k = 4 the votes spread over most of the grid in basins whose size
// says little, so the solution that explains the most data must lead, whatever its
// votes; it lies within 10 degrees of the stress on average.
TEST(StressSolutions, StrikeSlipMechanismsWithRandomOnesLeadByTheDataExplained) {
    InversionHome home(2000);
    double sum = 0.0;
    int count = 0;
    for (std::uint64_t seed : {960, 961, 962}) {
        const tools::StressState stress = testing::strikeSlipStress(seed);
        const std::vector<tools::FaultSlip> data = testing::strikeSlipMechanismsWithRandomOnes(seed);
        for (int k : {4, 5}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", k = " + std::to_string(k));
            ResultModel model;
            FaultDataSet set;
            std::string why;
            ASSERT_TRUE(home.invert("ss.fmd", data, 2, k, model, set, why)) << why;
            const SolutionsOutcome o = solve(model, set, 100);
            ASSERT_TRUE(o.ok) << o.message;
            ASSERT_GE(o.solutions.size(), 1u);
            EXPECT_EQ(o.k, k);
            for (const StressSolution& s : o.solutions)
                EXPECT_LE(s.explainedLines.size(), o.solutions[0].explainedLines.size()) << describe(o);
            sum += distance(o.solutions[0].refined, stress);
            ++count;
            expectNeverBelowItsVotes(o);
        }
    }
    EXPECT_LE(sum / count, 10.0);
}

// One stress whose noisy mechanisms the votes at k = 5 share out between two clusters
// some 50 degrees apart, each explaining about half of the data: the data are explained
// better by one stress between them, and one solution near the stress is reported, not
// two on either side of it.
TEST(StressSolutions, OneStressSplitByItsVotesIsFoundAsOne) {
    InversionHome home(2000);
    const std::uint64_t seed = 953;
    ResultModel model;
    FaultDataSet set;
    std::string why;
    ASSERT_TRUE(home.invert("split.fmd", testing::strikeSlipMechanismsWithRandomOnes(seed), 2, 5, model, set, why))
        << why;
    const SolutionsOutcome o = solve(model, set, 100);
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_EQ(o.solutions.size(), 1u) << describe(o);
    EXPECT_LE(distance(o.solutions[0].refined, testing::strikeSlipStress(seed)), 10.0) << describe(o);
}

// The 95 % limits hold the stress in most of 30 random sets of 30 faults (5 degrees of
// noise): each of sigma1, sigma3, Phi and SHmax in at least 24 (a direction reported
// unresolved claims nothing and counts as holding it).  Limits of 68 % would hold it in
// about 20; the coverage bench measures the rate on many more sets.
TEST(StressSolutions, NinetyFivePercentLimitsHoldTheStressInMostSets) {
    InversionHome home;
    int s1 = 0, s3 = 0, phi = 0, shmax = 0;
    const int sets = 30;
    for (int r = 0; r < sets; ++r) {
        const std::uint64_t seed = 3000 + r;
        SCOPED_TRACE("seed " + std::to_string(seed));
        tools::SynthOptions synth;
        synth.states = tools::states_of_points(tools::random_sphere_points(1, seed));
        synth.per_state = 30;
        synth.noise_deg = 5;
        synth.seed = seed;
        ResultModel model;
        FaultDataSet set;
        std::string why;
        ASSERT_TRUE(home.invert("cover.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
        const SolutionsOutcome o = solve(model, set, 200, seed);
        ASSERT_TRUE(o.ok && !o.solutions.empty()) << o.message;
        const Vector5 t = unitFiveVector(viewerState(synth.states[0]));
        const StressSolution* best = &o.solutions[0];
        for (const StressSolution& s : o.solutions)
            if (angleBetween5(s.refinedPoint, t) < angleBetween5(best->refinedPoint, t)) best = &s;
        const PrincipalStress p = principalStress(best->refinedPoint), q = principalStress(t);
        const Uncertainty& u = best->uncertainty;
        s1 += u.sigma1Unresolved || axisAngle(p.sigma1, q.sigma1) <= u.sigma1HalfAngle;
        s3 += u.sigma3Unresolved || axisAngle(p.sigma3, q.sigma3) <= u.sigma3HalfAngle;
        phi += q.phi >= u.phiLow && q.phi <= u.phiHigh;
        shmax += u.shmaxUnresolved || azimuthLineDifference(best->shmax, shmaxAzimuth(t)) <= u.shmaxHalfAngle;
    }
    EXPECT_GE(s1, 24);
    EXPECT_GE(s3, 24);
    EXPECT_GE(phi, 24);
    EXPECT_GE(shmax, 24);
}

// One seed per case, so that each case (7.8 million focal subsets) stays short.
class SixtyFocalMechanisms : public ::testing::TestWithParam<OneStressCase> {};

TEST_P(SixtyFocalMechanisms, FindTheirStress) {
    const OneStressCase& c = GetParam();
    // 2000 random states (about 20 degrees apart) keep the run quick; the refinement,
    // not the grid, gives the accuracy.
    InversionHome home(2000);
    tools::SynthOptions synth;
    synth.states = {c.truth};
    synth.per_state = 60;
    synth.noise_deg = 5;
    synth.seed = c.seed;
    synth.focal = true;
    ResultModel model;
    FaultDataSet set;
    std::string why;
    ASSERT_TRUE(home.invert("focal.fmd", tools::synthesize(synth), 2, 4, model, set, why)) << why;
    const SolutionsOutcome o = solve(model, set, 100);
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_TRUE(o.focal);
    ASSERT_GE(o.solutions.size(), 1u);
    EXPECT_LE(distance(o.solutions[0].refined, c.truth), 6.0) << describe(o);
    expectNeverBelowItsVotes(o);
    // Each mechanism's plane, as the data window's misfits under the solution pick it.
    ASSERT_EQ(o.assignments.size(), 60u);
    set.determineSenses();
    const StressState& s = o.solutions[0].refined;
    set.computeMisfits(reducedStressTensor(s.axis[Sigma1], s.axis[Sigma3], s.stressRatio));
    for (const DatumAssignment& a : o.assignments) {
        ASSERT_EQ(a.planeCount, 2);
        const int other = a.chosenLine == a.firstLine ? a.firstLine + 1 : a.firstLine;
        ASSERT_TRUE(a.chosenLine == a.firstLine || a.chosenLine == a.firstLine + 1);
        EXPECT_LE(set.records[a.chosenLine].misfit, set.records[other].misfit + 0.05);
        EXPECT_NEAR(set.records[a.chosenLine].misfit, a.misfitDeg, 0.05);
        EXPECT_EQ(a.solution, a.misfitDeg <= o.thresholdDeg ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SixtyFocalMechanisms,
                         ::testing::Values(OneStressCase{31, {{300, 12}, {120, 78}, 0.5}},
                                           OneStressCase{32, {{60, 45}, {240, 45}, 0.3}},
                                           OneStressCase{33, {{160, 20}, {255, 15}, 0.8}}));

// The same data in another order (and, for mechanisms, each pair's planes swapped)
// give the very same solutions and bootstrap limits.
TEST(StressSolutions, ReorderedDataFileGivesTheSameSolutions) {
    struct Case {
        const char* name;
        bool focal;
        int dataClass, k;
        std::vector<tools::StressState> states;
    };
    const std::vector<tools::StressState> apart = {{{70, 60}, {182, 12}, 0.3}, {{170, 8}, {350, 82}, 0.5}};
    const std::vector<tools::StressState> close = {{{313, 42}, {221, 2}, 0.64}, {{253, 67}, {1, 8}, 0.52}};
    InversionHome home(2000);
    for (const Case& c : {Case{"faults", false, 1, 4, apart}, Case{"focal", true, 2, 4, apart},
                          Case{"close stresses", false, 1, 4, close}}) {
        SCOPED_TRACE(c.name);
        tools::SynthOptions synth;
        synth.states = c.states;
        synth.per_state = c.focal ? 12 : 20;
        synth.noise_deg = 5;
        synth.seed = 41;
        synth.focal = c.focal;
        const std::vector<tools::FaultSlip> data = tools::synthesize(synth);
        std::vector<tools::FaultSlip> reordered;
        if (c.focal) {
            for (std::size_t m = data.size() / 2; m-- > 0;) {
                reordered.push_back(data[2 * m + 1]);
                reordered.push_back(data[2 * m]);
            }
        } else {
            reordered.assign(data.rbegin(), data.rend());
            std::rotate(reordered.begin(), reordered.begin() + 7, reordered.end());
        }
        const std::string ext = c.focal ? ".fmd" : ".fdt";
        ResultModel m1, m2;
        FaultDataSet s1, s2;
        std::string why;
        ASSERT_TRUE(home.invert("first" + ext, data, c.dataClass, c.k, m1, s1, why)) << why;
        ASSERT_TRUE(home.invert("second" + ext, reordered, c.dataClass, c.k, m2, s2, why)) << why;
        const SolutionsOutcome o1 = solve(m1, s1, 100, 5), o2 = solve(m2, s2, 100, 5);
        ASSERT_TRUE(o1.ok && o2.ok);
        ASSERT_GE(o1.solutions.size(), 1u);
        ASSERT_EQ(o1.solutions.size(), o2.solutions.size()) << describe(o1) << describe(o2);
        for (std::size_t i = 0; i < o1.solutions.size(); ++i) {
            const StressSolution &a = o1.solutions[i], &b = o2.solutions[i];
            EXPECT_EQ(a.gridIds, b.gridIds);
            EXPECT_EQ(a.votes, b.votes);
            EXPECT_EQ(a.refinedPoint, b.refinedPoint);
            EXPECT_EQ(a.explainedLines.size(), b.explainedLines.size());
            EXPECT_EQ(a.exclusiveCount, b.exclusiveCount);
            EXPECT_EQ(solutionCsvRow(a), solutionCsvRow(b));
        }
    }
}

}  // namespace
}  // namespace quillon::viewer

namespace quillon::viewer {
namespace {

int runQlv4(const std::vector<std::string>& args, const testing::TempDir& io, std::string& out, std::string& err) {
    std::string cmd = std::string("'") + QLV4_PATH + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null >'" + io.Path("out") + "' 2>'" + io.Path("err") + "'";
    const int status = std::system(cmd.c_str());
    out = testing::TempDir::Read(io.Path("out"));
    err = testing::TempDir::Read(io.Path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// qlv4 --solutions: the table on standard output and the same rows as CSV, each row as
// the library writes it; failures name the file and leave no CSV behind.
TEST(Qlv4Solutions, TableAndCsvOfAResult) {
    InversionHome home;
    tools::SynthOptions synth;
    synth.states = {{{70, 60}, {182, 12}, 0.3}, {{170, 8}, {350, 82}, 0.5}};
    synth.per_state = 15;
    synth.noise_deg = 3;
    synth.seed = 12;
    ResultModel model;
    FaultDataSet set;
    std::string why;
    ASSERT_TRUE(home.invert("cli.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
    const SolutionsOutcome expected = solve(model, set, 100, 9);
    ASSERT_TRUE(expected.ok);

    testing::TempDir io;
    std::string out, err;
    const std::string csv = io.Path("solutions.csv");
    ASSERT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--csv", csv, "--resamples", "100",
                       "--seed", "9"},
                      io, out, err),
              0)
        << err;
    // Nothing on the error stream but progress (a loaded machine can take over a second).
    for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
        EXPECT_EQ(err.compare(at, 18, "Stress solutions: "), 0) << err;
    std::string rows = std::string(kSolutionsCsvHeader) + "\r\n";
    for (const StressSolution& s : expected.solutions) rows += solutionCsvRow(s) + "\r\n";
    EXPECT_EQ(testing::TempDir::Read(csv), rows);
    for (const std::string& line : solutionsTable(expected.solutions))
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("Stress solutions of cli.ql4\n"), std::string::npos) << out;

    // A CSV that cannot be written: an error naming it, exit status 1, no file.
    const std::string badCsv = io.Path("missing/dir/s.csv");
    EXPECT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--csv", badCsv, "--resamples", "0"},
                      io, out, err),
              1);
    const std::string cannot = badCsv + ": cannot be written.\n";
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), cannot.size())), cannot) << err;
    EXPECT_FALSE(std::filesystem::exists(badCsv));
    EXPECT_EQ(runQlv4({"--solutions", io.Path("absent.ql4")}, io, out, err), 1);
    EXPECT_EQ(err, "File absent.ql4 not found.\n");

    // Too few resamples for 95 % limits are refused; none at all leaves the limits out.
    EXPECT_NE(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--resamples", "50"}, io, out, err), 0);
    EXPECT_NE(err.find("0 (no limits) or 100 to 100000"), std::string::npos) << err;
    ASSERT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--resamples", "0"}, io, out, err), 0)
        << err;
    EXPECT_NE(out.find("no resamples, so no limits"), std::string::npos) << out;
    const std::string lastRow = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(lastRow.find("±"), std::string::npos) << out;

    // A result whose lines end with a lone CR reads as the same result.
    std::string text = testing::TempDir::Read(model.resultPath);
    for (std::size_t pos; (pos = text.find("\r\n")) != std::string::npos;) text.replace(pos, 2, "\r");
    const std::string mac = home.Dir() + "mac.ql4";
    { std::ofstream(mac, std::ios::binary) << text; }
    ASSERT_EQ(runQlv4({"--solutions", mac, "--home", home.Dir(), "--resamples", "100", "--seed", "9"}, io, out, err),
              0)
        << err;
    for (const std::string& line : solutionsTable(expected.solutions))
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
}

// Several results (the windows of a stress map): each table in turn, one CSV whose
// first column names the result of each row; a result that fails is reported, the others
// still written, and the exit status says something failed.
TEST(Qlv4Solutions, SeveralResultsMakeOneCsv) {
    InversionHome home;
    std::vector<std::string> results;
    std::vector<SolutionsOutcome> expected;
    for (std::uint64_t seed : {12, 13}) {
        tools::SynthOptions synth;
        synth.states = {{{70, 60}, {182, 12}, 0.3}};
        synth.per_state = 20;
        synth.noise_deg = 3;
        synth.seed = seed;
        ResultModel model;
        FaultDataSet set;
        std::string why;
        const std::string name = "window" + std::to_string(seed) + ".fdt";
        ASSERT_TRUE(home.invert(name, tools::synthesize(synth), 1, 4, model, set, why)) << why;
        results.push_back(model.resultPath);
        expected.push_back(solve(model, set, 100, 4));
    }
    testing::TempDir io;
    std::string out, err;
    const std::string csv = io.Path("map.csv");
    ASSERT_EQ(runQlv4({"--solutions", results[0], results[1], "--home", home.Dir(), "--csv", csv, "--resamples",
                       "100", "--seed", "4"},
                      io, out, err),
              0)
        << err;
    std::string rows = std::string("result,") + kSolutionsCsvHeader + "\r\n";
    for (std::size_t r = 0; r < 2; ++r)
        for (const StressSolution& s : expected[r].solutions) rows += results[r] + "," + solutionCsvRow(s) + "\r\n";
    EXPECT_EQ(testing::TempDir::Read(csv), rows);
    EXPECT_NE(out.find("Stress solutions of window12.ql4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nStress solutions of window13.ql4\n"), std::string::npos) << out;

    const std::string absent = io.Path("absent.ql4");
    EXPECT_EQ(runQlv4({"--solutions", results[0], absent, "--home", home.Dir(), "--csv", csv, "--resamples", "100",
                       "--seed", "4"},
                      io, out, err),
              1);
    EXPECT_NE(err.find("File absent.ql4 not found."), std::string::npos) << err;
    std::string first = std::string("result,") + kSolutionsCsvHeader + "\r\n";
    for (const StressSolution& s : expected[0].solutions) first += results[0] + "," + solutionCsvRow(s) + "\r\n";
    EXPECT_EQ(testing::TempDir::Read(csv), first);
}

// The table by datum: one row per mechanism named by its identifier from the data's
// identifiers file (quoted when it holds a comma), the solution that explains it or
// "none", the plane it chose (a: the first line, b: the second) and its misfit.
TEST(Qlv4Solutions, AssignmentsNameEachDatumItsSolutionAndPlane) {
    InversionHome home(2000);
    tools::SynthOptions synth;
    synth.states = {{{300, 12}, {120, 78}, 0.5}};
    synth.per_state = 12;
    synth.noise_deg = 5;
    synth.seed = 8;
    synth.focal = true;
    std::vector<tools::FaultSlip> data = tools::synthesize(synth);
    const std::vector<tools::FaultSlip> noise = testing::randomData(3, 77, true);
    data.insert(data.end(), noise.begin(), noise.end());
    std::string ids = "line,id\r\n";
    for (std::size_t line = 1; line <= data.size(); ++line) {
        const std::size_t m = (line + 1) / 2;
        ids += std::to_string(line) + "," + (m == 2 ? std::string("\"Zone 3, north\"") : "ev" + std::to_string(m)) +
               "\r\n";
    }
    std::ofstream(home.Dir() + "named.fmd.ids.csv", std::ios::binary) << ids;
    ResultModel model;
    FaultDataSet set;
    std::string why;
    ASSERT_TRUE(home.invert("named.fmd", data, 2, 4, model, set, why)) << why;
    ASSERT_EQ(set.datumName(3), "Zone 3, north");
    const SolutionsOutcome o = solve(model, set, 100, 2);
    ASSERT_TRUE(o.ok);

    testing::TempDir io;
    std::string out, err;
    const std::string csv = io.Path("assignments.csv");
    ASSERT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--assignments", csv, "--resamples",
                       "100", "--seed", "2"},
                      io, out, err),
              0)
        << err;
    const std::string text = testing::TempDir::Read(csv);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 1 + o.assignments.size());
    EXPECT_EQ(lines[0], kAssignmentsCsvHeader);
    int none = 0;
    for (std::size_t i = 0; i < o.assignments.size(); ++i) {
        const DatumAssignment& a = o.assignments[i];
        const std::size_t m = (a.firstLine + 1) / 2;
        const std::string name = m == 2 ? "\"Zone 3, north\"" : "ev" + std::to_string(m);
        char misfit[32];
        std::snprintf(misfit, sizeof misfit, "%.2f", a.misfitDeg);
        EXPECT_EQ(lines[1 + i], name + "," + (a.solution ? std::to_string(a.solution) : "none") + "," +
                                    (a.chosenLine == a.firstLine ? "a" : "b") + "," + misfit);
        none += a.solution == 0;
    }
    EXPECT_GE(none, 1);  // random mechanisms among them
    EXPECT_LT(none, 8);
    // Never over an input, nor both tables into one file.
    EXPECT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--assignments", model.resultPath,
                       "--resamples", "0"},
                      io, out, err),
              1);
    EXPECT_NE(err.find("is the input file"), std::string::npos) << err;
    EXPECT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--assignments", csv, "--csv", csv,
                       "--resamples", "0"},
                      io, out, err),
              1);
    EXPECT_NE(err.find("cannot both be written"), std::string::npos) << err;
}

// Off a terminal the progress of a long run is a few lines on the error stream: one
// every few seconds and the last one, never a line redrawn in place.
TEST(Qlv4Solutions, ProgressOffATerminalIsAFewLines) {
    InversionHome home;
    tools::SynthOptions synth;
    synth.states = {{{70, 60}, {182, 12}, 0.3}};
    synth.per_state = 20;
    synth.noise_deg = 3;
    synth.seed = 12;
    ResultModel model;
    FaultDataSet set;
    std::string why;
    ASSERT_TRUE(home.invert("long.fdt", tools::synthesize(synth), 1, 4, model, set, why)) << why;
    testing::TempDir io;
    std::string out, err;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runQlv4({"--solutions", model.resultPath, "--home", home.Dir(), "--resamples", "4000"}, io, out, err), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto lines = std::count(err.begin(), err.end(), '\n');
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    if (seconds > 2.0) {
        EXPECT_GE(lines, 1) << err;
        EXPECT_NE(err.find("Stress solutions: 100 % (4000 of 4000 resamples), "), std::string::npos) << err;
    }
    EXPECT_LE(lines, static_cast<long>(seconds / 5.0) + 2) << err;
}

}  // namespace
}  // namespace quillon::viewer
