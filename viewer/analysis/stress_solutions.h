// Stress solutions of a result, as a pipeline of stages:
//   1. vote clusters: the voted states separated into piles (vote_clusters.h), whose
//      means are the starting points;
//   2. the stresses the data hold and which data each explains: a mixture of stresses
//      fitted to the data, their number chosen by an information criterion
//      (stress_mixture.h);
//   3. the data shared out among the stresses, each datum to the stress it fits best,
//      and each stress estimated on its share (stress_estimate.h), never fitting fewer of
//      its data than the mean of its votes;
//   4. 95 % bootstrap limits, with directions that the data do not resolve named so
//      (bootstrap.h);
//   5. the solutions ranked by the data each explains alone, then by votes, for the
//      table and the CSV.
// Plain computation: nothing is shown, progress and cancellation go through a callback
// so that a window can run it on a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/analysis/bootstrap.h"
#include "viewer/analysis/stress_mixture.h"
#include "viewer/analysis/vote_clusters.h"

namespace quillon::viewer {

struct SolutionOptions {
    ClusteringOptions clustering;
    MixtureOptions mixture;
    int resamples = 500;  // 0: no limits; otherwise at least kMinResamples
    std::uint64_t seed = 1;
};

struct StressSolution {
    int rank = 0;                         // 1 = the most data explained alone
    std::vector<std::uint16_t> gridIds;   // voted states of the clusters nearer to this stress than to another
    std::int64_t votes = 0;
    double votePercent = 0.0;             // of all votes of the result
    StressState mean;                     // vote-weighted mean of those states (undefined without votes)
    Vector5 mixturePoint{};               // the stress of the mixture
    Vector5 refinedPoint{};               // the estimate
    StressState refined;                  // the estimate as axes and Phi
    std::vector<int> dataLines;           // first data line of each datum assigned to it, ascending
    std::vector<int> explainedLines;      // of those, the ones the estimate explains (misfit within the threshold)
    int exclusiveCount = 0;               // explained data that no other solution explains
    int explainedByMean = 0;              // assigned data the vote mean explains
    // Assigned data within the threshold by the criterion (the orthogonal distance) under
    // the estimate and under the vote mean: the estimate never has fewer.
    int fitted = 0;
    int fittedByMean = 0;
    double meanMisfit = 0.0;              // degrees, explained data under the estimate
    double shmax = 0.0;                   // azimuth of SHmax, 0 to 180
    Uncertainty uncertainty;
};

// What became of one datum: the solution that explains it among those it fits best (0
// when none does), the plane that solution chose (its data line; a fault's own line),
// and its misfit under that solution (or, when none explains it, under the solution it
// fits best).
struct DatumAssignment {
    int firstLine = 1;     // data line of the datum's first plane
    int planeCount = 1;
    int solution = 0;      // rank, 0: no solution explains it
    int chosenLine = 1;    // data line of the plane the solution chose
    double misfitDeg = 0.0;
};

struct SolutionsOutcome {
    bool ok = false;
    bool cancelled = false;
    std::string message;  // why it failed
    std::vector<StressSolution> solutions;
    double thresholdDeg = 0.0;
    int k = 0;            // subset size of the run; 0 when unknown
    double bandwidthDeg = 0.0;
    std::int64_t totalVotes = 0;
    std::int64_t clusteredVotes = 0;
    int votedStates = 0;
    int gridStates = 0;
    int dataCount = 0;    // data of the analysis (mechanisms for focal data)
    int minOwnData = 0;   // data each stress of the mixture must take
    double kappa = 0.0;
    double outlierShare = 0.0;
    // For comparison: the standard linear inversion of all the data as one stress, and
    // the data it explains (misfit within the threshold).
    bool haveLinear = false;
    StressState linear;
    int linearExplained = 0;
    std::vector<DatumAssignment> assignments;  // one per datum, by data line
    bool focal = false;
};

// More than this share of the grid voted: the votes alone are weak evidence.
inline constexpr double kThinVoteShare = 0.5;
bool votesSpreadThinly(const SolutionsOutcome& o);

// What the solutions need of the result's run record: the misfit threshold (the
// "misft_threshold     = " line) and the subset size (the " k = " line, 0 when absent).
// Lines end as in the rest of the result (LF, CR LF or a lone CR).  Nothing (and a
// message naming the file) when the file cannot be read or holds no threshold.
struct RunRecord {
    double misfitThreshold = 0.0;
    int k = 0;
};
// Called with (0, 0) now and then while the stresses are separated and estimated (work
// of unknown length), then with the resamples done and all resamples of all solutions;
// returning false cancels.
using SolutionsProgress = std::function<bool(int done, int total)>;

SolutionsOutcome computeStressSolutions(const ResultModel& model, const FaultDataSet& data, const RunRecord& run,
                                        const SolutionOptions& options = {},
                                        const SolutionsProgress& progress = {});

std::optional<RunRecord> readRunRecord(const std::string& resultPath, std::string& error);

// The CSV header, fixed for scripts.
inline constexpr const char* kSolutionsCsvHeader =
    "cluster,votes_percent,s1_az,s1_pl,s1_err,s3_az,s3_pl,s3_err,phi,phi_lo,phi_hi,shmax,shmax_err,n_data,"
    "mean_misfit,n_exclusive,unresolved";
// The header of the table by datum (qlv4 --solutions --assignments), fixed for scripts.
inline constexpr const char* kAssignmentsCsvHeader = "datum,solution,plane,misfit";
// One CSV row of a solution (no line end).
std::string solutionCsvRow(const StressSolution& s);
// The columns of the table, shared by the printed table and the window: title, width in
// the printed table, and whether the cell is text aligned left (else a number aligned right).
struct SolutionsColumn {
    const char* title;
    std::size_t width;
    bool leftAligned;
};
const std::vector<SolutionsColumn>& solutionsColumns();
// The cells of one solution's row, in the order of the columns.
std::vector<std::string> solutionCells(const StressSolution& s);
// The printed table: a header line, then one line per solution.
std::vector<std::string> solutionsTable(const std::vector<StressSolution>& solutions);
// The lines above the table: data, threshold, k, votes and the share of the grid that
// received them (with a warning when they spread thinly), the criteria, and what
// "unresolved" means when a solution has such a direction.
std::vector<std::string> solutionsPreamble(const SolutionsOutcome& outcome, const std::string& resultName,
                                           const SolutionOptions& options);

// Cell texts shared by the table and the window.
// "az/pl ± e", or "unresolved"; without limits "az/pl".
std::string axisCell(const StressSolution& s, Axis axis);
std::string phiCell(const StressSolution& s);    // "phi (lo-hi)"; without limits "phi"
std::string shmaxCell(const StressSolution& s);  // "az ± e", or "unresolved"
std::string tensorCell(const StressSolution& s); // "e" (degrees), empty without limits

}  // namespace quillon::viewer
