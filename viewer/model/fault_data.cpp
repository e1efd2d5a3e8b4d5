/*
 * Implements the data set's naming, its sense reduction and its misfit computation, together with
 * the reduced stress tensor they use. determineSenses must run before computeMisfits, because the
 * misfit flips the measured slip of reverse-sense data. reducedStressTensor supplies the S that
 * computeMisfits applies to each plane's normal. Both loops stop at the smaller of count and the
 * last record held.
 */
#include "viewer/model/fault_data.h"

#include <algorithm>
#include <cmath>

namespace quillon::viewer {

int misfitClass(float misfit, double eps) {
    // A misfit lying within eps below a whole degree is floored to that degree. Example: 25.5
    // gives floor 25, then 25 / 10 = class 2; integer division truncates, so misfits from -1 up to
    // 10 all give 0.
    return static_cast<int>(std::floor(double(misfit) + eps)) / 10;
}

std::string FaultDataSet::datumName(int i) const {
    // An index outside identifiers, or a row with an empty identifier, falls back to the row
    // number.
    if (i >= 0 && static_cast<std::size_t>(i) < identifiers.size() && !identifiers[i].empty()) return identifiers[i];
    return std::to_string(i);
}

void FaultDataSet::reallocate(std::int16_t n) {
    // The extra record keeps index 0 unused, so data occupy records[1..n].
    records.assign(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, FaultDatum{});
}

void FaultDataSet::determineSenses() {
    const int last = std::min<int>(count, static_cast<int>(records.size()) - 1);
    for (int i = 1; i <= last; ++i) {
        FaultDatum& d = records[i];
        // An empty sense leaves reducedSense as it was.
        if (d.sense.empty()) continue;
        switch (d.sense[0]) {
            case 'N': d.reducedSense = SenseOfShear::Normal; break;
            case 'R': d.reducedSense = SenseOfShear::Reverse; break;
            // For D and S the reduced sense comes from the sign of angleBetweenAzimuths between
            // the dip direction and the slip trend; S takes the opposite outcome of D.
            case 'D': d.reducedSense = angleBetweenAzimuths(d.plane.az, d.slip.az) > 0 ? SenseOfShear::Normal : SenseOfShear::Reverse; break;
            case 'S': d.reducedSense = angleBetweenAzimuths(d.plane.az, d.slip.az) > 0 ? SenseOfShear::Reverse : SenseOfShear::Normal; break;
            default: break;
        }
    }
}

std::vector<bool> FaultDataSet::computeMisfits(const Matrix3& S) {
    const int last = std::min<int>(count, static_cast<int>(records.size()) - 1);
    std::vector<bool> zeroShear(static_cast<std::size_t>(last < 0 ? 0 : last) + 1, false);
    for (int i = 1; i <= last; ++i) {
        FaultDatum& d = records[i];
        // The plane's normal points opposite the dip direction and plunges at 90 minus the dip.
        const Vector3 n = directionToVector(d.plane.az + 180.0f, 90.0f - d.plane.pl);
        const Vector3 t = matrixVectorProduct(S, n);
        d.normalStress = dotProduct(n, t);
        const Vector3 tau = projectOntoPlane(t, n);
        d.shearStress = vectorLength(tau);
        // Below kZeroShearStress the shear direction is rounding noise, so the datum gets 90
        // degrees and an undefined slip, and it is flagged.
        if (isShorterThan(tau, kZeroShearStress)) {
            d.theoreticalSlip = undefinedDirection();
            d.misfit = kZeroShearMisfit;
            zeroShear[i] = true;
            continue;
        }
        const Vector3 unit = normalizeVector(tau);
        Vector3 s = directionToVector(d.slip);
        // A reverse sense flips the measured slip so that it can be compared with the shear
        // direction.
        if (d.reducedSense == SenseOfShear::Reverse) s = negateVector(s);
        double c = dotProduct(unit, s);
        // Clamping keeps acos from returning NaN when rounding pushes the dot product of two unit
        // vectors just beyond ±1.
        if (c > 1.0) c = 1.0;
        if (c < -1.0) c = -1.0;
        d.misfit = static_cast<float>(std::acos(c) * kRadToDeg);
        d.theoreticalSlip = vectorToDirection(unit);
    }
    return zeroShear;
}

Matrix3 reducedStressTensor(const Direction& sigma1, const Direction& sigma3, float phi) {
    const Vector3 a1 = directionToVector(sigma1);
    const Vector3 a3 = directionToVector(sigma3);
    // a2 = a1 × a3 completes the principal frame with the intermediate axis.
    const Vector3 a2 = crossProduct(a1, a3);
    Matrix3 Q;
    const Vector3 rows[3] = {a1, a2, a3};
    for (int i = 0; i < 3; ++i) {
        Q.a[i][0] = rows[i].x;
        Q.a[i][1] = rows[i].y;
        Q.a[i][2] = rows[i].z;
    }
    Matrix3 D;
    D.a[0][0] = 1.0f;
    D.a[1][1] = phi;
    // Q^T D Q turns the principal values back into the geographic frame; phi sets sigma2 between
    // sigma1's 1 and sigma3.
    return matrixProduct(transposeMatrix(Q), matrixProduct(D, Q));
}

}  // namespace quillon::viewer
