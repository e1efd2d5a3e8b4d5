// The data panel (the data stereonet under the stress, with the principal axes and the
// misfit colours in a legend) and the Mohr panel (the data in the Mohr circles of the
// stress, with axes, ticks and numbers) of the print figure.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "viewer/model/number_format.h"
#include "viewer/plot/figure_panels.h"
#include "viewer/plot/mohr_plot.h"

namespace quillon::viewer {

namespace {

// Formats an axis as azimuth/plunge, each number passed through figureNumber with one decimal
// place.
QString axisText(const Direction& d) { return figureNumber(d.az, 1) + "/" + figureNumber(d.pl, 1); }

// The intermediate axis is rebuilt as the normalised cross product of the sigma1 and sigma3
// vectors, which lies at right angles to both. A line has two ends, so the vector is negated
// whenever its z is positive; the direction returned always comes from a vector with z at most
// zero.
Direction sigma2Of(const StressState& s) {
    const Vector3 v = normalizeVector(crossProduct(directionToVector(s.axis[Sigma1]), directionToVector(s.axis[Sigma3])));
    return vectorToDirection(v.z > 0.0f ? negateVector(v) : v);
}

// The symbols of the principal axes: sigma1 a circle, sigma2 a square, sigma3 a
// triangle, black on a white ring.
void drawAxisSymbol(QPainter& p, int axis, QPointF at) {
    // This is the circle's radius, and the other symbols derive from it: the square's side is 1.7
    // r and the triangle is 2.2 r wide and 2 r tall.
    constexpr double r = 4.2;
    p.save();
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    // Callers pass 0, 1 and 2 in sigma order. Index 0 draws the circle, 1 the square, and any
    // other value the triangle.
    if (axis == 0) {
        p.drawEllipse(at, r, r);
    } else if (axis == 1) {
        p.drawRect(QRectF(at - QPointF(r * 0.85, r * 0.85), QSizeF(1.7 * r, 1.7 * r)));
    } else {
        p.drawPolygon(QPolygonF({at + QPointF(0, -1.2 * r), at + QPointF(1.1 * r, 0.8 * r),
                                 at + QPointF(-1.1 * r, 0.8 * r)}));
    }
    p.restore();
}

// The key's width is summed with the same per-name advance the draw loop uses: 12 points of symbol
// room, the name, then a 10-point gap. This makes the measured size match what is drawn, widened
// to the title when the title is longer.
FigureKey axesKey() {
    const double line = 12.0;
    const QString names[3] = {QString::fromUtf8("σ₁"), QString::fromUtf8("σ₂"), QString::fromUtf8("σ₃")};
    const QString title = "Principal stress axes";
    double width = 0.0;
    for (const QString& n : names) width += 12.0 + figureTextWidth(n, kFigureTextPt) + 10.0;
    FigureKey key;
    key.size = QSizeF(std::max(width, figureTextWidth(title, kFigureSmallPt)), kFigureSmallPt * 1.3 + line);
    // The lambda captures the names, the title and the line height by value, so the key can be
    // drawn after this function has returned.
    key.draw = [=](QPainter& p, QPointF at) {
        drawFigureText(p, title, at, kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        double x = at.x();
        // The symbol row's vertical centre lies one title line below `at`, then half a symbol line
        // further down.
        const double y = at.y() + kFigureSmallPt * 1.3 + line / 2.0;
        for (int k = 0; k < 3; ++k) {
            drawAxisSymbol(p, k, QPointF(x + 5.0, y));
            drawFigureText(p, names[k], QPointF(x + 12.0, y), kFigureTextPt, Qt::AlignLeft | Qt::AlignVCenter);
            x += 12.0 + figureTextWidth(names[k], kFigureTextPt) + 10.0;
        }
    };
    return key;
}

// The misfit classes as swatches in one row under `title`.
FigureKey misfitKey(const QString& title) {
    const double box = 10.0, boxHeight = 8.0;
    const std::array<QColor, 4> colors = figureMisfitColors();
    double width = 0.0;
    // For each of the four classes the width adds the swatch, a 3-point gap, the class label and
    // an 8-point gap. This is the same advance the draw loop steps by.
    for (int k = 0; k < 4; ++k) width += box + 3.0 + figureTextWidth(figureMisfitClassLabel(k), kFigureSmallPt) + 8.0;
    FigureKey key;
    key.size = QSizeF(std::max(width, figureTextWidth(title, kFigureSmallPt)), kFigureSmallPt * 1.3 + boxHeight + 2.0);
    key.draw = [=](QPainter& p, QPointF at) {
        drawFigureText(p, title, at, kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        double x = at.x();
        const double y = at.y() + kFigureSmallPt * 1.3 + 1.0;
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.setPen(QPen(Qt::black, kFigureThinPt));
            p.setBrush(colors[size_t(k)]);
            p.drawRect(QRectF(x, y, box, boxHeight));
            p.restore();
            const QString label = figureMisfitClassLabel(k);
            drawFigureText(p, label, QPointF(x + box + 3.0, y + boxHeight / 2.0), kFigureSmallPt,
                           Qt::AlignLeft | Qt::AlignVCenter);
            x += box + 3.0 + figureTextWidth(label, kFigureSmallPt) + 8.0;
        }
    };
    return key;
}

// A paragraph as a key, wrapped to `width`.
FigureKey noteKey(const QString& text, double width) {
    // The text is wrapped first, and the key is sized to the widest wrapped line. Each line takes
    // 1.3 times the small point size, the same pitch the draw loop steps by.
    const QStringList lines = wrapFigureText(text, kFigureSmallPt, width);
    double widest = 0.0;
    for (const QString& l : lines) widest = std::max(widest, figureTextWidth(l, kFigureSmallPt));
    FigureKey key;
    key.size = QSizeF(widest, lines.size() * kFigureSmallPt * 1.3);
    key.draw = [=](QPainter& p, QPointF at) {
        for (int k = 0; k < int(lines.size()); ++k)
            drawFigureText(p, lines[k], at + QPointF(0, k * kFigureSmallPt * 1.3), kFigureSmallPt,
                           Qt::AlignLeft | Qt::AlignTop);
    };
    return key;
}

// Picks the tangent-lineation text or the great-circle text, then appends a sentence on focal
// mechanisms when the scene holds them.
QString symbolNote(const FigureOptions& o, const FigureScene& scene) {
    QString note = o.tangentLineation
                       ? "Tangent-lineation diagram: an arrow at the pole of each fault shows its slip; gray arrows, "
                         "the slip the stress drives on planes of every orientation."
                       : "Fault planes as great circles; at the striation, arrows for dip slip (out: normal, in: "
                         "reverse) and couples of half-arrows for strike slip.";
    if (scene.focal) note += " Focal mechanisms: of each, the nodal plane of smaller misfit, the plane the stress picks.";
    return note;
}

// Without a stress the axes and misfit keys are left out and only the note is returned. The note
// never wraps narrower than 150 points, whatever width is passed.
std::vector<FigureKey> dataKeys(const FigureOptions& o, const FigureScene& scene, double width) {
    std::vector<FigureKey> keys;
    if (scene.stress) {
        keys.push_back(axesKey());
        keys.push_back(misfitKey("Misfit: slip against the shear traction"));
    }
    keys.push_back(noteKey(symbolNote(o, scene), std::max(width, 150.0)));
    return keys;
}

// Both placement and drawing call this, so the heading height measured in placeDataPanel matches
// the lines drawn. With no stress a single line is returned.
QStringList dataHeadingLines(const FigureInputs& in, const FigureScene& scene) {
    QStringList lines;
    if (!scene.stress) {
        lines << "No stress: none was given and there are no stress solutions.";
        return lines;
    }
    const StressState& s = scene.stress->state;
    lines << QString::fromUtf8("σ₁ %1, σ₃ %2, Φ %3").arg(axisText(s.axis[Sigma1]), axisText(s.axis[Sigma3]),
                                                           figureNumber(s.stressRatio, 2));
    const QString what = scene.focal ? "mechanisms" : "data";
    // With a positive threshold the second line counts the explained data against all the shown
    // data; otherwise it gives the count alone.
    if (figureThreshold(in) > 0.0)
        lines << QString::fromUtf8("%1 of %2 %3 within the misfit threshold of %4°")
                     .arg(scene.explained)
                     .arg(figureDataCount(scene.shownData))
                     .arg(what, figureNumber(figureThreshold(in), 0));
    else
        lines << QString("%1 %2; the result records no misfit threshold").arg(figureDataCount(scene.shownData)).arg(what);
    return lines;
}

// The data in their misfit colours, worst first so that the data the stress explains lie on top.
std::vector<int> drawingOrder(const FaultDataSet& data) {
    // Fills the indices 1 through the data count and sorts them by misfit, largest first.
    std::vector<int> order(size_t(figureDataCount(data)));
    std::iota(order.begin(), order.end(), 1);
    // Because the sort is stable, data of equal misfit are drawn in record order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return data.records[size_t(a)].misfit > data.records[size_t(b)].misfit;
    });
    return order;
}

}  // namespace

