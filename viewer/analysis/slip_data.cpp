/*
 * Turns a fault data set into unit-vector planes and measures how well a stress explains them.
 * analysisData copies the set, fixes each line's sense of shear, and builds one SlipDatum per
 * fault, or per pair of lines for focal mechanisms. It then sorts the data by their values.
 * misfitCosine gives the angle between the shear traction and the slip on one plane. bestPlane
 * picks the better plane of a datum. explainedData and meanMisfitDeg apply bestPlane to each
 * datum, so a mechanism is always judged by its better plane.
 */
#include "viewer/analysis/slip_data.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace quillon::viewer {
namespace {

// The vertical part is -sin(plunge), so a positive plunge points to negative z; a plunge of 90
// gives (0, 0, -1).
Vector3d unitVector(double azDeg, double plDeg) {
    const double az = azDeg * kDegToRad, pl = plDeg * kDegToRad;
    return {std::cos(pl) * std::sin(az), std::cos(pl) * std::cos(az), -std::sin(pl)};
}

auto planeKey(const SlipPlane& p) {
    return std::make_tuple(p.normal[0], p.normal[1], p.normal[2], p.slip[0], p.slip[1], p.slip[2]);
}

double clampCos(double c) { return std::clamp(c, -1.0, 1.0); }

}  // namespace

std::vector<SlipDatum> analysisData(const FaultDataSet& data) {
    // determineSenses runs on a copy, so the caller's set is left unchanged.
    FaultDataSet copy = data;
    copy.determineSenses();
    // Records are read from index 1 up to n, never index 0. For example, a count of 10 with 8
    // records gives n = 7.
    const int n = std::min<int>(copy.count, static_cast<int>(copy.records.size()) - 1);
    auto plane = [&copy](int line) {
        const FaultDatum& d = copy.records[line];
        SlipPlane p;
        // Turning the azimuth by 180 and taking 90 minus the dip gives a vertical part of
        // -cos(dip), so the normal points downward for dips from 0 to 90.
        p.normal = unitVector(d.plane.az + 180.0, 90.0 - d.plane.pl);
        p.slip = unitVector(d.slip.az, d.slip.pl);
        if (d.reducedSense == SenseOfShear::Reverse) p.slip = {-p.slip[0], -p.slip[1], -p.slip[2]};
        return p;
    };
    std::vector<SlipDatum> out;
    const bool focal = copy.dataType == "s";
    for (int line = 1; line <= n; line += focal ? 2 : 1) {
        SlipDatum d;
        d.firstLine = line;
        d.planes[0] = plane(line);
        d.lines = {line, line};
        // The line + 1 <= n test leaves an odd last line of a focal set as a one-plane datum.
        if (focal && line + 1 <= n) {
            d.planes[1] = plane(line + 1);
            d.planeCount = 2;
            d.lines[1] = line + 1;
            // The two nodal planes are put in lexicographic order of their components, so swapping
            // the two lines in the file gives the same datum.
            if (planeKey(d.planes[1]) < planeKey(d.planes[0])) {
                std::swap(d.planes[0], d.planes[1]);
                std::swap(d.lines[0], d.lines[1]);
            }
        }
        out.push_back(d);
    }
    std::stable_sort(out.begin(), out.end(), [](const SlipDatum& a, const SlipDatum& b) {
        // The plane count comes first, so faults sort before mechanisms. A fault's planes[1] stays
        // zero, so faults are ordered by their one plane.
        const auto ka = std::make_tuple(a.planeCount, planeKey(a.planes[0]), planeKey(a.planes[1]));
        const auto kb = std::make_tuple(b.planeCount, planeKey(b.planes[0]), planeKey(b.planes[1]));
        return ka < kb;
    });
    return out;
}

double misfitCosine(const Matrix3d& T, const SlipPlane& p) {
    const auto& n = p.normal;
    double t[3];
    for (int i = 0; i < 3; ++i) t[i] = T.a[i][0] * n[0] + T.a[i][1] * n[1] + T.a[i][2] * n[2];
    const double tn = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
    double tau[3], len2 = 0.0, along = 0.0;
    for (int i = 0; i < 3; ++i) {
        tau[i] = t[i] - tn * n[i];
        len2 += tau[i] * tau[i];
        along += tau[i] * p.slip[i];
    }
    // With no shear (squared length below 1e-20), the cosine is 0, which is a misfit of 90
    // degrees.
    if (len2 < 1e-20) return 0.0;
    // Clamping keeps rounding from pushing the value past ±1, where acos would fail.
    return clampCos(along / std::sqrt(len2));
}

std::pair<int, double> bestPlane(const Matrix3d& T, const SlipDatum& d) {
    int best = 0;
    double c = misfitCosine(T, d.planes[0]);
    if (d.planeCount > 1) {
        const double c2 = misfitCosine(T, d.planes[1]);
        // On a tie, plane 0 is kept.
        if (c2 > c) {
            best = 1;
            c = c2;
        }
    }
    return {best, c};
}

std::vector<int> explainedData(const std::vector<SlipDatum>& data, const Vector5& x, double thresholdDeg) {
    const Matrix3d T = tensorOfFiveVector(x);
    std::vector<int> ids;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (std::acos(bestPlane(T, data[i]).second) * kRadToDeg <= thresholdDeg + 1e-9) ids.push_back(int(i));
    return ids;
}

double meanMisfitDeg(const std::vector<SlipDatum>& data, const std::vector<int>& ids, const Vector5& x) {
    if (ids.empty()) return 0.0;
    const Matrix3d T = tensorOfFiveVector(x);
    double s = 0.0;
    for (int i : ids) s += std::acos(bestPlane(T, data[i]).second) * kRadToDeg;
    return s / double(ids.size());
}

}  // namespace quillon::viewer
