/*
 * Draws the Fault-Slip Data stereonet on a 1000-unit canvas and computes the geometry behind it:
 * projection onto the net, pixels of the shown image back to directions, slip symbols and tangent
 * arrows as six-point polylines, and the model-plane lattice with its slip field. drawDataNet
 * paints the base circle; when the data set says a stress is designated and the scene carries one,
 * it adds the stress axes, the silver model-plane arrows, the data in misfit colours with lime
 * theoretical-slip markers and the text block; every datum is then drawn once more on top.
 * drawSelectedDatum paints one row in red for the overlay. Records are 1-based: records[0] is
 * never drawn. modelPlaneGrid gives planes with undefined slips, so computeModelPlaneSlips must
 * run before they show any arrow.
 */
#include "viewer/plot/fault_plot.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "viewer/geometry/rounding.h"
#include "viewer/model/number_format.h"
#include "viewer/plot/stress_plot.h"

namespace quillon::viewer {

namespace {

constexpr int kUnit = kDataNetUnit;
const QColor kGray(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kSilver(192, 192, 192);
const QColor kAxisBlue(166, 202, 240);
const QColor kCream(255, 251, 240);

QPen roundPen(const QColor& color, int width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPoint toQPoint(CanvasPoint c) { return QPoint(c.x, c.y); }

// The downward normal of a plane given as dip direction and dip.
Direction poleOf(const Direction& plane) { return makeDirection(plane.az + 180.0f, 90.0f - plane.pl); }

// Turns (x, y) clockwise on the screen by `degrees` and rounds, as the symbols are turned.
CanvasPoint rotated(int x, int y, double degrees) {
    // Standard rotation with y pointing down, so positive angles turn clockwise: (0, -40) at 90
    // degrees becomes (40, 0), from up to right.
    const double b = degrees * kDegToRad;
    return CanvasPoint{roundToInt(x * std::cos(b) - y * std::sin(b)), roundToInt(x * std::sin(b) + y * std::cos(b))};
}

void drawPolyline(QPainter& p, const std::array<CanvasPoint, 6>& pts, const QColor& color, int width) {
    QPoint q[6];
    for (int i = 0; i < 6; ++i) q[i] = toQPoint(pts[size_t(i)]);
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(q, 6);
}

void drawBaseCircle(QPainter& p) {
    constexpr int c = kDataNetCentre, R = kDataNetRadius;
    p.setPen(roundPen(kGray, 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(c - R, c - R, 2 * R, 2 * R));
    // Four ticks, each 2 units (20) long, stick out from the circle at the top, bottom, left and
    // right; the circle's box runs from 40 to 960.
    p.drawLine(c, c - R, c, c - R - 2 * kUnit);
    p.drawLine(c, c + R, c, c + R + 2 * kUnit);
    p.drawLine(c - R, c, c - R - 2 * kUnit, c);
    p.drawLine(c + R, c, c + R + 2 * kUnit, c);
}

// The plane's great circle, from the strike direction through the dip vector
// to the opposite strike direction, all in the lower hemisphere.
void drawGreatCircle(QPainter& p, const Direction& plane, NetProjection projection, const QColor& color,
                     int width) {
    QPolygon line;
    // One point per degree of psi from -90 to 90 gives 181 points.
    line.reserve(181);
    const Vector3 start = makeVector(0.0f, -1.0f, 0.0f);
    for (int psi = -90; psi <= 90; ++psi) {
        const Matrix3 m = eulerRotationMatrix(plane.pl, 180.0f - plane.az, float(psi));
        const Vector3 u = matrixVectorProduct(m, start);
        line << toQPoint(projectOnDataNet(polarToDirection(vectorToPolar(u)), projection));
    }
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
}

// A downward direction as a circle filled white around its point; an upward
// one as a filled circle around the opposite (downward) direction.
void drawDirectionMarker(QPainter& p, const Direction& d, NetProjection projection, const QColor& color,
                         int width, int radius) {
    // A plunge of exactly 0 counts as downward, so horizontal directions get the white-filled
    // marker.
    const bool down = d.pl >= 0.0f;
    const CanvasPoint c = projectOnDataNet(down ? d : makeDirection(d.az + 180.0f, -d.pl), projection);
    p.setPen(roundPen(color, width));
    p.setBrush(down ? QColor(Qt::white) : color);
    p.drawEllipse(QPoint(c.x, c.y), radius, radius);
}

}  // namespace

void drawGreatCircleDatum(QPainter& p, const FaultDatum& d, NetProjection projection, const QColor& color,
                          int planeWidth) {
    // The selection is recognised by exact equality with (255, 0, 0): in red the plane, symbol and
    // marker are all 5 wide; in any other colour the plane uses planeWidth and the symbol and
    // marker use 2.
    const bool red = color == kRed;
    int width = red ? 5 : planeWidth;
    drawGreatCircle(p, d.plane, projection, color, width);
    if (!red) width = 2;
    const CanvasPoint at = projectOnDataNet(d.slip, projection);
    std::array<CanvasPoint, 6> symbol = greatCircleSymbol(d);
    // Symbol points are offsets from the origin and are shifted here to the projected slip point.
    for (CanvasPoint& q : symbol) q = CanvasPoint{q.x + at.x, q.y + at.y};
    drawPolyline(p, symbol, color, width);
    // The marker radius is floor(0.7 * 10) = 7 units.
    drawDirectionMarker(p, d.slip, projection, color, width, int(std::floor(0.7 * kUnit)));
}

void drawTangentLineationDatum(QPainter& p, const FaultDatum& d, NetProjection projection, const QColor& color) {
    const int width = color == kRed ? 5 : color == kSilver ? 1 : 4;
    drawPolyline(p, tangentLineationArrow(d.plane, d.slip, d.reducedSense, projection), color, width);
}

namespace {

// sigma1 as a three-armed star, sigma3 as a five-armed one, filled light blue.
void drawStressAxes(QPainter& p, const StressState& s, NetProjection projection) {
    p.setPen(roundPen(kAxisBlue, 1));
    p.setBrush(kAxisBlue);
    // Only axis[0] (sigma1) and axis[1] (sigma3) are drawn.
    for (int axis = 0; axis < 2; ++axis) {
        const CanvasPoint at = projectOnDataNet(s.axis[axis], projection);
        QPolygon star;
        for (int i = 0; i <= 10; ++i) {
            // For sigma1, k runs 0..6 and then stays 0, angles 60k + 90, and odd k reach 30 units,
            // giving three long arms at 150, 270 and 30 degrees. For sigma3, odd k of 0..10 at
            // 36-degree steps give five arms, and k = 10 closes the outline at 90 degrees.
            const int k = axis == 0 ? std::min(i, 7) % 7 : i;   // sigma1: points 7..10 repeat point 0
            const double gamma = ((axis == 0 ? 60 : 36) * k + 90) * kDegToRad;
            const int r = (k % 2 == 0) ? kUnit : 3 * kUnit;
            star << QPoint(at.x + roundToInt(r * std::cos(gamma)), at.y + roundToInt(r * std::sin(gamma)));
        }
        p.drawPolygon(star);
    }
}

// Three lines under the net: sigma1 and sigma3 (azimuth, plunge) and Phi.
void drawTextBlock(QPainter& p, const StressState& s, const QString& family) {
    QFont font(family);
    font.setPixelSize(32);   // 24 points at 96 dots per inch
    p.setFont(font);
    // Each line's parts (azimuth and plunge joined by four blanks) are drawn
    // one by one at the places the blanks give them, so that readers which
    // collapse runs of blanks still show the columns.
    const std::vector<QString> lines[3] = {
        {QString::fromStdString(formatDecimals(s.axis[0].az, 1)), QString::fromStdString(formatDecimals(s.axis[0].pl, 1))},
        {QString::fromStdString(formatDecimals(s.axis[1].az, 1)), QString::fromStdString(formatDecimals(s.axis[1].pl, 1))},
        {QString::fromStdString(formatFixed(s.stressRatio, 3, 2))},
    };
    const QFontMetrics metrics(font);
    for (int j = 0; j < 3; ++j) {
        // With kUnit 10 the three lines start at y = 879, 919 and 959.
        const int y = kDataNetSize - roundToInt(12.1 * kUnit) + 4 * kUnit * j;
        const QString whole = lines[j].size() == 2 ? lines[j][0] + "    " + lines[j][1] : lines[j][0];
        // The cream box covers the whole line, blanks included, one font height tall, and is
        // painted before the text.
        p.fillRect(QRect(kUnit, y, metrics.horizontalAdvance(whole), metrics.height()), kCream);
        p.setPen(Qt::black);
        int x = kUnit;
        for (const QString& part : lines[j]) {
            p.drawText(QRect(x, y, metrics.horizontalAdvance(part), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                       part);
            // Each next part starts after the width of this part plus the four blanks, matching
            // where it sits in the joined line.
            x += metrics.horizontalAdvance(part + "    ");
        }
    }
}

int dataCount(const FaultDataSet& data) {
    // The count is capped at records.size() - 1 and at 0: count 10 with 6 records gives 5, and no
    // records give 0.
    return std::max(0, std::min<int>(data.count, int(data.records.size()) - 1));
}

}  // namespace

CanvasPoint projectOnDataNet(const Direction& d, NetProjection projection) {
    return projection == NetProjection::EqualArea
               ? projectEqualArea(d, kDataNetCentre, kDataNetCentre, kDataNetRadius)
               : projectEqualAngle(d, kDataNetCentre, kDataNetCentre, kDataNetRadius);
}

Direction imagePointToDirection(int X, int Y, int W, int H, NetProjection projection) {
    // A zero or negative image size reads as the vertical (0, 90).
    if (W <= 0 || H <= 0) return makeDirection(0.0f, 90.0f);
    const double c = double(kDataNetSize) / W;
    // Pixel offsets from the image centre are scaled to net units, with y turned upward: for W = H
    // = 500, (375, 125) gives c = 2 and (dx, dy) = (250, 250).
    const int dx = roundToInt((X - W / 2.0) * c);
    const int dy = roundToInt(-(Y - H / 2.0) * c);
    return projection == NetProjection::EqualArea ? unprojectEqualArea(dx, dy, kDataNetRadius)
                                                  : unprojectEqualAngle(dx, dy, kDataNetRadius);
}

std::array<CanvasPoint, 6> greatCircleSymbol(const FaultDatum& d) {
    enum Shape { ArrowOut, ArrowIn, Sinistral, Dextral, None };
    static constexpr int shapes[4][6][2] = {
        {{0, 0}, {0, -4}, {1, -3}, {0, -4}, {-1, -3}, {0, -4}},    // arrow out
        {{0, 0}, {0, 4}, {-1, 3}, {0, 4}, {1, 3}, {0, 4}},         // arrow in
        {{2, -3}, {1, -4}, {1, 0}, {-1, 0}, {-1, 4}, {-2, 3}},     // sinistral couple
        {{-2, -3}, {-1, -4}, {-1, 0}, {1, 0}, {1, 4}, {2, 3}},     // dextral couple
    };
    const float alpha = angleBetweenAzimuths(d.plane.az, d.slip.az);
    // The limit grows with dip: a 40-degree dip needs |alpha| of at least 70 degrees for a
    // strike-slip couple.
    const float threshold = 60.0f + d.plane.pl / 4.0f;
    const std::string& s = d.sense;
    Shape shape = None;
    // At or past the limit the slip reads as strike slip; N and R pick a couple by the side alpha
    // lies on. Below it the slip reads as dip slip; D and S pick an arrow the same way. Any other
    // sense letter leaves None.
    if (std::fabs(alpha) >= threshold) {   // slip far from the dip direction
        if (s == "D") shape = Dextral;
        else if (s == "S") shape = Sinistral;
        else if (s == "N") shape = alpha > 0 ? Dextral : Sinistral;
        else if (s == "R") shape = alpha > 0 ? Sinistral : Dextral;
    } else {
        if (s == "N") shape = ArrowOut;
        else if (s == "R") shape = ArrowIn;
        else if (s == "D") shape = alpha > 0 ? ArrowOut : ArrowIn;
        else if (s == "S") shape = alpha > 0 ? ArrowIn : ArrowOut;
    }
    std::array<CanvasPoint, 6> out{};
    // Without a shape all six points are (0, 0), which the caller shifts to the slip point.
    if (shape == None) return out;
    for (int i = 0; i < 6; ++i)
        out[size_t(i)] = rotated(shapes[shape][i][0] * kUnit, shapes[shape][i][1] * kUnit, d.slip.az);
    return out;
}

std::array<CanvasPoint, 6> tangentLineationArrow(const Direction& plane, const Direction& slip,
                                                 SenseOfShear sense, NetProjection projection) {
    const Vector3 P = directionToVector(poleOf(plane));
    const Vector3 L = directionToVector(slip);
    // The step is the part of L - P lying in the plane normal to the pole P, scaled to length 0.1;
    // a Normal sense reverses it. The arrow then follows where that small step moves the projected
    // pole.
    Vector3 D = scaleVector(normalizeVector(projectOntoPlane(subtractVectors(L, P), P)), 0.1f);
    if (sense == SenseOfShear::Normal) D = negateVector(D);
    const CanvasPoint A = projectOnDataNet(poleOf(plane), projection);
    const CanvasPoint B = projectOnDataNet(vectorToDirection(addVectors(P, D)), projection);
    const int dx = B.x - A.x, dy = B.y - A.y;
    double bearing;
    // The bearing is clockwise from screen up: dx = 10, dy = 0 gives 90. With dx = 0, a negative
    // dy gives 0 and any other dy, zero included, gives 180.
    if (dx != 0) bearing = 90.0 - std::atan2(double(-dy), double(dx)) * kRadToDeg;
    else bearing = dy < 0 ? 0.0 : 180.0;
    // The shaft runs from (0, 20) to (0, -20), with the head at (0, -20).
    static constexpr int arrow[6][2] = {{0, 2}, {0, -2}, {1, -1}, {0, -2}, {-1, -1}, {0, -2}};
    std::array<CanvasPoint, 6> out{};
    for (int i = 0; i < 6; ++i) {
        const CanvasPoint r = rotated(arrow[i][0] * kUnit, arrow[i][1] * kUnit, bearing);
        out[size_t(i)] = CanvasPoint{r.x + A.x, r.y + A.y};
    }
    return out;
}

std::vector<FaultDatum> modelPlaneGrid(NetProjection projection, int imageWidth) {
    // A non-positive width falls back to 1000, so c = 1 and pixels equal net units.
    if (imageWidth <= 0) imageWidth = kDataNetSize;
    const double c = double(kDataNetSize) / imageWidth;
    // Nodes lie about 35.4 units apart, 13 steps spanning the radius of 460.
    const double s = kDataNetRadius / 13.0;
    std::vector<FaultDatum> planes;
    planes.reserve(kModelPlaneCount);
    for (int i = -13; i <= 13; ++i)
        for (int j = -13; j <= 13; ++j) {
            // The test keeps nodes up to about 13.6 steps out, slightly past the primitive, giving
            // kModelPlaneCount nodes.
            if (i * i + j * j > 185.9) continue;
            const int X = kDataNetCentre + roundToInt(i * s), Y = kDataNetCentre + roundToInt(j * s);
            // Each node is rounded to a pixel of the shown image and read back through
            // imagePointToDirection, so the planes sit where that image's pixels map.
            const Direction p = imagePointToDirection(roundToInt(X / c), roundToInt(Y / c), imageWidth,
                                                      imageWidth, projection);
            FaultDatum plane;
            // The read direction serves as the pole: pole (210, 30) gives the plane with dip
            // direction 30 and dip 60.
            plane.plane = makeDirection(p.az + 180.0f, 90.0f - p.pl);
            plane.slip = undefinedDirection();
            plane.sense = "U";
            plane.reducedSense = SenseOfShear::Undefined;
            planes.push_back(plane);
        }
    return planes;
}

void computeModelPlaneSlips(std::vector<FaultDatum>& planes, const Matrix3& S) {
    for (FaultDatum& m : planes) {
        const Vector3 n = directionToVector(poleOf(m.plane));
        // The normal traction is removed from S n, leaving the shear traction on the plane.
        const Vector3 tau = projectOntoPlane(matrixVectorProduct(S, n), n);
        if (isShorterThan(tau, kZeroShearStress)) {
            m.slip = undefinedDirection();
            m.sense = "U";
            m.reducedSense = SenseOfShear::Undefined;
        } else if (tau.z >= 0.0f) {   // the hanging wall moves up along tau: its downward line is -tau
            m.slip = vectorToDirection(tau);
            m.sense = "N";
            m.reducedSense = SenseOfShear::Normal;
        } else {
            m.slip = vectorToDirection(negateVector(tau));
            m.sense = "R";
            m.reducedSense = SenseOfShear::Reverse;
        }
    }
}

QColor misfitClassColor(const FaultDataSet& data, float misfit, double eps) {
    // Only classes 0 to 2 index the data set's colours; every other class is gray.
    const int k = misfitClass(misfit, eps);
    if (k >= 0 && k <= 2) return toQColor(data.misfitColors[size_t(k)]);
    return kGray;
}

std::vector<int> drawDataNet(QPainter& p, const DataNetScene& scene) {
    const FaultDataSet& data = *scene.data;
    const int n = dataCount(data);
    // Both the data set's flag and a stress in the scene are needed for the designated layers.
    const bool designated = data.stressDesignated && scene.stress.has_value();
    std::vector<int> zeroShear;
    drawBaseCircle(p);
    if (designated) {
        drawStressAxes(p, *scene.stress, scene.projection);
        // Model-plane arrows come before the data so the data cover them; planes without a defined
        // slip are skipped.
        if (scene.method == PlotMethod::TangentLineation && scene.modelPlanes)
            for (const FaultDatum& m : *scene.modelPlanes)
                if (!isUndefinedDirection(m.slip)) drawTangentLineationDatum(p, m, scene.projection, kSilver);
        for (int i = 1; i <= n; ++i) {
            const FaultDatum& d = data.records[size_t(i)];
            const QColor color = misfitClassColor(data, d.misfit);
            if (scene.method == PlotMethod::TangentLineation) {
                drawTangentLineationDatum(p, d, scene.projection, color);
                continue;
            }
            drawGreatCircleDatum(p, d, scene.projection, color);
            // Zero-shear rows are collected only in the great-circle plot, so the
            // tangent-lineation diagram always returns an empty list.
            if (isUndefinedDirection(d.theoreticalSlip)) zeroShear.push_back(i);
            else drawDirectionMarker(p, d.theoreticalSlip, scene.projection, kLime, 1, int(std::floor(0.7 * kUnit)));
        }
        if (n >= 1) drawTextBlock(p, *scene.stress, scene.fontFamily);
    }
    // Every datum once more on top, in its class colour (gray before a designation).
    for (int i = 1; i <= n; ++i) {
        const FaultDatum& d = data.records[size_t(i)];
        if (scene.method == PlotMethod::TangentLineation)
            drawTangentLineationDatum(p, d, scene.projection, misfitClassColor(data, d.misfit));
        else
            drawGreatCircleDatum(p, d, scene.projection, misfitClassColor(data, d.misfit, 1e-4));
    }
    return zeroShear;
}

void drawSelectedDatum(QPainter& p, const DataNetScene& scene, int row) {
    const FaultDataSet& data = *scene.data;
    // Row 0 and rows past the data count are ignored.
    if (row < 1 || row > dataCount(data)) return;
    const FaultDatum& d = data.records[size_t(row)];
    if (scene.method == PlotMethod::TangentLineation) {
        drawTangentLineationDatum(p, d, scene.projection, kRed);
        return;
    }
    drawGreatCircleDatum(p, d, scene.projection, kRed);
    // The blue marker (width 5, radius 8) depends on the data set's flag alone, not on a stress in
    // the scene.
    if (data.stressDesignated && !isUndefinedDirection(d.theoreticalSlip))
        drawDirectionMarker(p, d.theoreticalSlip, scene.projection, kBlue, 5, int(std::floor(0.8 * kUnit)));
}

}  // namespace quillon::viewer
