/*
 * Builds near-uniform sets of unit vectors on the 4-sphere in five dimensions, measures how evenly
 * they are spread, and reads and writes them as stress states in a CGP text file.
 * build_uniform_grid starts from random_sphere_points and pushes close neighbours apart, using a
 * KdTree5 that is rebuilt on each sweep. measure_grid uses the same kind of tree to find
 * nearest-neighbour angles and a probed covering angle. states_of_points turns the vectors into
 * StressState values. format_cgp writes them as a count line followed by one line per state, and
 * read_cgp reads the same five numbers back in the same order.
 */
#include "tools/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/text_lines.h"
#include "tools/kdtree5.h"
#include "tools/random.h"

namespace quillon::tools {

namespace {

// Area of the unit 4-sphere, 8 pi^2 / 3.
const double kSphereArea = 8.0 * kPi * kPi / 3.0;
// Density of the densest known packing of 4-balls (the D4 lattice), pi^2 / 16.
const double kPackingDensity = kPi * kPi / 16.0;

// Angular diameter (radians) of n equal caps packed at the D4 density on the
// 4-sphere, using the flat volume pi^2/2 r^4 of a 4-ball for a small cap.
double packing_distance(std::int32_t n) {
    // With these constants the ratio reduces to pi^2 / (3 n). For n = 1000 that is about 0.00329,
    // whose fourth root, 0.2395, is the cap radius, so the returned diameter is about 0.479 rad
    // (27.4 degrees). It is only called below with n of at least 2.
    const double r4 = kPackingDensity * kSphereArea / (n * kPi * kPi / 2.0);
    return 2.0 * std::pow(r4, 0.25);
}

// Turns the straight-line distance between two unit vectors into their angle, since a chord c
// spans 2 asin(c/2); for example, chord 1 gives 60 degrees. The ratio is clamped at 1 so that a
// rounding excess over the diameter 2 still gives 180 degrees rather than NaN.
double chord_to_deg(double chord) { return 2.0 * std::asin(std::min(1.0, chord / 2.0)) / kDeg; }

}  // namespace

std::vector<Vec5> random_sphere_points(std::int32_t n, std::uint64_t seed) {
    Random rng(seed);
    // A negative n gives an empty vector. Each point draws five independent Gaussian components
    // and is then normalized; because the Gaussian is isotropic, the directions are uniform on the
    // sphere. A draw with squared length below 1e-12 is redrawn, so normalization never divides by
    // almost zero.
    std::vector<Vec5> points(std::max<std::int32_t>(n, 0));
    for (auto& p : points) {
        double r2 = 0;
        do {
            for (auto& c : p) c = rng.gaussian();
            r2 = dot5(p, p);
        } while (r2 < 1e-12);
        p = normalized5(p);
    }
    return points;
}

std::vector<Vec5> build_uniform_grid(const GridOptions& options, const GridProgress& progress) {
    std::vector<Vec5> points = random_sphere_points(options.n, options.seed);
    // With fewer than two points there is nothing to push apart, so the random points are returned
    // as they are.
    if (options.n < 2) return points;
    // The target separation is the ideal packing diameter scaled by options.spacing, capped at 90
    // degrees. It is turned into a chord because the tree and the pushes work with straight-line
    // distances in five dimensions.
    const double target_angle = std::min(kPi / 2, options.spacing * packing_distance(options.n));
    const double target = 2.0 * std::sin(target_angle / 2.0);  // as a chord
    // shift holds every point's move for the current sweep. All moves are computed from the old
    // positions before any of them is applied, so the result does not depend on the order of the
    // points.
    std::vector<Vec5> shift(points.size());
    std::vector<std::int32_t> near;
    // With 5 iterations the steps are 0.5, 0.4, 0.3, 0.2 and 0.1. With a single iteration the
    // divisor is held at 1, so the step is 0.5.
    for (std::int32_t sweep = 1; sweep <= options.iterations; ++sweep) {
        // Step from 0.5 of the overlap down to 0.1 over the sweeps.
        const double step = 0.5 - 0.4 * (sweep - 1) / std::max(1, options.iterations - 1);
        // The tree is rebuilt on each sweep because the points moved in the previous one.
        KdTree5 tree(points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            Vec5 push{};
            // near receives the indices of the points within the target chord; i itself may be
            // among them and is skipped.
            tree.within(points[i], target, near);
            for (std::int32_t j : near) {
                if (static_cast<std::size_t>(j) == i) continue;
                Vec5 d;
                double c2 = 0;
                for (int k = 0; k < 5; ++k) {
                    d[k] = points[i][k] - points[j][k];
                    c2 += d[k] * d[k];
                }
                const double c = std::sqrt(c2);
                if (c < 1e-12) {
                    // Coincident points: separate them along a fixed axis by index order.
                    push[static_cast<std::size_t>(j) < i ? 0 : 1] += 0.5 * target;
                    continue;
                }
                // Each point of an overlapping pair takes half the overlap. With target 0.4 and
                // distance 0.3, the push f d has length 0.05 and points away from j; j gets the
                // opposite push in its own pass.
                const double f = 0.5 * (target - c) / c;
                for (int k = 0; k < 5; ++k) push[k] += f * d[k];
            }
            // The accumulated push is damped by this sweep's step.
            for (int k = 0; k < 5; ++k) shift[i][k] = step * push[k];
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            Vec5 p;
            for (int k = 0; k < 5; ++k) p[k] = points[i][k] + shift[i][k];
            // Renormalizing puts each moved point back on the unit sphere.
            points[i] = normalized5(p);
        }
        // progress is optional; it is given the sweep just finished and the total number of
        // sweeps.
        if (progress) progress(sweep, options.iterations);
    }
    return points;
}

GridQuality measure_grid(const std::vector<Vec5>& points, std::int32_t probes, std::uint64_t probe_seed) {
    GridQuality q;
    // An empty set leaves every field of q at its default.
    if (points.empty()) return q;
    KdTree5 tree(points);
    std::vector<double> nn;
    nn.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Looks up each point's nearest other point, passing its own index. A result with a
        // negative index adds no angle, so nn may be shorter than points.
        const auto best = tree.nearest(points[i], static_cast<std::int64_t>(i));
        if (best.index >= 0) nn.push_back(chord_to_deg(std::sqrt(best.distance2)));
    }
    if (!nn.empty()) {
        std::sort(nn.begin(), nn.end());
        q.min_nn = nn.front();
        q.max_nn = nn.back();
        const std::size_t m = nn.size() / 2;
        // Median of the sorted angles: with 4 angles it is the mean of the second and third, with
        // 5 it is the third.
        q.median_nn = nn.size() % 2 ? nn[m] : 0.5 * (nn[m - 1] + nn[m]);
    }
    double worst = 0;
    // The covering angle is the largest distance from a random probe to its nearest grid point. It
    // comes from a finite set of probes drawn from probe_seed, so it can fall short of the true
    // largest gap; zero probes give 0.
    for (const Vec5& p : random_sphere_points(probes, probe_seed))
        worst = std::max(worst, tree.nearest(p).distance2);
    q.covering = chord_to_deg(std::sqrt(worst));
    return q;
}

