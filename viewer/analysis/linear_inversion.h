// The standard linear inversion of slip directions, which users compare with.
//
// For a trace-free tensor T and a plane of unit normal n, the shear traction
// T n - (n.T n) n is linear in the five components of T.  Taking the shear traction on
// every plane to be of the same size, the stress whose shear tractions match the unit
// slip vectors best in the least-squares sense solves a 5 x 5 linear system; its
// direction in the space of trace-free tensors is the reduced stress.  The answer is
// unique (no search, no starting point).  Taking the shear to be of the same size on
// every plane is what makes it linear, and also what biases it when planes are oriented
// at random: a plane near a principal plane carries little shear.
#pragma once

#include <vector>

#include "viewer/analysis/slip_data.h"

namespace quillon::viewer {

struct WeightedPlane {
    const SlipPlane* plane = nullptr;
    double weight = 1.0;
};

// The linear least-squares stress of the planes, as a unit point; false when they do not
// determine one (fewer than three planes of independent orientation).
bool linearStress(const std::vector<WeightedPlane>& planes, Vector5& x);

// The single-stress inversion of all the data of `pool` (indices into `data`).  A focal
// mechanism enters the first round with both planes at half weight, then by the plane
// the stress of the round before fits better, until that choice no longer changes.
// False when the data do not determine a stress.
bool linearStressOfAllData(const std::vector<SlipDatum>& data, const std::vector<int>& pool, Vector5& x);

}  // namespace quillon::viewer
