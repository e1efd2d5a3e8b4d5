// The print figure of a result: one page holding up to four labelled panels,
//   nets   the sigma1 and sigma3 stereonets of the votes (tadpoles of the plot selection,
//          or contours of the vote density), each stress solution numbered on them with
//          its 95 % confidence cones, keys for Phi, the tails, the solutions and north;
//   data   the data stereonet under the leading solution or a given stress, with the
//          principal axes and the misfit colours in a legend;
//   mohr   the Mohr diagram of the data under that stress, with axes and ticks;
//   table  the solutions table as qlv4 --solutions prints it, with its notes, and a
//          caption block naming the data, the run, the grid, the votes and the program.
// Everything is drawn in points on a page of the chosen size; panels share the page in
// two rows (nets and data above, Mohr diagram and table below).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "viewer/analysis/stress_solutions.h"
#include "viewer/model/plot_selection.h"
#include "viewer/model/result_model.h"
#include "viewer/plot/fault_plot.h"
#include "viewer/plot/stress_plot.h"

class QPainter;

namespace quillon::viewer {

enum class FigurePanel { Nets, Data, Mohr, Table };

struct FigurePanels {
    bool nets = true;
    bool data = true;
    bool mohr = true;
    bool table = true;
    int count() const { return int(nets) + int(data) + int(mohr) + int(table); }
};
// "nets,data,mohr,table" or any of them, in any order, separated by commas; nothing
// (and `error`) for an unknown name, a repeated one or none.
std::optional<FigurePanels> parseFigurePanels(const std::string& text, std::string& error);

struct FigurePageSize {
    double widthMm = 297.0;
    double heightMm = 210.0;
    std::string name = "A4 landscape";   // as the caption names it
    QSizeF points() const;
};
// "a4" and "letter" (landscape, any case) or "WxHmm" with W and H in millimetres
// (50 to 2000 each); nothing and `error` otherwise.
std::optional<FigurePageSize> parseFigurePageSize(const std::string& text, std::string& error);

struct FigureOptions {
    FigurePageSize page;
    FigurePanels panels;
    NetProjection projection = NetProjection::EqualArea;
    bool density = false;           // vote density contours instead of tadpoles
    bool tangentLineation = false;  // data as the tangent-lineation diagram
};

// What the result file says of its run beyond the votes.
struct FigureRunDetails {
    std::string dataFile;       // the "Data = " line's file name
    std::string started;        // the "Job Start = " date and time; empty when absent
    double misfitThreshold = 0.0;
    int k = 0;                  // 0 when unknown
};
// Reads those lines of the result at `path` (missing ones stay empty or 0).
FigureRunDetails readFigureRunDetails(const std::string& path);

struct FigureInputs {
    // The loaded result with its grid and vote spread; the figure's selection sets its
    // plot counts, as a Draw does.
    ResultModel* model = nullptr;
    const FaultDataSet* data = nullptr;   // as loaded, senses reduced
    PlotSettings settings;                // ef, df, stress-ratio bounds
    PlotStyle style;                      // Phi colours, tails, head size
    // The stress solutions, or null when none were computed (then nothing is marked on
    // the nets, the table panel says so, and the data need `stress`).
    const SolutionsOutcome* solutions = nullptr;
    SolutionOptions solutionOptions;      // their resamples and seed, for the notes
    // The stress the data and Mohr panels are drawn under, and how the page names it
    // ("the given stress", "the designated stress"); without it, the leading solution.
    std::optional<StressState> stress;
    std::string stressName = "the given stress";
    FigureRunDetails run;
    std::string programVersion;
    std::string drawnOn;                  // the date the figure is drawn, yyyy-mm-dd
};

// The stress the data and Mohr panels show and how the page names it.
struct FigureStress {
    StressState state;
    std::string name;   // "solution 1" or "the given stress"
};

// Whether the chosen panels need the stress solutions: the nets mark them, the table
// lists them, and the data and Mohr panels fall back on the leading one without a
// given stress.
bool figureNeedsSolutions(const FigurePanels& panels, bool haveStress);

// The program's version, as the caption names it.
std::string figureProgramVersion();
// Today's date as yyyy-mm-dd, or that of SOURCE_DATE_EPOCH (seconds since 1970, UTC)
// when it is set, so that a build can make the same figures twice.
std::string figureDrawingDate();

struct FigureScene;
struct FigureGeometry;

// One page: what its panels show, computed once from the inputs (the tadpole
// selection, the data under the stress, the vote densities), and where everything
// lies.  The inputs must outlive the page.
class FigurePage {
public:
    FigurePage(const FigureInputs& inputs, const FigureOptions& options);
    ~FigurePage();
    FigurePage(const FigurePage&) = delete;
    FigurePage& operator=(const FigurePage&) = delete;

    // False, with a message naming the page size and what the panels need, when the
    // page is too small for the chosen panels.
    bool fits() const;
    const std::string& problem() const;
    QSizeF sizeInPoints() const;
    // Tadpoles the nets draw (0 for density contours or without the nets panel); a
    // vector file holds each of them.
    std::int64_t symbolCount() const;
    // The stress of the data and Mohr panels; nothing when there is none.
    std::optional<FigureStress> stress() const;
    // The panels' rectangles on the page (empty when not chosen), in points.
    QRectF panelRect(FigurePanel panel) const;
    // The page point of a direction on the sigma1 (net 0) or sigma3 (net 1) net, or on
    // the data net (net 2); folded into the lower hemisphere.
    QPointF netPoint(int net, const Direction& direction) const;
    // The radius of those nets, in points.
    double netRadius(int net) const;

    // Draws the page on a painter whose unit is the point, origin top left.
    void draw(QPainter& p) const;

private:
    const FigureInputs& inputs_;
    FigureOptions options_;
    std::unique_ptr<FigureScene> scene_;
    std::unique_ptr<FigureGeometry> geometry_;
};

}  // namespace quillon::viewer
