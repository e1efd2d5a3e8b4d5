/*
 * Computes a result's stress solutions and formats them for the printed table, the window and CSV
 * output. computeStressSolutions clusters the votes, fits a stress mixture seeded from the cluster
 * means, and settles how the data are shared among the stresses. It then gives each stress the
 * clustered votes nearest to it, estimates each stress on its share with bootstrap limits, counts
 * the data each explains and explains alone, ranks the solutions and records the fate of each
 * datum. Cancellation is polled through the progress callback; a MixtureCancelled thrown deep in
 * the fit or the sharing is turned into a cancelled outcome. readRunRecord supplies the threshold
 * and k that the computation reads, and the cell, CSV, table and preamble functions only read a
 * finished SolutionsOutcome.
 */
#include "viewer/analysis/stress_solutions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <array>
#include <utility>

#include "viewer/analysis/linear_inversion.h"
#include "viewer/analysis/stress_estimate.h"


namespace quillon::viewer {
namespace {

std::string fixed(double v, int decimals) {
    // A value that rounds to zero at the requested decimals becomes exactly 0. For example, with 1
    // decimal the bound is 0.05, so -0.04 prints "0.0" and not "-0.0".
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;  // no "-0.0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Display width of UTF-8 text: continuation bytes take no column.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    // Counts every byte that is not of the form 10xxxxxx. For example, "±" is two bytes but counts
    // as one column, which keeps the ± headers and cells aligned.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string padLeft(const std::string& s, std::size_t width) {
    const std::size_t w = columns(s);
    // Text already at or beyond the width comes back unchanged and is never cut, so an overlong
    // cell pushes the later columns right.
    return w >= width ? s : std::string(width - w, ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
    const std::size_t w = columns(s);
    return w >= width ? s : s + std::string(width - w, ' ');
}

std::string trimmed(const std::string& s) {
    // Any byte at or below a blank (tabs, CR and other control bytes) is stripped from both ends;
    // an all-blank string yields an empty one.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::uint64_t clusterSeed(std::uint64_t seed, int rank) {
    // The rank is multiplied by a fixed 64-bit constant and XORed into the seed. Rank 0 would
    // leave the seed unchanged, but callers pass ranks from 1.
    return seed ^ (0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(rank));
}


// The voted states of every cluster, with their points; without clusters (every pile
// of votes below the floor share), every voted state.
struct VotedStates {
    // Parallel to points: states[j] and points[j] describe the same grid state.
    std::vector<const GridPoint*> states;
    std::vector<Vector5> points;
};

VotedStates votedStatesOf(const ResultModel& model, const Clustering& clustering, bool clusteredOnly) {
    VotedStates v;
    // Cluster ids with no matching grid point are skipped by the null check below.
    const std::vector<const GridPoint*> byId = gridPointsById(model);
    auto add = [&](const GridPoint* p) {
        v.states.push_back(p);
        v.points.push_back(unitFiveVector(gridPointState(*p)));
    };
    // Only the clusters' states are taken when asked for and clusters exist; otherwise every state
    // with at least one vote is taken.
    if (clusteredOnly && !clustering.clusters.empty()) {
        for (const VoteCluster& c : clustering.clusters)
            for (std::uint16_t id : c.gridIds)
                if (const GridPoint* p = findGridPoint(byId, id)) add(p);
    } else {
        for (const GridPoint* p : byId)
            if (p->votes > 0) add(p);
    }
    return v;
}

// Solutions in the order of the data each explains alone, then of votes (stable), with
// their ranks.
void rankByEvidence(std::vector<StressSolution>& solutions) {
    // Ties in both own count and votes keep the incoming mixture order, because the sort is
    // stable. For example, A (own 3, votes 10) and B (own 5, votes 2) give B rank 1 and A rank 2.
    std::stable_sort(solutions.begin(), solutions.end(), [](const StressSolution& a, const StressSolution& b) {
        if (a.exclusiveCount != b.exclusiveCount) return a.exclusiveCount > b.exclusiveCount;
        return a.votes > b.votes;
    });
    for (std::size_t k = 0; k < solutions.size(); ++k) solutions[k].rank = static_cast<int>(k) + 1;
}

// The stress whose criterion each datum fits best.
std::vector<int> bestFitting(const std::vector<SlipDatum>& items, const std::vector<Vector5>& stresses) {
    std::vector<Matrix3d> T;
    for (const Vector5& x : stresses) T.push_back(tensorOfFiveVector(x));
    std::vector<int> owner(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only a strictly greater value replaces the current best, so ties go to the lower stress
        // index. With no stresses, every datum stays at stress 0.
        double best = -2.0;
        for (std::size_t k = 0; k < T.size(); ++k) {
            const double c = bestFit(T[k], items[i]).second;
            if (c > best) {
                best = c;
                owner[i] = static_cast<int>(k);
            }
        }
    }
    return owner;
}

// The data of `pool` that x explains (misfit within the threshold).
int explainedCount(const std::vector<SlipDatum>& items, const std::vector<int>& pool, const Vector5& x,
                   double thresholdDeg) {
    const Matrix3d T = tensorOfFiveVector(x);
    int count = 0;
    // The comparison adds 0 or 1 to the count. The 1e-9 tolerance lets a misfit that lands on the
    // threshold after acos rounding still count.
    for (int i : pool) count += std::acos(bestPlane(T, items[i]).second) * kRadToDeg <= thresholdDeg + 1e-9;
    return count;
}

// Data that some stress explains (misfit within the threshold).
int explainedByAny(const std::vector<SlipDatum>& items, const std::vector<Vector5>& stresses, double thresholdDeg) {
    // A datum explained by several stresses is counted once.
    std::vector<char> explained(items.size(), 0);
    for (const Vector5& x : stresses)
        for (int i : explainedData(items, x, thresholdDeg)) explained[i] = 1;
    return static_cast<int>(std::count(explained.begin(), explained.end(), 1));
}

// Shares the data out among `stresses` from the sharing `owner` (the stress of each
// datum), refining each stress on its share and giving each datum to the stress whose
// criterion it fits best, until the sharing is stable (20 rounds at most).
std::vector<std::vector<int>> shareOut(const std::vector<SlipDatum>& items, double thresholdDeg,
                                       std::vector<Vector5>& stresses, std::vector<int> owner,
                                       const std::function<bool()>& keepGoing) {
    // Each round rebuilds the pools from owner and refines each stress on its pool, then reassigns
    // every datum by best fit. It stops when the assignment repeats or after 20 rounds. If 20
    // rounds pass without settling, the returned pools are the ones the stresses were last refined
    // on, not the newest assignment.
    const std::size_t count = stresses.size();
    std::vector<std::vector<int>> pools(count);
    for (int round = 0; round < 20; ++round) {
        // The throw unwinds through settleSharing to computeStressSolutions, which turns it into a
        // cancelled outcome.
        if (keepGoing && !keepGoing()) throw MixtureCancelled{};
        for (auto& pool : pools) pool.clear();
        // Precondition: every owner value is below stresses.size().
        for (std::size_t i = 0; i < items.size(); ++i) pools[owner[i]].push_back(static_cast<int>(i));
        for (std::size_t k = 0; k < count; ++k)
            if (!pools[k].empty()) stresses[k] = refineStress(items, pools[k], stresses[k], thresholdDeg).x;
        // With a single stress every datum belongs to it, so one refinement suffices and no
        // reassignment is needed.
        if (count == 1) break;
        std::vector<int> next = bestFitting(items, stresses);
        if (next == owner) break;
        owner = std::move(next);
    }
    return pools;
}

// The sharing of the data; stresses closer than the least separation become one; then
// the test that each stress explains data of its own: without it (the others shared out
// again and refined), fewer data would be explained by `minOwn` or more.  The stress
// that fails it by the most goes, and the test is repeated.
std::vector<std::vector<int>> settleSharing(const std::vector<SlipDatum>& items, double thresholdDeg, int minOwn,
                                            double minSeparationDeg, std::vector<Vector5>& stresses,
                                            const std::vector<int>& first, const std::function<bool()>& keepGoing) {
    std::vector<std::vector<int>> pools = shareOut(items, thresholdDeg, stresses, first, keepGoing);
    // Two stresses that the refinement brought closer than the least separation are one:
    // the one explaining fewer data goes.
    for (bool merged = true; merged && stresses.size() > 1;) {
        merged = false;
        // Two stresses count as one when their dot5 exceeds the cosine of the least separation.
        // For example, a separation of 30 degrees gives cos 0.866, so a dot5 of 0.9 merges them.
        const double cosSeparate = std::cos(minSeparationDeg * kDegToRad);
        for (std::size_t i = 0; i < stresses.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < stresses.size() && !merged; ++j) {
                if (dot5(stresses[i], stresses[j]) <= cosSeparate) continue;
                const std::size_t explainedI = explainedData(items, stresses[i], thresholdDeg).size();
                const std::size_t explainedJ = explainedData(items, stresses[j], thresholdDeg).size();
                // On equal explained counts, the later stress (j) is removed.
                const std::size_t weaker = explainedI < explainedJ ? i : j;
                stresses.erase(stresses.begin() + static_cast<std::ptrdiff_t>(weaker));
                // After each removal the data are shared again from scratch by best fit among the
                // survivors. Setting merged ends both loops, so the pair scan restarts from the
                // first pair.
                pools = shareOut(items, thresholdDeg, stresses, bestFitting(items, stresses), keepGoing);
                merged = true;
            }
    }
    // Trial-removes each stress in turn, shares the data among the rest and measures how many
    // explained data are lost. For example, with minOwn 5 and 40 explained: removing A leaves 38
    // (lost 2) and removing B leaves 33 (lost 7), so A goes. If every loss is at least 5, all
    // stresses stay. On equal losses, the first such stress goes.
    while (stresses.size() > 1) {
        const int explainedNow = explainedByAny(items, stresses, thresholdDeg);
        int fewestLost = minOwn;
        std::vector<Vector5> best;
        std::vector<std::vector<int>> bestPools;
        for (std::size_t k = 0; k < stresses.size(); ++k) {
            std::vector<Vector5> rest = stresses;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
            std::vector<std::vector<int>> restPools =
                shareOut(items, thresholdDeg, rest, bestFitting(items, rest), keepGoing);
            // The loss can be negative when the resharing refines the remaining stresses to
            // explain more. That is below minOwn, so such a stress is removed.
            const int lost = explainedNow - explainedByAny(items, rest, thresholdDeg);
            if (lost < fewestLost) {
                fewestLost = lost;
                best = std::move(rest);
                bestPools = std::move(restPools);
            }
        }
        // No removal costs fewer than minOwn data, so every remaining stress explains enough data
        // of its own.
        if (best.empty()) break;
        stresses = std::move(best);
        pools = std::move(bestPools);
    }
    return pools;
}

}  // namespace

// The comparison is strict and an empty grid never warns. For example, with 100 grid states, 50
// voted states gives false and 51 gives true.
bool votesSpreadThinly(const SolutionsOutcome& o) {
    return o.gridStates > 0 && double(o.votedStates) > kThinVoteShare * double(o.gridStates);
}

SolutionsOutcome computeStressSolutions(const ResultModel& model, const FaultDataSet& data, const RunRecord& run,
                                        const SolutionOptions& options, const SolutionsProgress& progress) {
    SolutionsOutcome out;
    // These fields are filled before the early returns, so a failed outcome still reports the
    // threshold, counts and votes for the preamble.
    const double thresholdDeg = run.misfitThreshold;
    out.thresholdDeg = thresholdDeg;
    out.k = run.k;
    out.focal = data.dataType == "s";
    out.gridStates = static_cast<int>(model.gridCount);
    const std::vector<SlipDatum> items = analysisData(data);
    out.dataCount = static_cast<int>(items.size());
    const Clustering clustering = clusterVotes(model, options.clustering);
    out.bandwidthDeg = clustering.bandwidthDeg;
    out.totalVotes = clustering.totalVotes;
    out.votedStates = clustering.votedStates;
    // The check on total votes also guarantees the vote percentages below never divide by zero.
    if (clustering.totalVotes == 0) {
        out.message = "The result holds no votes.";
        return out;
    }
    if (items.empty()) {
        out.message = "The result holds no data.";
        return out;
    }
    // Returns a copy of out with no solutions but with every other field filled so far, for
    // example the kappa and outlier share once the mixture has run.
    auto cancelled = [&out] {
        out.solutions.clear();
        out.cancelled = true;
        out.message = "Cancelled.";
        return out;
    };
    // (0, 0) marks work of unknown length. Without a callback the computation never cancels.
    const auto keepGoing = [&progress] { return !progress || progress(0, 0); };

    // Stage 2: the stresses of the data, started from the clusters' means (or, without
    // clusters, from the mean of all votes), further stresses from any voted state.
    std::vector<Vector5> seeds;
    // Each cluster's mean is one seed. With no clusters, a single seed is the vote-weighted mean
    // of every voted state.
    for (const VoteCluster& c : clustering.clusters) seeds.push_back(unitFiveVector(c.mean));
    if (seeds.empty()) {
        std::vector<std::uint16_t> all;
        for (const GridPoint& p : model.gridPoints)
            if (p.votes > 0) all.push_back(p.id);
        seeds.push_back(unitFiveVector(voteWeightedMean(model, all)));
    }
    // All voted states, not only the clustered ones, are offered to the mixture as candidate
    // further stresses.
    const VotedStates voted = votedStatesOf(model, clustering, false);
    StressMixture mixture;
    try {
        mixture = fitStressMixture(items, seeds, voted.points, 2.0 * clustering.bandwidthDeg, thresholdDeg,
                                   options.mixture, keepGoing);
    } catch (const MixtureCancelled&) {
        return cancelled();
    }
    out.minOwnData = minimumOwnData(out.dataCount, options.mixture);
    out.kappa = mixture.kappa;
    out.outlierShare = mixture.outlierWeight;

    // Stage 3: the data shared out among the stresses, each datum to the stress that fits
    // it best by the criterion, and each stress refined on its share, until the sharing
    // is stable; a stress that then explains too few data alone goes.
    std::vector<Vector5> stresses = mixture.stresses;
    std::vector<std::vector<int>> pools;
    try {
        // The mixture's most probable stress per datum is the starting assignment.
        pools = settleSharing(items, thresholdDeg, out.minOwnData, options.mixture.minSeparationDeg, stresses,
                              mixture.mostProbable, keepGoing);
    } catch (const MixtureCancelled&) {
        return cancelled();
    }
    const std::size_t count = stresses.size();

    // The votes of each stress: the clustered states nearer to it than to another.
    std::vector<StressSolution> solutions(count);
    const VotedStates clustered = votedStatesOf(model, clustering, true);
    if (!clustering.clusters.empty())
        for (std::size_t j = 0; j < clustered.states.size(); ++j) {
            std::size_t nearest = 0;
            for (std::size_t k = 1; k < count; ++k)
                if (dot5(clustered.points[j], stresses[k]) > dot5(clustered.points[j], stresses[nearest])) nearest = k;
            solutions[nearest].gridIds.push_back(clustered.states[j]->id);
            solutions[nearest].votes += clustered.states[j]->votes;
            out.clusteredVotes += clustered.states[j]->votes;
        }

    // Stage 4: each stress estimated on its share, from its refined stress and from the
    // mean of its votes, with its bootstrap limits.
    const int total = options.resamples * static_cast<int>(count);
    int done = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Cancellation is checked between stresses as well as inside the bootstrap.
        if (!keepGoing()) return cancelled();
        StressSolution& s = solutions[k];
        std::sort(s.gridIds.begin(), s.gridIds.end());
        s.mixturePoint = stresses[k];
        s.mean = undefinedStressState();
        // The refined mixture stress is always a start. When the stress has votes, their mean is
        // added as a second start and as the floor the estimate must not fall below.
        std::vector<Vector5> starts{stresses[k]};
        std::optional<Vector5> floorStress;
        if (s.votes > 0) {
            s.mean = voteWeightedMean(model, s.gridIds);
            const Vector5 mean = unitFiveVector(s.mean);
            s.explainedByMean = explainedCount(items, pools[k], mean, thresholdDeg);
            s.fittedByMean = poolFit(items, pools[k], mean, thresholdDeg).count;
            starts.push_back(mean);
            floorStress = mean;
        }
        StressEstimate estimate;
        const int before = done;
        if (!estimateStress(items, pools[k], starts, floorStress, thresholdDeg, options.resamples,
                            clusterSeed(options.seed, static_cast<int>(k) + 1), estimate, [&](int n) {
                                done = before + n;
                                return !progress || progress(done, total);
                            }))
            return cancelled();
        // Sets the running count to exactly this stress's full share, whatever the callback last
        // reported.
        done = before + options.resamples;
        s.refinedPoint = estimate.x;
        s.refined = stressStateOf(s.refinedPoint);
        s.shmax = shmaxAzimuth(s.refinedPoint);
        s.votePercent = 100.0 * double(s.votes) / double(clustering.totalVotes);
        s.uncertainty = limitsOfResamples(estimate.resampled, estimate.x, principalStress(estimate.refined).phi);
        s.fitted = poolFit(items, pools[k], estimate.x, thresholdDeg).count;
    }

