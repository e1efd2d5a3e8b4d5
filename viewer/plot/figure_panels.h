// The parts of a print figure page (figure_page.h): what the panels show, where their
// pieces lie, and the drawing of each panel.  Shared by the figure's source files only.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/plot/figure_density.h"
#include "viewer/plot/figure_page.h"
#include "viewer/plot/figure_style.h"

namespace quillon::viewer {

// What the panels show, computed once.
struct FigureScene {
    Selection selection;                 // the tadpoles (empty with density contours)
    std::optional<FigureStress> stress;
    // The data under the stress, misfit colours of the figure; for focal mechanisms only
    // the nodal plane of smaller misfit of each.  Without a stress, the data as loaded.
    FaultDataSet shownData;
    bool focal = false;
    int dataCount = 0;                   // data of the result (mechanisms for focal data)
    int explained = 0;                   // shown data within the misfit threshold
    std::vector<FaultDatum> modelPlanes; // tangent-lineation background under the stress
    std::array<VoteDensity, 2> density;  // density contours only
    std::vector<double> levels;          // contour levels, the same on both nets
    std::int64_t totalVotes = 0;
    int votedStates = 0;
};

// Small helpers the panels share.
// The solutions of the inputs (none when none were computed).
const std::vector<StressSolution>& figureSolutions(const FigureInputs& in);
// The misfit threshold of the run (0 when the result records none).
double figureThreshold(const FigureInputs& in);
// The data of a data set: its count, limited to the records it holds.
int figureDataCount(const FaultDataSet& data);
// `value` with `decimals` decimals and a point whatever the locale.
QString figureNumber(double value, int decimals);

// A key: its size in points and how to draw it with its top left corner at a point.
struct FigureKey {
    QSizeF size;
    std::function<void(QPainter&, QPointF)> draw;
};
// Places keys in rows no wider than `width` from `topLeft`, or in one column; returns
// their rectangles.  `extent` receives the size of the whole.
std::vector<QRectF> flowKeys(const std::vector<FigureKey>& keys, QPointF topLeft, double width, bool column,
                             QSizeF* extent);

// Panel heading: the panel's letter (when the page holds several panels), a title and
// lines under it.  Returns the height it takes.
double drawPanelHeading(QPainter& p, const QRectF& rect, const QString& letter, const QString& title,
                        const QStringList& lines);
double panelHeadingHeight(int lineCount);

// A north mark above a net: a tick and the letter N.
inline constexpr double kNorthMarkHeight = 14.0;
void drawNorthMark(QPainter& p, QPointF centre, double radius);
// The primitive circle.
void drawPrimitive(QPainter& p, QPointF centre, double radius);
// "Lower hemisphere, equal-area projection" or "... equal-angle projection".
QString projectionName(NetProjection projection);
// A point of a direction on a net at `centre` of `radius` (page points), folded into the
// lower hemisphere.
QPointF pageNetPoint(const Direction& d, NetProjection projection, QPointF centre, double radius);

struct NetsGeometry {
    QRectF rect;
    double headingHeight = 0.0;
    std::array<QPointF, 2> centre{};
    double radius = 0.0;
    QRectF keys;
    bool keysBeside = false;
    double keyScale = 0.0;   // the tadpoles' scale the tail key is sized for
};
struct DataGeometry {
    QRectF rect;
    double headingHeight = 0.0;
    QPointF centre;
    double radius = 0.0;
    QRectF keys;
    bool keysBeside = false;
    double noteWidth = 0.0;   // the width its note is wrapped to
};
struct MohrGeometry {
    QRectF rect;
    double headingHeight = 0.0;
    QPointF origin;       // page point of normal stress 0, shear stress 0
    double scale = 0.0;   // points per unit of stress
};
struct TableGeometry {
    QRectF rect;
    double fontSize = kFigureTextPt;
    std::vector<double> columnWidths;
    QStringList notes;     // wrapped
    QStringList caption;   // wrapped
    double height = 0.0;   // what it takes
};

struct FigureGeometry {
    bool ok = false;
    std::string problem;
    bool lettered = false;
    NetsGeometry nets;
    DataGeometry data;
    MohrGeometry mohr;
    TableGeometry table;
};

// Smallest nets, in points of radius, and Mohr diagram, in points per unit stress.
inline constexpr double kMinimumNetRadius = 20.0 * kPointsPerMm;
inline constexpr double kMinimumMohrScale = 55.0 * kPointsPerMm;

// Each panel's placement within its rectangle (radius or scale 0 when it does not fit)
// and its drawing.
NetsGeometry placeNetsPanel(const QRectF& rect, const FigureInputs& inputs, const FigureOptions& options,
                            const FigureScene& scene);
void drawNetsPanel(QPainter& p, const NetsGeometry& g, const QString& letter, const FigureInputs& inputs,
                   const FigureOptions& options, const FigureScene& scene);

DataGeometry placeDataPanel(const QRectF& rect, const FigureInputs& inputs, const FigureOptions& options,
                            const FigureScene& scene);
void drawDataPanel(QPainter& p, const DataGeometry& g, const QString& letter, const FigureInputs& inputs,
                   const FigureOptions& options, const FigureScene& scene);

MohrGeometry placeMohrPanel(const QRectF& rect, const FigureScene& scene);
void drawMohrPanel(QPainter& p, const MohrGeometry& g, const QString& letter, const FigureInputs& inputs,
                   const FigureScene& scene);

// The table's widths at its font size and the notes and caption wrapped to `width`.
TableGeometry placeTablePanel(const QRectF& rect, const FigureInputs& inputs, const FigureOptions& options,
                              const FigureScene& scene);
// The width the table's columns take, at the larger font size when it fits.
double tableColumnsWidth(const FigureInputs& inputs);
void drawTablePanel(QPainter& p, const TableGeometry& g, const QString& letter, const FigureInputs& inputs,
                    const FigureScene& scene);

}  // namespace quillon::viewer
