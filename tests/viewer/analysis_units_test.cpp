// The pieces of the stress solutions: the five-dimensional tensor space, SHmax, the
// clustering of votes on hand-made grids, the orthogonal distance of a datum and the
// refinement against data made by the data tools, the bootstrap's limits on hand-made
// resamples, its seeded source and progress, the linear inversion, the mixture of
// stresses, the estimate's floor, the run record reader, the table and the CSV layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis_inversion.h"
#include "viewer/analysis/linear_inversion.h"
#include "viewer/analysis/refinement.h"
#include "viewer/analysis/stress_estimate.h"
#include "viewer/model/stress_statistics.h"

namespace quillon::viewer {
namespace {

using testing::TempDir;
using testing::viewerState;

StressState state(float a1, float p1, float a3, float p3, float phi) {
    StressState s;
    s.axis[Sigma1] = {a1, p1};
    s.axis[Sigma3] = {a3, p3};
    s.stressRatio = phi;
    return s;
}

TEST(TensorSpace, PointsKeepTheStateAndTheAngularDistance) {
    const StressState states[] = {state(70, 60, 182, 12, 0.3f), state(170, 8, 350, 82, 0.5f),
                                  state(0, 90, 0, 0, 0.9f), state(45, 0, 135, 0, 0.1f),
                                  state(300, 12, 120, 78, 0.5f)};
    for (const StressState& s : states) {
        const Vector5 x = unitFiveVector(s);
        EXPECT_NEAR(std::sqrt(dot5(x, x)), 1.0, 1e-12);
        const StressState back = stressStateOf(x);
        EXPECT_LT(thetaBetweenStressStates(back, s), 0.05);
        EXPECT_NEAR(back.stressRatio, s.stressRatio, 1e-4);
        EXPECT_GE(back.axis[Sigma1].pl, 0.0f);
        // The map is linear and length-preserving on trace-free tensors.
        const Vector5 y = fiveVectorOfTensor(tensorOfFiveVector(x));
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(y[k], x[k], 1e-12);
        for (const StressState& t : states)
            EXPECT_NEAR(angleBetween5(x, unitFiveVector(t)), thetaBetweenStressStates(s, t), 0.02);
    }
}

TEST(TensorSpace, TangentBasisIsOrthonormalAndPerpendicular) {
    for (const StressState& s : {state(70, 60, 182, 12, 0.3f), state(0, 90, 90, 0, 0.0f)}) {
        const Vector5 x = unitFiveVector(s);
        const auto basis = tangentBasis(x);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(dot5(basis[i], x), 0.0, 1e-12);
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(dot5(basis[i], basis[j]), i == j ? 1.0 : 0.0, 1e-12);
        }
    }
}

TEST(TensorSpace, ShmaxAzimuth) {
    struct Case {
        StressState s;
        double shmax;
    };
    const Case cases[] = {
        {state(30, 0, 0, 90, 0.5f), 30},      // thrust: SHmax along sigma1
        {state(0, 90, 120, 0, 0.5f), 30},     // normal faulting: along sigma2
        {state(45, 0, 135, 0, 0.5f), 45},     // strike-slip: along sigma1
        {state(200, 10, 110, 0, 0.3f), 20},   // gently plunging sigma1, folded to 0..180
        {state(0, 90, 0, 0, 0.6f), 90},       // sigma3 north: SHmax east
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shmax);
        EXPECT_NEAR(azimuthLineDifference(shmaxAzimuth(unitFiveVector(c.s)), c.shmax), 0.0, 0.2);
    }
    EXPECT_DOUBLE_EQ(azimuthLineDifference(179.0, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(azimuthLineDifference(10.0, 100.0), 90.0);
}

// A grid around given centre states, every state with its votes.
struct Pile {
    StressState centre;
    int votes;
};

ResultModel modelOf(const std::vector<std::pair<StressState, int>>& states) {
    ResultModel m;
    std::uint16_t id = 0;
    for (const auto& [s, v] : states) {
        GridPoint p;
        p.id = ++id;
        p.axis[Sigma1] = s.axis[Sigma1];
        p.axis[Sigma3] = s.axis[Sigma3];
        p.stressRatio = s.stressRatio;
        p.votes = v;
        m.gridPoints.push_back(p);
    }
    m.gridCount = static_cast<std::uint32_t>(m.gridPoints.size());
    return m;
}

// Two piles of votes far apart and a small third pile: with a 5 % floor the third is
// dropped; each cluster's mean is the vote-weighted tensor mean of its states.
TEST(VoteClusters, SeparatePilesAndDropSmallOnes) {
    std::vector<std::pair<StressState, int>> states;
    const StressState a = state(70, 60, 182, 12, 0.3f), b = state(170, 8, 350, 82, 0.5f),
                      c = state(0, 0, 90, 0, 0.9f);
    auto around = [&states](const StressState& s, int votes) {
        for (int k = -2; k <= 2; ++k) {
            StressState t = s;
            t.axis[Sigma1].az += 3.0f * k;
            t.axis[Sigma3].az += 3.0f * k;
            states.push_back({t, votes - 10 * std::abs(k)});
        }
    };
    around(a, 100);  // 440 votes
    around(b, 60);   // 240 votes
    states.push_back({c, 30});  // 30 of 710 votes: 4.2 %
    // Unvoted states fill the grid.
    for (int i = 0; i < 40; ++i) states.push_back({state(float(9 * i), 30, float(9 * i + 180), 60, 0.5f), 0});
    ResultModel model = modelOf(states);
    ClusteringOptions options;
    options.bandwidthDeg = 10.0;
    const Clustering cl = clusterVotes(model, options);
    EXPECT_EQ(cl.totalVotes, 710);
    EXPECT_EQ(cl.votedStates, 11);
    ASSERT_EQ(cl.clusters.size(), 2u);
    EXPECT_EQ(cl.clusters[0].votes, 440);
    EXPECT_EQ(cl.clusters[1].votes, 240);
    EXPECT_EQ(cl.clusters[0].gridIds, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(cl.clusters[0].modeId, 3);
    EXPECT_LT(thetaBetweenStressStates(cl.clusters[0].mean, a), 0.5);
    EXPECT_LT(thetaBetweenStressStates(cl.clusters[1].mean, b), 0.5);
    EXPECT_NEAR(cl.clusters[0].share, 440.0 / 710.0, 1e-12);

    // A lower floor keeps the third pile; the model's order of grid points does not matter.
    options.minVoteShare = 0.01;
    std::reverse(model.gridPoints.begin(), model.gridPoints.end());
    const Clustering all = clusterVotes(model, options);
    ASSERT_EQ(all.clusters.size(), 3u);
    EXPECT_EQ(all.clusters[0].gridIds, cl.clusters[0].gridIds);
    EXPECT_EQ(all.clusters[2].votes, 30);
    EXPECT_EQ(all.clusters[2].gridIds, (std::vector<std::uint16_t>{11}));
}

TEST(VoteClusters, BandwidthIsTheGridSpacing) {
    // A ring of states 10 degrees apart in sigma1 azimuth: every state's nearest
    // neighbour lies at the same distance, which is the spacing.
    std::vector<std::pair<StressState, int>> states;
    for (int i = 0; i < 18; ++i) states.push_back({state(float(10 * i), 0, 0, 90, 0.5f), 1});
    const ResultModel model = modelOf(states);
    const double neighbour = thetaBetweenStressStates(state(0, 0, 0, 90, 0.5f), state(10, 0, 0, 90, 0.5f));
    EXPECT_NEAR(gridSpacingDeg(model), neighbour, 1e-3);
    EXPECT_NEAR(clusterVotes(model).bandwidthDeg, neighbour, 1e-3);
    EXPECT_EQ(gridSpacingDeg(modelOf({{state(0, 0, 0, 90, 0.5f), 1}})), 0.0);
}

FaultDataSet dataSetOf(const std::vector<tools::FaultSlip>& data, bool focal) {
    FaultDataSet set;
    set.reallocate(static_cast<std::int16_t>(data.size()));
    set.count = static_cast<std::int16_t>(data.size());
    set.dataType = focal ? "s" : "g";
    for (std::size_t i = 0; i < data.size(); ++i) {
        FaultDatum& d = set.records[i + 1];
        d.plane = {float(data[i].dip_direction), float(data[i].dip)};
        d.slip = {float(data[i].trend), float(data[i].plunge)};
        d.sense = std::string(1, data[i].sense);
    }
    return set;
}

// From any start the criterion never falls; from the neighbourhood of the truth the
// refinement finds it, and its misfits agree with the data window's computation.
TEST(Refinement, NeverWorseThanItsStartAndFindsTheStress) {
    const tools::StressState truth{{120, 30}, {250, 48}, 0.4};
    for (bool focal : {false, true}) {
        SCOPED_TRACE(focal ? "focal" : "faults");
        tools::SynthOptions synth;
        synth.states = {truth};
        synth.per_state = 25;
        synth.noise_deg = 3;
        synth.seed = 5;
        synth.focal = focal;
        FaultDataSet set = dataSetOf(tools::synthesize(synth), focal);
        const std::vector<SlipDatum> data = analysisData(set);
        ASSERT_EQ(data.size(), 25u);
        std::vector<int> pool(data.size());
        for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = int(i);

        const StressState near = state(128, 24, 240, 52, 0.55f);  // 10 degrees off
        const Refinement r = refineStress(data, pool, unitFiveVector(near), 20.0);
        EXPECT_LT(thetaBetweenStressStates(stressStateOf(r.x), viewerState(truth)), 5.0);
        EXPECT_GT(r.score, r.startScore);

        const StressState starts[] = {state(70, 60, 182, 12, 0.3f), state(0, 90, 0, 0, 1.0f),
                                      state(300, 30, 70, 48, 0.6f), stressStateOf(r.x)};
        for (const StressState& s : starts) {
            const Refinement q = refineStress(data, pool, unitFiveVector(s), 20.0);
            EXPECT_GE(q.score, q.startScore);
            EXPECT_NEAR(q.score, solutionScore(data, pool, q.x, 20.0), 1e-12);
        }

        if (!focal) {
            // The misfits of the data window under the refined stress.
            const StressState refined = stressStateOf(r.x);
            set.determineSenses();
            set.computeMisfits(reducedStressTensor(refined.axis[Sigma1], refined.axis[Sigma3], refined.stressRatio));
            const std::vector<int> explained = explainedData(data, r.x, 20.0);
            double windowSum = 0.0;
            int windowCount = 0;
            for (int i = 1; i <= set.count; ++i)
                if (set.records[i].misfit <= 20.0f) {
                    windowSum += set.records[i].misfit;
                    ++windowCount;
                }
            EXPECT_EQ(int(explained.size()), windowCount);
            EXPECT_NEAR(meanMisfitDeg(data, explained, r.x), windowSum / windowCount, 0.05);
        }
    }
}

Vector3d unit3(const Vector3d& v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// The unit shear traction of T on the plane of normal n.
Vector3d shearDirection(const Matrix3d& T, const Vector3d& n) {
    Vector3d t{};
    for (int i = 0; i < 3; ++i) t[i] = T.a[i][0] * n[0] + T.a[i][1] * n[1] + T.a[i][2] * n[2];
    const double tn = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
    return unit3({t[0] - tn * n[0], t[1] - tn * n[1], t[2] - tn * n[2]});
}

// v rotated by `deg` about the unit axis a (Rodrigues).
Vector3d rotated(const Vector3d& v, const Vector3d& a, double deg) {
    const double c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    const double av = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
    const Vector3d x{a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
    Vector3d r{};
    for (int k = 0; k < 3; ++k) r[k] = v[k] * c + x[k] * s + a[k] * av * (1.0 - c);
    return r;
}

// The orthogonal distance: zero for a datum that slips as the stress says; after the
// plane alone is turned (about its striation, which so stays in the plane) no more than
// that turn, even near a principal plane where the misfit grows to several times it;
// never more than the misfit; large for the opposite sense.
TEST(Refinement, OrthogonalDistanceCorrectsPlaneAndStriationTogether) {
    const Vector5 x = unitFiveVector(state(70, 60, 182, 12, 0.3f));
    const Matrix3d T = tensorOfFiveVector(x);
    const PrincipalStress axes = principalStress(x);
    const Vector3d& s1 = axes.sigma1;
    const Vector3d& s3 = axes.sigma3;
    struct Case {
        const char* name;
        Vector3d normal;
        double turnDeg;
        bool reversed;
        bool nearPrincipal;
    };
    const Case cases[] = {
        {"consistent", unit3({-0.3, -0.5, -0.81}), 0.0, false, false},
        {"plane turned", unit3({-0.3, -0.5, -0.81}), 4.0, false, false},
        {"plane turned near the sigma1 plane", unit3({s1[0] + 0.1 * s3[0], s1[1] + 0.1 * s3[1], s1[2] + 0.1 * s3[2]}),
         4.0, false, true},
        {"opposite sense", unit3({-0.3, -0.5, -0.81}), 0.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3d slip = shearDirection(T, c.normal);
        SlipPlane p;
        p.normal = rotated(c.normal, slip, c.turnDeg);
        p.slip = c.reversed ? Vector3d{-slip[0], -slip[1], -slip[2]} : slip;
        const double d = orthogonalDistance(T, p) * kRadToDeg;
        const double misfit = std::acos(misfitCosine(T, p)) * kRadToDeg;
        EXPECT_LE(d, misfit + 1e-9);
        EXPECT_NEAR(fitCosine(T, p), std::cos(d * kDegToRad), 1e-12);
        if (c.reversed) {
            EXPECT_GT(d, 30.0);
        } else {
            EXPECT_LE(d, c.turnDeg + (c.turnDeg > 0.0 ? 0.1 : 1e-6));
        }
        if (c.nearPrincipal) {
            EXPECT_GT(misfit, 3.0 * c.turnDeg);
        }
    }

    // Noisy data: never above the misfit, and a focal mechanism takes its better plane.
    tools::SynthOptions synth;
    synth.states = {{{70, 60}, {182, 12}, 0.3}};
    synth.per_state = 20;
    synth.noise_deg = 8;
    synth.seed = 3;
    synth.focal = true;
    for (const SlipDatum& datum : analysisData(dataSetOf(tools::synthesize(synth), true))) {
        ASSERT_EQ(datum.planeCount, 2);
        const double c0 = fitCosine(T, datum.planes[0]), c1 = fitCosine(T, datum.planes[1]);
        for (const SlipPlane& p : datum.planes) EXPECT_GE(fitCosine(T, p), misfitCosine(T, p) - 1e-12);
        const auto [plane, c] = bestFit(T, datum);
        EXPECT_EQ(c, std::max(c0, c1));
        EXPECT_EQ(plane, c1 > c0 ? 1 : 0);
    }
}

TEST(Bootstrap, OrderStatisticsAndSeededSource) {
    std::vector<double> v;
    for (int i = 20; i >= 1; --i) v.push_back(i);
    EXPECT_EQ(nearestRank(v, 0.95), 19.0);
    EXPECT_EQ(nearestRank(v, 0.025), 1.0);
    EXPECT_EQ(nearestRank(v, 0.975), 20.0);
    EXPECT_EQ(nearestRank({}, 0.5), 0.0);

    SeededRandom a(7), b(7), c(8);
    std::vector<std::uint64_t> seen(5, 0);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t x = a.below(5);
        ASSERT_LT(x, 5u);
        ++seen[x];
        EXPECT_EQ(x, b.below(5));
        differs = differs || x != c.below(5);
    }
    EXPECT_TRUE(differs);
    for (std::uint64_t n : seen) EXPECT_GT(n, 150u);  // about 200 each
}

// The limits are the 95 % points of resampled stresses made by hand, whose order
// statistics are known: 200 stresses, sigma1 tilted by 0.25, 0.5, ... 50 degrees from
// the estimate's (the 190th smallest tilt, 47.5, holds 95 %), or Phi from 0.005 to 1.000
// (the 5th and the 195th smallest, 0.025 and 0.975).
TEST(Bootstrap, LimitsAreNinetyFivePercentPoints) {
    const StressState centre = state(30, 0, 120, 0, 0.5f);  // strike-slip: sigma2 vertical
    const Vector5 estimate = unitFiveVector(centre);
    std::vector<Vector5> tilted, ratios;
    for (int i = 1; i <= 200; ++i) {
        // sigma1 and sigma3 turned together about the vertical sigma2 keeps them perpendicular.
        StressState t = centre;
        t.axis[Sigma1].az += 0.25f * float(i);
        t.axis[Sigma3].az += 0.25f * float(i);
        tilted.push_back(unitFiveVector(t));
        StressState r = centre;
        r.stressRatio = 0.005f * float(i);
        ratios.push_back(unitFiveVector(r));
    }
    const Uncertainty turned = limitsOfResamples(tilted, estimate);
    EXPECT_EQ(turned.resamples, 200);
    EXPECT_NEAR(turned.sigma1HalfAngle, 47.5, 0.01);
    EXPECT_NEAR(turned.sigma3HalfAngle, 47.5, 0.01);
    EXPECT_NEAR(turned.shmaxHalfAngle, 47.5, 0.01);
    EXPECT_NEAR(turned.tensorHalfAngle, angleBetween5(tilted[189], estimate), 1e-9);
    EXPECT_NEAR(turned.phiLow, 0.5, 1e-4);
    EXPECT_NEAR(turned.phiHigh, 0.5, 1e-4);
    // Wider than 45 degrees: neither axis nor SHmax is reported.
    EXPECT_TRUE(turned.sigma1Unresolved && turned.sigma3Unresolved && turned.shmaxUnresolved);

    const Uncertainty phi = limitsOfResamples(ratios, estimate);
    EXPECT_NEAR(phi.phiLow, 0.025, 1e-4);
    EXPECT_NEAR(phi.phiHigh, 0.975, 1e-4);
    EXPECT_NEAR(phi.sigma1HalfAngle, 0.0, 0.05);
    // Phi may be below 0.1 and above 0.9: either axis may turn freely about the other.
    EXPECT_TRUE(phi.sigma1Unresolved);
    EXPECT_TRUE(phi.sigma3Unresolved);
    // Both axes are horizontal, so SHmax (along sigma1) stays resolved.
    EXPECT_FALSE(phi.shmaxUnresolved);

    // Bias-corrected by the data's own ratio: at the median of the resamples nothing
    // moves; at 0.3, with 59.5 of the 200 below it, z0 = -0.531 moves the points to the
    // 0.13 % and 81.5 % ranks, the 1st and the 164th smallest.
    const Uncertainty median = limitsOfResamples(ratios, estimate, 0.5025);
    EXPECT_NEAR(median.phiLow, 0.025, 1e-4);
    EXPECT_NEAR(median.phiHigh, 0.975, 1e-4);
    const Uncertainty corrected = limitsOfResamples(ratios, estimate, 0.3);
    EXPECT_NEAR(corrected.phiLow, 0.005, 1e-4);
    EXPECT_NEAR(corrected.phiHigh, 0.820, 1e-4);

    // No resamples: zero widths, Phi's own value, nothing unresolved.
    const Uncertainty none = limitsOfResamples({}, estimate);
    EXPECT_EQ(none.resamples, 0);
    EXPECT_NEAR(none.phiLow, 0.5, 1e-4);
    EXPECT_FALSE(none.sigma3Unresolved);
}

// A nearly uniaxial stress about a steep sigma1 with Phi that may be 0: sigma3 is free,
// and so is SHmax (no horizontal direction stands out); the cone of the tensor is small.
TEST(Bootstrap, FreeAxisOfANearlyUniaxialStress) {
    const StressState centre = state(40, 85, 220, 5, 0.05f);
    std::vector<Vector5> resampled;
    for (int i = 0; i < 100; ++i) {
        StressState r = centre;
        r.stressRatio = 0.001f * float(i);
        resampled.push_back(unitFiveVector(r));
    }
    const Uncertainty u = limitsOfResamples(resampled, unitFiveVector(centre));
    EXPECT_TRUE(u.sigma3Unresolved);
    EXPECT_FALSE(u.sigma1Unresolved);
    EXPECT_TRUE(u.shmaxUnresolved);
    EXPECT_LT(u.tensorHalfAngle, 5.0);
}

TEST(Bootstrap, ResamplesAreSeededAndCancelStops) {
    std::vector<int> sample(30);
    for (int i = 0; i < 30; ++i) sample[i] = i;
    // The estimate of a resample: a point that records how often datum 0 was drawn.
    const ResampleEstimator estimator = [](const std::vector<int>& pool) {
        EXPECT_EQ(pool.size(), 30u);
        const double zeros = double(std::count(pool.begin(), pool.end(), 0));
        return normalized5(Vector5{1.0, zeros, 0.0, 0.0, 0.0});
    };
    std::vector<Vector5> a, b, c;
    ASSERT_TRUE(resampledEstimates(sample, estimator, 50, 3, a));
    ASSERT_TRUE(resampledEstimates(sample, estimator, 50, 3, b));
    ASSERT_TRUE(resampledEstimates(sample, estimator, 50, 4, c));
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a, b);  // the same seed draws the same resamples, whatever the threads
    EXPECT_NE(a, c);

    int calls = 0;
    std::vector<Vector5> d;
    EXPECT_FALSE(resampledEstimates(sample, estimator, 50, 3, d, [&calls](int done) {
        ++calls;
        EXPECT_EQ(done, calls);  // each count once, in order
        return done < 5;
    }));
    EXPECT_EQ(calls, 5);
    std::vector<Vector5> e;
    EXPECT_TRUE(resampledEstimates({4}, estimator, 50, 3, e));  // one datum: nothing to resample
    EXPECT_TRUE(e.empty());
}

// The linear inversion is the least-squares solution: no small change of the tensor
// brings the shear tractions (as the method scales them) nearer the slip vectors; it
// finds each focal mechanism's plane; and it says so when the data do not determine a
// stress.  (On exact data it is not exact: taking the shear to be of one size on every
// plane biases it, which is why the solutions do not rest on it.)
TEST(LinearInversion, IsTheLeastSquaresStress) {
    for (bool focal : {false, true}) {
        SCOPED_TRACE(focal ? "focal" : "faults");
        tools::SynthOptions synth;
        synth.states = {{{120, 30}, {250, 48}, 0.4}};
        synth.per_state = 30;
        synth.noise_deg = 3;
        synth.seed = 5;
        synth.focal = focal;
        const std::vector<SlipDatum> data = analysisData(dataSetOf(tools::synthesize(synth), focal));
        std::vector<int> all(data.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        Vector5 x{};
        ASSERT_TRUE(linearStressOfAllData(data, all, x));
        EXPECT_LT(angleBetween5(x, unitFiveVector(viewerState(synth.states[0]))), 25.0);
        // The planes it inverted: each mechanism's better plane under x.
        const Matrix3d T = tensorOfFiveVector(x);
        std::vector<const SlipPlane*> planes;
        for (const SlipDatum& d : data) planes.push_back(&d.planes[bestPlane(T, d).first]);
        // Sum of |lambda tau - s|^2 over the planes at the best scale lambda of a tensor.
        auto residual = [&planes](const Vector5& y) {
            const Matrix3d U = tensorOfFiveVector(y);
            double tt = 0.0, ts = 0.0, ss = 0.0;
            for (const SlipPlane* p : planes) {
                Vector3d t{};
                for (int i = 0; i < 3; ++i)
                    t[i] = U.a[i][0] * p->normal[0] + U.a[i][1] * p->normal[1] + U.a[i][2] * p->normal[2];
                const double tn = t[0] * p->normal[0] + t[1] * p->normal[1] + t[2] * p->normal[2];
                for (int i = 0; i < 3; ++i) {
                    const double shear = t[i] - tn * p->normal[i];
                    tt += shear * shear;
                    ts += shear * p->slip[i];
                    ss += p->slip[i] * p->slip[i];
                }
            }
            return ss - ts * ts / tt;
        };
        const double at = residual(x);
        for (int k = 0; k < 5; ++k)
            for (double step : {-1e-3, 1e-3}) {
                Vector5 y = x;
                y[k] += step;
                EXPECT_GT(residual(y), at - 1e-12) << k << " " << step;
            }
    }
    const std::vector<SlipDatum> data = analysisData(dataSetOf(
        {{10, 40, 10, 40, 'N'}, {10, 40, 10, 40, 'N'}}, false));  // one plane, twice
    Vector5 x{};
    EXPECT_FALSE(linearStressOfAllData(data, {0, 1}, x));
}

// A mixture of stresses: data of two stresses far apart give two, each taking its own
// data; data of one stress give one, even with a quarter of them misfitting; data of one
// stress with 20 % random data added still give one.
TEST(StressMixture, NumberOfStressesAndTheirData) {
    const tools::StressState a{{70, 60}, {182, 12}, 0.3}, b{{170, 8}, {350, 82}, 0.5};
    auto pointOf = [](const tools::StressState& s) { return unitFiveVector(viewerState(s)); };
    struct Case {
        const char* name;
        std::vector<tools::StressState> states;
        int perState, randomCount;
        double noise;
        std::size_t stresses;
    };
    const Case cases[] = {{"two", {a, b}, 20, 0, 5.0, 2}, {"one", {a}, 30, 0, 8.0, 1}, {"one and random", {a}, 32, 8, 5.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::SynthOptions synth;
        synth.states = c.states;
        synth.per_state = c.perState;
        synth.noise_deg = c.noise;
        synth.seed = 17;
        std::vector<tools::FaultSlip> raw = tools::synthesize(synth);
        const std::vector<tools::FaultSlip> noise = testing::randomData(c.randomCount, 99, false);
        raw.insert(raw.end(), noise.begin(), noise.end());
        const std::vector<SlipDatum> data = analysisData(dataSetOf(raw, false));
        // Seeds 15 degrees off each stress, and a seed between them.
        std::vector<Vector5> seeds;
        for (const tools::StressState& s : c.states) {
            Vector5 x = pointOf(s);
            x[0] += 0.25;
            seeds.push_back(normalized5(x));
        }
        const std::vector<Vector5> candidates = {pointOf(a), pointOf(b)};
        const StressMixture m = fitStressMixture(data, seeds, candidates, 15.0, 20.0);
        ASSERT_EQ(m.stresses.size(), c.stresses);
        EXPECT_EQ(m.mostProbable.size(), data.size());
        for (std::size_t j = 0; j < c.stresses; ++j) {
            // The mixture's stress nearest stress j of the data.
            std::size_t k = 0;
            for (std::size_t q = 1; q < m.stresses.size(); ++q)
                if (angleBetween5(m.stresses[q], pointOf(c.states[j])) < angleBetween5(m.stresses[k], pointOf(c.states[j])))
                    k = q;
            // The mixture's stresses separate the data; with noisy planes the misfit
            // alone pulls them off, which the estimate of each solution then mends.
            if (c.noise <= 5.0) {
                EXPECT_LT(angleBetween5(m.stresses[k], pointOf(c.states[j])), 20.0);
            }
            EXPECT_GE(m.ownData[k], minimumOwnData(int(data.size()), MixtureOptions{}));
            // The data of stress j are most probably its own.
            int own = 0;
            for (std::size_t i = 0; i < data.size(); ++i)
                if (m.mostProbable[i] == int(k) && (data[i].firstLine - 1) / c.perState == int(j)) ++own;
            EXPECT_GE(own, c.perState * 8 / 10);
        }
        EXPECT_GE(m.kappa, 2.0);
        EXPECT_LE(m.kappa, 365.0);
        EXPECT_NEAR(m.bic, -2.0 * m.logLikelihood + (5.0 * double(c.stresses) + 1.0) * std::log(double(data.size())),
                    1e-9);
    }
}

// The estimate never explains fewer data, nor fits them worse by the criterion, than its
// floor stress, even one far off; without a floor, never fewer data than its start.  Its
// resamples are the bootstrap's and cancel stops them.
TEST(StressEstimate, NeverBelowItsFloor) {
    tools::SynthOptions synth;
    synth.states = {{{120, 30}, {250, 48}, 0.4}};
    synth.per_state = 25;
    synth.noise_deg = 6;
    synth.seed = 8;
    const std::vector<SlipDatum> data = analysisData(dataSetOf(tools::synthesize(synth), false));
    std::vector<int> pool(data.size());
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = int(i);
    const Vector5 truth = unitFiveVector(viewerState(synth.states[0]));
    for (const StressState& s : {state(128, 24, 240, 52, 0.55f), state(70, 60, 182, 12, 0.3f), stressStateOf(truth)}) {
        const std::vector<Vector5> starts = {unitFiveVector(s)};
        const PoolFit start = poolFit(data, pool, starts[0], 20.0);
        StressEstimate e;
        ASSERT_TRUE(estimateStress(data, pool, starts, starts[0], 20.0, 100, 5, e));
        EXPECT_EQ(e.resampled.size(), 100u);
        const PoolFit at = poolFit(data, pool, e.x, 20.0);
        EXPECT_TRUE(at.atLeast(start)) << at.count << " " << start.count;
        EXPECT_EQ(e.start.count, start.count);
        ASSERT_TRUE(estimateStress(data, pool, starts, std::nullopt, 20.0, 100, 5, e));
        EXPECT_GE(poolFit(data, pool, e.x, 20.0).count, start.count);
    }
    // The floor is the one given, not the start that fits best: with the optimum near the
    // stress as a start and a poor floor, the estimate keeps the mean of the refinements.
    const Vector5 optimum = refineStress(data, pool, truth, 20.0).x;
    const Vector5 poor = unitFiveVector(state(70, 60, 182, 12, 0.3f));
    StressEstimate e;
    ASSERT_TRUE(estimateStress(data, pool, {optimum, poor}, poor, 20.0, 100, 5, e));
    EXPECT_EQ(e.pulledBack, 0.0);
    EXPECT_EQ(e.start.count, poolFit(data, pool, poor, 20.0).count);
    int calls = 0;
    EXPECT_FALSE(
        estimateStress(data, pool, {truth}, truth, 20.0, 100, 5, e, [&calls](int) { return ++calls < 3; }));
    // Cancel is also heard after the last resample, while the centre of the evidence is sought.
    bool allResampled = false;
    EXPECT_FALSE(estimateStress(data, pool, {truth}, truth, 20.0, 100, 5, e, [&allResampled](int done) {
        if (allResampled) return false;
        allResampled = done == 100;
        return true;
    }));
    EXPECT_TRUE(allResampled);
}

// The centre of the evidence is the same wherever its walk starts, while the criterion's
// own optimum depends on where its search starts when the criterion is flat or rugged.
// Walks and searches start 10 degrees off the optimum near the stress, in four directions:
// on 30 faults of one stress with 5 degrees of noise (sharp: the centre is that optimum),
// 38 faults of a nearly uniaxial stress with 8 degrees (flat along the turn of sigma3
// about sigma1), 56 strike-slip mechanisms with 10 degrees and 14 random ones (rugged).
// The weights' unit grows with the noise of the data.
TEST(StressEstimate, EvidenceCentreIsTheSameFromEveryStart) {
    struct Case {
        const char* name;
        std::vector<tools::FaultSlip> data;
        tools::StressState stress;
        bool focal;
        bool sharp;
    };
    auto synthesized = [](tools::StressState stress, int count, double noise, std::uint64_t seed) {
        tools::SynthOptions synth;
        synth.states = {stress};
        synth.per_state = count;
        synth.noise_deg = noise;
        synth.seed = seed;
        return tools::synthesize(synth);
    };
    const tools::StressState sharp{{120, 30}, {250, 48}, 0.4};
    const Case cases[] = {
        {"sharp", synthesized(sharp, 30, 5, 8), sharp, false, true},
        {"flat", synthesized(testing::nearlyUniaxialStress(901), 38, 8, 901), testing::nearlyUniaxialStress(901),
         false, false},
        {"rugged", testing::strikeSlipMechanismsWithRandomOnes(957), testing::strikeSlipStress(957), true, false},
    };
    double sharpUnit = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SlipDatum> data = analysisData(dataSetOf(c.data, c.focal));
        std::vector<int> pool(data.size());
        for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = int(i);
        const Vector5 truth = unitFiveVector(viewerState(c.stress));
        const Vector5 optimum = refineStress(data, pool, truth, 20.0).x;
        const double unit = evidenceUnit(data, pool, optimum, 20.0);
        if (c.sharp) sharpUnit = unit;
        else EXPECT_GT(unit, sharpUnit);
        const auto across = tangentBasis(optimum);
        std::vector<Vector5> centres, optima;
        for (int side = 0; side < 4; ++side) {
            Vector5 start;
            const double a = 10.0 * kDegToRad, sign = side % 2 ? -1.0 : 1.0;
            for (int k = 0; k < 5; ++k) start[k] = std::cos(a) * optimum[k] + sign * std::sin(a) * across[side / 2][k];
            centres.push_back(*evidenceCentre(data, pool, start, unit, 20.0, 11 + side));
            optima.push_back(refineStress(data, pool, start, 20.0).x);
        }
        double centreSpread = 0.0, optimumSpread = 0.0;
        for (std::size_t i = 0; i < centres.size(); ++i)
            for (std::size_t j = i + 1; j < centres.size(); ++j) {
                centreSpread = std::max(centreSpread, angleBetween5(centres[i], centres[j]));
                optimumSpread = std::max(optimumSpread, angleBetween5(optima[i], optima[j]));
            }
        // Four walks agree to within their own error, where four searches may not.
        EXPECT_LE(centreSpread, 3.0);
        if (c.sharp) {
            EXPECT_LE(angleBetween5(centres[0], optimum), 2.0);
        } else {
            EXPECT_GT(optimumSpread, 5.0);
            EXPECT_LT(centreSpread, optimumSpread / 2);
        }
    }
}

TEST(StressSolutionsText, RunRecordFromTheResult) {
    TempDir dir;
    std::string error;
    const std::string good = dir.Write("good.ql4", "       0\r\n        10\r\n         0\r\ngrid.cgp\r\nData = a.fdt\r\n"
                                                   " k =  4\r\nmisft_threshold     =           25\r\n");
    auto record = readRunRecord(good, error);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->misfitThreshold, 25.0);
    EXPECT_EQ(record->k, 4);
    // Lines ended by a lone CR read the same.
    const std::string mac = dir.Write("mac.ql4", "       0\r        10\rgrid.cgp\rData = a.fmd\r k =  5\r"
                                                 "misft_threshold     =           15\r");
    record = readRunRecord(mac, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->misfitThreshold, 15.0);
    EXPECT_EQ(record->k, 5);
    const std::string none = dir.Write("none.ql4", "       0\r\nData = a.fdt\r\n");
    EXPECT_FALSE(readRunRecord(none, error));
    EXPECT_EQ(error, none + ": no \"misft_threshold\" line in the run record; the misfit threshold is unknown.");
    const std::string bad = dir.Write("bad.ql4", "       0\r\nmisft_threshold     =    2x\r\n");
    EXPECT_FALSE(readRunRecord(bad, error));
    EXPECT_EQ(error, bad + ", line 2: the misfit threshold \"2x\" is not a number.");
    EXPECT_FALSE(readRunRecord(dir.Path("absent.ql4"), error));
    EXPECT_EQ(error, dir.Path("absent.ql4") + ": cannot be opened.");
    const std::string noK = dir.Write("nok.ql4", "misft_threshold = 20\n");
    record = readRunRecord(noK, error);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->k, 0);
}

TEST(StressSolutionsText, CsvAndTableCells) {
    EXPECT_STREQ(kSolutionsCsvHeader,
                 "cluster,votes_percent,s1_az,s1_pl,s1_err,s3_az,s3_pl,s3_err,phi,phi_lo,phi_hi,shmax,shmax_err,"
                 "n_data,mean_misfit,n_exclusive,unresolved");
    StressSolution s;
    s.rank = 2;
    s.votePercent = 41.256;
    s.refined = state(70.04f, 59.996f, 182.5f, 12.25f, 0.3126f);
    s.uncertainty.resamples = 500;
    s.uncertainty.sigma1HalfAngle = 4.444;
    s.uncertainty.sigma3HalfAngle = 5.5;
    s.uncertainty.phiLow = 0.25;
    s.uncertainty.phiHigh = 0.375;
    s.uncertainty.tensorHalfAngle = 8.06;
    s.shmax = 92.0;
    s.uncertainty.shmaxHalfAngle = 7.25;
    s.explainedLines = {1, 2, 5};
    s.exclusiveCount = 2;
    s.meanMisfit = 6.789;
    EXPECT_EQ(solutionCsvRow(s),
              "2,41.26,70.04,60.00,4.44,182.50,12.25,5.50,0.3126,0.2500,0.3750,92.00,7.25,3,6.79,2,");
    EXPECT_EQ(axisCell(s, Sigma1), "70.0/60.0 ± 4.4");
    EXPECT_EQ(phiCell(s), "0.31 (0.25-0.38)");
    EXPECT_EQ(shmaxCell(s), "92.0 ± 7.2");
    EXPECT_EQ(tensorCell(s), "8.1");
    std::vector<std::string> table = solutionsTable({s});
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].substr(0, 28), "solution  own  data  votes %");
    EXPECT_EQ(table[1].substr(0, 28), "       2    2     3     41.3");
    EXPECT_NE(table[1].find("70.0/60.0 ± 4.4"), std::string::npos) << table[1];
    EXPECT_NE(table[1].find("182.5/12.2 ± 5.5"), std::string::npos) << table[1];

    // Unresolved directions: "unresolved" in the table, empty fields in the CSV.
    s.uncertainty.sigma3Unresolved = true;
    s.uncertainty.shmaxUnresolved = true;
    EXPECT_EQ(solutionCsvRow(s), "2,41.26,70.04,60.00,4.44,,,,0.3126,0.2500,0.3750,,,3,6.79,2,s3 shmax");
    EXPECT_EQ(axisCell(s, Sigma3), "unresolved");
    EXPECT_EQ(shmaxCell(s), "unresolved");
    table = solutionsTable({s});
    EXPECT_NE(table[1].find("unresolved"), std::string::npos) << table[1];

    // Without resamples: no limits anywhere, nothing unresolved.
    s.uncertainty = Uncertainty{};
    EXPECT_EQ(solutionCsvRow(s), "2,41.26,70.04,60.00,,182.50,12.25,,0.3126,,,92.00,,3,6.79,2,");
    EXPECT_EQ(axisCell(s, Sigma3), "182.5/12.2");
    EXPECT_EQ(phiCell(s), "0.31");
    EXPECT_EQ(tensorCell(s), "");
}

// More than half of the grid voted: the preamble says the votes are weak evidence.
TEST(StressSolutionsText, WarningWhenVotesSpreadThinly) {
    SolutionsOutcome o;
    o.dataCount = 70;
    o.focal = true;
    o.k = 4;
    o.thresholdDeg = 20;
    o.totalVotes = 1000;
    o.gridStates = 2000;
    for (int voted : {1000, 1001}) {
        o.votedStates = voted;
        const std::vector<std::string> lines = solutionsPreamble(o, "r.ql4", SolutionOptions{});
        EXPECT_EQ(votesSpreadThinly(o), voted > 1000);
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Warning: more than half of the grid states received votes", 0) == 0;
        });
        EXPECT_EQ(warned, voted > 1000);
        EXPECT_EQ(lines[1], "70 focal mechanisms, k = 4, misfit threshold 20 degrees; 1000 votes on " +
                                std::to_string(voted) + " of 2000 grid states (50.0 %).");
    }
}

