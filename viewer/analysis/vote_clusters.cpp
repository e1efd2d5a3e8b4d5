/*
 * Groups the grid points that received votes into clusters by linking each point to a nearby point
 * of higher kernel density and following the links to the density peaks (modes). gridPointsById
 * sorts pointers into model.gridPoints by id so findGridPoint can binary-search them, and
 * gridSpacingDeg supplies a default bandwidth. clusterVotes computes the densities in parallel
 * from a k-d tree of the states' unit five-vectors, then builds the links, roots and clusters on
 * one thread. It drops clusters below the minimum vote share and gives each remaining cluster a
 * vote-weighted mean from voteWeightedMean. The returned pointers and ids refer to
 * model.gridPoints, so the model must not change while they are used.
 */
#include "viewer/analysis/vote_clusters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

#include "tools/kdtree5.h"
#include "viewer/model/stress_statistics.h"

namespace quillon::viewer {
namespace {

// Calls f(i) for i = 0 .. n - 1 on up to four threads; f must touch only what index i owns.
template <typename F>
void forEachIndex(std::size_t n, F f) {
    // Between one and four threads; hardware_concurrency may report 0, which the max turns into 1.
    const unsigned threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), 4u);
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        // Threads claim chunks of 64 indices from the shared counter, so no index is handed out
        // twice. With n = 300 the chunks start at 0, 64, 128, 192 and 256, and the last chunk
        // stops at 299.
        for (std::size_t i; (i = next.fetch_add(64)) < n;)
            for (std::size_t k = i; k < std::min(n, i + 64); ++k) f(k);
    };
    std::vector<std::thread> helpers;
    // For 256 indices or fewer, no helper is started and the calling thread does all the work.
    for (unsigned t = 1; t < threads && n > 256; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads running (at least this one) do the rest
        }
    }
    // The calling thread works too, so every index is done even if no helper could start.
    work();
    // Joining before return is required because work captures next and f by reference.
    for (std::thread& t : helpers) t.join();
}

}  // namespace

// Only the sigma1 and sigma3 axes and the stress ratio are copied; the other fields keep their
// defaults.
StressState gridPointState(const GridPoint& p) {
    StressState s;
    s.axis[Sigma1] = p.axis[Sigma1];
    s.axis[Sigma3] = p.axis[Sigma3];
    s.stressRatio = p.stressRatio;
    return s;
}

std::vector<const GridPoint*> gridPointsById(const ResultModel& model) {
    std::vector<const GridPoint*> points;
    points.reserve(model.gridPoints.size());
    for (const GridPoint& p : model.gridPoints) points.push_back(&p);
    // Ascending id order is what findGridPoint's lower_bound needs.
    std::sort(points.begin(), points.end(), [](const GridPoint* a, const GridPoint* b) { return a->id < b->id; });
    return points;
}

const GridPoint* findGridPoint(const std::vector<const GridPoint*>& byId, std::uint16_t id) {
    const auto it =
        std::lower_bound(byId.begin(), byId.end(), id, [](const GridPoint* p, std::uint16_t v) { return p->id < v; });
    // nullptr when no point has this id.
    return it == byId.end() || (*it)->id != id ? nullptr : *it;
}

// Median, over up to 256 evenly spaced sample points, of the angle in degrees from each sample to
// its closest other point; 0 when there are fewer than two points. With n = 1000, the samples are
// indices 0, 3, 7, 11 and so on.
double gridSpacingDeg(const ResultModel& model) {
    const std::vector<const GridPoint*> points = gridPointsById(model);
    const std::size_t n = points.size();
    if (n < 2) return 0.0;
    std::vector<Vector5> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = unitFiveVector(gridPointState(*points[i]));
    const std::size_t samples = std::min<std::size_t>(n, 256);
    std::vector<double> nearest;
    for (std::size_t s = 0; s < samples; ++s) {
        const std::size_t i = s * n / samples;
        double best = -1.0;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i) best = std::max(best, dot5(x[i], x[j]));
        // The largest dot product is the smallest angle; the clamp keeps acos defined when
        // rounding pushes the value past ±1.
        nearest.push_back(std::acos(std::clamp(best, -1.0, 1.0)) * kRadToDeg);
    }
    std::sort(nearest.begin(), nearest.end());
    const std::size_t m = nearest.size();
    // An even count averages the two middle values.
    return m % 2 ? nearest[m / 2] : 0.5 * (nearest[m / 2 - 1] + nearest[m / 2]);
}

