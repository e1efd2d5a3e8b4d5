/*
 * Writes the grid states of a selection to a coordinate file, one line per state repeated as many
 * times as the selection counts it. coordinateLine formats a state either as six tensor components
 * or as axis angles with the stress ratio. writeCoordinateFile refuses selections that are too
 * large and outputs that name an input, then streams the lines through OutputFile in blocks.
 * saveCoordinates first builds the selection from the plot settings.
 */
#include "viewer/model/coordinates.h"

#include "viewer/geometry/rounding.h"
#include "viewer/model/number_format.h"
#include "viewer/model/output_file.h"
#include "viewer/model/stress_statistics.h"

namespace quillon::viewer {

// For kReducedTensors the six upper-triangle entries are written in the order xx, xy, xz, yy, yz,
// zz, each through formatFixed. Otherwise the sigma1 and sigma3 azimuths and plunges are rounded
// to whole degrees, followed by the ratio.
std::string coordinateLine(const GridPoint& p, int kind) {
    std::string line;
    if (kind == kReducedTensors) {
        const Matrix3 T = tensorForDistance(p.axis[Sigma1], p.axis[Sigma3], p.stressRatio);
        const float c[6] = {T.a[0][0], T.a[0][1], T.a[0][2], T.a[1][1], T.a[1][2], T.a[2][2]};
        for (int i = 0; i < 6; ++i) {
            if (i) line += ' ';
            line += formatFixed(c[i], 7, 5);
        }
    } else {
        line = std::to_string(roundToInt(p.axis[Sigma1].az)) + ' ' + std::to_string(roundToInt(p.axis[Sigma1].pl)) +
               ' ' + std::to_string(roundToInt(p.axis[Sigma3].az)) + ' ' +
               std::to_string(roundToInt(p.axis[Sigma3].pl)) + ' ' + formatDecimals(p.stressRatio, 4, 6);
    }
    return line;
}

SaveOutcome writeCoordinateFile(const std::string& path, const ResultModel& model,
                                const Selection& selection, int kind) {
    const std::string failure = "File " + path + " cannot be written.";
    // A selection that is too large is refused before any file is opened.
    if (selection.symbolCount > kMaxCoordinateLines)
        return SaveOutcome{false, failure + "\r\nThe selection holds " + std::to_string(selection.symbolCount) +
                                      " symbols, more than the " + std::to_string(kMaxCoordinateLines) +
                                      " lines a coordinate file is given; raise the enhance factor."};
    if (const auto input = model.inputSameAs(path))
        return SaveOutcome{false, failure + "\r\nIt is the input file " + *input + "; nothing was written."};

    // Whole or not at all (a pipe or device in place), in blocks: up to 10 000 000
    // lines are not held in memory at once.
    common::OutputFile out;
    const auto failed = [&] { return SaveOutcome{false, failure + "\r\n" + out.error()}; };
    if (!out.open(path, kOutputTag)) return failed();
    // Lines are collected until the block reaches 65536 bytes and are then written, so memory
    // holds about one block at a time.
    constexpr std::size_t kBlock = 1 << 16;
    std::string block;
    for (const SelectedState& s : selection.states) {
        // Each state's line is formatted once and repeated `count` times; a count of 0 adds
        // nothing. The at() call throws on an index outside the grid.
        const std::string line = coordinateLine(model.gridPoints.at(s.index), kind) + "\r\n";
        for (std::int32_t copy = 0; copy < s.count; ++copy) {
            block += line;
            if (block.size() >= kBlock) {
                if (!out.write(block)) return failed();
                block.clear();
            }
        }
    }
    // The last, partial block is written even when empty, and the file is committed only after
    // that.
    if (!out.write(block) || !out.commit()) return failed();
    return SaveOutcome{true, {}};
}

SaveOutcome saveCoordinates(ResultModel& model, const PlotSettings& settings, int kind,
                            const std::string& path) {
    const Selection sel = selectStates(model, settings);
    // An empty selection is reported before any file is opened.
    if (sel.empty()) return SaveOutcome{false, "No data loaded."};
    return writeCoordinateFile(path, model, sel, kind);
}

}  // namespace quillon::viewer
