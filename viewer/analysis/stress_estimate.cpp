#include "viewer/analysis/stress_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillon::viewer {

namespace {

double uniformOpen(SeededRandom& random) { return (double(random.next() >> 11) + 0.5) * 0x1.0p-53; }

double standardNormal(SeededRandom& random) {
    return std::sqrt(-2.0 * std::log(uniformOpen(random))) * std::cos(2.0 * M_PI * uniformOpen(random));
}

}  // namespace

double evidenceUnit(const std::vector<SlipDatum>& data, const std::vector<int>& pool, const Vector5& x,
                    double thresholdDeg) {
    if (pool.empty()) return 1.0 - std::cos(thresholdDeg * kDegToRad);
    const double shortfall = (double(pool.size()) - solutionScore(data, pool, normalized5(x), thresholdDeg)) /
                             double(pool.size());
    return std::max(2.0 * shortfall, 1e-6);
}

std::optional<Vector5> evidenceCentre(const std::vector<SlipDatum>& data, const std::vector<int>& pool,
                                      const Vector5& from, double unit, double thresholdDeg, std::uint64_t seed,
                                      const std::function<bool()>& keepGoing) {
    const Vector5 origin = normalized5(from);
    const std::array<Vector5, 4> basis = tangentBasis(origin);
    // The walk runs in tangent coordinates u at the start (the point origin + sum u_i b_i,
    // normalised).  That map stretches areas of the sphere by (1 + |u|^2)^(5/2), so the
    // target density in u carries that factor and the walk samples the sphere exactly.
    using Tangent = std::array<double, 4>;
    auto pointOf = [&](const Tangent& u) {
        Vector5 x = origin;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 5; ++k) x[k] += u[i] * basis[i][k];
        return normalized5(x);
    };
    auto logDensity = [&](const Tangent& u, Vector5& x) {
        x = pointOf(u);
        double r2 = 0.0;
        for (double c : u) r2 += c * c;
        return solutionScore(data, pool, x, thresholdDeg) / unit - 2.5 * std::log1p(r2);
    };
    SeededRandom random(seed);
    Tangent u{};
    Vector5 x;
    double logP = logDensity(u, x);
    // Proposal u + L z, z standard normal: first isotropic, its scale tuned to accept about
    // a third of the moves; then shaped by the covariance of the walk so far, so that it
    // moves along a ridge of the weights as readily as across it.
    std::array<Tangent, 4> L{};
    double step = 0.05;
    for (int i = 0; i < 4; ++i) L[i][i] = step;
    int steps = 0;
    bool stopped = false;
    auto move = [&]() {
        if (++steps % 250 == 0 && keepGoing && !keepGoing()) stopped = true;
        if (stopped) return false;
        Tangent z, v = u;
        for (double& c : z) c = standardNormal(random);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j <= i; ++j) v[i] += L[i][j] * z[j];
        Vector5 y;
        const double logQ = logDensity(v, y);
        if (std::log(uniformOpen(random)) >= logQ - logP) return false;
        u = v;
        x = y;
        logP = logQ;
        return true;
    };
    int accepted = 0;
    for (int m = 0; m < kEvidenceTuning; ++m) {
        accepted += move();
        if (m % 100 == 99) {
            step = std::clamp(step * (accepted > 33 ? 1.3 : 0.75), 1e-4, 1.0);
            for (int i = 0; i < 4; ++i) L[i][i] = step;
            accepted = 0;
        }
    }
    Tangent mean{};
    std::array<Tangent, 4> moment{};
    for (int m = 0; m < kEvidenceShaping; ++m) {
        move();
        for (int i = 0; i < 4; ++i) {
            mean[i] += u[i];
            for (int j = 0; j < 4; ++j) moment[i][j] += u[i] * u[j];
        }
    }
    // The covariance scaled by 2.38^2 / 4 (the usual choice for a walk in four dimensions),
    // with a little of the tuned isotropic step kept so that a walk that stood still still
    // moves; then its Cholesky factor.
    for (double& c : mean) c /= kEvidenceShaping;
    std::array<Tangent, 4> A{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            A[i][j] = 1.416 * (moment[i][j] / kEvidenceShaping - mean[i] * mean[j]) +
                      (i == j ? 0.01 * step * step : 0.0);
    L = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) {
            double v = A[i][j];
            for (int k = 0; k < j; ++k) v -= L[i][k] * L[j][k];
            L[i][j] = i == j ? std::sqrt(std::max(v, 1e-12)) : v / L[j][j];
        }
    Vector5 sum{};
    for (int m = 0; m < kEvidenceSamples; ++m) {
        move();
        for (int k = 0; k < 5; ++k) sum[k] += x[k];
    }
    if (stopped) return std::nullopt;
    return dot5(sum, sum) > 0.0 ? normalized5(sum) : origin;
}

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
    // The walk starts at the mean of the refinements, and its unit is measured there.
    const Vector5 walkStart = out.resampled.empty() ? out.refined : tensorMean(out.resampled);
    const int resampleCount = static_cast<int>(out.resampled.size());
    const std::optional<Vector5> centre =
        evidenceCentre(data, pool, walkStart, evidenceUnit(data, pool, walkStart, thresholdDeg), thresholdDeg,
                       seed ^ 0x9e3779b97f4a7c15ULL, [&] { return !progress || progress(resampleCount); });
    if (!centre) return false;
    out.x = *centre;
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