// Cancelling through the progress callback ends the computation without a result.
TEST(StressSolutionsText, CancelledComputationGivesNoSolutions) {
    std::vector<std::pair<StressState, int>> states;
    for (int i = 0; i < 5; ++i) states.push_back({state(70.0f + i, 60, 182.0f + i, 12, 0.3f), 10});
    ResultModel model = modelOf(states);
    tools::SynthOptions synth;
    synth.states = {{{70, 60}, {182, 12}, 0.3}};
    synth.per_state = 15;
    synth.seed = 4;
    const FaultDataSet set = dataSetOf(tools::synthesize(synth), false);
    SolutionOptions options;
    options.resamples = 100;
    int last = 0;
    const SolutionsOutcome o = computeStressSolutions(model, set, RunRecord{20.0, 4}, options,
                                                      [&last](int done, int total) {
                                                          if (total == 0) return true;  // separating the stresses
                                                          EXPECT_EQ(total, 100);
                                                          last = done;
                                                          return done < 10;
                                                      });
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.cancelled);
    EXPECT_TRUE(o.solutions.empty());
    EXPECT_EQ(last, 10);
    const SolutionsOutcome full = computeStressSolutions(model, set, RunRecord{20.0, 4}, options);
    ASSERT_TRUE(full.ok);
    ASSERT_EQ(full.solutions.size(), 1u);
    EXPECT_EQ(full.solutions[0].explainedLines.size(), 15u);
    EXPECT_EQ(full.solutions[0].votePercent, 100.0);
    // Every datum once, by line, the explained ones with their solution.
    ASSERT_EQ(full.assignments.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(full.assignments[i].firstLine, i + 1);
        EXPECT_EQ(full.assignments[i].chosenLine, i + 1);
        EXPECT_EQ(full.assignments[i].solution, 1);
        EXPECT_LE(full.assignments[i].misfitDeg, 20.0);
    }
}

