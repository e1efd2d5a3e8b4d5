// The nets panel of the print figure: the sigma1 and sigma3 nets of the votes, as the
// plot's tadpoles or as contours of the vote density, the stress solutions numbered on
// them with their 95 % confidence cones, and the keys.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "viewer/geometry/rounding.h"
#include "viewer/model/number_format.h"
#include "viewer/plot/figure_panels.h"

namespace quillon::viewer {

namespace {

// Centre distance of the two nets in radii: the canvas's 1000 units over its radius of
// 450, so that one transform maps the plot's tadpoles onto both nets.
constexpr double kNetSpacing = 1000.0 / 450.0;
// The solution axis dot's radius; rankLabelPoint also uses it as the smallest reach of a number
// from its axis.
constexpr double kDotRadius = 2.6;     // points
// The radius of the white disc behind each solution number.
constexpr double kLabelRadius = 4.8;
// Fill of the density bands, light to dark (a sequential scale that reads the same in
// the common colour-vision deficiencies and in gray).
const QColor kDensityColors[8] = {QColor(237, 248, 177), QColor(199, 233, 180), QColor(127, 205, 187),
                                  QColor(65, 182, 196),  QColor(29, 145, 192),  QColor(34, 94, 168),
                                  QColor(37, 52, 148),   QColor(8, 29, 88)};


// n levels are spread over the eight colours by rounding level*7/(n-1), so 4 levels use indices 0,
// 2, 5 and 7. A single level takes index 3.
QColor densityColor(std::size_t level, std::size_t levels) {
    // The levels spread over the whole scale, the lightest for the lowest.
    if (levels <= 1) return kDensityColors[3];
    return kDensityColors[(level * 7 + (levels - 1) / 2) / (levels - 1)];
}

// An axis counts as unresolved only when bootstrap resamples exist; without them the flags are
// ignored. Axis 0 reads sigma1's flag and any other value reads sigma3's.
bool axisUnresolved(const StressSolution& s, int axis) {
    return s.uncertainty.resamples > 0 && (axis == 0 ? s.uncertainty.sigma1Unresolved : s.uncertainty.sigma3Unresolved);
}

// A zero half-angle means no cone is drawn, either because there are no resamples or because the
// axis is unresolved.
double coneHalfAngle(const StressSolution& s, int axis) {
    if (s.uncertainty.resamples == 0 || axisUnresolved(s, axis)) return 0.0;
    return axis == 0 ? s.uncertainty.sigma1HalfAngle : s.uncertainty.sigma3HalfAngle;
}

// A solution's axis: a black dot on a white ring, or a hollow one when the axis is
// unresolved.
void drawAxisDot(QPainter& p, QPointF at, bool hollow) {
    p.save();
    // A solid dot is black with a white ring; a hollow dot is white with a thinner black ring.
    p.setPen(QPen(hollow ? QColor(Qt::black) : QColor(Qt::white), hollow ? 0.9 : 1.0));
    p.setBrush(hollow ? QColor(Qt::white) : QColor(Qt::black));
    p.drawEllipse(at, kDotRadius, kDotRadius);
    p.restore();
}

// A solution's number in a small white disc.
void drawRankLabel(QPainter& p, QPointF at, int rank) {
    p.save();
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(at, kLabelRadius, kLabelRadius);
    p.restore();
    drawFigureText(p, QString::number(rank), at, kFigureSmallPt, Qt::AlignHCenter | Qt::AlignVCenter, true);
}

// The cone of half-angle `halfAngle` about `axis` as lines on the net: a small circle,
// its upper-hemisphere part taken to the opposite side (axes are lines).
std::vector<QPolygonF> coneOutline(const Direction& axis, double halfAngle, NetProjection projection, QPointF centre,
                                   double radius) {
    std::vector<QPolygonF> pieces;
    // a is the axis as a unit vector, with x East, y North and z negative downward.
    const double az = axis.az * kDegToRad, pl = axis.pl * kDegToRad;
    const double a[3] = {std::cos(pl) * std::sin(az), std::cos(pl) * std::cos(az), -std::sin(pl)};
    // Two unit vectors across the axis.
    double u[3] = {std::cos(az), -std::sin(az), 0.0};   // horizontal, at right angles to the trend
    // v is the cross product a × u, so u and v both lie at right angles to the axis and span the
    // plane across it.
    double v[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
    const double c = std::cos(halfAngle * kDegToRad), s = std::sin(halfAngle * kDegToRad);
    QPolygonF piece;
    int side = 0;
    // Steps of 2 degrees go once around the cone, giving 181 points with the last repeating the
    // first. Each w lies halfAngle away from a.
    for (int k = 0; k <= 360; k += 2) {
        const double t = k * kDegToRad;
        double w[3];
        for (int i = 0; i < 3; ++i) w[i] = c * a[i] + s * (std::cos(t) * u[i] + std::sin(t) * v[i]);
        const int up = w[2] > 0.0 ? 1 : -1;
        // When the circle passes from one hemisphere to the other the current piece is closed. Its
        // continuation appears on the far side of the net, so joining the two would draw a line
        // across the net.
        if (side != 0 && up != side && !piece.isEmpty()) {
            pieces.push_back(piece);
            piece.clear();
        }
        side = up;
        // The point's downward end is used: the vector is negated when z is positive, so the
        // plunge taken from asin(-z) is never negative.
        const double x = w[0] * -up, y = w[1] * -up, z = w[2] * -up;   // the downward end
        const Direction d{float(std::atan2(x, y) * kRadToDeg),
                          float(std::asin(std::clamp(-z, -1.0, 1.0)) * kRadToDeg)};
        piece << pageNetPoint(d, projection, centre, radius);
    }
    if (!piece.isEmpty()) pieces.push_back(piece);
    return pieces;
}

// Each piece is stroked twice, first with a 2.4-point white halo and then with a 0.9-point black
// line. This keeps the outline visible over the symbols beneath it.
void drawCone(QPainter& p, const std::vector<QPolygonF>& pieces) {
    p.save();
    p.setBrush(Qt::NoBrush);
    QPen halo(Qt::white, 2.4);
    halo.setCapStyle(Qt::RoundCap);
    halo.setJoinStyle(Qt::RoundJoin);
    QPen line(Qt::black, 0.9);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    for (const QPen& pen : {halo, line}) {
        p.setPen(pen);
        for (const QPolygonF& piece : pieces) p.drawPolyline(piece);
    }
    p.restore();
}

// Where a solution's number goes: beside its axis, clear of its cone, on the first
// diagonal (up right, up left, down right, down left) that keeps it within the net.
QPointF rankLabelPoint(const StressSolution& s, int net, NetProjection projection, QPointF centre, double radius) {
    const QPointF axis = pageNetPoint(s.refined.axis[net], projection, centre, radius);
    // reach becomes the farthest the cone extends from the dot, and never less than the dot's
    // radius.
    double reach = kDotRadius;
    if (const double cone = coneHalfAngle(s, net); cone > 0.0)
        for (const QPolygonF& piece : coneOutline(s.refined.axis[net], cone, projection, centre, radius))
            for (const QPointF& q : piece) {
                const double d = std::hypot(q.x() - axis.x(), q.y() - axis.y());
                // Pieces across the net (the cone's far side beyond the primitive) are not its reach.
                if (d < radius) reach = std::max(reach, d);
            }
    // The number clears the cone but is never pushed more than a quarter radius out; the label
    // radius and 1.5 points are added on top. A reach of 10 on a 100-point net gives 16.3. The
    // division by √2 below makes the diagonal step that long.
    const double offset = std::min(reach, 0.25 * radius) + kLabelRadius + 1.5;
    const QPointF diagonals[4] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const QPointF& d : diagonals) {
        const QPointF at = axis + d * (offset / std::sqrt(2.0));
        // The first diagonal that keeps the number's disc wholly inside the primitive wins. If
        // none does, up right is used anyway.
        if (std::hypot(at.x() - centre.x(), at.y() - centre.y()) <= radius - kLabelRadius) return at;
    }
    return axis + diagonals[0] * (offset / std::sqrt(2.0));
}

FigureKey phiKey(const FigureInputs& in) {
    const double box = 10.0, boxHeight = 8.0, line = kFigureSmallPt * 1.3;
    const QString title = QString::fromUtf8("Stress ratio Φ = (σ₂ − σ₃)/(σ₁ − σ₃)");
    // Bounded means the selected classes are not the full range 0 to 10. Only then is the note
    // line drawn and counted in the key's height.
    const bool bounded = in.settings.srLo > 0 || in.settings.srUp < 10;
    const QString note = QString::fromUtf8("plotted: Φ classes %1 to %2")
                             .arg(figureNumber(in.settings.srLo / 10.0, 1), figureNumber(in.settings.srUp / 10.0, 1));
    FigureKey key;
    // The width is the largest of the title, eleven class cells plus 6 points, and the note when
    // it is shown.
    key.size = QSizeF(std::max({figureTextWidth(title, kFigureSmallPt), 11 * box + 6.0,
                                bounded ? figureTextWidth(note, kFigureSmallPt) : 0.0}),
                      line + boxHeight + 2.0 + line + (bounded ? line : 0.0));
    // `in` is captured by reference for the bounds and class colours, so the key must be drawn
    // while those inputs still exist.
    key.draw = [=, &in](QPainter& p, QPointF at) {
        drawFigureText(p, title, at, kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        const double y = at.y() + line;
        p.save();
        for (int k = 0; k <= 10; ++k) {
            const QRectF cell(at.x() + k * box, y, box, boxHeight);
            // Class k stands for Φ = k/10. Classes outside the bounds are drawn white and struck
            // through.
            const bool shown = k >= in.settings.srLo && k <= in.settings.srUp;
            p.setPen(QPen(Qt::black, kFigureThinPt));
            p.setBrush(shown ? toQColor(in.style.colors[size_t(k)]) : QColor(Qt::white));
            p.drawRect(cell);
            if (!shown) p.drawLine(cell.bottomLeft(), cell.topRight());
        }
        p.restore();
        for (int k = 0; k <= 10; k += 2)
            drawFigureText(p, k == 0 ? "0" : k == 10 ? "1" : figureNumber(k / 10.0, 1),
                           QPointF(at.x() + (k + 0.5) * box, y + boxHeight + 2.0), kFigureSmallPt,
                           Qt::AlignHCenter | Qt::AlignTop);
        if (bounded) drawFigureText(p, note, QPointF(at.x(), y + boxHeight + 2.0 + line), kFigureSmallPt,
                                    Qt::AlignLeft | Qt::AlignTop);
    };
    return key;
}

// The tail key, its tadpoles drawn at `scale` (that of the nets) in a key sized for
// tadpoles at `sizeScale` (at least `scale`), so that its size is known before the nets are.
FigureKey tailKey(const FigureInputs& in, double scale, double sizeScale) {
    const double line = kFigureSmallPt * 1.3;
    const QString titles[2] = {"Tail: to the trend of the other axis,", "shorter as that axis plunges"};
    const int plunges[4] = {0, 30, 60, 90};
    // The head is drawn at the nets' scale, but its room is reserved at sizeScale, which is at
    // least scale. The tadpoles therefore fit inside the size measured beforehand.
    const double head = in.style.headSize * scale;
    const double itemWidth =
        std::max(figureTextWidth("90°", kFigureSmallPt), (kTailBaseLength * 1.2 + in.style.headSize) * sizeScale) + 10.0;
    const double room = in.style.headSize * sizeScale;
    FigureKey key;
    key.size = QSizeF(std::max({figureTextWidth(titles[0], kFigureSmallPt), figureTextWidth(titles[1], kFigureSmallPt),
                                4 * itemWidth}),
                      2.0 * line + 2.0 * room + 4.0 + line);
    key.draw = [=, &in](QPainter& p, QPointF at) {
        drawFigureText(p, titles[0], at, kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        drawFigureText(p, titles[1], at + QPointF(0, line), kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        const double y = at.y() + 2.0 * line + room + 1.0;
        for (int k = 0; k < 4; ++k) {
            const double x = at.x() + k * itemWidth + head;
            // In canvas units, as the nets draw their tadpoles: a tail to the east.
            const int length = roundToInt((1.0 - plunges[k] / 90.0) * kTailBaseLength + kTailBaseLength / 5);
            p.save();
            p.translate(x, y);
            p.scale(scale, scale);
            drawTadpole(p, CanvasPoint{0, 0}, toQColor(kNetGray), CanvasPoint{length, 0}, in.style.headSize);
            p.restore();
            drawFigureText(p, QString::number(plunges[k]) + QString::fromUtf8("°"), QPointF(x - head, y + room + 3.0),
                           kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        }
    };
    return key;
}

FigureKey densityKey(const FigureScene& scene) {
    const double box = 10.0, boxHeight = 8.0, line = kFigureSmallPt * 1.3;
    const QString title = "Vote density, in multiples of the uniform density";
    const std::vector<double> levels = scene.levels;
    double width = 0.0;
    for (double level : levels) width += box + 3.0 + figureTextWidth(QString::fromUtf8("≥ %1").arg(level), kFigureSmallPt) + 8.0;
    // This is the angle at which the kernel exp(kappa (cos - 1)) falls to half its peak: cos = 1 -
    // ln 2/kappa, which is about 9.5° for kappa 50.
    const double halfWidth = std::acos(1.0 - std::log(2.0) / kDensityKappa) * kRadToDeg;
    // The two peaks are read from scene.density[0] and scene.density[1], one per net.
    const QString peak = QString::fromUtf8("peak %1 (σ₁), %2 (σ₃); kernel κ = %3, half-width %4°")
                             .arg(figureNumber(scene.density[0].maximum, 1), figureNumber(scene.density[1].maximum, 1))
                             .arg(kDensityKappa, 0, 'f', 0)
                             .arg(figureNumber(halfWidth, 1));
    FigureKey key;
    key.size = QSizeF(std::max({figureTextWidth(title, kFigureSmallPt), width, figureTextWidth(peak, kFigureSmallPt)}),
                      3.0 * line + 2.0);
    key.draw = [=](QPainter& p, QPointF at) {
        drawFigureText(p, title, at, kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        double x = at.x();
        const double y = at.y() + line;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            p.save();
            p.setPen(QPen(QColor(60, 60, 60), kFigureThinPt));
            p.setBrush(densityColor(k, levels.size()));
            p.drawRect(QRectF(x, y, box, boxHeight));
            p.restore();
            const QString label = QString::fromUtf8("≥ %1").arg(levels[k]);
            drawFigureText(p, label, QPointF(x + box + 3.0, y + boxHeight / 2.0), kFigureSmallPt,
                           Qt::AlignLeft | Qt::AlignVCenter);
            x += box + 3.0 + figureTextWidth(label, kFigureSmallPt) + 8.0;
        }
        drawFigureText(p, peak, QPointF(at.x(), y + line + 2.0), kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
    };
    return key;
}

FigureKey solutionsKey(const FigureInputs& in) {
    // Each row is tall enough for a number disc plus 3 points, even when that exceeds a text line.
    const double line = std::max(kFigureSmallPt * 1.3, 2.0 * kLabelRadius + 3.0);
    const std::vector<StressSolution>& solutions = figureSolutions(in);
    bool unresolved = false;
    // Only axes 0 and 1 of each solution are checked. Any unresolved axis adds the third row.
    for (const StressSolution& s : solutions) unresolved = unresolved || axisUnresolved(s, 0) || axisUnresolved(s, 1);
    // The resample count shown is the first solution's.
    const int resamples = solutions.empty() ? 0 : solutions.front().uncertainty.resamples;
    QStringList texts;
    texts << (solutions.size() == 1 ? "Axis of stress solution 1, estimated off the grid"
                                    : "Axes of the stress solutions, numbered by the data each explains alone");
    texts << (resamples > 0 ? QString("95 % confidence cone of the axis (%1 bootstrap resamples)").arg(resamples)
                            : QString("No confidence cones: no bootstrap resamples"));
    if (unresolved) texts << "Axis unresolved: the data leave it free (no cone)";
    double width = 0.0;
    for (const QString& t : texts) width = std::max(width, figureTextWidth(t, kFigureSmallPt));
    // The text column starts after room for a dot and a number disc placed side by side.
    const double indent = 4.0 * kLabelRadius + 8.0;
    FigureKey key;
    key.size = QSizeF(indent + width, texts.size() * line);
    key.draw = [=](QPainter& p, QPointF at) {
        for (int k = 0; k < int(texts.size()); ++k) {
            const QPointF symbol(at.x() + kDotRadius + 1.0, at.y() + (k + 0.5) * line);
            if (k == 0) {
                drawAxisDot(p, symbol, false);
                drawRankLabel(p, symbol + QPointF(kDotRadius + kLabelRadius + 3.0, 0.0), 1);
            }
            // The sample cone is a 36-sided ring of 1.6 label radii with a dot at its centre. It
            // is drawn only when resamples exist, matching that row's text.
            if (k == 1 && resamples > 0) {
                const QPointF middle = symbol + QPointF(kLabelRadius, 0.0);
                QPolygonF ring;
                for (int a = 0; a <= 360; a += 10)
                    ring << middle + 1.6 * kLabelRadius * QPointF(std::cos(a * kDegToRad), std::sin(a * kDegToRad));
                drawCone(p, {ring});
                drawAxisDot(p, middle, false);
            }
            // Row 2 exists only when some axis is unresolved, so the hollow dot stands beside that
            // line.
            if (k == 2) drawAxisDot(p, symbol, true);
            drawFigureText(p, texts[k], QPointF(at.x() + indent, symbol.y()), kFigureSmallPt,
                           Qt::AlignLeft | Qt::AlignVCenter);
        }
    };
    return key;
}

std::vector<FigureKey> netsKeys(const FigureInputs& in, const FigureOptions& o, const FigureScene& scene,
                                double scale, double sizeScale) {
    std::vector<FigureKey> keys;
    // Density mode gets the density key. Tadpole mode gets the Φ key, plus the tail key when tails
    // are drawn. The solutions key follows in both modes when there are solutions.
    if (o.density) {
        keys.push_back(densityKey(scene));
    } else {
        keys.push_back(phiKey(in));
        if (in.style.drawTail) keys.push_back(tailKey(in, scale, sizeScale));
    }
    if (!figureSolutions(in).empty()) keys.push_back(solutionsKey(in));
    return keys;
}

QStringList headingLines(const FigureInputs& in, const FigureOptions& o, const FigureScene& scene) {
    // ", k = n" is appended only when k is positive.
    const std::string k = in.run.k > 0 ? ", k = " + std::to_string(in.run.k) : std::string();
    const double threshold = figureThreshold(in);
    QStringList lines;
    const QString thresholdText = threshold > 0.0 ? QString::fromUtf8(", misfit threshold %1°").arg(figureNumber(threshold, 0))
                                                  : QString();
    lines << QString("%1 %2%3%4; %5 votes on %6 of %7 grid states")
                 .arg(scene.dataCount)
                 .arg(scene.focal ? "focal mechanisms" : "fault-slip data")
                 .arg(QString::fromStdString(k), thresholdText)
                 .arg(scene.totalVotes)
                 .arg(scene.votedStates)
                 .arg(in.model->gridCount);
    if (o.density) {
        QStringList levels;
        for (double level : scene.levels) levels << QString::number(level);
        lines << (levels.isEmpty() ? QString("Density of the voted axes: no votes within the stress-ratio bounds")
                                   : QString("Density of the voted axes: contours at %1 times the uniform density")
                                         .arg(levels.join(", ")));
    } else {
        // Votes per tadpole are the enhance factor times voteSd, never below 1. The number is
        // shown with two decimals under 10 and one decimal otherwise.
        const double perSymbol = std::max(1.0, double(in.settings.ef) * double(in.model->voteSd));
        lines << QString::fromUtf8("Tadpoles: one per %1 votes (enhance factor %2, dispersion %3); %4 symbols")
                     .arg(figureNumber(perSymbol, perSymbol < 10.0 ? 2 : 1))
                     .arg(in.settings.ef)
                     .arg(in.settings.df)
                     .arg(scene.selection.symbolCount);
    }
    return lines;
}

// The nets' room in a block of `width` x `height` points.
double netRadiusFor(double width, double height) {
    // Two nets side by side need the centre spacing plus a radius at each outer edge, about 4.22
    // radii wide, and 2 radii high. A block of 420 by 150 points gives min(99.5, 75) = 75.
    return std::max(0.0, std::min(width / (kNetSpacing + 2.0), height / 2.0));
}

void drawDensity(QPainter& p, const VoteDensity& density, const std::vector<double>& levels, QPointF centre,
                 double radius) {
    p.save();
    // The levels ascend, and each higher level's region lies inside the lower ones. Painting in
    // order therefore leaves the darker bands on top.
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const QPainterPath region = densityRegion(density, levels[k], centre, radius);
        p.setPen(QPen(QColor(60, 60, 60), kFigureThinPt));
        p.setBrush(densityColor(k, levels.size()));
        p.drawPath(region);
    }
    p.restore();
}

}  // namespace

NetsGeometry placeNetsPanel(const QRectF& rect, const FigureInputs& in, const FigureOptions& o,
                            const FigureScene& scene) {
    NetsGeometry best;
    best.rect = rect;
    // Room is left for two heading lines, the number headingLines always returns.
    best.headingHeight = panelHeadingHeight(2);
    const double label = kFigureSmallPt * 1.3 + 4.0;   // the projection's name under the nets
    const double top = best.headingHeight + kNorthMarkHeight;
    // The keys are sized for the largest nets the panel could hold, so that their size
    // does not depend on the nets placed beside or above them.
    best.keyScale = netRadiusFor(rect.width(), rect.height() - top - label) / 450.0;
    // The keys are built once, with keyScale as both the drawing scale and the size scale, and
    // both layouts are measured with them.
    const std::vector<FigureKey> keys = netsKeys(in, o, scene, best.keyScale, best.keyScale);
    for (const bool beside : {false, true}) {
        {
            QSizeF extent;
            double radius = 0.0;
            if (beside) {
                // Here flowKeys only measures the keys; `extent` receives their size.
                flowKeys(keys, QPointF(0, 0), 0.0, true, &extent);
                radius = netRadiusFor(rect.width() - extent.width() - 12.0, rect.height() - top - label);
                // Keys taller than the panel below its heading rule out the beside layout.
                if (extent.height() > rect.height() - best.headingHeight) radius = 0.0;
            } else {
                flowKeys(keys, QPointF(0, 0), rect.width(), false, &extent);
                radius = netRadiusFor(rect.width(), rect.height() - top - label - extent.height() - 6.0);
                // Keys wider than the panel rule out the below layout; the 0.5 points allow for
                // rounding.
                if (extent.width() > rect.width() + 0.5) radius = 0.0;
            }
            // The comparison is strict, so on a tie the keys-below layout, tried first, is kept.
            if (radius > best.radius) {
                const double netsWidth = (kNetSpacing + 2.0) * radius;
                const double left = beside ? rect.left() : rect.left() + (rect.width() - netsWidth) / 2.0;
                best.radius = radius;
                best.keysBeside = beside;
                best.centre[0] = QPointF(left + radius, rect.top() + top + radius);
                // The second net sits kNetSpacing radii to the right of the first, on the same
                // line.
                best.centre[1] = best.centre[0] + QPointF(kNetSpacing * radius, 0.0);
                best.keys = beside ? QRectF(left + netsWidth + 12.0, rect.top() + best.headingHeight, extent.width(),
                                            extent.height())
                                   : QRectF(rect.left(), best.centre[0].y() + radius + label + 6.0, rect.width(),
                                            extent.height());
            }
        }
    }
    return best;
}

void drawNetsPanel(QPainter& p, const NetsGeometry& g, const QString& letter, const FigureInputs& in,
                   const FigureOptions& o, const FigureScene& scene) {
    drawPanelHeading(p, g.rect, letter, "Votes of the grid stress states", headingLines(in, o, scene));
    // Page points per canvas unit, taking the canvas net's radius as 450.
    const double scale = g.radius / 450.0;
    // Density mode fills both nets. In tadpole mode nothing is drawn when the selection is empty.
    if (o.density) {
        for (int net = 0; net < 2; ++net)
            drawDensity(p, scene.density[size_t(net)], scene.levels, g.centre[size_t(net)], g.radius);
    } else if (!scene.selection.empty()) {
        // The plot's own tadpoles, with the plot's jitter: the canvas's nets laid on these.
        p.save();
        // Maps canvas net 0's centre onto the first net's page centre. Because of kNetSpacing, the
        // same transform lays canvas net 1 onto the second net.
        p.translate(g.centre[0]);
        p.scale(scale, scale);
        p.translate(-kNets[0].cx, -kNets[0].cy);
        // Equal-area nets use projectAxis. Equal-angle nets project each direction onto the centre
        // and radius of the canvas net it is drawn on.
        const AxisProjector project = o.projection == NetProjection::EqualArea
                                          ? AxisProjector(projectAxis)
                                          : AxisProjector([](const Direction& d, int net) {
                                                return projectEqualAngle(d, kNets[net].cx, kNets[net].cy, kNets[net].R);
                                            });
        drawStateSymbols(p, *in.model, scene.selection, in.settings.df, in.style, project);
        p.restore();
    }
    const QString names[2] = {QString::fromUtf8("σ₁ axes"), QString::fromUtf8("σ₃ axes")};
    for (int net = 0; net < 2; ++net) {
        const QPointF c = g.centre[size_t(net)];
        drawPrimitive(p, c, g.radius);
        drawNorthMark(p, c, g.radius);
        drawFigureText(p, names[net], QPointF(c.x() - g.radius, c.y() - g.radius), kFigureTitlePt,
                       Qt::AlignLeft | Qt::AlignTop, true);
    }
    // The solutions: cones first, then the numbered markers on top.
    const std::vector<StressSolution>& solutions = figureSolutions(in);
    // Cones are drawn first, then the dots, then the numbers, so no cone line crosses a marker.
    for (const StressSolution& s : solutions)
        for (int net = 0; net < 2; ++net)
            if (const double cone = coneHalfAngle(s, net); cone > 0.0)
                drawCone(p, coneOutline(s.refined.axis[net], cone, o.projection, g.centre[size_t(net)], g.radius));
    for (int net = 0; net < 2; ++net)
        for (const StressSolution& s : solutions)
            drawAxisDot(p, pageNetPoint(s.refined.axis[net], o.projection, g.centre[size_t(net)], g.radius),
                        axisUnresolved(s, net));
    // The numbers go last, over every dot, so no solution's number is hidden by another solution's
    // marker.
    for (int net = 0; net < 2; ++net)
        for (const StressSolution& s : solutions)
            drawRankLabel(p, rankLabelPoint(s, net, o.projection, g.centre[size_t(net)], g.radius), s.rank);
    const double middle = (g.centre[0].x() + g.centre[1].x()) / 2.0;
    drawFigureText(p, projectionName(o.projection), QPointF(middle, g.centre[0].y() + g.radius + 4.0), kFigureSmallPt,
                   Qt::AlignHCenter | Qt::AlignTop);
    // The keys are rebuilt with the drawn scale for the tadpoles but sized with keyScale, so they
    // match the sizes placeNetsPanel measured.
    const std::vector<FigureKey> keys = netsKeys(in, o, scene, scale, g.keyScale);
    const std::vector<QRectF> places = flowKeys(keys, g.keys.topLeft(), g.keys.width(), g.keysBeside, nullptr);
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k].draw(p, places[k].topLeft());
}

}  // namespace quillon::viewer
