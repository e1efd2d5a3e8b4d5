/*
 * Turns a FaultDataSet into the strings its window, its text files and the command line show, and
 * runs the misfit computation for a chosen stress. Every listing walks rows 1 to dataCount, which
 * caps data.count by the records actually held, so a count larger than the vector is never read
 * past. designateStress returns the per-row zero-shear flags that misfitListing and misfitTable
 * take, so it must run first for their ZSS cells to be right. misfitHistogram works from misfit
 * cell texts that are already formatted, not from the data.
 */
#include "viewer/model/data_listing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/identifiers_file.h"
#include "viewer/model/number_format.h"

namespace quillon::viewer {

namespace {

int dataCount(const FaultDataSet& data) {
    // Example: count 10 with 6 records gives 5; a negative count or an empty records vector gives
    // 0.
    return std::max(0, std::min<int>(data.count, int(data.records.size()) - 1));
}

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::string datumLabel(const FaultDataSet& data, int row) {
    // Focal mechanisms pair rows: odd rows are plane a and even rows plane b of mechanism (row +
    // 1) / 2, so row 3 gives "2a" and row 4 gives "2b".
    if (data.dataType == "s") return std::to_string((row + 1) / 2) + (row % 2 == 1 ? "a" : "b");
    return std::to_string(row);
}

std::string generalNumber(float value) {
    // Infinities and NaN go through formatFixed rather than to_chars, which would spell them "inf"
    // or "nan".
    if (!std::isfinite(value)) return formatFixed(value, 1, 0);
    char buf[32];
    // to_chars without a precision writes the shortest text that reads back as the same float,
    // well within 32 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string misfitCellText(float misfit, bool zeroShear) {
    return zeroShear ? kZeroShearText : formatFixed(misfit, 6, 1);
}

std::array<int, kHistogramBars> misfitHistogram(const std::vector<std::string>& misfitCells) {
    std::array<int, kHistogramBars> counts{};
    for (const std::string& cell : misfitCells) {
        if (cell.empty()) continue;
        // A ZSS cell goes to the last bar.
        int bar = kHistogramBars - 1;
        if (cell != kZeroShearText) {
            // Text that strtod cannot read gives 0 and lands in bar 0. Example: "45.3" gives
            // floor(4.53) = bar 4, while 175 and 180 both clamp to bar 17.
            const double m = std::strtod(cell.c_str(), nullptr);
            bar = std::clamp(static_cast<int>(std::floor(m / 10.0)), 0, kHistogramBars - 1);
        }
        ++counts[size_t(bar)];
    }
    return counts;
}

std::string selectedDatumText(const FaultDataSet& data, int row) {
    if (row < 1 || row > dataCount(data)) return {};
    const FaultDatum& d = data.records[size_t(row)];
    return std::to_string(row) + "  [ " + formatDecimals(d.normalStress, 2) + ", " +
           formatDecimals(d.shearStress, 2) + " ]";
}

std::vector<std::string> misfitFileLines(const FaultDataSet& data) {
    std::vector<std::string> lines;
    for (int i = 1; i <= dataCount(data); ++i) lines.push_back(formatFixed(data.records[size_t(i)].misfit, 5, 1));
    return lines;
}

std::vector<std::string> stressFileLines(const FaultDataSet& data) {
    std::vector<std::string> lines;
    for (int i = 1; i <= dataCount(data); ++i) {
        const FaultDatum& d = data.records[size_t(i)];
        lines.push_back(formatFixed(d.normalStress, 5, 3) + "  " + formatFixed(d.shearStress, 5, 3));
    }
    return lines;
}

std::vector<bool> designateStress(FaultDataSet& data, const StressState& stress) {
    data.stressDesignated = true;
    // Only sigma1, sigma3 and the stress ratio of the state build the tensor; the flag is set
    // whatever the misfits turn out to be.
    return data.computeMisfits(
        reducedStressTensor(stress.axis[Sigma1], stress.axis[Sigma3], stress.stressRatio));
}

std::vector<std::string> misfitListing(const FaultDataSet& data, const std::vector<bool>& zeroShear) {
    std::vector<std::string> lines;
    for (int i = 1; i <= dataCount(data); ++i) {
        const FaultDatum& d = data.records[size_t(i)];
        // When the zeroShear vector is shorter than the data, the missing rows count as carrying
        // shear.
        const bool zss = size_t(i) < zeroShear.size() && zeroShear[size_t(i)];
        lines.push_back(padLeft(datumLabel(data, i), 4) + "  " + formatDecimals(d.plane.az, 1, 5) + " " +
                        formatDecimals(d.plane.pl, 1, 4) + "  " + formatDecimals(d.slip.az, 1, 5) + " " +
                        formatDecimals(d.slip.pl, 1, 5) + "  " + (d.sense.empty() ? "-" : d.sense) + "  " +
                        padLeft(misfitCellText(d.misfit, zss), 5) + "  " + formatDecimals(d.normalStress, 3, 6) +
                        " " + formatDecimals(d.shearStress, 3, 6));
    }
    return lines;
}

std::vector<std::string> misfitTable(const FaultDataSet& data, const std::vector<bool>& zeroShear) {
    const bool focal = data.dataType == "s";
    std::vector<std::string> lines = {
        std::string(focal ? "datum,plane," : "datum,") +
        "dip_direction,dip,slip_trend,slip_plunge,sense,misfit,normal_stress,shear_stress" +
        (focal ? ",fits_better" : "")};
    const int n = dataCount(data);
    auto zss = [&](int i) { return size_t(i) < zeroShear.size() && zeroShear[size_t(i)]; };
    // A plane without shear stress neither fits nor opposes: 90 degrees.
    auto misfitOf = [&](int i) { return zss(i) ? double(kZeroShearMisfit) : double(data.records[size_t(i)].misfit); };
    for (int i = 1; i <= n; ++i) {
        const FaultDatum& d = data.records[size_t(i)];
        std::string row = csv_field(data.datumName(i)) + ",";
        if (focal) row += i % 2 == 1 ? "a," : "b,";
        row += formatDecimals(d.plane.az, 1) + "," + formatDecimals(d.plane.pl, 1) + "," +
               formatDecimals(d.slip.az, 1) + "," + formatDecimals(d.slip.pl, 1) + "," + csv_field(d.sense) + "," +
               (zss(i) ? std::string() : formatDecimals(d.misfit, 1)) + "," + formatDecimals(d.normalStress, 3) +
               "," + formatDecimals(d.shearStress, 3);
        if (focal) {
            // The mechanism's other plane; an odd last line stands alone and fits best.
            const int other = i % 2 == 1 ? i + 1 : i - 1;
            bool better = true;
            // Odd (a) rows win with <= and even (b) rows need a strict <, so exactly one plane of
            // a pair gets 1. Example: both misfits 30 give a = 1 and b = 0; a ZSS plane (90)
            // against 40 gives 0 for the ZSS plane.
            if (other <= n) better = i % 2 == 1 ? misfitOf(i) <= misfitOf(other) : misfitOf(i) < misfitOf(other);
            row += better ? ",1" : ",0";
        }
        lines.push_back(row);
    }
    return lines;
}

}  // namespace quillon::viewer
