// The print figure (figure_page.h): its SVG read back as text elements, circles and
// lines; its PDF read back with poppler's pdftotext, pdffonts, pdfinfo and pdftoppm;
// the vote density against votes made from a known stress; the page's parsing and
// limits.  The solutions are given, not computed, so that every mark has a known place.
#include "tests/viewer/windows/plot_fixture.h"
#include "tests/viewer/windows/qt_test_app.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cmath>

#include "viewer/model/stress_statistics.h"
#include "viewer/plot/figure_density.h"
#include "viewer/plot/figure_output.h"
#include "viewer/plot/figure_style.h"

using namespace quillon::viewer;
using quillon::testing::ModelOf;

namespace {

// ---------------------------------------------------------------- reading the SVG back

struct SvgText {
    // The text of one text element, as readElementText() returns it.
    QString text;
    QPointF at;          // on the page, in points
    double size = 0.0;   // on the page, in points
    bool bold = false;
    // Pieces with equal transforms share a frame, which is what the line joining in readSvg
    // compares.
    QTransform transform;   // of its group: rotated texts run along its x axis
    // Untransformed coordinates, so pieces of one rotated line can be compared along the group's
    // own axes.
    QPointF local;          // the element's own x and y
};
// One drawn mark, with the colours and stroke inherited from its groups unless set on the element
// itself.
struct SvgShape {
    QString kind;        // "circle", "polyline", "polygon"
    QPolygonF points;    // on the page; a circle's centre
    double radius = 0.0;
    QString fill, stroke;
    double strokeWidth = 0.0;
};
// Everything read back from one rendered page, in document order.
struct SvgPage {
    std::vector<SvgText> texts;
    std::vector<SvgShape> shapes;
    // The texts joined into lines: the generator writes a line word by word.
    QStringList lines;
};

// Parses an SVG points list such as "1,2 3,4" into page coordinates through t. A token that does
// not split into two parts is dropped.
QPolygonF pointsOf(const QString& text, const QTransform& t) {
    QPolygonF out;
    for (const QString& pair : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(',');
        if (xy.size() == 2) out << t.map(QPointF(xy[0].toDouble(), xy[1].toDouble()));
    }
    return out;
}

// Walks the XML with a stack of group states. Each start element copies the state of its enclosing
// group and overrides what it sets itself; a g element pushes that state, and its end tag pops it.
SvgPage readSvg(const QByteArray& svg) {
    SvgPage page;
    struct Group {
        QTransform transform;
        QString fill, stroke, fontWeight;
        double strokeWidth = 1.0, fontSize = 0.0;
    };
    // The bottom entry stands for the document root: identity transform, stroke width 1, no fill
    // or font.
    std::vector<Group> groups{Group{}};
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g")) groups.pop_back();
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Built for every start element, but kept past this element only when it is a g.
        Group g = groups.back();
        if (a.hasAttribute("fill")) g.fill = a.value("fill").toString();
        if (a.hasAttribute("stroke")) g.stroke = a.value("stroke").toString();
        if (a.hasAttribute("stroke-width")) g.strokeWidth = a.value("stroke-width").toDouble();
        if (a.hasAttribute("font-size")) g.fontSize = a.value("font-size").toDouble();
        if (a.hasAttribute("font-weight")) g.fontWeight = a.value("font-weight").toString();
        // Only matrix(a,b,c,d,e,f) is read; any other transform keeps the inherited one.
        // QTransform takes the six numbers in SVG order, and under Qt's row-vector convention the
        // product with the parent's transform on the right applies the child first, then the
        // parent.
        if (a.hasAttribute("transform")) {
            const QRegularExpressionMatch m = QRegularExpression(R"(matrix\(([^)]*)\))").match(a.value("transform"));
            const QStringList v = m.captured(1).split(',');
            if (v.size() == 6)
                g.transform = QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(),
                                         v[4].toDouble(), v[5].toDouble()) *
                              groups.back().transform;
        }
        const QString name = xml.name().toString();
        if (name == "g") {
            groups.push_back(g);
        } else if (name == "text") {
            const QPointF at = g.transform.map(QPointF(a.value("x").toDouble(), a.value("y").toDouble()));
            // The square root of the absolute determinant is the linear scale of a rotation with
            // uniform scaling: matrix(2,0,0,2,0,0) has determinant 4, so a font-size of 5 reads as
            // 10 pt on the page.
            const double scale = std::sqrt(std::fabs(g.transform.determinant()));
            // readElementText() consumes the element up to its end tag. The weight counts as bold
            // from 600; a weight that is not a number converts to 0 and reads as not bold.
            page.texts.push_back({xml.readElementText(), at, g.fontSize * scale, g.fontWeight.toInt() >= 600, g.transform,
                                  QPointF(a.value("x").toDouble(), a.value("y").toDouble())});
        } else if (name == "circle") {
            const double scale = std::sqrt(std::fabs(g.transform.determinant()));
            page.shapes.push_back({name, QPolygonF({g.transform.map(QPointF(a.value("cx").toDouble(), a.value("cy").toDouble()))}),
                                   a.value("r").toDouble() * scale, g.fill, g.stroke, g.strokeWidth * scale});
        } else if (name == "polyline" || name == "polygon") {
            const double scale = std::sqrt(std::fabs(g.transform.determinant()));
            page.shapes.push_back({name, pointsOf(a.value("points").toString(), g.transform), 0.0, g.fill, g.stroke,
                                   g.strokeWidth * scale});
        }
    }
    // The check runs inside the helper, so a malformed page fails the calling test.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Joins pieces into lines: for example, a piece at local x 10 that measures 12 wide ends at
    // 22, so one at x 24 on the same baseline continues it, while one at x 70 starts a new line.
    QString line;
    QTransform lineTransform;
    double lineY = 0.0, lineEnd = 0.0;
    for (const SvgText& t : page.texts) {
        // A piece continues the line when it starts on the same baseline (in its group's
        // frame) near where the last ended.
        const bool same = t.transform == lineTransform && std::fabs(t.local.y() - lineY) < 0.01;
        // The window reaches 1 unit back, for pieces that slightly overlap, and 40 forward, for
        // the gap of a space.
        if (!line.isEmpty() && same && t.local.x() >= lineEnd - 1.0 && t.local.x() < lineEnd + 40.0) {
            line += t.text;
        } else {
            if (!line.isEmpty()) page.lines << line;
            line = t.text;
            lineY = t.local.y();
            lineTransform = t.transform;
        }
        // Updated for every piece, whether it joined a line or started one.
        lineEnd = t.local.x() + figureTextWidth(t.text, t.size, t.bold);
    }
    if (!line.isEmpty()) page.lines << line;
    return page;
}