DataGeometry placeDataPanel(const QRectF& rect, const FigureInputs& in, const FigureOptions& o,
                            const FigureScene& scene) {
    // Tries two layouts, keys below the net and keys beside it, and keeps the one that yields the
    // larger net radius.
    DataGeometry best;
    best.rect = rect;
    best.headingHeight = panelHeadingHeight(int(dataHeadingLines(in, scene).size()));
    // Leaves room under the net for the projection's name: one small text line plus a 4-point gap.
    const double label = kFigureSmallPt * 1.3 + 4.0;
    const double top = best.headingHeight + kNorthMarkHeight;
    for (const bool beside : {false, true}) {
        QSizeF extent;
        double radius = 0.0;
        // Beside the net, the note wraps to 40 % of the panel width, at most 190 points: a
        // 400-point panel gives 160 and a 600-point panel gives 190.
        const double noteWidth = beside ? std::min(190.0, rect.width() * 0.4) : rect.width();
        if (beside) {
            // Here flowKeys only measures the keys; the returned places are discarded, and
            // `extent` receives the size the keys would take.
            flowKeys(dataKeys(o, scene, noteWidth), QPointF(0, 0), 0.0, true, &extent);
            radius = std::min((rect.width() - extent.width() - 12.0) / 2.0, (rect.height() - top - label) / 2.0);
            // Keys taller than the panel below its heading cannot stand beside the net, so a zero
            // radius rules this layout out.
            if (extent.height() > rect.height() - best.headingHeight) radius = 0.0;
        } else {
            flowKeys(dataKeys(o, scene, rect.width()), QPointF(0, 0), rect.width(), false, &extent);
            // Below the keys, the net fits within half the width and within half of the height
            // left after the heading, north mark, name label, keys and a 6-point gap.
            radius = std::min(rect.width() / 2.0, (rect.height() - top - label - extent.height() - 6.0) / 2.0);
        }
        // The comparison is strict, so on a tie the keys-below layout, tried first, is kept.
        if (radius > best.radius) {
            best.radius = radius;
            best.keysBeside = beside;
            best.noteWidth = noteWidth;
            // With keys beside it the net sits at the left edge; with keys below it is centred
            // across the panel.
            const double left = beside ? rect.left() : rect.left() + rect.width() / 2.0 - radius;
            best.centre = QPointF(left + radius, rect.top() + top + radius);
            // Keys beside the net start 12 points to its right, level with the foot of the
            // heading. Keys below span the panel width and start 6 points under the name label.
            best.keys = beside ? QRectF(left + 2.0 * radius + 12.0, rect.top() + best.headingHeight, extent.width(),
                                        extent.height())
                               : QRectF(rect.left(), best.centre.y() + radius + label + 6.0, rect.width(),
                                        extent.height());
        }
    }
    return best;
}

