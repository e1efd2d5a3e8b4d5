// The density of the votes' sigma1 (or sigma3) axes on the lower hemisphere, for the
// contoured nets of the print figure.  Each voted grid state puts a kernel of its votes
// about its axis; axes are lines, so the kernel of an axis a at a direction x is
// exp(kappa (|a . x| - 1)).  The density is given in multiples of the uniform density:
// the same votes spread evenly over all directions would read 1 everywhere.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "viewer/model/plot_selection.h"
#include "viewer/model/result_model.h"
#include "viewer/plot/fault_plot.h"

namespace quillon::viewer {

// Concentration of the kernel: its value falls to a half 9.5 degrees from the axis.
inline constexpr double kDensityKappa = 50.0;

// The density sampled on a square raster over the projected net: node (i, j) lies at
// x = -extent + i * step, y = -extent + j * step in units of the net's radius (x East,
// y North); nodes beyond the primitive carry the density of the upper-hemisphere
// direction there, which for axes is that of the opposite direction, so contours run
// on smoothly to the rim.
struct VoteDensity {
    int size = 0;            // nodes per side
    double extent = 0.0;     // half the side, in radii
    double step = 0.0;
    std::vector<double> values;   // row j, then column i
    double maximum = 0.0;         // largest value within the primitive
    QPointF peak;                 // where it lies, in radii (y North)
    double totalVotes = 0.0;
    double at(int i, int j) const { return values[std::size_t(j) * std::size_t(size) + std::size_t(i)]; }
};

// The density of axis `axis` of the states whose stress-ratio class lies within the
// bounds of `settings` (the enhance and dispersion factors do not apply: every vote
// counts), on a raster of `size` nodes per side over the net of `projection`.
VoteDensity voteDensity(const ResultModel& model, const PlotSettings& settings, Axis axis,
                        NetProjection projection, int size = 121);

// The direction under a point of the net given in radii (x East, y North), continued
// beyond the primitive into the upper hemisphere (negative plunge).
Direction netPointToDirection(double x, double y, NetProjection projection);
// The point of a direction on a net of radius 1, unrounded (x East, y North).
QPointF directionToNetPoint(const Direction& d, NetProjection projection);

// The contour levels: 1, 2, 4, ... multiples of the uniform density, up to the
// maximum, at most `most` of them (the highest kept).
std::vector<double> densityLevels(double maximum, int most = 8);

// The region where the density is at least `level`, within the primitive, on a net of
// radius `radius` centred at `centre` (page points, y downward).
QPainterPath densityRegion(const VoteDensity& density, double level, QPointF centre, double radius);

}  // namespace quillon::viewer
