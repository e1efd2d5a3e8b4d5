#include "viewer/analysis/stress_mixture.h"

#include <algorithm>
#include <cmath>

#include "viewer/analysis/sphere_search.h"
#include "viewer/analysis/tensor_space.h"

namespace quillon::viewer {
namespace {

constexpr double kTwoPi = 6.283185307179586;
const double kUniformDensity = 1.0 / kTwoPi;

// The planes of the data, flat: datum i owns planes first[i] .. first[i + 1] - 1.
struct PlaneTable {
    std::vector<Vector3d> normal, slip;
    std::vector<int> first;
    int dataCount() const { return static_cast<int>(first.size()) - 1; }
};

PlaneTable planeTable(const std::vector<SlipDatum>& data) {
    PlaneTable t;
    for (const SlipDatum& d : data) {
        t.first.push_back(static_cast<int>(t.normal.size()));
        for (int p = 0; p < d.planeCount; ++p) {
            t.normal.push_back(d.planes[p].normal);
            t.slip.push_back(d.planes[p].slip);
        }
    }
    t.first.push_back(static_cast<int>(t.normal.size()));
    return t;
}

// Cosine of the misfit of every plane under x (0 on a plane without shear).
void misfitCosines(const PlaneTable& t, const Vector5& x, std::vector<double>& c) {
    const Matrix3d T = tensorOfFiveVector(x);
    const std::size_t n = t.normal.size();
    c.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const Vector3d& v = t.normal[p];
        const Vector3d& s = t.slip[p];
        const double tx = T.a[0][0] * v[0] + T.a[0][1] * v[1] + T.a[0][2] * v[2];
        const double ty = T.a[1][0] * v[0] + T.a[1][1] * v[1] + T.a[1][2] * v[2];
        const double tz = T.a[2][0] * v[0] + T.a[2][1] * v[1] + T.a[2][2] * v[2];
        const double tn = tx * v[0] + ty * v[1] + tz * v[2];
        const double shear2 = tx * tx + ty * ty + tz * tz - tn * tn;
        // The slip lies in the plane, so its product with the traction is its product with the shear.
        c[p] = shear2 > 1e-20 ? std::clamp((tx * s[0] + ty * s[1] + tz * s[2]) / std::sqrt(shear2), -1.0, 1.0) : 0.0;
    }
}

// ln(e^kappa / (2 pi I0(kappa))): the density of misfit a is exp(kappa (cos a - 1) + this).
double logNormaliser(double kappa) { return kappa - std::log(kTwoPi * std::cyl_bessel_i(0.0, kappa)); }

// The kappa whose mean cosine I1 / I0 is r, within the bounds.
double kappaForMeanCosine(double r, const MixtureOptions& o) {
    auto meanCosine = [](double k) { return std::cyl_bessel_i(1.0, k) / std::cyl_bessel_i(0.0, k); };
    if (r <= meanCosine(o.kappaMin)) return o.kappaMin;
    if (r >= meanCosine(o.kappaMax)) return o.kappaMax;
    double lo = std::log(o.kappaMin), hi = std::log(o.kappaMax);
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (meanCosine(std::exp(mid)) < r ? lo : hi) = mid;
    }
    return std::exp(0.5 * (lo + hi));
}

class MixtureFit {
public:
    MixtureFit(const std::vector<SlipDatum>& data, double thresholdDeg, const MixtureOptions& options,
               const std::function<bool()>& keepGoing)
        : table_(planeTable(data)),
          n_(table_.dataCount()),
          cosThreshold_(std::cos(thresholdDeg * kDegToRad)),
          options_(options),
          keepGoing_(keepGoing) {}

    int dataCount() const { return n_; }

    // Fits a mixture from the stresses `start`, with the uniform term and kappa as given.
    StressMixture fit(const std::vector<Vector5>& start, double outlierWeight, double kappa) const {
        if (keepGoing_ && !keepGoing_()) throw MixtureCancelled{};
        StressMixture m;
        m.stresses = start;
        const std::size_t M = start.size();
        m.outlierWeight = outlierWeight;
        m.weights.assign(M, (1.0 - outlierWeight) / double(M));
        m.kappa = kappa;
        const std::size_t planes = table_.normal.size();
        std::vector<std::vector<double>> cosines(M), resp(M, std::vector<double>(planes));
        std::vector<double> outlierResp(n_);
        double previous = -HUGE_VAL;
        for (int iteration = 0; iteration < 300; ++iteration) {
            for (std::size_t k = 0; k < M; ++k) misfitCosines(table_, m.stresses[k], cosines[k]);
            const double logL = expectation(m, cosines, resp, outlierResp);
            m.logLikelihood = logL;
            if (logL - previous < 1e-7 * n_) break;
            previous = logL;
            // The first move of each stress may be long (a start from the votes can lie
            // far from the optimum); later moves are short.
            maximisation(m, cosines, resp, outlierResp, iteration == 0 ? 0.15 : 0.03);
        }
        finish(m);
        return m;
    }

