// The data of the stress solutions: each fault, or each focal mechanism with its two
// nodal planes, as planes with their downward normal and the unit motion of the hanging
// wall, and the misfit of a datum under a stress (a focal mechanism by its better
// plane), counted as the engine and the data window count it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "viewer/analysis/tensor_space.h"
#include "viewer/model/fault_data.h"

namespace quillon::viewer {

// A plane with its downward normal and the unit motion of its hanging wall.
struct SlipPlane {
    Vector3d normal{};
    Vector3d slip{};
};

// One datum of the analysis: a fault (one plane) or a focal mechanism (its two nodal
// planes, either of which may have slipped).
struct SlipDatum {
    std::array<SlipPlane, 2> planes{};
    int planeCount = 1;
    int firstLine = 1;  // data line (1-based) of its first plane in the result
    std::array<int, 2> lines{1, 1};  // data line of each of planes[0] and planes[1]
};

// The data of a data set, in an order fixed by their values alone (so that reordering
// the data file changes nothing downstream).  For focal mechanisms ("s") lines 2m - 1
// and 2m form mechanism m; an odd last line stands alone.
std::vector<SlipDatum> analysisData(const FaultDataSet& data);

// Cosine of the misfit of one plane under the trace-free tensor T: the angle between
// the shear traction on the plane and the slip; 0 (a misfit of 90) without shear.
double misfitCosine(const Matrix3d& T, const SlipPlane& p);
// The better plane of a datum: its index and cosine.
std::pair<int, double> bestPlane(const Matrix3d& T, const SlipDatum& d);

// Indices (into `data`, ascending) of the data explained by x: misfit of the better
// plane not above the threshold.
std::vector<int> explainedData(const std::vector<SlipDatum>& data, const Vector5& x, double thresholdDeg);
// Mean misfit in degrees of the data named by `ids` under x (better plane); 0 when empty.
double meanMisfitDeg(const std::vector<SlipDatum>& data, const std::vector<int>& ids, const Vector5& x);

}  // namespace quillon::viewer