    // Stage 5: the data each explains, and explains alone, and the ranking by them.
    std::vector<std::vector<int>> explainedAll(count);
    for (std::size_t k = 0; k < count; ++k)
        explainedAll[k] = explainedData(items, solutions[k].refinedPoint, thresholdDeg);
    // Only data in this stress's share are listed and counted. Explained data are those within the
    // threshold under the estimate, and the mean misfit averages only those. A datum counts as own
    // when no other solution's estimate explains it.
    for (std::size_t k = 0; k < count; ++k) {
        StressSolution& s = solutions[k];
        double misfitSum = 0.0;
        const Matrix3d T = tensorOfFiveVector(s.refinedPoint);
        for (int i : pools[k]) {
            s.dataLines.push_back(items[i].firstLine);
            if (!std::binary_search(explainedAll[k].begin(), explainedAll[k].end(), i)) continue;
            s.explainedLines.push_back(items[i].firstLine);
            misfitSum += std::acos(bestPlane(T, items[i]).second) * kRadToDeg;
            bool alone = true;
            for (std::size_t j = 0; j < count && alone; ++j)
                alone = j == k || !std::binary_search(explainedAll[j].begin(), explainedAll[j].end(), i);
            s.exclusiveCount += alone;
        }
        std::sort(s.dataLines.begin(), s.dataLines.end());
        std::sort(s.explainedLines.begin(), s.explainedLines.end());
        // A solution that explains none of its share reports a mean misfit of 0.
        s.meanMisfit = s.explainedLines.empty() ? 0.0 : misfitSum / double(s.explainedLines.size());
    }
    // Ranks are given only after the own counts are known, since rankByEvidence sorts by them.
    rankByEvidence(solutions);
    // Each datum: the solution whose share holds it, whether it explains it, and the plane.
    for (const StressSolution& s : solutions) {
        const Matrix3d T = tensorOfFiveVector(s.refinedPoint);
        for (int line : s.dataLines) {
            const auto it = std::find_if(items.begin(), items.end(),
                                         [line](const SlipDatum& d) { return d.firstLine == line; });
            const auto [plane, c] = bestPlane(T, *it);
            DatumAssignment a;
            a.firstLine = line;
            a.planeCount = it->planeCount;
            a.misfitDeg = std::acos(c) * kRadToDeg;
            a.solution = std::binary_search(s.explainedLines.begin(), s.explainedLines.end(), line) ? s.rank : 0;
            // The best plane's index selects which of the datum's data lines is reported.
            a.chosenLine = it->lines[plane];
            out.assignments.push_back(a);
        }
    }
    // Ordered by first data line, so the list reads one row per datum in data order.
    std::sort(out.assignments.begin(), out.assignments.end(),
              [](const DatumAssignment& a, const DatumAssignment& b) { return a.firstLine < b.firstLine; });
    out.solutions = std::move(solutions);
    std::vector<int> all(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) all[i] = static_cast<int>(i);
    Vector5 linear;
    // When the linear inversion fails, haveLinear stays false and the preamble leaves out the
    // comparison line.
    if (linearStressOfAllData(items, all, linear)) {
        out.haveLinear = true;
        out.linear = stressStateOf(linear);
        out.linearExplained = static_cast<int>(explainedData(items, linear, thresholdDeg).size());
    }
    out.ok = true;
    return out;
}

std::optional<RunRecord> readRunRecord(const std::string& resultPath, std::string& error) {
    // Binary mode keeps CR bytes, so the loop below can treat LF, CR LF and a lone CR alike.
    std::ifstream in(resultPath, std::ios::binary);
    if (!in) {
        error = resultPath + ": cannot be opened.";
        return std::nullopt;
    }
    RunRecord record;
    bool haveThreshold = false;
    std::string line;
    std::size_t number = 0;
    // Lines end with LF, CR LF or a lone CR, as the rest of the result is read.
    auto take = [&]() -> bool {
        ++number;
        const std::string t = trimmed(line);
        const std::size_t eq = t.find('=');
        const std::string key = eq == std::string::npos ? t : trimmed(t.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : trimmed(t.substr(eq + 1));
        char* end = nullptr;
        // The whole value must parse as a finite number, otherwise reading fails with a message
        // naming the line. A later threshold line read before k is found overwrites an earlier
        // one.
        if (key == "misft_threshold") {
            const double v = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(v)) {
                error = resultPath + ", line " + std::to_string(number) + ": the misfit threshold \"" + value +
                        "\" is not a number.";
                return false;
            }
            record.misfitThreshold = v;
            haveThreshold = true;
        } else if (key == "k" && record.k == 0) {
            const long v = std::strtol(value.c_str(), &end, 10);
            if (!value.empty() && end == value.c_str() + value.size() && v >= 1 && v <= 64)
                record.k = static_cast<int>(v);
        }
        return true;
    };
    // Reading stops as soon as both values are known. Bytes of a line beyond 4096 are dropped
    // until its end.
    for (char c; in.get(c);) {
        if (c == '\n' || c == '\r') {
            // CR followed by LF is consumed as one line end, so it does not produce an extra empty
            // line.
            if (c == '\r' && in.peek() == '\n') in.get();
            if (!take()) return std::nullopt;
            line.clear();
            if (haveThreshold && record.k != 0) return record;
        } else if (line.size() < 4096) {
            line += c;
        }
    }
    // Parses a final line that has no line end.
    if (!line.empty() && !take()) return std::nullopt;
    // A missing k is allowed and stays 0; only a missing threshold is an error.
    if (!haveThreshold) {
        error = resultPath + ": no \"misft_threshold\" line in the run record; the misfit threshold is unknown.";
        return std::nullopt;
    }
    return record;
}

namespace {

// Limits exist only when the bootstrap ran at least one resample.
bool hasLimits(const StressSolution& s) { return s.uncertainty.resamples > 0; }

bool axisUnresolved(const StressSolution& s, Axis axis) {
    return axis == Sigma1 ? s.uncertainty.sigma1Unresolved : s.uncertainty.sigma3Unresolved;
}

}  // namespace

std::string axisCell(const StressSolution& s, Axis axis) {
    // "unresolved" is shown only with limits; without them the direction is always printed.
    if (hasLimits(s) && axisUnresolved(s, axis)) return "unresolved";
    const Direction& d = s.refined.axis[axis];
    // For example, az 123.46 and pl 7.0 give "123.5/7.0", or "123.5/7.0 ± 12.3" with a half-angle
    // of 12.3.
    const std::string direction = fixed(d.az, 1) + "/" + fixed(d.pl, 1);
    if (!hasLimits(s)) return direction;
    return direction + " ± " +
           fixed(axis == Sigma1 ? s.uncertainty.sigma1HalfAngle : s.uncertainty.sigma3HalfAngle, 1);
}

std::string phiCell(const StressSolution& s) {
    // For example, "0.45 (0.30-0.61)" with limits, and "0.45" without.
    if (!hasLimits(s)) return fixed(s.refined.stressRatio, 2);
    return fixed(s.refined.stressRatio, 2) + " (" + fixed(s.uncertainty.phiLow, 2) + "-" +
           fixed(s.uncertainty.phiHigh, 2) + ")";
}

std::string shmaxCell(const StressSolution& s) {
    // Without limits the unresolved flag is not consulted.
    if (!hasLimits(s)) return fixed(s.shmax, 1);
    if (s.uncertainty.shmaxUnresolved) return "unresolved";
    return fixed(s.shmax, 1) + " ± " + fixed(s.uncertainty.shmaxHalfAngle, 1);
}

std::string tensorCell(const StressSolution& s) {
    return hasLimits(s) ? fixed(s.uncertainty.tensorHalfAngle, 1) : std::string();
}

// Produces 17 comma-separated fields in the order of kSolutionsCsvHeader. The rank fills the
// "cluster" column, and n_data is the explained count. The fields contain no commas, so none is
// quoted.
std::string solutionCsvRow(const StressSolution& s) {
    const Uncertainty& u = s.uncertainty;
    const bool limits = hasLimits(s);
    // An unresolved direction leaves its fields empty; without limits the limits are empty.
    auto axisFields = [&](Axis axis, double halfAngle) -> std::array<std::string, 3> {
        if (limits && axisUnresolved(s, axis)) return {"", "", ""};
        return {fixed(s.refined.axis[axis].az, 2), fixed(s.refined.axis[axis].pl, 2),
                limits ? fixed(halfAngle, 2) : ""};
    };
    const auto s1 = axisFields(Sigma1, u.sigma1HalfAngle);
    const auto s3 = axisFields(Sigma3, u.sigma3HalfAngle);
    const bool shmaxShown = !(limits && u.shmaxUnresolved);
    std::string unresolved;
    // Names the unresolved directions, separated by blanks, for example "s1 shmax". The flags
    // count only when limits exist.
    for (const auto& [flag, name] : {std::pair{u.sigma1Unresolved, "s1"}, std::pair{u.sigma3Unresolved, "s3"},
                                     std::pair{u.shmaxUnresolved, "shmax"}})
        if (limits && flag) unresolved += (unresolved.empty() ? "" : " ") + std::string(name);
    const std::string fields[] = {std::to_string(s.rank),
                                  fixed(s.votePercent, 2),
                                  s1[0],
                                  s1[1],
                                  s1[2],
                                  s3[0],
                                  s3[1],
                                  s3[2],
                                  fixed(s.refined.stressRatio, 4),
                                  limits ? fixed(u.phiLow, 4) : "",
                                  limits ? fixed(u.phiHigh, 4) : "",
                                  shmaxShown ? fixed(s.shmax, 2) : "",
                                  shmaxShown && limits ? fixed(u.shmaxHalfAngle, 2) : "",
                                  std::to_string(s.explainedLines.size()),
                                  fixed(s.meanMisfit, 2),
                                  std::to_string(s.exclusiveCount),
                                  unresolved};
    std::string row;
    for (std::size_t k = 0; k < std::size(fields); ++k) row += (k ? "," : "") + fields[k];
    return row;
}

// Holds ten columns, in the order of solutionCells. A left-aligned column's width includes its two
// leading blanks.
const std::vector<SolutionsColumn>& solutionsColumns() {
    // Numbers right-aligned; the texts with ± and intervals left-aligned after two blanks.
    static const std::vector<SolutionsColumn> columns = {
        {"solution", 8, false},        {"own", 5, false},          {"data", 6, false},
        {"votes %", 9, false},         {"sigma1 az/pl ±", 22, true}, {"sigma3 az/pl ±", 22, true},
        {"Phi (95 %)", 20, true},      {"SHmax ±", 16, true},      {"tensor ±", 10, false},
        {"mean misfit", 13, false}};
    return columns;
}

std::vector<std::string> solutionCells(const StressSolution& s) {
    return {std::to_string(s.rank),
            std::to_string(s.exclusiveCount),
            std::to_string(s.explainedLines.size()),
            fixed(s.votePercent, 1),
            axisCell(s, Sigma1),
            axisCell(s, Sigma3),
            phiCell(s),
            shmaxCell(s),
            tensorCell(s),
            fixed(s.meanMisfit, 1)};
}

std::vector<std::string> solutionsTable(const std::vector<StressSolution>& solutions) {
    const std::vector<SolutionsColumn>& columns = solutionsColumns();
    // A right-aligned cell is padded on the left to the full width. A left-aligned cell follows
    // two blanks and is padded on the right to the width less 2.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (std::size_t k = 0; k < columns.size(); ++k)
            l += columns[k].leftAligned ? "  " + padRight(cells[k], columns[k].width - 2)
                                        : padLeft(cells[k], columns[k].width);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        return l;
    };
    std::vector<std::string> head;
    for (const SolutionsColumn& c : columns) head.push_back(c.title);
    std::vector<std::string> lines{line(head)};
    for (const StressSolution& s : solutions) lines.push_back(line(solutionCells(s)));
    return lines;
}

