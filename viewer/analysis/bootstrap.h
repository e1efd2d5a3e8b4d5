// Bootstrap limits of a stress solution: its data are resampled with replacement (a
// focal mechanism with both its planes), the stress is estimated again on each
// resample, and the spread of the resampled stresses about the
// estimate gives 95 % limits: the half-angle of the cone about the sigma1 (and sigma3)
// axis that holds 95 % of the resampled axes, the 2.5 % and 97.5 % points of the
// resampled Phi, the half-width that holds 95 % of the resampled azimuths of the maximum
// horizontal stress, and the half-angle that holds 95 % of the resampled tensors as a
// whole (their angular stress distance from the estimate).
//
// Unresolved.  When Phi is near 0, sigma2 is close to sigma3 and the data hardly tell
// sigma3 from sigma2: sigma3 turns nearly freely about sigma1 (near 1, sigma1 about
// sigma3).  sigma3 is reported unresolved when the 95 % interval of Phi reaches below
// 0.1 (sigma2 may lie within a tenth of the stress difference of sigma3), sigma1 when it
// reaches above 0.9, and either when its 95 % cone is wider than 45 degrees (the
// resampled axes then spread over much of the sphere).  SHmax is unresolved when its 95 %
// limit is wider than 45 degrees, or when sigma3 is free and sigma1 plunges more than 45
// degrees (the stress is then nearly uniaxial about a steep axis, and no horizontal
// direction stands out), or likewise sigma1 free with a steep sigma3.  The cone of the
// tensor as a whole still says how well the stress is known.
//
// The resamples are drawn in order from the seed and estimated on the machine's cores
// (up to four threads); the limits do not depend on how many.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/analysis/slip_data.h"

namespace quillon::viewer {

// The widest 95 % limit, in degrees, of a direction that is still reported.
inline constexpr double kUnresolvedLimitDeg = 45.0;
// How near Phi may come to 0 (or 1) before sigma3 (or sigma1) is free.
inline constexpr double kFreeAxisPhi = 0.1;
// The fewest resamples that give 95 % limits (0 asks for none).
inline constexpr int kMinResamples = 100;

struct Uncertainty {
    int resamples = 0;             // 0: no limits were computed
    double sigma1HalfAngle = 0.0;  // degrees
    double sigma3HalfAngle = 0.0;
    double phiLow = 0.0;
    double phiHigh = 0.0;
    double shmaxHalfAngle = 0.0;   // degrees
    double tensorHalfAngle = 0.0;  // degrees of angular stress distance
    bool sigma1Unresolved = false;
    bool sigma3Unresolved = false;
    bool shmaxUnresolved = false;
};

// Called on the calling thread with the number of resamples done, once for each number
// in order; returning false cancels.
using ResampleProgress = std::function<bool(int done)>;

// A random source fixed by this code alone (splitmix64), so that a seed gives the same
// resamples on every platform and library.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in 0 .. n - 1 without bias (n > 0).
    std::uint64_t below(std::uint64_t n);

private:
    std::uint64_t state_;
};

// How a resample is estimated: from the resample's data (indices into the analysis
// data, repeats counting repeatedly) to a unit point.
using ResampleEstimator = std::function<Vector5(const std::vector<int>& pool)>;

// The estimates of `resamples` resamples of `sample` (indices into the data), in the
// order they are drawn.  Returns false when cancelled (`out` is then incomplete).  With
// fewer than two data, nothing is resampled and `out` is empty.
bool resampledEstimates(const std::vector<int>& sample, const ResampleEstimator& estimator, int resamples,
                        std::uint64_t seed, std::vector<Vector5>& out, const ResampleProgress& progress = {});

// The mean of unit points as tensors (their sum, normalised): the centre of a cloud of
// resampled stresses.  The first point when the sum vanishes; nothing for no points.
Vector5 tensorMean(const std::vector<Vector5>& points);

// The limits and the unresolved flags from resampled points about `estimate`.  Given
// the stress ratio of the data themselves (the refinement of all of them), Phi's
// interval is bias-corrected: its percentiles are moved by as much as the resampled
// ratios sit to one side of it.
Uncertainty limitsOfResamples(const std::vector<Vector5>& resampled, const Vector5& estimate,
                              std::optional<double> phiOfData = std::nullopt);

// The value below which the fraction q of `values` lies (nearest rank: the
// ceil(q n)-th smallest); 0 for no values.
double nearestRank(std::vector<double> values, double q);

}  // namespace quillon::viewer