std::vector<StressState> states_of_points(const std::vector<Vec5>& points) {
    std::vector<StressState> states;
    states.reserve(points.size());
    // One state per point, in the same order as the points.
    for (const Vec5& p : points) states.push_back(stress_state_of_five_vector(p));
    return states;
}

namespace {
// Fixed-point text of v with `decimals` decimals; an azimuth that rounds to 360
// is written as 0 and a negative zero as zero.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    // A text made only of '-', '0' and '.' is a negative zero; for example, -0.0004 with 3
    // decimals prints as -0.000, so the sign is dropped.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}
std::string azimuth(double az) {
    std::string s = fixed(az, 3);
    // An azimuth such as 359.9996 prints as 360.000 and is written as 0.000, so azimuths stay
    // below 360.
    if (s == "360.000") s = "0.000";
    return s;
}
}  // namespace

// Writes sigma1's azimuth and plunge, then sigma3's, each with 3 decimals, and then phi with 4
// decimals, separated by single blanks.
std::string format_cgp_line(const StressState& s) {
    return azimuth(s.sigma1.az) + " " + fixed(s.sigma1.pl, 3) + " " + azimuth(s.sigma3.az) + " " +
           fixed(s.sigma3.pl, 3) + " " + fixed(s.phi, 4);
}