std::vector<std::string> solutionsPreamble(const SolutionsOutcome& o, const std::string& resultName,
                                           const SolutionOptions& options) {
    // Both shares fall back to 0 when their denominator is zero.
    const double share = o.totalVotes > 0 ? 100.0 * double(o.clusteredVotes) / double(o.totalVotes) : 0.0;
    const double gridShare = o.gridStates > 0 ? 100.0 * double(o.votedStates) / double(o.gridStates) : 0.0;
    // The k text is left out when the run record gave no k.
    const std::string k = o.k > 0 ? ", k = " + std::to_string(o.k) : std::string();
    std::vector<std::string> lines = {
        "Stress solutions of " + resultName,
        std::to_string(o.dataCount) + (o.focal ? " focal mechanisms" : " fault-slip data") + k +
            ", misfit threshold " + fixed(o.thresholdDeg, 0) + " degrees; " + std::to_string(o.totalVotes) +
            " votes on " + std::to_string(o.votedStates) + " of " + std::to_string(o.gridStates) + " grid states (" +
            fixed(gridShare, 1) + " %)."};
    if (votesSpreadThinly(o))
        lines.push_back("Warning: more than half of the grid states received votes, so the votes alone are weak "
                        "evidence: almost every subset of " +
                        (o.k > 0 ? std::to_string(o.k) + " data" : std::string("the data")) +
                        " fits some state. The solutions are ranked by the data they explain; a larger k, or a "
                        "smaller misfit threshold, gives votes that say more.");
    const std::size_t count = o.solutions.size();
    lines.push_back("Stresses: " + std::to_string(count) +
                    ", the number chosen by the Bayesian information criterion of a mixture of stresses fitted to "
                    "the data (with a uniform share of " + fixed(100.0 * o.outlierShare, 0) +
                    " % for data no stress explains), each stress explaining at least " +
                    std::to_string(o.minOwnData) + " data alone, any two at least " +
                    fixed(options.mixture.minSeparationDeg, 0) + " degrees apart.");
    lines.push_back(
        "Estimates: each stress refined off the grid on the data it fits best (plane and striation turned "
        "together by no more than the threshold), taken at the centre of the evidence (the mean of all "
        "stresses weighted by how likely they make its data, with the spread the data show about it), and "
        "never fitting fewer of those data, nor fitting them worse, than the mean of its votes; " +
        (options.resamples > 0 ? "limits are 95 % bootstrap limits from " + std::to_string(options.resamples) +
                                     " resamples (seed " + std::to_string(options.seed) + ")."
                               : std::string("no resamples, so no limits.")));
    lines.push_back("Votes: the states of the vote clusters (" + fixed(o.bandwidthDeg, 1) + " degrees wide, at least " +
                    fixed(100.0 * options.clustering.minVoteShare, 0) + " % of the votes each; together " +
                    fixed(share, 1) + " % of the votes) nearer to the stress than to another.");
    lines.push_back("Ranked by own, the data a solution alone explains (misfit within the threshold, as the data "
                    "window counts), then by votes; data: the data it explains of those it fits best.");
    bool anyUnresolved = false;
    // A flag counts only when limits exist, matching when the cells print "unresolved".
    for (const StressSolution& s : o.solutions)
        anyUnresolved = anyUnresolved || (s.uncertainty.resamples > 0 &&
                                          (s.uncertainty.sigma1Unresolved || s.uncertainty.sigma3Unresolved ||
                                           s.uncertainty.shmaxUnresolved));
    if (anyUnresolved)
        lines.push_back("unresolved: Phi may be below " + fixed(kFreeAxisPhi, 1) + " (sigma3 then turns freely about "
                        "sigma1; above " + fixed(1.0 - kFreeAxisPhi, 1) + ", sigma1 about sigma3), or the 95 % limit "
                        "of the direction is wider than " + fixed(kUnresolvedLimitDeg, 0) +
                        " degrees; tensor ± is the 95 % limit of the stress as a whole (angular stress distance).");
    if (o.haveLinear)
        lines.push_back("For comparison, the linear least-squares inversion of all the data as one stress: sigma1 " +
                        fixed(o.linear.axis[Sigma1].az, 1) + "/" + fixed(o.linear.axis[Sigma1].pl, 1) + ", sigma3 " +
                        fixed(o.linear.axis[Sigma3].az, 1) + "/" + fixed(o.linear.axis[Sigma3].pl, 1) + ", Phi " +
                        fixed(o.linear.stressRatio, 2) + "; it explains " + std::to_string(o.linearExplained) +
                        " data.");
    // An empty last line separates the preamble from the table.
    lines.push_back("");
    return lines;
}

}  // namespace quillon::viewer
