/*
 * Turns the grid states' votes into a density of one principal axis over the net, and that density
 * into filled regions for contouring. votedAxes gathers and merges the voted axes, and voteDensity
 * sums a kernel about each of them at every node of a square raster, dividing by the uniform
 * density. densityLevels picks doubling contour levels up to the raster's maximum, and
 * densityRegion traces each level as a path clipped to the primitive. The two projection helpers
 * convert between net points and directions for equal-area and equal-angle nets, and the
 * conversion from point to direction runs on past the primitive.
 */
#include "viewer/plot/figure_density.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quillon::viewer {

namespace {

struct UnitVector {
    double x, y, z;
};

// The vector has x East and y North, with z negative downward, so a positive plunge gives a
// negative z.
UnitVector unitVectorOf(const Direction& d) {
    const double az = d.az * kDegToRad, pl = d.pl * kDegToRad;
    return {std::cos(pl) * std::sin(az), std::cos(pl) * std::cos(az), -std::sin(pl)};
}

struct WeightedAxis {
    UnitVector v;
    double votes;
};

// The voted axes of the states within the stress-ratio bounds, equal axes merged.
std::vector<WeightedAxis> votedAxes(const ResultModel& model, const PlotSettings& settings, Axis axis,
                                    double& total) {
    // The map is keyed on the exact float azimuth and plunge, so states that share an axis are
    // summed and the kernel is evaluated once per distinct axis. States with no votes, or with a
    // ratio class outside srLo to srUp inclusive, are skipped.
    std::map<std::pair<float, float>, double> merged;
    total = 0.0;
    for (const GridPoint& g : model.gridPoints) {
        if (g.votes <= 0 || g.ratioClass < settings.srLo || g.ratioClass > settings.srUp) continue;
        merged[{g.axis[axis].az, g.axis[axis].pl}] += double(g.votes);
        total += double(g.votes);
    }
    std::vector<WeightedAxis> axes;
    axes.reserve(merged.size());
    for (const auto& [direction, votes] : merged)
        axes.push_back({unitVectorOf(Direction{direction.first, direction.second}), votes});
    return axes;
}

}  // namespace

Direction netPointToDirection(double x, double y, NetProjection projection) {
    const double r = std::hypot(x, y);
    // This inverts the projection's radius: equal-area uses r = √2 sin(h) and equal-angle uses r =
    // tan(h), with h half the angle from the vertical. On both nets r = 1 gives plunge 0 and a
    // larger r gives a negative plunge. The equal-area argument is capped at 1, so any r of √2 or
    // more stops at a plunge of -90.
    const double plunge = projection == NetProjection::EqualArea
                              ? 90.0 - 2.0 * std::asin(std::min(r / std::sqrt(2.0), 1.0)) * kRadToDeg
                              : 90.0 - 2.0 * std::atan(r) * kRadToDeg;
    // The azimuth runs clockwise from North, taken as atan2 of East over North, and is wrapped
    // into 0 to 360. The centre gets azimuth 0.
    const double azimuth = r > 0.0 ? std::atan2(x, y) * kRadToDeg : 0.0;
    return Direction{float(azimuth < 0.0 ? azimuth + 360.0 : azimuth), float(plunge)};
}

QPointF directionToNetPoint(const Direction& d, NetProjection projection) {
    const double half = (90.0 - double(d.pl)) / 2.0 * kDegToRad;
    const double r = projection == NetProjection::EqualArea ? std::sqrt(2.0) * std::sin(half) : std::tan(half);
    const double az = double(d.az) * kDegToRad;
    return QPointF(r * std::sin(az), r * std::cos(az));
}

VoteDensity voteDensity(const ResultModel& model, const PlotSettings& settings, Axis axis,
                        NetProjection projection, int size) {
    VoteDensity density;
    density.size = std::max(size, 3);
    // The raster spans ±1.05 radii, so with the default 121 nodes the step is 2.1/120 = 0.0175.
    // size is raised to at least 3, so the divisor is never below 2.
    density.step = 2.0 * 1.05 / (density.size - 1);
    density.extent = 1.05;
    density.values.assign(std::size_t(density.size) * std::size_t(density.size), 0.0);
    const std::vector<WeightedAxis> axes = votedAxes(model, settings, axis, density.totalVotes);
    // With no votes the all-zero raster is returned, and maximum stays 0.
    if (density.totalVotes <= 0.0) return density;
    // The mean of the kernel over the sphere is (1 - exp(-kappa)) / kappa.
    const double uniform = density.totalVotes * (1.0 - std::exp(-kDensityKappa)) / kDensityKappa;
    // Beyond this |cos| a kernel is below exp(-10) of its peak, and all of it beyond holds
    // less than 5e-5 of the kernel's weight: left out.  Within, the kernel is read from a
    // table (linear between entries, relative error below 1e-6).
    const double nearest = 1.0 - 10.0 / kDensityKappa;
    // With kappa 50, nearest is 0.8, so only axes within acos 0.8 of a node contribute. The table
    // covers cos from 0.8 to 1 in 8192 steps, plus one spare entry so that interpolation at cos =
    // 1 can read entry k + 1.
    constexpr int kEntries = 8192;
    std::vector<double> kernel(kEntries + 2);
    const double spacing = (1.0 - nearest) / kEntries;
    for (int k = 0; k < kEntries + 2; ++k) kernel[size_t(k)] = std::exp(kDensityKappa * (nearest + k * spacing - 1.0));
    // Nodes more than two steps beyond the primitive are skipped and stay 0. This margin lets
    // contours cross the rim before densityRegion clips them.
    const double reach = 1.0 + 2.0 * density.step;
    for (int j = 0; j < density.size; ++j)
        for (int i = 0; i < density.size; ++i) {
            const double x = -density.extent + i * density.step, y = -density.extent + j * density.step;
            if (std::hypot(x, y) > reach) continue;
            const UnitVector v = unitVectorOf(netPointToDirection(x, y, projection));
            double sum = 0.0;
            for (const WeightedAxis& a : axes) {
                // The absolute value of the dot product is taken because an axis and its opposite
                // are the same line.
                const double c = std::fabs(v.x * a.v.x + v.y * a.v.y + v.z * a.v.z);
                if (c < nearest) continue;
                const double t = (c - nearest) / spacing;
                // The index is clamped so that t landing exactly at cos = 1 cannot index past the
                // table.
                const auto k = std::min<std::size_t>(std::size_t(t), kEntries);
                const double f = t - double(k);
                sum += a.votes * (kernel[k] + f * (kernel[k + 1] - kernel[k]));
            }
            const double value = sum / uniform;
            density.values[std::size_t(j) * std::size_t(density.size) + std::size_t(i)] = value;
            // Only nodes within the primitive can set the maximum and its peak.
            if (std::hypot(x, y) <= 1.0 && value > density.maximum) {
                density.maximum = value;
                density.peak = QPointF(x, y);
            }
        }
    return density;
}