void drawDataPanel(QPainter& p, const DataGeometry& g, const QString& letter, const FigureInputs& in,
                   const FigureOptions& o, const FigureScene& scene) {
    const QString title = scene.stress ? "Data under " + QString::fromStdString(scene.stress->name) : QString("Data");
    drawPanelHeading(p, g.rect, letter, title, dataHeadingLines(in, scene));
    const FaultDataSet& data = scene.shownData;
    // The data in the data net's own units, laid on this net.
    p.save();
    // Maps the data net's own drawing units onto the page: kDataNetCentre lands on g.centre and
    // kDataNetRadius becomes g.radius.
    p.translate(g.centre);
    const double scale = g.radius / kDataNetRadius;
    p.scale(scale, scale);
    p.translate(-kDataNetCentre, -kDataNetCentre);
    // With a stress, in tangent-lineation mode, the slip on the model planes is drawn first in
    // light gray, so the data lie over it. Planes whose slip is undefined are skipped.
    if (scene.stress && o.tangentLineation)
        for (const FaultDatum& m : scene.modelPlanes)
            if (!isUndefinedDirection(m.slip)) drawTangentLineationDatum(p, m, o.projection, QColor(192, 192, 192));
    const std::array<QColor, 4> colors = figureMisfitColors();
    for (int i : drawingOrder(data)) {
        const FaultDatum& d = data.records[size_t(i)];
        // Without a stress there is no misfit to classify, so every datum is drawn in one gray.
        const QColor color = scene.stress ? colors[size_t(figureMisfitClass(d.misfit))] : QColor(90, 90, 90);
        if (o.tangentLineation) drawTangentLineationDatum(p, d, o.projection, color);
        else drawGreatCircleDatum(p, d, o.projection, color, 2);
    }
    // The painter is restored before the frame, so the primitive, north mark and axis symbols are
    // drawn in page points rather than in the net's scaled units.
    p.restore();
    drawPrimitive(p, g.centre, g.radius);
    drawNorthMark(p, g.centre, g.radius);
    if (scene.stress) {
        const StressState& s = scene.stress->state;
        // sigma2 is not read from the state; it is rebuilt from the other two axes.
        const Direction axes[3] = {s.axis[Sigma1], sigma2Of(s), s.axis[Sigma3]};
        for (int k = 0; k < 3; ++k) drawAxisSymbol(p, k, pageNetPoint(axes[k], o.projection, g.centre, g.radius));
    }
    drawFigureText(p, projectionName(o.projection), QPointF(g.centre.x(), g.centre.y() + g.radius + 4.0),
                   kFigureSmallPt, Qt::AlignHCenter | Qt::AlignTop);
    // The keys are rebuilt with the note width chosen at placement, so flowKeys lays them out at
    // the sizes placeDataPanel measured.
    const std::vector<FigureKey> keys = dataKeys(o, scene, g.noteWidth);
    const std::vector<QRectF> places = flowKeys(keys, g.keys.topLeft(), g.keys.width(), g.keysBeside, nullptr);
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k].draw(p, places[k].topLeft());
}