// Substring match against the joined lines, so a check can name part of a longer line.
bool hasLine(const SvgPage& page, const QString& part) {
    for (const QString& l : page.lines)
        if (l.contains(part)) return true;
    return false;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The absolute dot product treats the axes as undirected lines, so the result lies between 0 and
// 90 degrees; clamping at 1 keeps rounding from giving acos a value above 1.
double angleBetweenLines(const Direction& a, const Direction& b) {
    const Vector3 u = directionToVector(a), v = directionToVector(b);
    return std::acos(std::min(1.0, double(std::fabs(dotProduct(u, v))))) * kRadToDeg;
}

// ---------------------------------------------------------------- a result with two solutions

StressSolution solution(int rank, StressState refined, double cone1, double cone3, bool sigma3Unresolved) {
    // The counts fall with rank: rank 1 has 100 votes, 60 % and 4 data it explains alone; rank 2
    // has 50, 30 % and 2. The Φ range spans 0.1 on each side of the refined ratio.
    StressSolution s;
    s.rank = rank;
    s.refined = refined;
    s.votes = 100 / rank;
    s.votePercent = 60.0 / rank;
    s.exclusiveCount = 4 / rank;
    s.explainedLines = {1, 2, 3};
    s.meanMisfit = 4.5;
    s.shmax = 90.0;
    s.uncertainty.resamples = 500;
    s.uncertainty.sigma1HalfAngle = cone1;
    s.uncertainty.sigma3HalfAngle = cone3;
    s.uncertainty.sigma3Unresolved = sigma3Unresolved;
    s.uncertainty.phiLow = refined.stressRatio - 0.1;
    s.uncertainty.phiHigh = refined.stressRatio + 0.1;
    s.uncertainty.shmaxHalfAngle = 7.0;
    s.uncertainty.tensorHalfAngle = 6.0;
    return s;
}

// Trend and plunge of σ₁, then of σ₃, then the stress ratio.
StressState state(float a1, float p1, float a3, float p3, float phi) {
    StressState s;
    s.axis[Sigma1] = Direction{a1, p1};
    s.axis[Sigma3] = Direction{a3, p3};
    s.stressRatio = phi;
    return s;
}

FaultDatum datum(float dipDirection, float dip, float trend, float plunge, const char* sense) {
    FaultDatum d;
    d.plane = Direction{dipDirection, dip};
    d.slip = Direction{trend, plunge};
    d.sense = sense;
    return d;
}

// Solution 1 is a vertical sigma1 (cone 10 degrees) with sigma3 unresolved; solution 2
// an oblique stress.  The data: normal faults dipping 60 degrees east that solution 1
// explains (misfit 0), and one reverse fault of the same plane it does not (180).
class FigureTest : public ::testing::Test {
protected:
    // The four records are filled at indices 1 to 4 after reallocate(4), with count set to 4, and
    // determineSenses() runs once all of them are in place.
    void SetUp() override {
        model = ModelOf({{90, 0, 0, 90, 0.0f, 10}, {123, 44, 33, 46, 0.5f, 20}, {0, 90, 0, 0, 0.3f, 60}}, 5.0f);
        model.resultPath = "/data/run.ql4";
        model.gridFile = "small.cgp";
        data.dataType = "g";
        data.reallocate(4);
        data.count = 4;
        data.records[1] = datum(90, 60, 90, 60, "N");
        data.records[2] = datum(90, 60, 90, 60, "N");
        data.records[3] = datum(270, 60, 270, 60, "N");
        data.records[4] = datum(90, 60, 90, 60, "R");
        data.determineSenses();
        outcome.ok = true;
        outcome.thresholdDeg = 20.0;
        outcome.k = 4;
        outcome.dataCount = 4;
        // Totals that the caption repeats: 90 votes on 3 of the 3 grid states.
        outcome.totalVotes = 90;
        outcome.votedStates = 3;
        outcome.gridStates = 3;
        // Solution 1 has a σ₁ cone of 10 degrees and σ₃ unresolved; solution 2 has cones on both
        // axes.
        outcome.solutions = {solution(1, state(0, 90, 0, 0, 0.05f), 10.0, 0.0, true),
                             solution(2, state(120, 40, 300, 50, 0.6f), 6.0, 8.0, false)};
        inputs.model = &model;
        inputs.data = &data;
        inputs.settings.ef = 0;
        inputs.solutions = &outcome;
        // The run details supply the caption's data file, start time, threshold and k.
        inputs.run = FigureRunDetails{"sample.fdt", "2026/01/02 03:04:05.678", 20.0, 4};
        inputs.programVersion = "9.99";
        inputs.drawnOn = "2026-02-03";
    }
    // Renders the page as SVG in memory, with placeholder title and creator strings, and reads it
    // back.
    SvgPage svgOf(const FigurePage& page) { return readSvg(renderFigure(page, FigureFormat::Svg, "t", "c")); }

    ResultModel model;
    FaultDataSet data;
    SolutionsOutcome outcome;
    FigureInputs inputs;
    FigureOptions options;
};

TEST_F(FigureTest, LabelsLegendsAxisNumbersAndCaptionAreText) {
    const FigurePage page(inputs, options);
    ASSERT_TRUE(page.fits()) << page.problem();
    const SvgPage svg = svgOf(page);
    const char* expected[] = {
        // panel titles, net names, north, projection
        "Votes of the grid stress states", "σ₁ axes", "σ₃ axes", "N", "Lower hemisphere, equal-area projection",
        "Data under solution 1", "Mohr diagram under solution 1", "Stress solutions of run.ql4",
        // the keys: Phi with numbers, tails, solutions and their cones, unresolved axes
        "Stress ratio Φ = (σ₂ − σ₃)/(σ₁ − σ₃)", "0.2", "0.8", "Tail: to the trend of the other axis,", "shorter as that axis plunges", "90°",
        "numbered by the data each explains alone", "95 % confidence cone of the axis (500 bootstrap resamples)",
        "Axis unresolved: the data leave it free (no cone)",
        // the data's legend: the principal axes and the misfit classes
        "Principal stress axes", "σ₂", "0–10°", "10–20°", "20–30°", "≥ 30°",
        // the Mohr diagram's axes and numbers
        "Normal stress σ", "Shear stress τ", "0.4", "0.5",
        // the table as --solutions prints its cells
        "σ₁ az/pl ±", "0.0/90.0 ± 10.0", "unresolved", "120.0/40.0 ± 6.0",
        // the caption: data, n, class, k, threshold, grid, votes, run, date, version
        "Data: sample.fdt, 4 fault-slip data (class 1), subsets of k = 4, misfit threshold 20°.",
        "Grid: small.cgp, 3 stress states; 90 votes on 3 of them; run started 2026/01/02 03:04:05.678.",
        "drawn 2026-02-03 by qlv4 9.99",
        "4 fault-slip data, k = 4, misfit threshold 20°; 90 votes on 3 of 3 grid states"};
    // Substring matches against the joined lines.
    for (const char* text : expected) EXPECT_TRUE(hasLine(svg, QString::fromUtf8(text))) << text;
    // The Mohr diagram's normal stress axis: 0, 0.2, ... 1 as numbers of their own.
    for (const char* tick : {"0", "0.2", "0.4", "0.6", "0.8", "1", "0.1", "0.3"})
        EXPECT_TRUE(svg.lines.contains(QString(tick))) << tick;
}

// Runs with and without the density panel; more than 100 texts shows that a full page was drawn,
// not an empty one.
TEST_F(FigureTest, NoTextIsSmallerThanSevenPoints) {
    for (const bool density : {false, true}) {
        options.density = density;
        const FigurePage page(inputs, options);
        const SvgPage svg = svgOf(page);
        ASSERT_GT(svg.texts.size(), 100u);
        for (const SvgText& t : svg.texts) EXPECT_GE(t.size, kFigureMinimumTextPt - 1e-6) << t.text.toStdString();
    }
}

// Each text of the page lies within one of its panels: keys, legends and notes never
// spill into the panel beside or below, whatever the page and the number of solutions.
TEST_F(FigureTest, EveryTextStaysWithinItsPanel) {
    // Two A4 orientations, US Letter and a small custom page, each with one and with two
    // solutions, with and without density.
    const FigurePageSize pages[] = {{297, 210, "A4 landscape"}, {210, 297, "A4 portrait"},
                                    {279.4, 215.9, "Letter landscape"}, {180, 130, "180 x 130 mm"}};
    for (const int solutions : {1, 2})
        for (const bool density : {false, true})
            for (const FigurePageSize& size : pages) {
                // With one solution the second is dropped from the outcome.
                outcome.solutions.resize(size_t(solutions));
                options.density = density;
                options.page = size;
                const FigurePage page(inputs, options);
                // Pages on which the layout does not fit are skipped.
                if (!page.fits()) continue;
                const SvgPage svg = svgOf(page);
                for (const SvgText& t : svg.texts) {
                    // The baseline lies at t.at, with the text rising about 0.8 of its size above
                    // it. Only the box's centre must fall inside a panel widened by 1 pt on each
                    // side.
                    const QRectF box(t.at.x(), t.at.y() - t.size * 0.8,
                                     figureTextWidth(t.text, t.size, t.bold), t.size);
                    bool inside = false;
                    for (const FigurePanel p : {FigurePanel::Nets, FigurePanel::Data, FigurePanel::Mohr, FigurePanel::Table})
                        inside = inside || page.panelRect(p).adjusted(-1, -1, 1, 1).contains(box.center());
                    EXPECT_TRUE(inside) << size.name << ", " << solutions << " solutions, density " << density << ": \""
                                        << t.text.toStdString() << "\" at " << t.at.x() << ", " << t.at.y();
                }
            }
}

// Net 0 is the σ₁ net and net 1 the σ₃ net, as the choice of cone below shows; both projections
// are tested.
TEST_F(FigureTest, SolutionNumbersAndConesSitWhereTheirAxesProject) {
    for (const NetProjection projection : {NetProjection::EqualArea, NetProjection::EqualAngle}) {
        options.projection = projection;
        const FigurePage page(inputs, options);
        const SvgPage svg = svgOf(page);
        for (const StressSolution& s : outcome.solutions)
            for (int net = 0; net < 2; ++net) {
                const QPointF axis = page.netPoint(net, s.refined.axis[net]);
                // The number beside the axis, clear of its cone but within reach.
                bool numbered = false;
                for (const SvgText& t : svg.texts)
                    if (t.text == QString::number(s.rank) && t.bold && distance(t.at, axis) < 30.0) numbered = true;
                EXPECT_TRUE(numbered) << "solution " << s.rank << " net " << net;
                // The axis dot: filled black, or hollow (white) for the unresolved sigma3.
                const bool hollow = s.uncertainty.sigma3Unresolved && net == 1;
                bool dot = false;
                for (const SvgShape& c : svg.shapes)
                    if (c.kind == "circle" && distance(c.points[0], axis) < 0.5 && std::fabs(c.radius - 2.6) < 0.1)
                        dot = c.fill == (hollow ? "#ffffff" : "#000000");
                EXPECT_TRUE(dot) << "solution " << s.rank << " net " << net;
                // The cone: a black line whose every point lies at the half-angle from the axis.
                const double cone = net == 0 ? s.uncertainty.sigma1HalfAngle : s.uncertainty.sigma3HalfAngle;
                int cones = 0;
                for (const SvgShape& l : svg.shapes) {
                    // Cone lines are told from other marks by their black stroke of width 0.9.
                    if (l.kind != "polyline" || l.stroke != "#000000" || std::fabs(l.strokeWidth - 0.9) > 0.01) continue;
                    bool onCone = true;
                    for (const QPointF& q : l.points) {
                        // Each point of the line is mapped back to a direction: offsets from the
                        // net's centre, the vertical direction, are divided by the net's radius,
                        // with y negated because SVG y grows downward. Every point must lie within
                        // 0.3 degrees of the half-angle from the axis.
                        const QPointF c = page.netPoint(net, Direction{0.0f, 90.0f});
                        const double r = page.netRadius(net);
                        const Direction d = netPointToDirection((q.x() - c.x()) / r, (c.y() - q.y()) / r, projection);
                        onCone = onCone && std::fabs(angleBetweenLines(d, s.refined.axis[net]) - cone) < 0.3;
                    }
                    if (onCone) ++cones;
                }
                // The unresolved σ₃ of solution 1 has no cone; every other axis has exactly one.
                EXPECT_EQ(cones, hollow ? 0 : 1) << "solution " << s.rank << " net " << net;
            }
    }
}

TEST_F(FigureTest, DataAndMohrDiagramUseTheColourBlindSafeScale) {
    const FigurePage page(inputs, options);
    const SvgPage svg = svgOf(page);
    // Three of the four data are explained; the reverse fault, with misfit 180, is not.
    EXPECT_TRUE(hasLine(svg, "3 of 4 data within the misfit threshold of 20°"));
    // Great circles (181 points): three explained normal faults in blue, the reverse one in vermillion.
    std::map<QString, int> circles;
    for (const SvgShape& l : svg.shapes)
        if (l.kind == "polyline" && l.points.size() == 181) ++circles[l.stroke];
    EXPECT_EQ(circles["#0072b2"], 3);
    EXPECT_EQ(circles["#d55e00"], 1);
    // The Mohr diagram's data: circles of radius 8 units of its picture, in the same colours.
    std::map<QString, int> points;
    for (const SvgShape& c : svg.shapes)
        if (c.kind == "circle" && c.radius > 1.0 && c.radius < 3.0 && c.points[0].y() > page.panelRect(FigurePanel::Mohr).top())
            ++points[c.fill];
    EXPECT_EQ(points["#0072b2"], 3);
    EXPECT_EQ(points["#d55e00"], 1);
}

// Records 1 and 4 repeat one mechanism, and records 2 and 3 another, so the four records give two
// mechanisms and only the data panel is drawn.
TEST_F(FigureTest, FocalMechanismsShowTheChosenPlaneOnly) {
    // Two mechanisms: a plane the stress explains with its auxiliary plane; the data
    // net draws one great circle for each mechanism.
    data.dataType = "s";
    data.reallocate(4);
    data.records[1] = datum(90, 60, 90, 60, "N");
    data.records[2] = datum(270, 30, 90, 30, "N");
    data.records[3] = datum(270, 30, 90, 30, "N");
    data.records[4] = datum(90, 60, 90, 60, "N");
    data.determineSenses();
    // Fields in the order nets, data, mohr, table, as the parsing test below confirms.
    options.panels = FigurePanels{false, true, false, false};
    const FigurePage page(inputs, options);
    ASSERT_TRUE(page.fits()) << page.problem();
    const SvgPage svg = svgOf(page);
    int circles = 0;
    for (const SvgShape& l : svg.shapes) circles += l.kind == "polyline" && l.points.size() == 181;
    EXPECT_EQ(circles, 2);
    EXPECT_TRUE(hasLine(svg, "2 of 2 mechanisms within the misfit threshold of 20°"));
    // Joined with spaces because the note may wrap over several lines.
    EXPECT_TRUE(svg.lines.join(' ').contains("Focal mechanisms: of each, the nodal plane of smaller misfit"));
}

// A given stress takes the place of solution 1 in the data and Mohr panels, and its values are
// printed with one decimal for the axes and two for Φ.
TEST_F(FigureTest, GivenStressReplacesTheLeadingSolution) {
    inputs.stress = state(90, 0, 0, 90, 0.5f);
    inputs.stressName = "the designated stress";
    const FigurePage page(inputs, options);
    const SvgPage svg = svgOf(page);
    EXPECT_TRUE(hasLine(svg, "Data under the designated stress"));
    EXPECT_TRUE(hasLine(svg, "σ₁ 90.0/0.0, σ₃ 0.0/90.0, Φ 0.50"));
    EXPECT_TRUE(hasLine(svg, "Φ = 0.50; normal and shear stress"));
}

// Each panel alone fits on a small page; all four on 120 x 90 mm, the nets on 60 x 50 mm and the
// Mohr diagram on 50 x 50 mm do not.
TEST_F(FigureTest, EachPanelAloneAndThePageTooSmall) {
    struct Case {
        FigurePanels panels;
        double width, height;
        bool fits;
    };
    const Case cases[] = {
        {{true, false, false, false}, 180, 110, true},   {{false, true, false, false}, 90, 120, true},
        {{false, false, true, false}, 100, 80, true},    {{false, false, false, true}, 180, 90, true},
        {{true, true, true, true}, 120, 90, false},      {{true, false, false, false}, 60, 50, false},
        {{false, false, true, false}, 50, 50, false},
    };
    for (const Case& c : cases) {
        options.panels = c.panels;
        options.page = FigurePageSize{c.width, c.height, "test"};
        const FigurePage page(inputs, options);
        EXPECT_EQ(page.fits(), c.fits) << c.width << " x " << c.height << ": " << page.problem();
        // A page that does not fit must say which panel it is too small for.
        if (!c.fits) {
            EXPECT_NE(page.problem().find("is too small for"), std::string::npos) << page.problem();
            continue;
        }
        const QRectF whole(QPointF(0, 0), page.sizeInPoints());
        // Panels that are not drawn have empty rectangles and are skipped; drawn panels must lie
        // entirely on the page.
        for (const FigurePanel p : {FigurePanel::Nets, FigurePanel::Data, FigurePanel::Mohr, FigurePanel::Table})
            if (!page.panelRect(p).isEmpty()) EXPECT_TRUE(whole.contains(page.panelRect(p)));
        // A panel alone carries no panel letter.
        const SvgPage svg = svgOf(page);
        EXPECT_FALSE(svg.lines.contains("a"));
    }
}

// The PDF is read back with external tools; the lambda fails the test when one of them times out
// or exits non-zero.
TEST_F(FigureTest, PdfHasItsTextEmbeddedFontsAndMarks) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("figure.pdf");
    const FigurePage page(inputs, options);
    ASSERT_TRUE(writeFigure(pdf, FigureFormat::Pdf, page, "Stress inversion of run.ql4", "qlv4 9.99").ok);
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    for (const char* part : {"σ₁ axes", "Lower hemisphere, equal-area projection", "0–10°", "Shear stress τ",
                             "misfit threshold 20°", "90 votes", "k = 4", "0.0/90.0 ± 10.0"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    // Every font is embedded.
    const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts) EXPECT_TRUE(f.contains(QRegularExpression(R"(\byes\s+(yes|no)\s+(yes|no)\s+\d+)"))) << f.toStdString();
    // The default page is A4 landscape, 842 x 595 pt; 84[12] allows for rounding of 841.89.
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression(R"(Page size:\s+84[12](\.\d+)? x 595(\.\d+)? pts)")));
    // Rendered at 72 dpi (a pixel a point): the axis dots black, the nets' centres clear.
    run("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, dir.filePath("page")});
    const QImage image(dir.filePath("page.png"));
    ASSERT_EQ(image.width(), 842);
    for (const StressSolution& s : outcome.solutions) {
        const QPointF at = page.netPoint(0, s.refined.axis[0]);
        EXPECT_LT(qGray(image.pixel(int(at.x()), int(at.y()))), 80) << s.rank;
    }
    // A direction away from both solutions' σ₁ axes must stay light (grey above 200).
    const QPointF quiet = page.netPoint(0, Direction{200.0f, 30.0f});
    EXPECT_GT(qGray(image.pixel(int(quiet.x()), int(quiet.y()))), 200);
}