std::vector<double> densityLevels(double maximum, int most) {
    std::vector<double> levels;
    // The levels double from 1 up to the maximum. A maximum of 300 gives 1 to 256, nine levels, so
    // with most = 8 the lowest level, 1, is dropped. A maximum below 1 gives no levels.
    for (double level = 1.0; level <= maximum; level *= 2.0) levels.push_back(level);
    if (int(levels.size()) > most) levels.erase(levels.begin(), levels.end() - most);
    return levels;
}

QPainterPath densityRegion(const VoteDensity& d, double level, QPointF centre, double radius) {
    QPainterPath region;
    region.setFillRule(Qt::WindingFill);
    if (d.size < 2) return region;
    auto node = [&](double i, double j) {
        // Maps a node (i, j), fractional or whole, to page coordinates; the y term is negated
        // because page y runs downward.
        return QPointF(centre.x() + radius * (-d.extent + i * d.step), centre.y() - radius * (-d.extent + j * d.step));
    };
    const double reach = 1.0 + 2.0 * d.step;
    for (int j = 0; j + 1 < d.size; ++j) {
        int runStart = -1;   // cells wholly above the level are joined along the row
        auto closeRun = [&](int end) {
            if (runStart < 0) return;
            // A run of full cells from runStart up to the node `end` becomes one rectangle.
            region.addPolygon(QPolygonF({node(runStart, j), node(end, j), node(end, j + 1), node(runStart, j + 1),
                                         node(runStart, j)}));
            runStart = -1;
        };
        for (int i = 0; i + 1 < d.size; ++i) {
            const double x = -d.extent + (i + 0.5) * d.step, y = -d.extent + (j + 0.5) * d.step;
            // Cells centred beyond the raster's reach end any open run and add nothing.
            if (std::hypot(x, y) > reach) {
                closeRun(i);
                continue;
            }
            // Corners counter-clockwise in raster order.
            const int ci[4] = {i, i + 1, i + 1, i};
            const int cj[4] = {j, j, j + 1, j + 1};
            double v[4];
            bool above[4];
            int count = 0;
            for (int k = 0; k < 4; ++k) {
                v[k] = d.at(ci[k], cj[k]);
                above[k] = v[k] >= level;
                count += above[k];
            }
            if (count == 4) {
                if (runStart < 0) runStart = i;
                continue;
            }
            closeRun(i);
            if (count == 0) continue;
            auto crossing = [&](int a, int b) {
                // The two corners straddle the level, one at or above it and one below, so the
                // denominator is non-zero. t is where the linear interpolation between them meets
                // the level.
                const double t = (level - v[a]) / (v[b] - v[a]);
                return node(ci[a] + t * (ci[b] - ci[a]), cj[a] + t * (cj[b] - cj[a]));
            };
            // A cell whose two above-level corners are diagonal is a saddle, and the mean of the
            // four corners decides how it is drawn. If the mean is below the level, the two
            // corners are kept apart as triangles; otherwise the general walk joins them into one
            // hexagon.
            const bool saddle = count == 2 && above[0] == above[2];
            if (saddle && (v[0] + v[1] + v[2] + v[3]) / 4.0 < level) {
                // Two separate corners: a triangle at each.
                for (int k = 0; k < 4; ++k)
                    if (above[k]) {
                        const QPointF corner = node(ci[k], cj[k]);
                        region.addPolygon(QPolygonF({corner, crossing(k, (k + 1) % 4), crossing((k + 3) % 4, k), corner}));
                    }
                continue;
            }
            QPolygonF piece;
            // Walks the corners in order, adding each corner at or above the level and the
            // crossing on each edge that changes side; the result is the piece's outline.
            for (int k = 0; k < 4; ++k) {
                const int next = (k + 1) % 4;
                if (above[k]) piece << node(ci[k], cj[k]);
                if (above[k] != above[next]) piece << crossing(k, next);
            }
            piece << piece.first();
            region.addPolygon(piece);
        }
        // Ends the row's last run at the rightmost node.
        closeRun(d.size - 1);
    }
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    // Pieces overlap along shared edges. The winding fill and simplified() merge them, and the
    // intersection with the disc clips the result to the primitive.
    return region.simplified().intersected(disc);
}

}  // namespace quillon::viewer
