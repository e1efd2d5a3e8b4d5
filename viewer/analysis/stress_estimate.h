// The estimate of one stress solution, from the data most probably its own.
//
// 1. The criterion (refinement.h) is maximised from each starting stress (the mean of the
//    solution's votes, the mixture's stress); the higher optimum is the refined stress.
// 2. The data are resampled (bootstrap) and each resample refined from the refined
//    stress.  The estimate is the mean of those resampled stresses (as tensors): where the
//    criterion is sharp it is the refined stress, and where it is flat (a nearly uniaxial
//    stress, Phi near 0 or 1, along which the criterion hardly changes) it is the centre
//    of the evidence rather than the far end of the ridge that one search happened to
//    reach.  Without resamples the estimate is the refined stress.
// 3. An estimate never explains fewer of the data, nor fits them worse by the criterion,
//    than its floor stress, the mean of the solution's votes: the state the solution
//    started from as the user sees it.  (Not the mixture's stress: that is an optimum of
//    the criterion already, which any mean of refinements fits a little worse, so a floor
//    there would undo the mean.)  A solution without votes has no floor stress; its
//    estimate never explains fewer data than the start that explains the most.  If it
//    would, it is moved back along the great circle toward that stress, by sixteenths of
//    the way, until it does not.
#pragma once

#include <cstdint>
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

// False when cancelled through `progress` (then `out` is incomplete).
bool estimateStress(const std::vector<SlipDatum>& data, const std::vector<int>& pool,
                    const std::vector<Vector5>& starts, const std::optional<Vector5>& floorStress,
                    double thresholdDeg, int resamples, std::uint64_t seed,
                    StressEstimate& out, const ResampleProgress& progress = {});

}  // namespace quillon::viewer