    // Each datum's gain in log density if it came from x (with concentration kappa)
    // rather than from the mixture m: summed where positive, the evidence that x explains
    // what m does not.
    double gain(const std::vector<double>& logDensity, const Vector5& x, double kappa,
                std::vector<double>& scratch) const {
        misfitCosines(table_, x, scratch);
        const double norm = logNormaliser(kappa);
        double g = 0.0;
        for (int i = 0; i < n_; ++i) {
            const double d = datumDensity(scratch, i, kappa, norm);
            const double l = std::log(std::max(d, 1e-300)) - logDensity[i];
            if (l > 0.0) g += l;
        }
        return g;
    }

    // ln of each datum's density under m.
    std::vector<double> logDensities(const StressMixture& m) const {
        std::vector<std::vector<double>> cosines(m.stresses.size());
        for (std::size_t k = 0; k < m.stresses.size(); ++k) misfitCosines(table_, m.stresses[k], cosines[k]);
        const double norm = logNormaliser(m.kappa);
        std::vector<double> out(n_);
        for (int i = 0; i < n_; ++i) {
            double L = m.outlierWeight * kUniformDensity;
            for (std::size_t k = 0; k < m.stresses.size(); ++k)
                L += m.weights[k] * datumDensity(cosines[k], i, m.kappa, norm);
            out[i] = std::log(std::max(L, 1e-300));
        }
        return out;
    }

private:
    double datumDensity(const std::vector<double>& c, int i, double kappa, double norm) const {
        const int a = table_.first[i], b = table_.first[i + 1];
        double d = 0.0;
        for (int p = a; p < b; ++p) d += std::exp(kappa * (c[p] - 1.0) + norm);
        return d / double(b - a);
    }

    // Responsibilities of every plane (resp) and of the uniform term; returns ln L.
    double expectation(const StressMixture& m, const std::vector<std::vector<double>>& cosines,
                       std::vector<std::vector<double>>& resp, std::vector<double>& outlierResp) const {
        const std::size_t M = m.stresses.size();
        const double norm = logNormaliser(m.kappa);
        double logL = 0.0;
        for (int i = 0; i < n_; ++i) {
            const int a = table_.first[i], b = table_.first[i + 1];
            const double share = 1.0 / double(b - a);
            double L = m.outlierWeight * kUniformDensity;
            for (std::size_t k = 0; k < M; ++k)
                for (int p = a; p < b; ++p) {
                    resp[k][p] = m.weights[k] * share * std::exp(m.kappa * (cosines[k][p] - 1.0) + norm);
                    L += resp[k][p];
                }
            L = std::max(L, 1e-300);
            for (std::size_t k = 0; k < M; ++k)
                for (int p = a; p < b; ++p) resp[k][p] /= L;
            outlierResp[i] = m.outlierWeight * kUniformDensity / L;
            logL += std::log(L);
        }
        return logL;
    }

    void maximisation(StressMixture& m, std::vector<std::vector<double>>& cosines,
                      const std::vector<std::vector<double>>& resp, const std::vector<double>& outlierResp,
                      double step) const {
        const std::size_t M = m.stresses.size();
        double outlier = 0.0;
        for (double r : outlierResp) outlier += r;
        // A floor keeps every datum's density above zero.
        m.outlierWeight = std::max(outlier / n_, 1e-6);
        double weightSum = 0.0, cosineSum = 0.0;
        for (std::size_t k = 0; k < M; ++k) {
            const std::vector<double>& r = resp[k];
            double w = 0.0;
            std::vector<int> used;
            for (std::size_t p = 0; p < r.size(); ++p) {
                w += r[p];
                if (r[p] > 1e-6) used.push_back(static_cast<int>(p));
            }
            m.weights[k] = w / n_;
            if (!used.empty()) {
                auto objective = [&](const Vector5& x) {
                    const Matrix3d T = tensorOfFiveVector(x);
                    double s = 0.0;
                    for (int p : used) {
                        const Vector3d& v = table_.normal[p];
                        const Vector3d& sl = table_.slip[p];
                        const double tx = T.a[0][0] * v[0] + T.a[0][1] * v[1] + T.a[0][2] * v[2];
                        const double ty = T.a[1][0] * v[0] + T.a[1][1] * v[1] + T.a[1][2] * v[2];
                        const double tz = T.a[2][0] * v[0] + T.a[2][1] * v[1] + T.a[2][2] * v[2];
                        const double tn = tx * v[0] + ty * v[1] + tz * v[2];
                        const double shear2 = tx * tx + ty * ty + tz * tz - tn * tn;
                        if (shear2 > 1e-20) s += r[p] * (tx * sl[0] + ty * sl[1] + tz * sl[2]) / std::sqrt(shear2);
                    }
                    return s;
                };
                m.stresses[k] = maximizeOnSphere(objective, m.stresses[k], step, 600).x;
                misfitCosines(table_, m.stresses[k], cosines[k]);
            }
            for (std::size_t p = 0; p < r.size(); ++p) {
                weightSum += r[p];
                cosineSum += r[p] * cosines[k][p];
            }
        }
        double total = m.outlierWeight;
        for (double w : m.weights) total += w;
        m.outlierWeight /= total;
        for (double& w : m.weights) w /= total;
        if (weightSum > 0.0) m.kappa = kappaForMeanCosine(cosineSum / weightSum, options_);
    }

