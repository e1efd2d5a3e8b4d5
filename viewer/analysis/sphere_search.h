// Maximisation of a smooth function over the unit sphere of reduced stress tensors
// (four dimensions: orientation and stress ratio together), by a Nelder-Mead simplex in
// the tangent coordinates at the starting point.  The start is a vertex of the first
// simplex, so the answer is never below it.
#pragma once

#include <functional>

#include "viewer/analysis/tensor_space.h"

namespace quillon::viewer {

struct SphereMaximum {
    Vector5 x{};
    double value = 0.0;
    int evaluations = 0;
};

// `step` is the first simplex's edge in radians; the search ends when the simplex has
// shrunk below 1e-5 radians (0.0006 degrees) with values within 1e-10 (relative), or after
// `maxEvaluations` evaluations.
SphereMaximum maximizeOnSphere(const std::function<double(const Vector5&)>& f, const Vector5& start, double step,
                               int maxEvaluations);

}  // namespace quillon::viewer