// 150 mm at 300 dpi is 150 / 25.4 × 300 ≈ 1771.65, rounded to 1772 px; 100 mm gives 1181 px. Dots
// per metre × 0.0254 gives dots per inch.
TEST_F(FigureTest, PngIsThreeHundredDotsPerInch) {
    options.page = FigurePageSize{150, 100, "150 x 100 mm"};
    options.panels = FigurePanels{false, false, true, false};
    const FigurePage page(inputs, options);
    QImage image;
    ASSERT_TRUE(image.loadFromData(renderFigure(page, FigureFormat::Png, "t", "c"), "PNG"));
    EXPECT_EQ(image.width(), qRound(150.0 / 25.4 * 300));
    EXPECT_EQ(image.height(), qRound(100.0 / 25.4 * 300));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300.0, 0.5);
    // The Mohr diagram's sigma1 mark: black at its foot on the normal stress axis.
    int dark = 0;
    // Sampling every third pixel, more than 500 dark samples are needed.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) dark += qGray(image.pixel(x, y)) < 60;
    EXPECT_GT(dark, 500);
}

// At 300 dpi a 1000 mm square is about 11811 px on a side, some 139.5 million pixels, reported as
// 140 million and above the 60 million limit. Nothing is written, while the PDF of the same page
// succeeds.
TEST_F(FigureTest, PngOfAHugePageIsRefused) {
    QTemporaryDir dir;
    options.page = FigurePageSize{1000, 1000, "1000 x 1000 mm"};
    const FigurePage page(inputs, options);
    ASSERT_TRUE(page.fits()) << page.problem();
    const QString png = dir.filePath("huge.png");
    const FigureWritten written = writeFigure(png, FigureFormat::Png, page, "t", "c");
    EXPECT_FALSE(written.ok);
    EXPECT_TRUE(written.message.contains("would hold 140 million pixels, more than the 60 million")) << written.message.toStdString();
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_TRUE(writeFigure(dir.filePath("huge.pdf"), FigureFormat::Pdf, page, "t", "c").ok);
}