// Sums the vote-weighted stress tensors of the listed points (upper triangle only), divides by the
// total votes and takes axes and ratio from the mean tensor. Ids not found are skipped; zero total
// weight gives the undefined state.
StressState voteWeightedMean(const ResultModel& model, const std::vector<std::uint16_t>& ids) {
    const std::vector<const GridPoint*> points = gridPointsById(model);
    double S[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double W = 0.0;
    for (std::uint16_t id : ids) {
        const GridPoint* found = findGridPoint(points, id);
        if (!found) continue;
        const GridPoint& p = *found;
        const Matrix3 T = tensorOfStressState(p.axis[Sigma1], p.axis[Sigma3], p.stressRatio);
        for (int j = 0; j < 3; ++j)
            for (int k = j; k < 3; ++k) S[j][k] += p.votes * double(T.a[j][k]);
        W += p.votes;
    }
    if (W <= 0.0) return undefinedStressState();
    Matrix3d A;
    for (int j = 0; j < 3; ++j)
        for (int k = j; k < 3; ++k) A.a[j][k] = A.a[k][j] = S[j][k] / W;
    const MeanStress m = meanAxesAndRatio(A);
    StressState s;
    s.axis[Sigma1] = m.sigma1;
    s.axis[Sigma3] = m.sigma3;
    s.stressRatio = m.phi;
    return s;
}

Clustering clusterVotes(const ResultModel& model, const ClusteringOptions& options) {
    Clustering out;
    // A nonpositive option means the bandwidth comes from the grid spacing.
    out.bandwidthDeg = options.bandwidthDeg > 0.0 ? options.bandwidthDeg : gridSpacingDeg(model);
    std::vector<const GridPoint*> voted;
    for (const GridPoint* p : gridPointsById(model))
        if (p->votes > 0) voted.push_back(p);
    const std::size_t m = voted.size();
    out.votedStates = static_cast<int>(m);
    for (const GridPoint* p : voted) out.totalVotes += p->votes;
    // The spacing is 0 when the grid holds fewer than two points, yet a single voted state still
    // forms one cluster.
    if (m == 0 || out.bandwidthDeg <= 0.0) {
        if (m == 0) return out;
        out.bandwidthDeg = 1.0;  // a grid of one state: any width separates nothing
    }

    std::vector<Vector5> x(m);
    for (std::size_t i = 0; i < m; ++i) x[i] = unitFiveVector(gridPointState(*voted[i]));
    // Gaussian kernel of the angle, written with the cosine: exp((cos a - 1) / h^2) is
    // exp(-a^2 / 2h^2) to second order; cut beyond three bandwidths.
    const double h = out.bandwidthDeg * kDegToRad;
    // Example: h = 5° = 0.0873 rad gives inv ≈ 131. A neighbour at angle h has c − 1 ≈ −h²/2, so
    // its weight factor is ≈ e^−0.5 ≈ 0.61.
    const double inv = 1.0 / (h * h);
    // A pair adds to density only within 3h and can be linked only within 2h; min with π keeps the
    // angles meaningful for wide bandwidths.
    const double cutKernel = std::cos(std::min(3.0 * h, M_PI));
    const double cutLink = std::cos(std::min(2.0 * h, M_PI));
    // Neighbours within three bandwidths (the kernel's reach; links reach two), from a
    // k-d tree of the points: chord length 2 sin(angle / 2).
    const tools::KdTree5 tree(x);
    // For unit vectors, the chord 2 sin(angle/2) equals the angle's reach; the small margin keeps
    // points right at 3h from being lost to rounding.
    const double reach = 2.0 * std::sin(std::min(3.0 * h, M_PI) / 2.0) + 1e-12;
    std::vector<std::vector<std::int32_t>> near(m);
    std::vector<double> density(m, 0.0);
    // Each state's neighbours (in the tree's fixed order) and density depend on it alone,
    // so the states are shared among the machine's cores; the answer does not depend on how.
    forEachIndex(m, [&](std::size_t i) {
        tree.within(x[i], reach, near[i]);
        double d = 0.0;
        for (std::int32_t j : near[i]) {
            const double c = dot5(x[i], x[j]);
            if (c >= cutKernel) d += voted[j]->votes * std::exp((c - 1.0) * inv);
        }
        density[i] = d;
    });
    // A strict total order: denser wins, and equal density goes to the lower id, so links never
    // form cycles.
    auto higher = [&](std::size_t j, std::size_t i) {
        return density[j] > density[i] || (density[j] == density[i] && voted[j]->id < voted[i]->id);
    };
    std::vector<std::size_t> parent(m);
    // Each point links to its closest strictly higher neighbour with cosine above cutLink, with
    // ties going to the lower id. A point with no such neighbour stays its own parent, a mode.
    for (std::size_t i = 0; i < m; ++i) {
        parent[i] = i;
        double best = cutLink;
        for (std::int32_t jj : near[i]) {
            const std::size_t j = static_cast<std::size_t>(jj);
            if (j == i || !higher(j, i)) continue;
            const double c = dot5(x[i], x[j]);
            if (c > best || (c == best && parent[i] != i && voted[j]->id < voted[parent[i]]->id)) {
                best = c;
                parent[i] = j;
            }
        }
    }
    // Follow the links to the modes (each link goes to a strictly higher state, so
    // every chain ends).
    std::vector<std::size_t> root(m);
    for (std::size_t i = 0; i < m; ++i) {
        std::size_t r = i;
        while (parent[r] != r) r = parent[r];
        root[i] = r;
    }
    std::vector<VoteCluster> clusters;
    std::vector<int> clusterOf(m, -1);
    // Clusters are numbered in the order their first member appears in id order.
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t r = root[i];
        if (clusterOf[r] < 0) {
            clusterOf[r] = static_cast<int>(clusters.size());
            clusters.push_back({});
            clusters.back().modeId = voted[r]->id;
        }
        VoteCluster& c = clusters[clusterOf[r]];
        c.gridIds.push_back(voted[i]->id);
        c.votes += voted[i]->votes;
    }
    for (VoteCluster& c : clusters) {
        // The 1e-12 tolerance keeps a share equal to the threshold despite rounding. votedStates
        // and totalVotes still count dropped clusters.
        c.share = out.totalVotes > 0 ? double(c.votes) / double(out.totalVotes) : 0.0;
        if (c.share + 1e-12 < options.minVoteShare) continue;
        c.mean = voteWeightedMean(model, c.gridIds);
        out.clusters.push_back(std::move(c));
    }
    // Most votes first, with ties by mode id, so the order does not depend on thread timing.
    std::sort(out.clusters.begin(), out.clusters.end(), [](const VoteCluster& a, const VoteCluster& b) {
        return a.votes != b.votes ? a.votes > b.votes : a.modeId < b.modeId;
    });
    return out;
}

}  // namespace quillon::viewer
