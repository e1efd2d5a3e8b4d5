/*
 * Builds a print figure page from a run's inputs and the chosen options. The constructor first
 * prepares a scene: the data as shown, vote totals, the selected states or vote density, and the
 * stress to display. It then lays out the chosen panels, trying a few row arrangements and keeping
 * the one whose worst panel fit is largest. draw() paints the panels in the fixed order nets,
 * data, Mohr, table, lettering them when there is more than one. Alongside are parsers for panel
 * lists and page sizes, a reader for run details, and drawing helpers that the panels share:
 * headings, key flow, the net circle and net points.
 */
#include "viewer/plot/figure_page.h"

#include <QDateTime>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/version.h"
#include "viewer/model/data_listing.h"
#include "viewer/model/number_format.h"
#include "viewer/model/text_reader.h"
#include "viewer/plot/figure_panels.h"

namespace quillon::viewer {

namespace {

std::string lowerCase(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
    // change.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    // An empty or all-whitespace string gives an empty string.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string millimetres(double mm) {
    std::ostringstream s;
    // Rounds to whole millimetres, so 279.4 is written as "279".
    s << std::round(mm);
    return s.str();
}

ColorValue colorValueOf(const QColor& c) { return rgbColor(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue())); }

// The data as the data and Mohr panels show them: under the stress, the misfits and
// stresses computed; for focal mechanisms only the nodal plane of smaller misfit of
// each, the plane the stress picks.
void prepareShownData(FigureScene& scene, const FigureInputs& in, double threshold) {
    scene.shownData = *in.data;
    const std::array<QColor, 4> colors = figureMisfitColors();
    for (int k = 0; k < 4; ++k) scene.shownData.misfitColors[size_t(k)] = colorValueOf(colors[size_t(k)]);
    if (!scene.stress) return;
    designateStress(scene.shownData, scene.stress->state);
    const int n = figureDataCount(scene.shownData);
    if (scene.focal) {
        FaultDataSet chosen = scene.shownData;
        // Focal mechanisms are stored as pairs of nodal planes in 1-based records: records 1 and 2
        // are mechanism 1, records 3 and 4 are mechanism 2. With n = 5 the odd last record is
        // dropped.
        const int mechanisms = n / 2;
        chosen.reallocate(std::int16_t(mechanisms));
        chosen.count = std::int16_t(mechanisms);
        for (int m = 1; m <= mechanisms; ++m) {
            const FaultDatum& a = scene.shownData.records[size_t(2 * m - 1)];
            const FaultDatum& b = scene.shownData.records[size_t(2 * m)];
            // On equal misfits the first plane of the pair is kept.
            chosen.records[size_t(m)] = b.misfit < a.misfit ? b : a;
        }
        scene.shownData = std::move(chosen);
    }
    // A datum counts as explained when its misfit is at or below the threshold.
    for (int i = 1; i <= figureDataCount(scene.shownData); ++i)
        if (scene.shownData.records[size_t(i)].misfit <= threshold) ++scene.explained;
}

FigureScene prepareScene(const FigureInputs& in, const FigureOptions& o) {
    FigureScene scene;
    // With focal data, dataCount counts mechanisms, which is half the records.
    scene.focal = in.data->dataType == "s";
    const int n = figureDataCount(*in.data);
    scene.dataCount = scene.focal ? n / 2 : n;
    // totalVotes sums every grid point's votes; votedStates counts the points with at least one
    // vote.
    for (const GridPoint& g : in.model->gridPoints) {
        scene.totalVotes += g.votes;
        if (g.votes > 0) ++scene.votedStates;
    }
    // The nets show either selected states or vote density, never both; the density levels come
    // from the larger of the two axes' maxima.
    if (o.panels.nets && !o.density) scene.selection = selectStates(*in.model, in.settings);
    if (o.panels.nets && o.density) {
        for (int axis = 0; axis < 2; ++axis)
            scene.density[size_t(axis)] = voteDensity(*in.model, in.settings, Axis(axis), o.projection);
        scene.levels = densityLevels(std::max(scene.density[0].maximum, scene.density[1].maximum));
    }
    // An explicitly given stress wins over the solutions; otherwise the first solution's refined
    // state is used and named by its rank.
    if (in.stress) {
        scene.stress = FigureStress{*in.stress, in.stressName};
    } else if (in.solutions && !in.solutions->solutions.empty()) {
        const StressSolution& first = in.solutions->solutions.front();
        scene.stress = FigureStress{first.refined, "solution " + std::to_string(first.rank)};
    }
    prepareShownData(scene, in, figureThreshold(in));
    // Model-plane slips are computed only when all three hold: a stress is known, tangent
    // lineation is on and the data panel is shown.
    if (scene.stress && o.tangentLineation && o.panels.data) {
        scene.modelPlanes = modelPlaneGrid(o.projection, kDataNetSize);
        const StressState& s = scene.stress->state;
        computeModelPlaneSlips(scene.modelPlanes, reducedStressTensor(s.axis[Sigma1], s.axis[Sigma3], s.stressRatio));
    }
    return scene;
}

std::string tooSmall(const FigurePageSize& page, const std::string& what) {
    return "The page " + millimetres(page.widthMm) + " x " + millimetres(page.heightMm) + " mm is too small for " +
           what + "; choose a larger page or fewer panels.";
}

// Splits `width` between two panels at the share that gives the smaller of their
// drawings the most room; `room` says how much a panel of a given width gets.
double bestShare(double width, const std::function<double(double)>& roomLeft,
                 const std::function<double(double)>& roomRight, double low, double high) {
    double best = low, bestRoom = -1.0;
    // Tries shares 0.30, 0.31, … through `high`; the 1e-9 lets `high` itself be tried despite the
    // rounding that builds up from adding 0.01. Only a strictly larger room replaces the best, so
    // ties go to the smaller share.
    for (double share = low; share <= high + 1e-9; share += 0.01) {
        const double room = std::min(roomLeft(share * width), roomRight((1.0 - share) * width));
        if (room > bestRoom) {
            bestRoom = room;
            best = share;
        }
    }
    return best;
}

struct PageFrame {
    QRectF usable;
    double gap = 0.0;
};

PageFrame pageFrame(const FigureOptions& o) {
    const QSizeF page = o.page.points();
    // The margin is 4 % of the shorter side, kept within 4 to 10 mm: a 210 mm side gives 8.4 mm, a
    // 300 mm side gives 10 mm. Panels are separated by a 6 mm gap.
    const double margin = std::clamp(0.04 * std::min(page.width(), page.height()), 4.0 * kPointsPerMm,
                                     10.0 * kPointsPerMm);
    return {QRectF(margin, margin, page.width() - 2.0 * margin, page.height() - 2.0 * margin), 6.0 * kPointsPerMm};
}

// Places panel `panel` in `rect`; returns how well it fits there: its nets' radius or
// its diagram's scale over the smallest allowed (below 1 it does not fit), or for the
// table 10 when it fits and 0 when not.
double placePanel(FigureGeometry& g, FigurePanel panel, const QRectF& rect, const FigureInputs& in,
                  const FigureOptions& o, const FigureScene& scene) {
    switch (panel) {
        case FigurePanel::Nets:
            g.nets = placeNetsPanel(rect, in, o, scene);
            return g.nets.radius / kMinimumNetRadius;
        case FigurePanel::Data:
            g.data = placeDataPanel(rect, in, o, scene);
            return g.data.radius / kMinimumNetRadius;
        case FigurePanel::Mohr:
            g.mohr = placeMohrPanel(rect, scene);
            return g.mohr.scale / kMinimumMohrScale;
        case FigurePanel::Table:
            g.table = placeTablePanel(rect, in, o, scene);
            // The 0.5 point tolerance absorbs rounding, and 10 keeps a fitting table from becoming
            // the worst fit of its row.
            return g.table.height <= rect.height() + 0.5 && tableColumnsWidth(in) <= rect.width() + 0.5 ? 10.0 : 0.0;
    }
    return 0.0;
}

// This order is also the order in which panels are drawn and lettered.
std::vector<FigurePanel> chosenPanels(const FigurePanels& p) {
    std::vector<FigurePanel> out;
    if (p.nets) out.push_back(FigurePanel::Nets);
    if (p.data) out.push_back(FigurePanel::Data);
    if (p.mohr) out.push_back(FigurePanel::Mohr);
    if (p.table) out.push_back(FigurePanel::Table);
    return out;
}

// Panels side by side in `row`: one takes the row; two share it at the best split (the
// table as wide as its columns when it is one of them).  Returns the worst fit.
double placeRow(FigureGeometry& g, const std::vector<FigurePanel>& row, const QRectF& rect, double gap,
                const FigureInputs& in, const FigureOptions& o, const FigureScene& scene) {
    // An empty row returns a huge fit so it can never be the minimum.
    if (row.empty()) return 1e9;
    if (row.size() == 1) return placePanel(g, row[0], rect, in, o, scene);
    const double width = rect.width() - gap;
    double share = 0.5;
    if (row[1] == FigurePanel::Table) {
        // The table gets its columns' width plus 4 points, held within 34–66 % of the row; `share`
        // is the left panel's part. With a width of 500 and columns of 200, 204/500 = 0.408, so
        // share = 0.592.
        share = 1.0 - std::clamp((tableColumnsWidth(in) + 4.0) / width, 0.34, 0.66);
    } else {
        // Trial placements go into a scratch geometry so they do not overwrite `g`; the real
        // placement follows at the chosen share.
        FigureGeometry scratch;
        share = bestShare(
            width, [&](double w) { return placePanel(scratch, row[0], QRectF(0, 0, w, rect.height()), in, o, scene); },
            [&](double w) { return placePanel(scratch, row[1], QRectF(0, 0, w, rect.height()), in, o, scene); }, 0.3,
            0.75);
    }
    const double left = share * width;
    return std::min(placePanel(g, row[0], QRectF(rect.left(), rect.top(), left, rect.height()), in, o, scene),
                    placePanel(g, row[1], QRectF(rect.left() + left + gap, rect.top(), width - left, rect.height()),
                               in, o, scene));
}

using Rows = std::vector<std::vector<FigurePanel>>;

// Panels in rows from the top of the page.  A row with the table is as high as the
// table's notes need (and, beside the Mohr diagram, at least 40 % of the page), within
// a quarter and a half of the page; the other rows share the rest equally.  Returns the
// worst fit.
double placeRows(FigureGeometry& g, const Rows& rows, const PageFrame& f, const FigureInputs& in,
                 const FigureOptions& o, const FigureScene& scene) {
    const QRectF& u = f.usable;
    const double available = u.height() - f.gap * double(rows.size() - 1);
    std::vector<double> heights(rows.size(), 0.0);
    double taken = 0.0;
    int shared = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool table = std::find(rows[r].begin(), rows[r].end(), FigurePanel::Table) != rows[r].end();
        // Rows without the table, and a table that is alone on the page, split whatever height is
        // left.
        if (!table || rows.size() == 1) {
            ++shared;
            continue;
        }
        const bool beside = rows[r].size() > 1;
        const double tableWidth =
            beside ? std::clamp(tableColumnsWidth(in) + 4.0, 0.34 * (u.width() - f.gap), 0.66 * (u.width() - f.gap))
                   : u.width();
        // Placing the table in a rect 1e6 points high measures the height it wants when height is
        // no limit.
        double wanted = placeTablePanel(QRectF(0, 0, tableWidth, 1e6), in, o, scene).height;
        if (beside) wanted = std::max(wanted, 0.40 * available);
        // For example, with 400 points available and a table beside the Mohr diagram wanting 150,
        // the row gets max(150, 160) = 160, within [100, 200]; the other rows share the remaining
        // 240.
        heights[r] = std::clamp(wanted, 0.25 * available, 0.5 * available);
        taken += heights[r];
    }
    for (double& h : heights)
        if (h == 0.0) h = (available - taken) / std::max(1, shared);
    double fit = 1e9, top = u.top();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        fit = std::min(fit, placeRow(g, rows[r], QRectF(u.left(), top, u.width(), heights[r]), f.gap, in, o, scene));
        top += heights[r] + f.gap;
    }
    return fit;
}