std::string format_cgp(const std::vector<StressState>& states) {
    // The count line comes first, and every line ends in CR LF.
    std::string text = std::to_string(states.size()) + "\r\n";
    text.reserve(states.size() * 40 + 16);
    for (const auto& s : states) text += format_cgp_line(s) + "\r\n";
    return text;
}

namespace {
// Splits a line into items separated by blanks, tabs and commas.
std::vector<std::string> items_of(const std::string& line) {
    std::vector<std::string> items;
    std::string cur;
    for (char c : line) {
        // A carriage return is also a separator, so a CR left at the end of a line makes no item.
        // Runs of separators give no empty items, so '1,,2' yields two items.
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!cur.empty()) items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) items.push_back(cur);
    return items;
}
bool to_double(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // Accepts an item only when the whole of it is a finite number, so '12x', 'nan' and 'inf' are
    // refused.
    return end != s.c_str() && *end == '\0' && std::isfinite(v);
}
}  // namespace

bool read_cgp(const std::string& path, std::vector<StressState>& states, std::string& error) {
    states.clear();
    std::ifstream in;
    std::string why;
    if (!common::open_for_reading(path, in, &why)) {
        error = path + ": cannot open the grid file (" + why + ")";
        return false;
    }
    std::string line;
    long line_no = 1;
    // Lines of at most common::kMaxLineLength characters: a damaged file is
    // reported, not read into memory without end.
    const auto too_long = [&] {
        error = path + ":" + std::to_string(line_no) + ": the line is longer than " +
                std::to_string(common::kMaxLineLength) + " characters";
        return false;
    };
    const common::LineRead first = common::read_text_line(in, line);
    if (first == common::LineRead::TooLong) return too_long();
    if (first == common::LineRead::EndOfFile) {
        error = path + ":1: missing count line";
        return false;
    }
    const auto head = items_of(line);
    double count = 0;
    // The count must be a whole number from 0 to 2147483647; '3.0' passes as 3, while '2.5' and
    // '-1' are refused.
    if (head.empty() || !to_double(head[0], count) || count < 0 || count != std::floor(count) ||
        count > 2147483647.0) {
        error = path + ":1: the count line does not hold a non-negative integer";
        return false;
    }
    const auto n = static_cast<std::int64_t>(count);
    // At most 1048576 states are reserved in advance, so a huge count in a short file does not
    // claim memory it will never fill.
    states.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, 1 << 20)));
    std::vector<double> values;
    while (static_cast<std::int64_t>(states.size()) < n) {
        values.clear();
        // A point's five values may be spread over several lines, and blank lines add none.
        while (values.size() < 5) {
            const common::LineRead r = common::read_text_line(in, line);
            if (r == common::LineRead::EndOfFile) {
                error = path + ":" + std::to_string(line_no + 1) + ": file ends before grid point " +
                        std::to_string(states.size() + 1);
                return false;
            }
            // line_no now counts the line just read, so the errors below name that line.
            ++line_no;
            if (r == common::LineRead::TooLong) return too_long();
            for (const auto& item : items_of(line)) {
                // Items after a point's fifth value on the same line are dropped, not carried over
                // to the next point.
                if (values.size() == 5) break;
                double v;
                if (!to_double(item, v)) {
                    error = path + ":" + std::to_string(line_no) + ": '" + item + "' is not a number";
                    return false;
                }
                values.push_back(v);
            }
        }
        // The values are taken in format_cgp_line's order, so a written grid reads back the same
        // apart from rounding.
        states.push_back({{values[0], values[1]}, {values[2], values[3]}, values[4]});
    }
    // Lines after the counted points are not read, and a count of 0 gives an empty list and
    // success.
    return true;
}

}  // namespace quillon::tools
