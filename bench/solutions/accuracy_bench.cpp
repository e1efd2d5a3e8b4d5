// How far the stress solutions lie from the stresses synthetic data were made from,
// over many random sets, with the spread of that figure from set to set.
//
// Kinds of set (threshold 20 degrees throughout):
//   one       30 faults from one stress, 5 degrees of noise; cgp31.cgp (10 000 states), k = 4
//   two       20 + 20 faults from two stresses at least 45 degrees apart, 5 degrees; cgp31, k = 4
//   three     20 + 20 + 20 faults from three such stresses, 5 degrees; cgp31, k = 4
//   focal     60 focal mechanisms from one stress, 5 degrees; 2000 random states, k = 4
//   uniaxial  38 faults of a nearly uniaxial stress (sigma1 within 10 degrees of vertical,
//             Phi 0.1), 8 degrees of noise; cgp31, k = 4
//   ss-k4, ss-k5  56 strike-slip mechanisms (Phi 0.6, 10 degrees of noise) and 14 random
//             ones; the default grid Unif60000.cgp at k = 4, 2000 random states at k = 5
// The first sets of each kind are the seeds of the tests; then random ones.
//
// For each stress: the distance (angular stress distance) of the nearest solution, and
// for sets of one stress the distance of the leading solution (rank 1), of its votes'
// mean, and of the standard single-stress linear inversion of all the data; on the
// strike-slip sets also the same estimate and the linear inversion made on the 56
// mechanisms of the stress alone, as if the random ones were known: what separating the
// random mechanisms perfectly would give.  Checked on
// every set, and counted when broken: each solution explains at least as many of its data
// as the mean of its votes does; on sets of one stress, the leading solution explains at
// least as many data as that standard inversion, less one.
//
//   bench_solutions_accuracy [ONE=4 [TWO=3 [THREE=0 [FOCAL=3 [UNIAXIAL=8 [SS=4 [RESAMPLES=200]]]]]]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/solutions/synthetic_inversion.h"
#include "viewer/analysis/linear_inversion.h"
#include "viewer/analysis/refinement.h"
#include "viewer/analysis/stress_estimate.h"
#include "viewer/analysis/stress_solutions.h"

namespace tools = quillon::tools;
using namespace quillon::viewer;
using quillon::viewer::bench::BenchGrid;
using quillon::viewer::bench::SyntheticHome;
using quillon::viewer::bench::viewerState;

namespace {

struct Case {
    std::string kind;
    std::uint64_t seed = 0;
    std::vector<tools::StressState> truths;
    std::vector<tools::FaultSlip> data;
    bool focal = false;
    int k = 4;
    BenchGrid grid = BenchGrid::Cgp31;
    int ownData = -1;  // data made from the stress when others are mixed in (the first ones); -1: none are
};

// Running mean and standard error of a figure.
struct Figure {
    double sum = 0.0, sum2 = 0.0;
    int n = 0;
    void add(double v) {
        sum += v;
        sum2 += v * v;
        ++n;
    }
    double mean() const { return n ? sum / n : 0.0; }
    double error() const {
        if (n < 2) return 0.0;
        const double var = (sum2 - sum * sum / n) / (n - 1);
        return std::sqrt(std::max(var, 0.0) / n);
    }
    std::string text() const {
        char b[64];
        std::snprintf(b, sizeof b, "%6.2f ± %4.2f", mean(), error());
        return b;
    }
};

struct Sums {
    Figure nearest, mixture, leading, leadingMean, linearAll, ownEstimate, ownLinear, seconds;
    int stresses = 0, within = 0, sets = 0, belowMean = 0, belowMeanByMisfit = 0, belowLinear = 0,
        belowLinearByMisfit = 0, truthBelowMeanByMisfit = 0, unresolvedFree = 0, leadsByData = 0;
};

std::vector<tools::FaultSlip> synth(const std::vector<tools::StressState>& states, int perState, double noise,
                                    std::uint64_t seed, bool focal) {
    tools::SynthOptions o;
    o.states = states;
    o.per_state = perState;
    o.noise_deg = noise;
    o.seed = seed;
    o.focal = focal;
    return tools::synthesize(o);
}

// `n` random stresses, each pair at least 45 degrees apart, from seed `seed` on.
std::vector<tools::StressState> apartStates(int n, std::uint64_t& seed) {
    for (;; ++seed) {
        const auto states = tools::states_of_points(tools::random_sphere_points(n, seed));
        bool apart = true;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                apart = apart && angleBetween5(unitFiveVector(viewerState(states[i])),
                                               unitFiveVector(viewerState(states[j]))) >= 45.0;
        if (apart) return states;
    }
}

int arg(int argc, char** argv, int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; }

}  // namespace