// The arrangements tried for the chosen panels, the one that gives the smallest
// drawing the most room taken: nets and data above the Mohr diagram and the table; the
// nets above data and Mohr diagram above the table (for tall pages); each panel of two
// beside the other.
FigureGeometry layoutPage(const FigureInputs& in, const FigureOptions& o, const FigureScene& scene) {
    const PageFrame frame = pageFrame(o);
    const std::vector<FigurePanel> panels = chosenPanels(o.panels);
    // Keeps only the chosen panels of a pattern and drops rows left empty; with nets and table
    // chosen, both patterns reduce to {{Nets}, {Table}}.
    auto rowsOf = [&](const std::vector<std::vector<FigurePanel>>& pattern) {
        Rows rows;
        for (const auto& row : pattern) {
            std::vector<FigurePanel> kept;
            for (const FigurePanel p : row)
                if (std::find(panels.begin(), panels.end(), p) != panels.end()) kept.push_back(p);
            if (!kept.empty()) rows.push_back(kept);
        }
        return rows;
    };
    std::vector<Rows> candidates = {
        rowsOf({{FigurePanel::Nets, FigurePanel::Data}, {FigurePanel::Mohr, FigurePanel::Table}}),
        rowsOf({{FigurePanel::Nets}, {FigurePanel::Data, FigurePanel::Mohr}, {FigurePanel::Table}})};
    // With exactly two panels, also tries them side by side in one row.
    if (panels.size() == 2) candidates.push_back({panels});
    FigureGeometry g;
    double fit = -1.0;
    for (const Rows& rows : candidates) {
        FigureGeometry tried;
        const double triedFit = placeRows(tried, rows, frame, in, o, scene);
        // Only a strictly better fit replaces the kept layout, so on ties the earlier candidate
        // wins.
        if (triedFit > fit) {
            g = tried;
            fit = triedFit;
        }
    }
    g.lettered = panels.size() > 1;
    // Panels are checked in drawing order and only the first one that is too small is reported.
    if (o.panels.nets && g.nets.radius < kMinimumNetRadius)
        g.problem = tooSmall(o.page, "the nets panel (its nets would be less than 40 mm across)");
    else if (o.panels.data && g.data.radius < kMinimumNetRadius)
        g.problem = tooSmall(o.page, "the data panel (its net would be less than 40 mm across)");
    else if (o.panels.mohr && g.mohr.scale < kMinimumMohrScale)
        g.problem = tooSmall(o.page, "the Mohr diagram (it would be less than 55 mm wide)");
    else if (o.panels.table && (g.table.height > g.table.rect.height() + 0.5 ||
                                tableColumnsWidth(in) > g.table.rect.width() + 0.5))
        g.problem = tooSmall(o.page, "the solutions table with its notes");
    g.ok = g.problem.empty();
    return g;
}

}  // namespace