    void finish(StressMixture& m) const {
        const std::size_t M = m.stresses.size();
        std::vector<std::vector<double>> cosines(M), resp(M, std::vector<double>(table_.normal.size()));
        std::vector<double> outlierResp(n_);
        for (std::size_t k = 0; k < M; ++k) misfitCosines(table_, m.stresses[k], cosines[k]);
        m.logLikelihood = expectation(m, cosines, resp, outlierResp);
        m.bic = -2.0 * m.logLikelihood + (5.0 * double(M) + 1.0) * std::log(double(n_));
        m.mostProbable.assign(n_, 0);
        for (int i = 0; i < n_; ++i) {
            const int a = table_.first[i], b = table_.first[i + 1];
            int best = 0;
            double bestR = -1.0;
            for (std::size_t k = 0; k < M; ++k) {
                double r = 0.0;
                for (int p = a; p < b; ++p) r += resp[k][p];
                if (r > bestR) {
                    bestR = r;
                    best = static_cast<int>(k);
                }
            }
            m.mostProbable[i] = best;
        }
        // The data each stress alone explains (misfit of the better plane within the threshold).
        m.ownData.assign(M, 0);
        for (int i = 0; i < n_; ++i) {
            int explainedBy = -1, count = 0;
            for (std::size_t k = 0; k < M; ++k) {
                double c = -1.0;
                for (int p = table_.first[i]; p < table_.first[i + 1]; ++p) c = std::max(c, cosines[k][p]);
                if (c >= cosThreshold_ - 1e-12) {
                    explainedBy = static_cast<int>(k);
                    ++count;
                }
            }
            if (count == 1) ++m.ownData[explainedBy];
        }
    }

    PlaneTable table_;
    int n_;
    double cosThreshold_;
    MixtureOptions options_;
    std::function<bool()> keepGoing_;
};

// Each stress explains enough data alone, and lies far enough from every other.
bool holdsItsShare(const StressMixture& m, int minimum, double cosSeparate) {
    if (!std::all_of(m.ownData.begin(), m.ownData.end(), [minimum](int c) { return c >= minimum; })) return false;
    for (std::size_t i = 0; i < m.stresses.size(); ++i)
        for (std::size_t j = i + 1; j < m.stresses.size(); ++j)
            if (dot5(m.stresses[i], m.stresses[j]) > cosSeparate) return false;
    return true;
}

bool farFromAll(const Vector5& x, const std::vector<Vector5>& points, double cosApart) {
    return std::all_of(points.begin(), points.end(), [&](const Vector5& y) { return dot5(x, y) < cosApart; });
}

}  // namespace

int minimumOwnData(int n, const MixtureOptions& options) {
    return std::max(options.minData, static_cast<int>(std::ceil(options.minShare * double(n) - 1e-9)));
}