// ---------------------------------------------------------------- Mohr diagram

namespace {

constexpr double kMohrLeft = 36.0;     // room for the shear stress numbers and title
constexpr double kMohrBottom = 30.0;   // room for the normal stress numbers and title
constexpr double kMohrRight = 10.0;
constexpr double kMohrTop = 10.0;

QStringList mohrHeadingLines(const FigureScene& scene) {
    // Returns one line in both cases, so the heading height does not depend on whether there is a
    // stress.
    if (!scene.stress) return {"No stress: none was given and there are no stress solutions."};
    return {QString::fromUtf8("Φ = %1; normal and shear stress of the reduced stress, σ₃ = 0 and σ₁ = 1")
                .arg(figureNumber(scene.stress->state.stressRatio, 2))};
}

// Text with a subscript drawn after it, centred on `anchor` or rotated a quarter turn.
void drawSubscripted(QPainter& p, const QString& text, const QString& subscript, QPointF anchor, bool vertical) {
    // The text and subscript are measured together, so the pair as a whole is centred on the
    // anchor. The subscript sits 2.5 points lower, in the smaller size.
    const double width = figureTextWidth(text, kFigureTextPt) + figureTextWidth(subscript, kFigureSmallPt);
    p.save();
    p.translate(anchor);
    // A -90 degree turn makes vertical text read from bottom to top.
    if (vertical) p.rotate(-90.0);
    drawFigureText(p, text, QPointF(-width / 2.0, 0.0), kFigureTextPt, Qt::AlignLeft | Qt::AlignTop);
    if (!subscript.isEmpty())
        drawFigureText(p, subscript, QPointF(-width / 2.0 + figureTextWidth(text, kFigureTextPt), 2.5), kFigureSmallPt,
                       Qt::AlignLeft | Qt::AlignTop);
    p.restore();
}

}  // namespace