std::optional<FigurePanels> parseFigurePanels(const std::string& text, std::string& error) {
    FigurePanels panels{false, false, false, false};
    std::stringstream in(text);
    std::string name;
    int count = 0;
    // Names are split at commas, trimmed and lowercased, so " Nets , MOHR" selects nets and mohr.
    // An empty name, as in ",nets", is reported as unknown, and empty text yields no names at all.
    while (std::getline(in, name, ',')) {
        name = lowerCase(trimmed(name));
        bool* flag = name == "nets" ? &panels.nets : name == "data" ? &panels.data : name == "mohr" ? &panels.mohr
                                                   : name == "table" ? &panels.table : nullptr;
        if (!flag) {
            error = "Unknown panel '" + name + "' in \"" + text + "\": the panels are nets, data, mohr and table.";
            return std::nullopt;
        }
        if (*flag) {
            error = "The panel " + name + " is named twice in \"" + text + "\".";
            return std::nullopt;
        }
        *flag = true;
        ++count;
    }
    if (count == 0) {
        error = "No panel named: give one or more of nets, data, mohr and table, separated by commas.";
        return std::nullopt;
    }
    return panels;
}

QSizeF FigurePageSize::points() const { return QSizeF(widthMm * kPointsPerMm, heightMm * kPointsPerMm); }