StressMixture fitStressMixture(const std::vector<SlipDatum>& data, const std::vector<Vector5>& seeds,
                               const std::vector<Vector5>& candidates, double separationDeg, double thresholdDeg,
                               const MixtureOptions& options, const std::function<bool()>& keepGoing) {
    const MixtureFit fitter(data, thresholdDeg, options, keepGoing);
    const int minimum = minimumOwnData(fitter.dataCount(), options);
    const double cosApart = std::cos(separationDeg * kDegToRad);
    const double cosSeparate = std::cos(options.minSeparationDeg * kDegToRad);
    const double startOutlier = 0.1, startKappa = 8.0;

    // The best single stress among the seeds.
    StressMixture best;
    bool have = false;
    for (const Vector5& seed : seeds) {
        StressMixture m = fitter.fit({seed}, startOutlier, startKappa);
        if (!have || m.logLikelihood > best.logLikelihood) {
            best = std::move(m);
            have = true;
        }
    }
    const int maxStresses = std::min(options.maxStresses, std::max(1, fitter.dataCount() / minimum));
    std::vector<double> scratch;
    for (bool changed = true; changed;) {
        changed = false;
        // A further stress, from a seed or a candidate far from the present stresses.
        if (static_cast<int>(best.stresses.size()) < maxStresses) {
            std::vector<Vector5> starts;
            for (const Vector5& s : seeds)
                if (farFromAll(s, best.stresses, cosApart) && farFromAll(s, starts, cosApart)) starts.push_back(s);
            const std::vector<double> logDensity = fitter.logDensities(best);
            // A mixture that fits badly has a low kappa, and every state would seem to gain
            // little over it; candidates are judged at a kappa of at least the start's.
            const double gainKappa = std::max(best.kappa, startKappa);
            std::vector<std::pair<double, std::size_t>> gains;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                if (c % 512 == 0 && keepGoing && !keepGoing()) throw MixtureCancelled{};
                if (farFromAll(candidates[c], best.stresses, cosApart))
                    gains.push_back({fitter.gain(logDensity, candidates[c], gainKappa, scratch), c});
            }
            std::stable_sort(gains.begin(), gains.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            std::vector<Vector5> picked;
            for (const auto& [g, c] : gains) {
                if (picked.size() == 3) break;
                if (farFromAll(candidates[c], picked, cosApart)) picked.push_back(candidates[c]);
            }
            starts.insert(starts.end(), picked.begin(), picked.end());
            StressMixture trialBest;
            bool found = false;
            auto consider = [&](const std::vector<Vector5>& from) {
                StressMixture m = fitter.fit(from, startOutlier, std::max(best.kappa, startKappa));
                if (!holdsItsShare(m, minimum, cosSeparate)) return;
                if (!found || m.logLikelihood > trialBest.logLikelihood) {
                    trialBest = std::move(m);
                    found = true;
                }
            };
            for (const Vector5& s : starts) {
                std::vector<Vector5> with = best.stresses;
                with.push_back(s);
                consider(with);
            }
            // The best single stress can be a blend of two that no further stress pulls
            // apart: a second stress is also sought afresh, from every pair of the seeds
            // and of the states that explain the most data on their own.
            if (best.stresses.size() == 1) {
                const std::vector<double> uniform(static_cast<std::size_t>(fitter.dataCount()),
                                                  std::log(kUniformDensity));
                std::vector<std::pair<double, std::size_t>> alone;
                for (std::size_t c = 0; c < candidates.size(); ++c)
                    alone.push_back({fitter.gain(uniform, candidates[c], startKappa, scratch), c});
                std::stable_sort(alone.begin(), alone.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
                std::vector<Vector5> pool;
                for (const Vector5& s : seeds)
                    if (pool.size() < 3 && farFromAll(s, pool, cosApart)) pool.push_back(s);
                for (const auto& [g, c] : alone) {
                    if (pool.size() >= 6) break;
                    if (farFromAll(candidates[c], pool, cosApart)) pool.push_back(candidates[c]);
                }
                for (std::size_t i = 0; i < pool.size(); ++i)
                    for (std::size_t j = i + 1; j < pool.size(); ++j) consider({pool[i], pool[j]});
            }
            if (found && trialBest.bic < best.bic) {
                best = std::move(trialBest);
                changed = true;
            }
        }
        // Each stress tried without: a stress that the others make unnecessary goes.
        for (std::size_t k = 0; best.stresses.size() > 1 && k < best.stresses.size(); ++k) {
            std::vector<Vector5> without = best.stresses;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(k));
            StressMixture m = fitter.fit(without, best.outlierWeight, best.kappa);
            const bool better = holdsItsShare(m, minimum, cosSeparate) && m.bic < best.bic;
            if (better || !holdsItsShare(best, minimum, cosSeparate)) {
                best = std::move(m);
                changed = true;
                k = static_cast<std::size_t>(-1);
            }
        }
        // Each two stresses tried as one, started between them: two stresses can share out
        // the data of one that lies between them (its noise or its choice of plane puts each
        // datum nearer one side), and neither alone then explains the data as that one does.
        for (std::size_t i = 0; best.stresses.size() > 1 && i < best.stresses.size(); ++i) {
            for (std::size_t j = i + 1; j < best.stresses.size(); ++j) {
                std::vector<Vector5> merged;
                for (std::size_t k = 0; k < best.stresses.size(); ++k)
                    if (k != i && k != j) merged.push_back(best.stresses[k]);
                Vector5 between{};
                for (int c = 0; c < 5; ++c) between[c] = best.stresses[i][c] + best.stresses[j][c];
                merged.push_back(normalized5(between));
                StressMixture m = fitter.fit(merged, best.outlierWeight, best.kappa);
                if (holdsItsShare(m, minimum, cosSeparate) && m.bic < best.bic) {
                    best = std::move(m);
                    changed = true;
                    i = static_cast<std::size_t>(-1);
                    break;
                }
            }
        }
    }
    return best;
}

}  // namespace quillon::viewer
