/*
 * Maximises f over the unit sphere of five-vectors with a Nelder-Mead simplex of five points in
 * four tangent coordinates at the start. Each point is mapped back to the sphere by pointAt.
 * Values are stored negated, so the simplex minimises as usual. Each round sorts the vertices,
 * then tries reflection, expansion, contraction or a shrink toward the best vertex. The loop ends
 * on convergence or once the evaluation budget is used.
 */
#include "viewer/analysis/sphere_search.h"

#include <algorithm>
#include <cmath>

namespace quillon::viewer {
namespace {

// The zero vector of tangent coordinates maps to the centre itself, since the start is already a
// unit vector.
Vector5 pointAt(const Vector5& centre, const std::array<Vector5, 4>& basis, const std::array<double, 4>& t) {
    Vector5 y = centre;
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 5; ++k) y[k] += t[j] * basis[j][k];
    return normalized5(y);
}

}  // namespace

SphereMaximum maximizeOnSphere(const std::function<double(const Vector5&)>& f, const Vector5& start, double step,
                               int maxEvaluations) {
    const Vector5 centre = normalized5(start);
    const std::array<Vector5, 4> basis = tangentBasis(centre);
    using Point = std::array<double, 4>;
    SphereMaximum out;
    // Nelder-Mead minimises: the values kept are minus f.
    auto value = [&](const Point& p) {
        ++out.evaluations;
        return -f(pointAt(centre, basis, p));
    };
    std::array<Point, 5> v{};
    std::array<double, 5> fv{};
    for (int j = 0; j < 5; ++j) {
        v[j].fill(0.0);
        // Vertex 0 is the start. Vertex j lies one step along tangent axis j - 1.
        if (j > 0) v[j][j - 1] = step;
        fv[j] = value(v[j]);
    }
    // The budget is checked only at the top of the loop, so one round can use up to six more
    // evaluations: a reflection, a contraction and four shrink points.
    while (out.evaluations < maxEvaluations) {
        std::array<int, 5> order{0, 1, 2, 3, 4};
        // After sorting, v[0] holds the best value of f and v[4] the worst. The stable sort keeps
        // ties in their earlier order.
        std::stable_sort(order.begin(), order.end(), [&fv](int i, int j) { return fv[i] < fv[j]; });
        std::array<Point, 5> sv;
        std::array<double, 5> sf;
        for (int j = 0; j < 5; ++j) {
            sv[j] = v[order[j]];
            sf[j] = fv[order[j]];
        }
        v = sv;
        fv = sf;
        double size = 0.0;
        for (int j = 1; j < 5; ++j)
            for (int k = 0; k < 4; ++k) size = std::max(size, std::fabs(v[j][k] - v[0][k]));
        if (fv[4] - fv[0] <= 1e-10 * (1.0 + std::fabs(fv[0])) && size < 1e-5) break;
        // A simplex smaller than 1e-9 stops the search even if its values still differ.
        if (size < 1e-9) break;
        Point c{};
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) c[k] += v[j][k] / 4.0;
        auto along = [&](double s) {
            Point p;
            for (int k = 0; k < 4; ++k) p[k] = c[k] + s * (v[4][k] - c[k]);
            return p;
        };
        // The step factors are -1 for reflection and -2 for expansion. The worst point is not part
        // of the centroid computed above.
        const Point r = along(-1.0);
        const double fr = value(r);
        if (fr < fv[0]) {
            const Point e = along(-2.0);
            const double fe = value(e);
            if (fe < fr) {
                v[4] = e;
                fv[4] = fe;
            } else {
                v[4] = r;
                fv[4] = fr;
            }
        } else if (fr < fv[3]) {
            v[4] = r;
            fv[4] = fr;
        } else {
            const bool outside = fr < fv[4];
            // When the reflected point beats the worst, contraction is tried on the reflected side
            // (-0.5); otherwise it is tried on the worst point's side (0.5).
            const Point k = along(outside ? -0.5 : 0.5);
            const double fk = value(k);
            if (fk < (outside ? fr : fv[4])) {
                v[4] = k;
                fv[4] = fk;
            } else {
                // A failed contraction halves every edge toward the best vertex and evaluates all
                // four moved vertices again.
                for (int j = 1; j < 5; ++j) {
                    for (int m = 0; m < 4; ++m) v[j][m] = v[0][m] + 0.5 * (v[j][m] - v[0][m]);
                    fv[j] = value(v[j]);
                }
            }
        }
    }
    int best = 0;
    for (int j = 1; j < 5; ++j)
        if (fv[j] < fv[best]) best = j;
    out.x = pointAt(centre, basis, v[best]);
    out.value = -fv[best];
    return out;
}

}  // namespace quillon::viewer