std::optional<FigurePageSize> parseFigurePageSize(const std::string& text, std::string& error) {
    const std::string t = lowerCase(trimmed(text));
    // Both named sizes are landscape: width before height.
    if (t == "a4") return FigurePageSize{297.0, 210.0, "A4 landscape"};
    if (t == "letter") return FigurePageSize{279.4, 215.9, "Letter landscape"};
    const auto x = t.find('x');
    const bool mm = t.size() > 2 && t.compare(t.size() - 2, 2, "mm") == 0;
    if (x != std::string::npos && mm) {
        const auto w = parseRealToken(t.substr(0, x));
        // For "180x120mm": x = 3 and size = 9, so the height is the 3 characters after the x,
        // "120".
        const auto h = parseRealToken(t.substr(x + 1, t.size() - 2 - x - 1));
        // Each side must be between 50 and 2000 mm inclusive; numbers that parse but fall outside
        // get the range message, and anything else gets the unknown-size message.
        if (w && h && *w >= 50.0 && *w <= 2000.0 && *h >= 50.0 && *h <= 2000.0)
            return FigurePageSize{*w, *h, millimetres(*w) + " x " + millimetres(*h) + " mm"};
        if (w && h) {
            error = "The page size \"" + text + "\" is out of range: width and height must each be 50 to 2000 mm.";
            return std::nullopt;
        }
    }
    error = "Unknown page size \"" + text + "\": give a4, letter or WxHmm (for example 180x120mm).";
    return std::nullopt;
}