// ---------------------------------------------------------------- vote density

// Votes made from one stress: each grid state of the supplied grid gets votes falling
// off with its angular distance from the stress.
ResultModel votesAbout(const StressState& stress) {
    // Loads the grid from the source tree's data directory. Votes fall off as 200·exp(−(θ/10)²):
    // 200 at θ = 0, 74 at 10 degrees, 4 at 20, and 0 from about 30.
    ResultModel m;
    m.homeDir = std::string(QUILLON_SOURCE_DIR) + "/data/";
    EXPECT_TRUE(m.loadGridFile().ok);
    for (GridPoint& g : m.gridPoints) {
        StressState s;
        s.axis[Sigma1] = g.axis[0];
        s.axis[Sigma3] = g.axis[1];
        s.stressRatio = g.stressRatio;
        const double theta = thetaBetweenStressStates(s, stress);
        g.votes = int(std::lround(200.0 * std::exp(-(theta / 10.0) * (theta / 10.0))));
    }
    return m;
}

TEST(FigureDensity, PeaksWithinAGridSpacingOfTheStressAxes) {
    const StressState stress = state(70, 60, 182, 12, 0.3f);
    const ResultModel m = votesAbout(stress);
    constexpr double kGridSpacing = 8.55;   // median nearest-neighbour distance of Unif60000.cgp
    for (const NetProjection projection : {NetProjection::EqualArea, NetProjection::EqualAngle})
        for (const Axis axis : {Sigma1, Sigma3}) {
            // The density peak, in unit-net coordinates, is mapped back to a direction and must
            // lie within one grid spacing of the stress's axis.
            const VoteDensity d = voteDensity(m, PlotSettings{}, axis, projection);
            const Direction peak = netPointToDirection(d.peak.x(), d.peak.y(), projection);
            EXPECT_LT(angleBetweenLines(peak, stress.axis[axis]), kGridSpacing) << int(axis);
            EXPECT_GT(d.maximum, 4.0);
            // The highest contour encloses the axis.
            const QPainterPath top = densityRegion(d, densityLevels(d.maximum).back(), QPointF(0, 0), 100.0);
            const QPointF q = directionToNetPoint(stress.axis[axis], projection);
            EXPECT_TRUE(top.contains(QPointF(100.0 * q.x(), -100.0 * q.y()))) << int(axis);
        }
}

