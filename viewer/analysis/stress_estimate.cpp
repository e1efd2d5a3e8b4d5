#include "viewer/analysis/stress_estimate.h"

#include <algorithm>
#include <cmath>

namespace quillon::viewer {

PoolFit poolFit(const std::vector<SlipDatum>& data, const std::vector<int>& pool, const Vector5& x,
                double thresholdDeg) {
    const double floor = std::cos(thresholdDeg * kDegToRad);
    const Matrix3d T = tensorOfFiveVector(x);
    PoolFit f;
    double misfits = 0.0;
    for (int i : pool) {
        const auto [plane, c] = bestFit(T, data[i]);
        if (c >= floor - 1e-12) {
            ++f.count;
            misfits += std::acos(misfitCosine(T, data[i].planes[plane])) * kRadToDeg;
        }
        f.score += std::max(c, floor);
    }
    f.meanMisfitDeg = f.count > 0 ? misfits / f.count : 0.0;
    return f;
}

bool estimateStress(const std::vector<SlipDatum>& data, const std::vector<int>& pool,
                    const std::vector<Vector5>& starts, const std::optional<Vector5>& floorStress,
                    double thresholdDeg, int resamples, std::uint64_t seed, StressEstimate& out,
                    const ResampleProgress& progress) {
    out = StressEstimate{};
    double bestScore = -HUGE_VAL;
    for (const Vector5& start : starts) {
        const Refinement r = refineStress(data, pool, start, thresholdDeg);
        if (r.score > bestScore) {
            bestScore = r.score;
            out.refined = r.x;
        }
    }
    // The stress the estimate must not fall below, and its fit: the floor given; without
    // one, the start that explains the most (then with the higher criterion), by its count
    // alone.
    PoolFit anchorFit;
    Vector5 anchor{};
    if (floorStress) {
        anchor = normalized5(*floorStress);
        anchorFit = poolFit(data, pool, anchor, thresholdDeg);
    } else {
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const PoolFit f = poolFit(data, pool, starts[k], thresholdDeg);
            if (k == 0 || f.count > anchorFit.count || (f.count == anchorFit.count && f.score > anchorFit.score)) {
                anchorFit = f;
                anchor = normalized5(starts[k]);
            }
        }
        anchorFit.score = -HUGE_VAL;
    }
    out.start = anchorFit;
    // Each resample is refined from the refined stress with a narrow first simplex: it
    // lies near the resample's own optimum.
    const Vector5 from = out.refined;
    const ResampleEstimator refine = [&](const std::vector<int>& resample) {
        return refineStress(data, resample, from, thresholdDeg, 0.02).x;
    };
    if (!resampledEstimates(pool, refine, resamples, seed, out.resampled, progress)) return false;
    out.x = out.resampled.empty() ? out.refined : tensorMean(out.resampled);
    if (!poolFit(data, pool, out.x, thresholdDeg).atLeast(anchorFit)) {
        const Vector5 centre = out.x;
        for (int sixteenth = 1; sixteenth <= 16; ++sixteenth) {
            const double f = sixteenth / 16.0;
            Vector5 y;
            for (int k = 0; k < 5; ++k) y[k] = (1.0 - f) * centre[k] + f * anchor[k];
            out.x = sixteenth == 16 ? anchor : normalized5(y);
            out.pulledBack = f;
            if (poolFit(data, pool, out.x, thresholdDeg).atLeast(anchorFit)) break;
        }
    }
    return true;
}

}  // namespace quillon::viewer