FigureRunDetails readFigureRunDetails(const std::string& path) {
    FigureRunDetails details;
    // A file that cannot be opened reads no lines, leaving every detail at its default.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    auto after = [&](const std::string& prefix) -> std::optional<std::string> {
        if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
        return trimmed(line.substr(prefix.size()));
    };
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF line ends so that values do not end in it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Prefixes match only at the start of a line, and a later matching line overwrites an
        // earlier value; a number that fails to parse becomes 0.0.
        if (const auto v = after("Data = ")) details.dataFile = fileNamePart(*v);
        else if (const auto v = after(" k = ")) details.k = parseRealToken(*v).value_or(0.0);
        else if (const auto v = after("misft_threshold")) {
            // The threshold is whatever follows the first '=' after the key.
            const auto eq = v->find('=');
            if (eq != std::string::npos) details.misfitThreshold = parseRealToken(trimmed(v->substr(eq + 1))).value_or(0.0);
        } else if (const auto v = after("Job Start = ")) details.started = *v;
    }
    return details;
}

bool figureNeedsSolutions(const FigurePanels& panels, bool haveStress) {
    // Nets and table always draw from the solutions; data and Mohr need them only to supply the
    // stress when none is given, as prepareScene does.
    return panels.nets || panels.table || ((panels.data || panels.mohr) && !haveStress);
}

std::string figureProgramVersion() { return quillon::version(); }

std::string figureDrawingDate() {
    // When SOURCE_DATE_EPOCH holds nothing but a decimal integer, the date is that second's day in
    // UTC, so "0" gives 1970-01-01. Otherwise it is today's local date, in ISO form YYYY-MM-DD.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end && *end == '\0')
            return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).date().toString(Qt::ISODate).toStdString();
    }
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// The geometry is laid out from *scene_, so scene_ must be initialised first; members initialise
// in their declaration order.
FigurePage::FigurePage(const FigureInputs& inputs, const FigureOptions& options)
    : inputs_(inputs),
      options_(options),
      scene_(std::make_unique<FigureScene>(prepareScene(inputs, options))),
      geometry_(std::make_unique<FigureGeometry>(layoutPage(inputs, options, *scene_))) {}

FigurePage::~FigurePage() = default;

bool FigurePage::fits() const { return geometry_->ok; }
const std::string& FigurePage::problem() const { return geometry_->problem; }
QSizeF FigurePage::sizeInPoints() const { return options_.page.points(); }
std::int64_t FigurePage::symbolCount() const { return scene_->selection.symbolCount; }
std::optional<FigureStress> FigurePage::stress() const { return scene_->stress; }