TEST(FigureDensity, EvenVotesReadOneTimesUniform) {
    ResultModel m;
    m.homeDir = std::string(QUILLON_SOURCE_DIR) + "/data/";
    ASSERT_TRUE(m.loadGridFile().ok);
    for (GridPoint& g : m.gridPoints) g.votes = 3;
    // With every state at 3 votes the density must read about 1, within 0.25, at each sample
    // inside the unit circle of a 41-sample grid.
    const VoteDensity d = voteDensity(m, PlotSettings{}, Sigma1, NetProjection::EqualArea, 41);
    for (int j = 0; j < d.size; ++j)
        for (int i = 0; i < d.size; ++i) {
            // Samples run from −extent in steps of d.step on both axes.
            const double x = -d.extent + i * d.step, y = -d.extent + j * d.step;
            if (std::hypot(x, y) <= 1.0) EXPECT_NEAR(d.at(i, j), 1.0, 0.25) << x << ", " << y;
        }
    // A maximum below 1 gives no contour level; 300 gives eight, the highest being 256.
    EXPECT_EQ(densityLevels(0.9), std::vector<double>{});
    EXPECT_EQ(densityLevels(300.0).size(), 8u);
    EXPECT_EQ(densityLevels(300.0).back(), 256.0);
}

// ---------------------------------------------------------------- options

