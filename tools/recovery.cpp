/*
 * Reads the vote section of a result file and turns the votes over grid points into figures
 * against known stress states. read_result_votes walks the file in a fixed order: a data count and
 * that many data lines, which are skipped, then the grid point count, the count of voted points,
 * the grid file name, and one "point votes" line per voted point. Each failing step is reported
 * with the file and line number. recovery_figures then totals the valid votes, picks the most
 * voted point, finds the known stress nearest to it, and gives each known stress's share of votes
 * within the radius.
 */
#include "tools/recovery.h"

#include <fstream>
#include <sstream>

#include "common/text_lines.h"

namespace quillon::tools {

namespace {

// The next line of a result, at most common::kMaxLineLength characters: a damaged
// file or a device without line ends is reported, not read into memory without end.
enum class Next { Line, End, TooLong };

// line_no advances only when a line was read, including an over-long one, so reports name that
// line; at end of file it keeps the last line's number.
Next next_line(std::istream& in, long& line_no, std::string& line) {
    const common::LineRead r = common::read_text_line(in, line);
    if (r == common::LineRead::EndOfFile) return Next::End;
    ++line_no;
    return r == common::LineRead::TooLong ? Next::TooLong : Next::Line;
}

}  // namespace

bool read_result_votes(const std::string& path, std::vector<GridVote>& votes, std::string& error) {
    votes.clear();
    std::ifstream in;
    std::string why;
    if (!common::open_for_reading(path, in, &why)) {
        error = path + ": cannot open the result file (" + why + ")";
        return false;
    }
    long line_no = 0;
    std::string line;
    // fail always returns false, so it can end a check as return fail(...) or stand on the right
    // side of ||.
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(line_no) + ": " + what;
        return false;
    };
    // Reads the next line into `line`; false (with the report) when there is none
    // or it is too long.
    auto read = [&](const char* missing) {
        switch (next_line(in, line_no, line)) {
        case Next::Line: return true;
        case Next::End: return fail(missing);
        case Next::TooLong:
            return fail("the line is longer than " + std::to_string(common::kMaxLineLength) + " characters");
        }
        return false;
    };
    auto read_count = [&](const char* what, long long& value) {
        if (!read(what)) return false;
        std::istringstream is(line);
        // Only a leading integer is read; anything after it on the line is ignored.
        return static_cast<bool>(is >> value) || fail(what);
    };
    long long n_data = 0, n_grid = 0, voted = 0;
    if (!read_count("expected the number of data", n_data)) return false;
    if (n_data < 0) return fail("expected the number of data");
    // The data lines are only counted past and are never examined.
    for (long long i = 0; i < n_data; ++i)
        if (!read("file ends inside the data lines")) return false;
    if (!read_count("expected the number of grid points", n_grid)) return false;
    if (n_grid < 0) return fail("expected the number of grid points");
    if (!read_count("expected the number of voted grid points", voted)) return false;
    // A result cannot have more voted points than grid points, and a negative count is rejected as
    // well.
    if (voted < 0 || voted > n_grid) return fail("expected the number of voted grid points");
    if (!read("expected the grid file name")) return false;
    for (long long i = 0; i < voted; ++i) {
        if (!read("file ends inside the vote lines")) return false;
        std::istringstream is(line);
        long long g = 0, v = 0;
        // Votes are capped at the int32 maximum and point numbers at n_grid, so the narrowing
        // casts below keep the values.
        if (!(is >> g >> v) || g < 1 || g > n_grid || v < 0 || v > 2147483647LL)
            return fail("expected a grid point number and its votes");
        votes.push_back({static_cast<std::int32_t>(g), static_cast<std::int32_t>(v)});
    }
    return true;
}

RecoveryFigures recovery_figures(const std::vector<StressState>& grid, const std::vector<GridVote>& votes,
                                 const std::vector<StressState>& known, double radius_deg) {
    RecoveryFigures f;
    f.share_near.assign(known.size(), 0.0);
    std::vector<Vec5> known5;
    for (const auto& k : known) known5.push_back(five_vector(k));
    std::vector<std::int64_t> near_votes(known.size(), 0);
    for (const GridVote& gv : votes) {
        if (gv.votes <= 0 || gv.state < 1 || gv.state > static_cast<std::int32_t>(grid.size())) continue;
        f.total_votes += gv.votes;
        // Ties go to the lower point number whatever the order of the votes, e.g. points 7 and 3
        // with 10 votes each give 3.
        if (gv.votes > f.top_votes || (gv.votes == f.top_votes && gv.state < f.top_state)) {
            f.top_votes = gv.votes;
            f.top_state = gv.state;
        }
        const Vec5 x = five_vector(grid[gv.state - 1]);
        for (std::size_t k = 0; k < known.size(); ++k)
            if (angle_between_deg(x, known5[k]) <= radius_deg) near_votes[k] += gv.votes;
    }
    if (f.top_state > 0) {
        const Vec5 x = five_vector(grid[f.top_state - 1]);
        for (std::size_t k = 0; k < known.size(); ++k) {
            const double d = angle_between_deg(x, known5[k]);
            // Strict less-than keeps the first known stress when two are equally near.
            if (d < f.top_distance_deg) {
                f.top_distance_deg = d;
                f.top_nearest = static_cast<std::int32_t>(k);
            }
        }
    }
    for (std::size_t k = 0; k < known.size(); ++k)
        f.share_near[k] = f.total_votes > 0 ? static_cast<double>(near_votes[k]) / f.total_votes : 0.0;
    return f;
}

}  // namespace quillon::tools
