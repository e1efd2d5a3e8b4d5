// The table panel of the print figure: the solutions table with the cells qlv4
// --solutions prints, the lines it prints above the table as notes, and a caption
// block naming the data, the run, the grid, the votes, the date and the program.
#include <QPainter>
#include <algorithm>

#include "viewer/model/number_format.h"
#include "viewer/plot/figure_panels.h"

namespace quillon::viewer {

namespace {

constexpr double kCellPadding = 9.0;
constexpr double kRowFactor = 1.5;   // row height over the font size

std::vector<double> columnWidths(const FigureInputs& in, double fontSize) {
    const std::vector<SolutionsColumn>& columns = solutionsColumns();
    std::vector<double> widths(columns.size(), 0.0);
    for (std::size_t k = 0; k < columns.size(); ++k)
        widths[k] = figureTextWidth(figureTypography(columns[k].title), fontSize, true);
    for (const StressSolution& s : figureSolutions(in)) {
        const std::vector<std::string> cells = solutionCells(s);
        for (std::size_t k = 0; k < cells.size() && k < widths.size(); ++k)
            widths[k] = std::max(widths[k], figureTextWidth(figureTypography(cells[k]), fontSize));
    }
    for (double& w : widths) w += kCellPadding;
    return widths;
}

double sum(const std::vector<double>& v) {
    double total = 0.0;
    for (double x : v) total += x;
    return total;
}

QString resultName(const FigureInputs& in) { return QString::fromStdString(fileNamePart(in.model->resultPath)); }

QStringList noteLines(const FigureInputs& in) {
    QStringList notes;
    if (!in.solutions) return {"No stress solutions were computed for this figure."};
    const std::vector<std::string> lines = solutionsPreamble(*in.solutions, fileNamePart(in.model->resultPath),
                                                             in.solutionOptions);
    // The first line is the table's title.
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (!lines[k].empty()) notes << figureTypography(lines[k]);
    if (in.solutions->solutions.empty()) notes << "No stress solution was found.";
    return notes;
}

QStringList captionLines(const FigureInputs& in, const FigureOptions& o, const FigureScene& scene) {
    const double threshold = figureThreshold(in);
    const int planes = figureDataCount(*in.data);
    QString data = QString("Data: %1, ").arg(QString::fromStdString(in.run.dataFile.empty() ? "(not named)" : in.run.dataFile));
    data += scene.focal ? QString("%1 focal mechanisms (%2 nodal planes; class 2)").arg(scene.dataCount).arg(planes)
                        : QString("%1 fault-slip data (class 1)").arg(scene.dataCount);
    if (in.run.k > 0) data += QString(", subsets of k = %1").arg(in.run.k);
    data += threshold > 0.0
                ? QString::fromUtf8(", misfit threshold %1°.").arg(QString::fromStdString(formatDecimals(threshold, 0)))
                : QString("; the result records no misfit threshold.");
    QString grid = QString("Grid: %1, %2 stress states; %3 votes on %4 of them")
                       .arg(QString::fromStdString(in.model->gridFile))
                       .arg(in.model->gridCount)
                       .arg(scene.totalVotes)
                       .arg(scene.votedStates);
    grid += in.run.started.empty() ? QString(".") : QString("; run started %1.").arg(QString::fromStdString(in.run.started));
    QString nets = o.density ? QString("vote density contours")
                             : QString("tadpoles with enhance factor %1, dispersion %2").arg(in.settings.ef).arg(in.settings.df);
    QString figure = QString("Figure: %1, %2; %3; drawn %4 by qlv4 %5.")
                         .arg(resultName(in), projectionName(o.projection).toLower(), nets,
                              QString::fromStdString(in.drawnOn), QString::fromStdString(in.programVersion));
    return {data, grid, figure};
}

double lineHeight() { return kFigureSmallPt * 1.3; }

}  // namespace

double tableColumnsWidth(const FigureInputs& in) { return sum(columnWidths(in, kFigureMinimumTextPt)); }

TableGeometry placeTablePanel(const QRectF& rect, const FigureInputs& in, const FigureOptions& o,
                              const FigureScene& scene) {
    TableGeometry g;
    g.rect = rect;
    g.fontSize = sum(columnWidths(in, kFigureTextPt)) <= rect.width() ? kFigureTextPt : kFigureMinimumTextPt;
    g.columnWidths = columnWidths(in, g.fontSize);
    for (const QString& note : noteLines(in)) g.notes << wrapFigureText(note, kFigureSmallPt, rect.width());
    for (const QString& line : captionLines(in, o, scene)) g.caption << wrapFigureText(line, kFigureSmallPt, rect.width());
    const int rows = figureSolutions(in).empty() ? 0 : int(figureSolutions(in).size()) + 1;
    g.height = panelHeadingHeight(0) + rows * g.fontSize * kRowFactor + 6.0 + g.notes.size() * lineHeight() + 6.0 +
               g.caption.size() * lineHeight();
    return g;
}

void drawTablePanel(QPainter& p, const TableGeometry& g, const QString& letter, const FigureInputs& in,
                    const FigureScene&) {
    double y = g.rect.top() + drawPanelHeading(p, g.rect, letter, "Stress solutions of " + resultName(in), {});
    const std::vector<StressSolution>& solutions = figureSolutions(in);
    const std::vector<SolutionsColumn>& columns = solutionsColumns();
    const double rowHeight = g.fontSize * kRowFactor;
    const double width = sum(g.columnWidths);
    auto rule = [&](double at, double thickness) {
        p.save();
        p.setPen(QPen(Qt::black, thickness));
        p.drawLine(QPointF(g.rect.left(), at), QPointF(g.rect.left() + width, at));
        p.restore();
    };
    auto row = [&](const std::vector<std::string>& cells, bool header) {
        double x = g.rect.left();
        for (std::size_t k = 0; k < columns.size() && k < cells.size(); ++k) {
            const QString text = figureTypography(cells[k]);
            const bool left = columns[k].leftAligned;
            const QPointF anchor(left ? x + kCellPadding / 2.0 : x + g.columnWidths[k] - kCellPadding / 2.0,
                                 y + rowHeight / 2.0);
            drawFigureText(p, text, anchor, g.fontSize, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                           header);
            x += g.columnWidths[k];
        }
        y += rowHeight;
    };
    if (!solutions.empty()) {
        rule(y, kFigureFramePt);
        std::vector<std::string> titles;
        for (const SolutionsColumn& c : columns) titles.push_back(c.title);
        row(titles, true);
        rule(y, kFigureThinPt);
        for (const StressSolution& s : solutions) row(solutionCells(s), false);
        rule(y, kFigureFramePt);
    }
    y += 6.0;
    for (const QString& line : g.notes) {
        drawFigureText(p, line, QPointF(g.rect.left(), y), kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        y += lineHeight();
    }
    y += 6.0;
    for (const QString& line : g.caption) {
        drawFigureText(p, line, QPointF(g.rect.left(), y), kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop, false,
                       QColor(40, 40, 40));
        y += lineHeight();
    }
}

}  // namespace quillon::viewer