TEST(FigureOptionsParsing, PanelsAndPageSizes) {
    // Panel names are matched case-insensitively, spaces around them are ignored, and their order
    // does not matter. Empty text, a repeated name, an empty item and an unknown name are refused
    // with an error.
    struct PanelCase {
        const char* text;
        bool ok;
        FigurePanels panels;
    };
    const PanelCase panelCases[] = {
        {"nets,data,mohr,table", true, {true, true, true, true}},
        {"mohr", true, {false, false, true, false}},
        {" Table , NETS", true, {true, false, false, true}},
        {"", false, {}},
        {"nets,nets", false, {}},
        {"nets,,data", false, {}},
        {"pictures", false, {}},
    };
    for (const PanelCase& c : panelCases) {
        std::string error;
        const auto p = parseFigurePanels(c.text, error);
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(p->nets, c.panels.nets) << c.text;
        EXPECT_EQ(p->data, c.panels.data) << c.text;
        EXPECT_EQ(p->mohr, c.panels.mohr) << c.text;
        EXPECT_EQ(p->table, c.panels.table) << c.text;
    }
    struct SizeCase {
        const char* text;
        bool ok;
        double width, height;
    };
    // A4 and Letter are landscape. Custom sizes need the mm unit in either case; 40 mm wide is
    // below the accepted range, and a5 is not a known name.
    const SizeCase sizeCases[] = {
        {"a4", true, 297, 210},         {"LETTER", true, 279.4, 215.9}, {"180x120mm", true, 180, 120},
        {"210X297MM", true, 210, 297},  {"180x120", false, 0, 0},        {"40x120mm", false, 0, 0},
        {"axbmm", false, 0, 0},         {"a5", false, 0, 0},
    };
    for (const SizeCase& c : sizeCases) {
        std::string error;
        const auto s = parseFigurePageSize(c.text, error);
        ASSERT_EQ(s.has_value(), c.ok) << c.text << ": " << error;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(s->widthMm, c.width);
        EXPECT_DOUBLE_EQ(s->heightMm, c.height);
    }
    // The format follows the extension regardless of its case; any other extension has none.
    EXPECT_EQ(figureFormatFor("f.PDF"), FigureFormat::Pdf);
    EXPECT_EQ(figureFormatFor("f.svg"), FigureFormat::Svg);
    EXPECT_EQ(figureFormatFor("f.png"), FigureFormat::Png);
    EXPECT_FALSE(figureFormatFor("f.jpg").has_value());
}

// The data file is taken after the last backslash of a Windows path, spaces included. k is read
// despite the spaces around it, and the threshold comes from the misft_threshold line.
TEST(FigureRunDetailsReading, ReadsTheRecordOfTheRun) {
    QTemporaryDir dir;
    QFile f(dir.filePath("r.ql4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("      1\r\n 90.0 60.0  90.0 60.0 N\r\n           3\r\n           0\r\nsmall.cgp\r\n"
            "Data = C:\\field\\site 4.fdt\r\n k =  5\r\nFunction = 100*cos(misfit)\r\nQL main ver. 5.31\r\n"
            "misft_threshold     =         25.0\r\nJob Start = 2026/01/02 03:04:05.678\r\n");
    f.close();
    const FigureRunDetails d = readFigureRunDetails(dir.filePath("r.ql4").toStdString());
    EXPECT_EQ(d.dataFile, "site 4.fdt");
    EXPECT_EQ(d.k, 5);
    EXPECT_DOUBLE_EQ(d.misfitThreshold, 25.0);
    EXPECT_EQ(d.started, "2026/01/02 03:04:05.678");
}

}  // namespace