MohrGeometry placeMohrPanel(const QRectF& rect, const FigureScene& scene) {
    MohrGeometry g;
    g.rect = rect;
    // The extra 16 points leave room for the misfit key drawn under the heading lines.
    g.headingHeight = panelHeadingHeight(int(mohrHeadingLines(scene).size())) + 16.0;   // and the misfit key
    const double width = rect.width() - kMohrLeft - kMohrRight;
    const double height = rect.height() - g.headingHeight - kMohrTop - kMohrBottom;
    // One unit of normal stress spans `scale` points and the shear axis reaches 0.5, so the plot
    // needs `scale` wide and scale/2 high. For example, 300 wide and 120 high gives a scale of
    // 240. The value is clamped at zero for a cramped panel.
    g.scale = std::max(0.0, std::min(width, 2.0 * height));
    // The plot is centred in the width between the margins: with 300 points available and a scale
    // of 240, 30 points are left on each side.
    const double left = rect.left() + kMohrLeft + (width - g.scale) / 2.0;
    // The origin lies scale/2 below the plot's top edge, so shear 0.5 reaches that edge.
    g.origin = QPointF(left, rect.top() + g.headingHeight + kMohrTop + g.scale / 2.0);
    return g;
}

void drawMohrPanel(QPainter& p, const MohrGeometry& g, const QString& letter, const FigureInputs&,
                   const FigureScene& scene) {
    const QString title = scene.stress ? "Mohr diagram under " + QString::fromStdString(scene.stress->name)
                                       : QString("Mohr diagram");
    const QStringList lines = mohrHeadingLines(scene);
    drawPanelHeading(p, g.rect, letter, title, lines);
    if (!scene.stress) return;
    // The misfit key is drawn only with a stress, just under the heading lines, and indented past
    // the panel letter when there is one.
    const FigureKey key = misfitKey("Misfit");
    const double keyLeft = g.rect.left() + (letter.isEmpty() ? 0.0 : figureTextWidth(letter, kFigurePanelLetterPt, true) + 5.0);
    key.draw(p, QPointF(keyLeft, g.rect.top() + panelHeadingHeight(int(lines.size())) - 2.0));
    // Maps (normal, shear) in reduced stress units to the page; shear is subtracted because page y
    // grows downward.
    const auto at = [&](double normal, double shear) { return QPointF(g.origin.x() + g.scale * normal, g.origin.y() - g.scale * shear); };

    // The circles and the data, in the Mohr picture's own units laid on these axes.
    const double phi = scene.stress->state.stressRatio;
    p.save();
    p.translate(g.origin);
    // The Mohr picture's units are scaled so that 920 of them span one unit of normal stress. Its
    // point (40, 483) is placed on the origin, which agrees with the at() mapping.
    p.scale(g.scale / 920.0, g.scale / 920.0);
    p.translate(-40.0, -483.0);
    drawMohrCircles(p, &phi);
    if (figureDataCount(scene.shownData) > 0) drawMohrData(p, scene.shownData);
    p.restore();

    // Axes with ticks every 0.1 and numbers every 0.2 (normal) and 0.1 (shear stress).
    p.save();
    p.setPen(QPen(Qt::black, kFigureFramePt));
    // The normal axis runs to 1.04 and the shear axis to 0.54, a little past their last ticks.
    p.drawLine(at(0, 0), at(1.04, 0));
    p.drawLine(at(0, 0), at(0, 0.54));
    p.setPen(QPen(Qt::black, kFigureThinPt));
    // Eleven ticks hang below the normal axis at 0 to 1 in steps of 0.1: the even ones are 4
    // points long and the odd ones 2.5.
    for (int k = 0; k <= 10; ++k) {
        const double length = k % 2 == 0 ? 4.0 : 2.5;
        p.drawLine(at(k / 10.0, 0), at(k / 10.0, 0) + QPointF(0, length));
    }
    for (int k = 0; k <= 5; ++k) p.drawLine(at(0, k / 10.0), at(0, k / 10.0) - QPointF(4.0, 0));
    p.restore();
    // Numbers appear only at even ticks. The two ends are written literally as 0 and 1, not with
    // one decimal.
    for (int k = 0; k <= 10; k += 2)
        drawFigureText(p, k == 0 ? "0" : k == 10 ? "1" : figureNumber(k / 10.0, 1), at(k / 10.0, 0) + QPointF(0, 5.0),
                       kFigureSmallPt, Qt::AlignHCenter | Qt::AlignTop);
    for (int k = 0; k <= 5; ++k)
        drawFigureText(p, k == 0 ? "0" : figureNumber(k / 10.0, 1), at(0, k / 10.0) - QPointF(6.0, 0), kFigureSmallPt,
                       Qt::AlignRight | Qt::AlignVCenter);
    drawSubscripted(p, QString::fromUtf8("Normal stress σ"), "n", at(0.5, 0) + QPointF(0, 5.0 + kFigureSmallPt * 1.4),
                    false);
    // The shear title is anchored at shear 0.25, 2 points inside the left margin, and rotated to
    // run up the axis.
    drawSubscripted(p, QString::fromUtf8("Shear stress τ"), "", at(0, 0.25) - QPointF(kMohrLeft - 2.0, 0), true);

    // sigma3, sigma2 and sigma1 where their circles meet the axis, labels kept apart.
    const double where[3] = {0.0, phi, 1.0};
    // The principal stresses sit at their reduced values on the normal axis: sigma3 at 0, sigma2
    // at phi and sigma1 at 1.
    const QString names[3] = {QString::fromUtf8("σ₃"), QString::fromUtf8("σ₂"), QString::fromUtf8("σ₁")};
    double left[3];
    for (int k = 0; k < 3; ++k) {
        const double w = figureTextWidth(names[k], kFigureTextPt);
        // sigma3's label starts 2 points right of its mark, sigma1's ends 2 points left of its
        // mark, and sigma2's is centred on its own mark.
        left[k] = at(where[k], 0).x() - (k == 0 ? -2.0 : k == 2 ? w + 2.0 : w / 2.0);
    }
    // sigma2's label is pushed clear of the other two labels. With phi near 0 its centred place
    // would overlap sigma3's label, so it moves to 2 points past that label's end.
    left[1] = std::clamp(left[1], left[0] + figureTextWidth(names[0], kFigureTextPt) + 2.0,
                         left[2] - figureTextWidth(names[1], kFigureTextPt) - 2.0);
    for (int k = 0; k < 3; ++k) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QPointF foot = at(where[k], 0);
        // The triangle's tip touches the axis at the stress value and its base lies 4 points
        // above.
        p.drawPolygon(QPolygonF({foot, foot + QPointF(-2.5, -4.0), foot + QPointF(2.5, -4.0)}));
        p.restore();
        drawFigureText(p, names[k], QPointF(left[k], at(0, 0).y() - 5.0), kFigureTextPt, Qt::AlignLeft | Qt::AlignBottom);
    }
}

}  // namespace quillon::viewer
