/*
 * Estimates a reduced stress as a unit five-vector whose shear traction on each plane best matches
 * that plane's slip in weighted least squares, by solving 5x5 normal equations.
 * linearStressOfAllData first uses every plane of each datum. It then repeatedly keeps only each
 * datum's best plane under the current stress and solves again, until the choices repeat.
 */
#include "viewer/analysis/linear_inversion.h"

#include <algorithm>
#include <cmath>

namespace quillon::viewer {
namespace {

using Matrix5 = std::array<std::array<double, 5>, 5>;

// The shear traction on the plane of normal n of each of the five basis tensors
// diag(1, 0, -1), diag(0, 1, -1) and the symmetric xy, xz and yz units.
std::array<Vector3d, 5> shearOfBasis(const Vector3d& n) {
    std::array<Vector3d, 5> columns{};
    const Vector3d tractions[5] = {{n[0], 0.0, -n[2]},
                                   {0.0, n[1], -n[2]},
                                   {n[1], n[0], 0.0},
                                   {n[2], 0.0, n[0]},
                                   {0.0, n[2], n[1]}};
    for (int j = 0; j < 5; ++j) {
        const Vector3d& t = tractions[j];
        const double tn = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
        // Removing t's component along n leaves the in-plane shear, taking n as a unit normal.
        for (int k = 0; k < 3; ++k) columns[j][k] = t[k] - tn * n[k];
    }
    return columns;
}

// Solves N t = b by elimination with partial pivoting; false when N is singular
// relative to its largest entry.
bool solve5(Matrix5 N, std::array<double, 5> b, std::array<double, 5>& t) {
    // The singularity test is relative to the largest entry, e.g. with a largest entry of 4, a
    // pivot below 4e-10 fails; an all-zero matrix fails at once.
    double scale = 0.0;
    for (const auto& row : N)
        for (double v : row) scale = std::max(scale, std::fabs(v));
    if (scale <= 0.0) return false;
    for (int c = 0; c < 5; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 5; ++r)
            if (std::fabs(N[r][c]) > std::fabs(N[pivot][c])) pivot = r;
        if (std::fabs(N[pivot][c]) < 1e-10 * scale) return false;
        // The rows of N and the entries of b swap together, so the system stays the same.
        std::swap(N[c], N[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 5; ++r) {
            const double f = N[r][c] / N[c][c];
            for (int k = c; k < 5; ++k) N[r][k] -= f * N[c][k];
            b[r] -= f * b[c];
        }
    }
    // Back substitution: each t[k] with k above c is already known when row c is solved.
    for (int c = 4; c >= 0; --c) {
        double v = b[c];
        for (int k = c + 1; k < 5; ++k) v -= N[c][k] * t[k];
        t[c] = v / N[c][c];
    }
    return true;
}

}  // namespace

bool linearStress(const std::vector<WeightedPlane>& planes, Vector5& x) {
    Matrix5 N{};
    std::array<double, 5> b{};
    for (const WeightedPlane& wp : planes) {
        const std::array<Vector3d, 5> A = shearOfBasis(wp.plane->normal);
        const Vector3d& s = wp.plane->slip;
        for (int i = 0; i < 5; ++i) {
            // Only the upper triangle is summed, as N is symmetric; it is mirrored after the loop.
            for (int j = i; j < 5; ++j)
                N[i][j] += wp.weight * (A[i][0] * A[j][0] + A[i][1] * A[j][1] + A[i][2] * A[j][2]);
            b[i] += wp.weight * (A[i][0] * s[0] + A[i][1] * s[1] + A[i][2] * s[2]);
        }
    }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j) N[i][j] = N[j][i];
    std::array<double, 5> t{};
    if (!solve5(N, b, t)) return false;
    Matrix3d T;
    T.a[0][0] = t[0];
    T.a[1][1] = t[1];
    // The basis spans trace-free tensors, so zz is minus the sum of xx and yy.
    T.a[2][2] = -t[0] - t[1];
    T.a[0][1] = T.a[1][0] = t[2];
    T.a[0][2] = T.a[2][0] = t[3];
    T.a[1][2] = T.a[2][1] = t[4];
    const Vector5 v = fiveVectorOfTensor(T);
    // A zero tensor has no direction and is rejected; otherwise only its direction is kept.
    if (dot5(v, v) <= 0.0) return false;
    x = normalized5(v);
    return true;
}

bool linearStressOfAllData(const std::vector<SlipDatum>& data, const std::vector<int>& pool, Vector5& x) {
    std::vector<WeightedPlane> planes;
    // Each plane weighs 1/planeCount, so a datum with two candidate planes counts as much as one
    // with a single plane.
    for (int i : pool)
        for (int p = 0; p < data[i].planeCount; ++p)
            planes.push_back({&data[i].planes[p], 1.0 / data[i].planeCount});
    // Only this first solve can fail the call; a later failure keeps the last good x and still
    // returns true.
    if (!linearStress(planes, x)) return false;
    std::vector<int> chosen;
    // The loop is capped at 50 rounds in case the choices keep changing.
    for (int round = 0; round < 50; ++round) {
        const Matrix3d T = tensorOfFiveVector(x);
        std::vector<int> next;
        planes.clear();
        for (int i : pool) {
            const int p = bestPlane(T, data[i]).first;
            next.push_back(p);
            planes.push_back({&data[i].planes[p], 1.0});
        }
        // Unchanged choices mean the next solve would repeat the last one.
        if (next == chosen) break;
        chosen = std::move(next);
        Vector5 y;
        if (!linearStress(planes, y)) break;
        x = y;
    }
    return true;
}

}  // namespace quillon::viewer