QRectF FigurePage::panelRect(FigurePanel panel) const {
    switch (panel) {
        // A panel that was not chosen gets an empty rect.
        case FigurePanel::Nets: return options_.panels.nets ? geometry_->nets.rect : QRectF();
        case FigurePanel::Data: return options_.panels.data ? geometry_->data.rect : QRectF();
        case FigurePanel::Mohr: return options_.panels.mohr ? geometry_->mohr.rect : QRectF();
        case FigurePanel::Table: return options_.panels.table ? geometry_->table.rect : QRectF();
    }
    return {};
}

QPointF FigurePage::netPoint(int net, const Direction& direction) const {
    // Net 2 is the data panel's net; any other index selects a net of the nets panel by its
    // centre.
    if (net == 2) return pageNetPoint(direction, options_.projection, geometry_->data.centre, geometry_->data.radius);
    return pageNetPoint(direction, options_.projection, geometry_->nets.centre[size_t(net)], geometry_->nets.radius);
}

double FigurePage::netRadius(int net) const { return net == 2 ? geometry_->data.radius : geometry_->nets.radius; }

void FigurePage::draw(QPainter& p) const {
    const QSizeF size = sizeInPoints();
    // The page is filled white before the fit check, so a page that does not fit still renders as
    // a blank page of the right size.
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    if (!geometry_->ok) return;
    const FigureGeometry& g = *geometry_;
    const char* letters = "abcd";
    int next = 0;
    // Letters follow drawing order, so with nets and Mohr chosen they are a and b.
    auto letter = [&]() { return g.lettered ? QString(QChar(letters[next++])) : QString(); };
    if (options_.panels.nets) drawNetsPanel(p, g.nets, letter(), inputs_, options_, *scene_);
    if (options_.panels.data) drawDataPanel(p, g.data, letter(), inputs_, options_, *scene_);
    if (options_.panels.mohr) drawMohrPanel(p, g.mohr, letter(), inputs_, *scene_);
    if (options_.panels.table) drawTablePanel(p, g.table, letter(), inputs_, *scene_);
}

// ---------------------------------------------------------------- shared pieces

const std::vector<StressSolution>& figureSolutions(const FigureInputs& in) {
    // A static empty list lets a reference be returned when there are no solutions.
    static const std::vector<StressSolution> none;
    return in.solutions ? in.solutions->solutions : none;
}

double figureThreshold(const FigureInputs& in) {
    // The solutions' threshold is used only when it is positive; otherwise the run's misfit
    // threshold applies.
    return in.solutions && in.solutions->thresholdDeg > 0.0 ? in.solutions->thresholdDeg : in.run.misfitThreshold;
}

int figureDataCount(const FaultDataSet& data) {
    // Records are 1-based, with index 0 unused, so the count is capped at size − 1 and never goes
    // below zero: a count of 10 with 6 records gives 5.
    return std::max(0, std::min<int>(data.count, int(data.records.size()) - 1));
}

QString figureNumber(double value, int decimals) { return QString::fromStdString(formatDecimals(value, decimals)); }

std::vector<QRectF> flowKeys(const std::vector<FigureKey>& keys, QPointF topLeft, double width, bool column,
                             QSizeF* extent) {
    constexpr double kGap = 12.0;
    std::vector<QRectF> placed;
    double x = topLeft.x(), y = topLeft.y(), rowHeight = 0.0, widest = 0.0;
    for (const FigureKey& key : keys) {
        // In column mode keys are stacked with 9 points between them, taking no account of
        // `width`.
        if (column) {
            if (!placed.empty()) y += kGap * 0.75;
            placed.emplace_back(QPointF(x, y), key.size);
            y += key.size.height();
            widest = std::max(widest, key.size.width());
            continue;
        }
        // A key wraps to a new row only when it is not first in its row, so an over-wide key still
        // gets placed. With width 100 and keys 40 wide, two fit (x reaches 104) and the third
        // wraps; the widest row is 104 − 12 = 92.
        if (x > topLeft.x() && x + key.size.width() > topLeft.x() + width) {
            x = topLeft.x();
            y += rowHeight + kGap * 0.75;
            rowHeight = 0.0;
        }
        placed.emplace_back(QPointF(x, y), key.size);
        x += key.size.width() + kGap;
        rowHeight = std::max(rowHeight, key.size.height());
        widest = std::max(widest, x - kGap - topLeft.x());
    }
    if (extent) *extent = QSizeF(widest, (column ? y : y + rowHeight) - topLeft.y());
    return placed;
}