// Two piles of votes: the stresses are separated before any resample, and a cancel
// there stops the work at once.
TEST(StressSolutionsText, CancelWhileSeparatingStresses) {
    std::vector<std::pair<StressState, int>> states;
    for (int i = 0; i < 5; ++i) {
        states.push_back({state(70.0f + i, 60, 182.0f + i, 12, 0.3f), 10});
        states.push_back({state(170.0f + i, 8, 350.0f + i, 82, 0.5f), 10});
    }
    const ResultModel model = modelOf(states);
    tools::SynthOptions synth;
    synth.states = {{{70, 60}, {182, 12}, 0.3}, {{170, 8}, {350, 82}, 0.5}};
    synth.per_state = 15;
    synth.seed = 4;
    const FaultDataSet set = dataSetOf(tools::synthesize(synth), false);
    SolutionOptions options;
    options.resamples = 100;
    int separating = 0, resampling = 0;
    const SolutionsOutcome o = computeStressSolutions(model, set, RunRecord{20.0, 4}, options, [&](int done, int total) {
        (total == 0 && done == 0 ? separating : resampling) += 1;
        return false;
    });
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.cancelled);
    EXPECT_TRUE(o.solutions.empty());
    EXPECT_EQ(separating, 1);
    EXPECT_EQ(resampling, 0);
    const SolutionsOutcome full = computeStressSolutions(model, set, RunRecord{20.0, 4}, options);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.solutions.size(), 2u);
}

}  // namespace
}  // namespace quillon::viewer
