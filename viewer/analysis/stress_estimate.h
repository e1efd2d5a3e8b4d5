// The estimate of one stress solution, from the data most probably its own.
//
// 1. The criterion (refinement.h) is maximised from each starting stress (the mean of the
//    solution's votes, the mixture's stress); the higher optimum is the refined stress.
// 2. The data are resampled (bootstrap) and each resample refined from the refined
//    stress; the resampled stresses give the limits (bootstrap.h), and their mean (as
//    tensors) is where the estimate's search starts.
// 3. The estimate is the centre of the evidence: the mean (as tensors) of all stresses,
//    each weighted by exp(S / u), S its criterion.  The unit u is twice the mean
//    shortfall of the criterion per datum at that mean of the refinements (the mean of
//    1 - cos d, d each datum's distance capped at the threshold): for distances spread
//    normally with width s about a condition that fixes one of a datum's angles, the
//    log-likelihood is (cos d - 1) / s^2 and the mean of 1 - cos d is s^2 / 2, so u = s^2
//    and the weights are the likelihood of the data with the spread they show.  Where the
//    criterion is sharp this is the refined stress; where it is flat (a nearly uniaxial
//    stress, along which it hardly changes) or rugged (focal mechanisms change planes as
//    the stress turns, making a patchwork of nearly equal optima a few degrees apart, and
//    refinements started in one stay in it) it is the centre of the evidence rather than
//    the optimum one search happens to reach.  It is computed by a seeded random walk
//    (Metropolis).  Without resamples the walk starts at the refined stress.
// 4. An estimate never explains fewer of the data, nor fits them worse by the criterion,
//    than its floor stress, the mean of the solution's votes: the state the solution
//    started from as the user sees it.  (Not the mixture's stress: that is an optimum of
//    the criterion already, which any centre fits a little worse, so a floor there would
//    pull the estimate back onto it.)  A solution without votes has no floor stress; its
//    estimate never explains fewer data than the start that explains the most.  If it
//    would, it is moved back along the great circle toward that stress, by sixteenths of
//    the way, until it does not.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/analysis/bootstrap.h"
#include "viewer/analysis/refinement.h"

namespace quillon::viewer {

// How a stress fits the data of `pool` (indices into `data`, repeats counting
// repeatedly) by the criterion: the data it explains (orthogonal distance within the
// threshold), the mean misfit of those data (on the plane the criterion chose), and the
// criterion itself.
struct PoolFit {
    int count = 0;
    double meanMisfitDeg = 0.0;
    double score = 0.0;
    // As many data explained or more, and a criterion at least as high.
    bool atLeast(const PoolFit& o) const { return count >= o.count && score >= o.score - 1e-12; }
};
PoolFit poolFit(const std::vector<SlipDatum>& data, const std::vector<int>& pool, const Vector5& x,
                double thresholdDeg);

struct StressEstimate {
    Vector5 refined{};                // the criterion's optimum from the better start
    Vector5 x{};                      // the estimate
    std::vector<Vector5> resampled;   // the refinements of the resamples
    PoolFit start;                    // the fit of the stress it must not fall below
    double pulledBack = 0.0;          // share of the way back toward that stress (0: none)
};

// The unit of the weights of the evidence at `x`: twice the mean shortfall of the
// criterion per datum of `pool`: 1 / kappa of the distances' distribution fitted there.
double evidenceUnit(const std::vector<SlipDatum>& data, const std::vector<int>& pool, const Vector5& x,
                    double thresholdDeg);

// The centre of the evidence over the data of `pool`: the mean (as tensors) of all
// stresses, each weighted by exp(S / unit), S its criterion; computed by a Metropolis
// walk from `from`: kEvidenceTuning moves to tune its step, kEvidenceShaping to learn the
// shape of the weights (the proposal then follows it), kEvidenceSamples averaged.
inline constexpr int kEvidenceTuning = 1000;
inline constexpr int kEvidenceShaping = 2000;
inline constexpr int kEvidenceSamples = 6000;
// `keepGoing` is asked every few hundred steps; when it returns false the walk stops and
// the result is nullopt.
std::optional<Vector5> evidenceCentre(const std::vector<SlipDatum>& data, const std::vector<int>& pool,
                                      const Vector5& from, double unit, double thresholdDeg, std::uint64_t seed,
                                      const std::function<bool()>& keepGoing = {});

// False when cancelled through `progress` (then `out` is incomplete).
bool estimateStress(const std::vector<SlipDatum>& data, const std::vector<int>& pool,
                    const std::vector<Vector5>& starts, const std::optional<Vector5>& floorStress,
                    double thresholdDeg, int resamples, std::uint64_t seed,
                    StressEstimate& out, const ResampleProgress& progress = {});

}  // namespace quillon::viewer