// One title line at 1.35 × the title size, 1.3 × the small size per further line, plus 4 points;
// drawPanelHeading returns the same value, so space can be reserved before drawing.
double panelHeadingHeight(int lineCount) { return kFigureTitlePt * 1.35 + lineCount * kFigureSmallPt * 1.3 + 4.0; }

double drawPanelHeading(QPainter& p, const QRectF& rect, const QString& letter, const QString& title,
                        const QStringList& lines) {
    double x = rect.left();
    if (!letter.isEmpty()) {
        drawFigureText(p, letter, QPointF(x, rect.top()), kFigurePanelLetterPt, Qt::AlignLeft | Qt::AlignTop, true);
        // The letter pushes the title and its lines right by the letter's width plus 5 points.
        x += figureTextWidth(letter, kFigurePanelLetterPt, true) + 5.0;
    }
    drawFigureText(p, title, QPointF(x, rect.top() + 1.0), kFigureTitlePt, Qt::AlignLeft | Qt::AlignTop, true);
    double y = rect.top() + kFigureTitlePt * 1.35;
    for (const QString& line : lines) {
        drawFigureText(p, line, QPointF(x, y), kFigureSmallPt, Qt::AlignLeft | Qt::AlignTop);
        y += kFigureSmallPt * 1.3;
    }
    return panelHeadingHeight(int(lines.size()));
}

void drawNorthMark(QPainter& p, QPointF centre, double radius) {
    const QPointF top(centre.x(), centre.y() - radius);
    p.save();
    p.setPen(QPen(Qt::black, kFigureFramePt));
    // A 4-point tick rises from the top of the circle, and the "N" sits 0.5 points above it.
    p.drawLine(top, top - QPointF(0, 4.0));
    p.restore();
    drawFigureText(p, "N", top - QPointF(0, 4.5), kFigureTextPt, Qt::AlignHCenter | Qt::AlignBottom, true);
}

void drawPrimitive(QPainter& p, QPointF centre, double radius) {
    p.save();
    p.setPen(QPen(Qt::black, kFigureFramePt));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    // A small cross at the centre, and ticks at east, south and west.
    const double t = 3.0;
    p.setPen(QPen(Qt::black, kFigureThinPt));
    p.drawLine(centre - QPointF(t, 0), centre + QPointF(t, 0));
    p.drawLine(centre - QPointF(0, t), centre + QPointF(0, t));
    // No tick is drawn at north; drawNorthMark draws its own above the top.
    p.drawLine(centre + QPointF(radius, 0), centre + QPointF(radius + t, 0));
    p.drawLine(centre + QPointF(0, radius), centre + QPointF(0, radius + t));
    p.drawLine(centre - QPointF(radius, 0), centre - QPointF(radius + t, 0));
    p.restore();
}

QString projectionName(NetProjection projection) {
    return projection == NetProjection::EqualArea ? "Lower hemisphere, equal-area projection"
                                                  : "Lower hemisphere, equal-angle projection";
}

QPointF pageNetPoint(const Direction& d, NetProjection projection, QPointF centre, double radius) {
    // An upward direction is replaced by its opposite on the lower hemisphere: azimuth 30, plunge
    // −20 becomes azimuth 210, plunge 20.
    const Direction lower = d.pl < 0.0f ? Direction{d.az + 180.0f, -d.pl} : d;
    const QPointF q = directionToNetPoint(lower, projection);
    // y is negated because page coordinates grow downward while net north points up.
    return QPointF(centre.x() + radius * q.x(), centre.y() - radius * q.y());
}

}  // namespace quillon::viewer
