#include "viewer/analysis/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

namespace quillon::viewer {

std::uint64_t SeededRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t SeededRandom::below(std::uint64_t n) {
    // Reject the top partial block of 2^64 so that every residue is equally likely.
    const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % n + 1) % n;
    for (;;) {
        const std::uint64_t r = next();
        if (r <= limit) return r % n;
    }
}

double nearestRank(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(std::ceil(q * double(values.size()) - 1e-9));
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

bool resampledEstimates(const std::vector<int>& sample, const ResampleEstimator& estimator, int resamples,
                        std::uint64_t seed, std::vector<Vector5>& out, const ResampleProgress& progress) {
    out.clear();
    const std::size_t n = sample.size();
    if (n < 2 || resamples <= 0) return true;
    // The resamples are drawn in order first, so that they are the same however many
    // threads estimate them; each estimate depends on its resample alone.
    SeededRandom random(seed);
    std::vector<std::vector<int>> pools(resamples, std::vector<int>(n));
    for (std::vector<int>& pool : pools) {
        for (std::size_t i = 0; i < n; ++i) pool[i] = sample[random.below(n)];
        std::sort(pool.begin(), pool.end());
    }
    std::vector<Vector5> resampled(resamples);
    std::atomic<int> next{0}, finished{0};
    std::atomic<bool> stop{false};
    auto estimateOne = [&]() {
        const int b = next.fetch_add(1);
        if (b >= resamples) return false;
        resampled[b] = estimator(pools[b]);
        finished.fetch_add(1);
        return true;
    };
    const unsigned helpers = std::min(std::max(std::thread::hardware_concurrency(), 1u), 4u) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers && t + 1 < unsigned(resamples); ++t) {
        try {
            threads.emplace_back([&]() {
                while (!stop.load() && estimateOne()) {
                }
            });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running (at least this one) do the rest
        }
    }
    // This thread estimates too and reports progress, one resample at a time and in order.
    int reported = 0;
    bool cancelled = false;
    auto report = [&](int upTo) {
        while (!cancelled && reported < upTo) {
            ++reported;
            if (progress && !progress(reported)) cancelled = true;
        }
    };
    while (!cancelled && estimateOne()) report(finished.load());
    stop.store(cancelled);
    for (std::thread& t : threads) t.join();
    report(resamples);
    if (cancelled) return false;
    out = std::move(resampled);
    return true;
}

Vector5 tensorMean(const std::vector<Vector5>& points) {
    if (points.empty()) return {};
    Vector5 sum{};
    for (const Vector5& x : points)
        for (int k = 0; k < 5; ++k) sum[k] += x[k];
    return dot5(sum, sum) > 0.0 ? normalized5(sum) : points.front();
}

namespace {

double normalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The z with normalCdf(z) = p, 0 < p < 1, by bisection.
double normalQuantile(double p) {
    double lo = -10.0, hi = 10.0;
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        (normalCdf(mid) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

Uncertainty limitsOfResamples(const std::vector<Vector5>& resampled, const Vector5& estimate,
                              std::optional<double> phiOfData) {
    Uncertainty u;
    const PrincipalStress centre = principalStress(estimate);
    u.phiLow = u.phiHigh = centre.phi;
    if (resampled.empty()) return u;
    const double shmax = shmaxAzimuth(estimate);
    std::vector<double> a1, a3, phi, sh, tensor;
    for (const Vector5& x : resampled) {
        const PrincipalStress p = principalStress(x);
        a1.push_back(axisAngle(p.sigma1, centre.sigma1));
        a3.push_back(axisAngle(p.sigma3, centre.sigma3));
        phi.push_back(p.phi);
        sh.push_back(azimuthLineDifference(shmaxAzimuth(x), shmax));
        tensor.push_back(angleBetween5(x, estimate));
    }
    u.resamples = static_cast<int>(resampled.size());
    u.sigma1HalfAngle = nearestRank(a1, 0.95);
    u.sigma3HalfAngle = nearestRank(a3, 0.95);
    double low = 0.025, high = 0.975;
    if (phiOfData) {
        // Bias-corrected percentiles: the share of resampled ratios below the data's own
        // ratio says how far the resamples sit to one side of it.
        double below = 0.0;
        for (double v : phi) below += v < *phiOfData ? 1.0 : v == *phiOfData ? 0.5 : 0.0;
        const double n = double(phi.size());
        const double share = std::clamp(below / n, 0.5 / n, 1.0 - 0.5 / n);
        const double z0 = normalQuantile(share), z = normalQuantile(0.975);
        low = normalCdf(2.0 * z0 - z);
        high = normalCdf(2.0 * z0 + z);
    }
    u.phiLow = nearestRank(phi, low);
    u.phiHigh = nearestRank(phi, high);
    u.shmaxHalfAngle = nearestRank(sh, 0.95);
    u.tensorHalfAngle = nearestRank(tensor, 0.95);
    // An axis is free when Phi may be at the end that makes it so.
    const bool sigma3Free = u.phiLow < kFreeAxisPhi, sigma1Free = u.phiHigh > 1.0 - kFreeAxisPhi;
    u.sigma1Unresolved = sigma1Free || u.sigma1HalfAngle > kUnresolvedLimitDeg;
    u.sigma3Unresolved = sigma3Free || u.sigma3HalfAngle > kUnresolvedLimitDeg;
    // With sigma3 free the stress is nearly uniaxial about sigma1, and SHmax is the
    // azimuth of sigma1, which a steep sigma1 does not fix (likewise with sigma1 free).
    auto steep = [](const Vector3d& axis) { return std::fabs(axis[2]) > std::sin(45.0 * kDegToRad); };
    u.shmaxUnresolved = u.shmaxHalfAngle > kUnresolvedLimitDeg || (sigma3Free && steep(centre.sigma1)) ||
                        (sigma1Free && steep(centre.sigma3));
    return u;
}

}  // namespace quillon::viewer