int main(int argc, char** argv) {
    const int ones = arg(argc, argv, 1, 4), twos = arg(argc, argv, 2, 3), threes = arg(argc, argv, 3, 0);
    const int focals = arg(argc, argv, 4, 3), uniaxials = arg(argc, argv, 5, 8), strikeSlips = arg(argc, argv, 6, 4);
    const int resamples = arg(argc, argv, 7, 200);
    SyntheticHome home("ql-accuracy-");

    std::vector<Case> cases;
    const std::vector<tools::StressState> oneSeeds = {{{70, 60}, {182, 12}, 0.3}, {{300, 12}, {120, 78}, 0.5},
                                                      {{20, 5}, {110, 10}, 0.7}, {{135, 40}, {12, 33}, 0.2}};
    for (int e = 0; e < ones; ++e) {
        const std::uint64_t seed = e < 4 ? 11 + e : 500 + e;
        const std::vector<tools::StressState> t =
            e < 4 ? std::vector{oneSeeds[e]} : tools::states_of_points(tools::random_sphere_points(1, seed));
        cases.push_back({"one", seed, t, synth(t, 30, 5, seed, false)});
    }
    const std::vector<std::vector<tools::StressState>> twoSeeds = {
        {{{70, 60}, {182, 12}, 0.3}, {{170, 8}, {350, 82}, 0.5}},
        {{{10, 80}, {100, 0}, 0.4}, {{45, 0}, {135, 0}, 0.5}},
        {{{250, 10}, {345, 30}, 0.6}, {{300, 70}, {120, 20}, 0.2}}};
    std::uint64_t next = 700;
    for (int e = 0; e < twos; ++e) {
        const std::uint64_t seed = e < 3 ? 21 + e : next;
        const auto t = e < 3 ? twoSeeds[e] : apartStates(2, next);
        if (e >= 3) ++next;
        cases.push_back({"two", seed, t, synth(t, 20, 5, seed, false)});
    }
    next = 800;
    for (int e = 0; e < threes; ++e) {
        const std::uint64_t seed = next;
        const auto t = apartStates(3, next);
        ++next;
        cases.push_back({"three", seed, t, synth(t, 20, 5, seed, false)});
    }
    const std::vector<tools::StressState> focalSeeds = {{{300, 12}, {120, 78}, 0.5}, {{60, 45}, {240, 45}, 0.3},
                                                        {{160, 20}, {255, 15}, 0.8}};
    for (int e = 0; e < focals; ++e) {
        const std::uint64_t seed = e < 3 ? 31 + e : 600 + e;
        const std::vector<tools::StressState> t =
            e < 3 ? std::vector{focalSeeds[e]} : tools::states_of_points(tools::random_sphere_points(1, seed));
        cases.push_back({"focal", seed, t, synth(t, 60, 5, seed, true), true, 4, BenchGrid::Coarse2000});
    }
    for (int e = 0; e < uniaxials; ++e) {
        const std::uint64_t seed = 900 + e;
        const std::vector<tools::StressState> t = {testing::nearlyUniaxialStress(seed)};
        cases.push_back({"uniaxial", seed, t, synth(t, 38, 8, seed, false)});
    }
    for (int e = 0; e < strikeSlips; ++e) {
        const std::uint64_t seed = 950 + e;
        const std::vector<tools::StressState> t = {testing::strikeSlipStress(seed)};
        const std::vector<tools::FaultSlip> data = testing::strikeSlipMechanismsWithRandomOnes(seed);
        cases.push_back({"ss-k4", seed, t, data, true, 4, BenchGrid::Default60000, 56});
        cases.push_back({"ss-k5", seed, t, data, true, 5, BenchGrid::Coarse2000, 56});
    }

    std::map<std::string, Sums> sums;
    for (const Case& c : cases) {
        ResultModel model;
        FaultDataSet set;
        std::string why;
        if (!home.invert(c.data, c.focal, c.k, c.grid, model, set, why)) {
            std::fprintf(stderr, "%s seed %llu: %s\n", c.kind.c_str(), (unsigned long long)c.seed, why.c_str());
            return 1;
        }
        SolutionOptions options;
        options.resamples = resamples;
        const auto started = std::chrono::steady_clock::now();
        const SolutionsOutcome o = computeStressSolutions(model, set, RunRecord{20.0, c.k}, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!o.ok || o.solutions.empty()) {
            std::fprintf(stderr, "%s seed %llu: no solutions (%s)\n", c.kind.c_str(), (unsigned long long)c.seed,
                         o.message.c_str());
            return 1;
        }
        Sums& k = sums[c.kind];
        ++k.sets;
        k.seconds.add(seconds);
        const std::vector<SlipDatum> items = analysisData(set);
        std::vector<int> all(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) all[i] = int(i);
        std::printf("%-8s seed %4llu  %zu solution(s), %5.2f s ", c.kind.c_str(), (unsigned long long)c.seed,
                    o.solutions.size(), seconds);
        if (o.solutions.size() > 1) {
            for (const StressSolution& a : o.solutions) {
                std::printf(" {#%d own %d data %zu pool %zu votes %.1f%%", a.rank, a.exclusiveCount, a.explainedLines.size(),
                            a.dataLines.size(), a.votePercent);
                for (const StressSolution& b : o.solutions)
                    if (&b != &a) std::printf(" to#%d %.1f", b.rank, angleBetween5(a.refinedPoint, b.refinedPoint));
                std::printf("}");
            }
            std::printf(" kappa %.1f outliers %.2f ", o.kappa, o.outlierShare);
        }
        for (const StressSolution& s : o.solutions) {
            if (s.fitted < s.fittedByMean) {
                ++k.belowMean;
                std::printf(" [solution %d fits %d < its votes' mean %d]", s.rank, s.fitted, s.fittedByMean);
            }
            k.belowMeanByMisfit += int(s.explainedLines.size()) < s.explainedByMean;
        }
        for (const tools::StressState& truth : c.truths) {
            const Vector5 t = unitFiveVector(viewerState(truth));
            double nearest = 180.0, nearestMixture = 180.0;
            for (const StressSolution& s : o.solutions) {
                nearest = std::min(nearest, angleBetween5(s.refinedPoint, t));
                nearestMixture = std::min(nearestMixture, angleBetween5(s.mixturePoint, t));
            }
            k.nearest.add(nearest);
            k.mixture.add(nearestMixture);
            ++k.stresses;
            k.within += nearest <= (c.truths.size() == 1 ? 4.0 : 6.0);
            std::printf("  nearest %5.2f (mixture %5.2f)", nearest, nearestMixture);
        }
        if (c.truths.size() == 1) {
            const Vector5 t = unitFiveVector(viewerState(c.truths[0]));
            const StressSolution& lead = o.solutions[0];
            const double leading = angleBetween5(lead.refinedPoint, t);
            const double mean = lead.votes > 0 ? angleBetween5(unitFiveVector(lead.mean), t) : 180.0;
            Vector5 linear{};
            const bool haveLinear = linearStressOfAllData(items, all, linear);
            const int leadExplained = int(explainedByCriterion(items, lead.refinedPoint, 20.0).size());
            const int linearExplained = haveLinear ? int(explainedByCriterion(items, linear, 20.0).size()) : 0;
            // The same by the misfit alone, as the data window counts.
            const int leadByMisfit = int(explainedData(items, lead.refinedPoint, 20.0).size());
            const int linearByMisfit = haveLinear ? int(explainedData(items, linear, 20.0).size()) : 0;
            k.belowLinearByMisfit += leadByMisfit < linearByMisfit - 1;
            // The data the stress itself explains by the misfit alone, against its votes' mean.
            const int truthByMisfit = int(explainedData(items, t, 20.0).size());
            const int meanByMisfit =
                lead.votes > 0 ? int(explainedData(items, unitFiveVector(lead.mean), 20.0).size()) : 0;
            k.truthBelowMeanByMisfit += truthByMisfit < meanByMisfit;
            std::printf(" [by the misfit: the stress %d, votes' mean %d, leading %d, linear %d]", truthByMisfit,
                        meanByMisfit, leadByMisfit, linearByMisfit);
            // What the data of the stress alone would give, were the random ones known: the
            // same estimate from the same start on them, and their linear inversion.
            if (c.ownData >= 0) {
                const std::vector<int> own(all.begin(), all.begin() + c.ownData);
                const Vector5 start = lead.votes > 0 ? unitFiveVector(lead.mean) : lead.refinedPoint;
                StressEstimate ownEstimate;
                estimateStress(items, own, {start}, start, 20.0, resamples, c.seed, ownEstimate);
                Vector5 ownLinear{};
                if (linearStressOfAllData(items, own, ownLinear)) k.ownLinear.add(angleBetween5(ownLinear, t));
                k.ownEstimate.add(angleBetween5(ownEstimate.x, t));
                std::printf(" [its own data alone: estimate %5.2f, linear %5.2f]", angleBetween5(ownEstimate.x, t),
                            angleBetween5(ownLinear, t));
            }
            k.leading.add(leading);
            k.leadingMean.add(mean);
            if (haveLinear) k.linearAll.add(angleBetween5(linear, t));
            if (leadExplained < linearExplained - 1) ++k.belowLinear;
            // The free axis of a nearly uniaxial stress (Phi 0.1) is sigma3.
            k.unresolvedFree += lead.uncertainty.sigma3Unresolved;
            std::size_t mostData = 0;
            for (std::size_t j = 1; j < o.solutions.size(); ++j)
                if (o.solutions[j].explainedLines.size() > o.solutions[mostData].explainedLines.size()) mostData = j;
            k.leadsByData += mostData == 0;
            std::printf("  leading %5.2f (votes' mean %5.2f, linear of all %5.2f; explains %d, linear %d; sigma3 ± %.0f%s,"
                        " Phi %.2f-%.2f)",
                        leading, mean, haveLinear ? angleBetween5(linear, t) : -1.0, leadExplained, linearExplained,
                        lead.uncertainty.sigma3HalfAngle, lead.uncertainty.sigma3Unresolved ? " unresolved" : "",
                        lead.uncertainty.phiLow, lead.uncertainty.phiHigh);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\nmean ± standard error over the sets (degrees of angular stress distance; seconds per set)\n");
    for (const auto& [kind, k] : sums) {
        std::printf("%-8s %3d sets, %3d stresses: nearest %s (within %s: %d; the mixture's stress %s)", kind.c_str(),
                    k.sets, k.stresses, k.nearest.text().c_str(), k.stresses == k.sets ? "4" : "6", k.within,
                    k.mixture.text().c_str());
        if (k.leading.n)
            std::printf("; leading %s, its votes' mean %s, linear of all %s; sigma3 unresolved %d, leads by data %d",
                        k.leading.text().c_str(), k.leadingMean.text().c_str(), k.linearAll.text().c_str(),
                        k.unresolvedFree, k.leadsByData);
        if (k.ownEstimate.n)
            std::printf("; from the stress's own data alone: estimate %s, linear %s", k.ownEstimate.text().c_str(),
                        k.ownLinear.text().c_str());
        std::printf("; time %s s\n", k.seconds.text().c_str());
        std::printf("         broken: fits fewer than its votes' mean %d, fewer than the linear inversion less one %d;"
                    " by the misfit alone: %d and %d",
                    k.belowMean, k.belowLinear, k.belowMeanByMisfit, k.belowLinearByMisfit);
        if (k.leading.n)
            std::printf(" (the stress itself explains fewer than its votes' mean by the misfit alone in %d sets)",
                        k.truthBelowMeanByMisfit);
        std::printf("\n");
    }
    return 0;
}
