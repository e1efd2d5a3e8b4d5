// How many stresses the data hold, and which data each explains: a mixture of stresses
// fitted to the data.
//
// Model.  A datum that stress m explains slips at an angle a (its misfit) from the shear
// traction of m on its plane, with density exp(kappa cos a) / (2 pi I0(kappa)) over the
// directions in the plane; one that no stress explains slips in any direction of its
// plane (density 1 / 2 pi).  A focal mechanism's density is the mean over its two
// planes, so the fit itself chooses the plane.  The data are a mixture: stress m with
// weight w_m, the uniform term with weight w_0.  One kappa (how sharply the data
// follow their stress) is shared by all the stresses and bounded: at most 365 (a spread
// of misfits of 3 degrees, finer than planes and striations are measured), at least 2.
//
// Fit.  Expectation-maximisation from starting stresses: the probability of each datum
// (and plane) coming from each stress, then each stress moved to maximise the sum of its
// data's cosines weighted by those probabilities, the weights and kappa, until the
// likelihood stops rising.
//
// Number of stresses.  The Bayesian information criterion, -2 ln L + (5 M + 1) ln n for M
// stresses and n data (four numbers and a weight per stress, and kappa), is made as small
// as possible, on two conditions: each stress must be the only one to explain (misfit
// within the threshold) at least 10 % of the data and at least 6 data, and any two
// stresses must lie 40 degrees apart or more.  A stress has four parameters: with fewer
// data its fit says little, and a stress fitted to a handful of stray data fits them by
// chance; a stress whose data the others explain as well is a blend of two stresses, not
// a stress of its own; and one noisy population split in two fits its data a little
// better, which the criterion rewards, but the two halves lie close together (16 to 35
// degrees apart on the accuracy bench's sets of one stress), where a few tens of data
// with a few degrees of noise cannot tell two stresses from one.
//
// Search.  It starts from the best single stress among the vote clusters' means; a
// further stress is tried from each remaining cluster mean and from the voted states
// that would explain best the data the present stresses explain worst, and a second
// stress also afresh from every pair of those starts (the best single stress can be a
// blend of two that no further stress pulls apart); after each step, each stress is
// tried without.
#pragma once

#include <functional>
#include <vector>

#include "viewer/analysis/slip_data.h"

namespace quillon::viewer {

struct MixtureOptions {
    double minShare = 0.10;  // of the data, for each stress
    int minData = 6;
    double minSeparationDeg = 40.0;  // between any two stresses (angular stress distance)
    double kappaMin = 2.0;
    double kappaMax = 365.0;
    int maxStresses = 6;
};

struct StressMixture {
    std::vector<Vector5> stresses;   // unit points
    std::vector<double> weights;     // one per stress
    double outlierWeight = 0.0;
    double kappa = 0.0;
    double logLikelihood = 0.0;
    double bic = 0.0;
    std::vector<int> ownData;        // per stress: data it alone explains (misfit within the threshold)
    std::vector<int> mostProbable;   // per datum: the stress it most probably came from
};

struct MixtureCancelled {};

// `seeds`: the starting stresses (the vote clusters' means, by descending votes);
// `candidates`: further starting points (voted states); a further stress starts only
// from a point `separationDeg` or more from the present stresses.  `keepGoing` is asked
// between fits; when it returns false, MixtureCancelled is thrown.  Needs at least one
// seed and one datum.
StressMixture fitStressMixture(const std::vector<SlipDatum>& data, const std::vector<Vector5>& seeds,
                               const std::vector<Vector5>& candidates, double separationDeg, double thresholdDeg,
                               const MixtureOptions& options = {}, const std::function<bool()>& keepGoing = {});

// The least number of data a stress must take under `options` for n data.
int minimumOwnData(int n, const MixtureOptions& options);

}  // namespace quillon::viewer
