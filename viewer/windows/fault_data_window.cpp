/*
 * A window of fault-slip data with three panels: a square stereonet, a misfit histogram below it
 * and a table of the data on the right, all sharing one pop-up menu. Data are numbered from 1
 * (records[0] is never shown), and datum i sits in grid row i - 1. fillDataGrid must run for new
 * data before a stress is designated. theoreticalSlipDirections then computes the model-plane
 * slips and the misfits, colours the misfit cells and rebuilds the histogram from them. It also
 * redraws the net, updates an attached Mohr window and reselects the current datum. The selected
 * datum is drawn as an overlay picture over the net picture, so a selection never re-records the
 * whole net.
 */
#include "viewer/windows/fault_data_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include "viewer/model/number_format.h"
#include "viewer/platform/emf_writer.h"
#include "viewer/platform/user_port.h"
#include "viewer/plot/stress_plot.h"
#include "viewer/windows/mohr_window.h"
#include "viewer/windows/picture_view.h"
#include "viewer/windows/plot_export.h"

namespace quillon::viewer {

namespace {

// Silver is the background of the label column, the grid's selection colour and the colour of
// every bar beyond the first three misfit classes.
const QColor kSilver(192, 192, 192);
// The grid panel keeps this fixed width; the net and the histogram share what is left of the
// window's width.
constexpr int kGridPanelWidth = 366;
constexpr int kHistogramPanelHeight = 190;
// The filters are separated by '|'; filter 1 (EMF) is the default, and the chosen extension later
// picks the format.
constexpr const char* kPictureFilter = "Enhanced metafile (*.emf)|*.emf|PNG image (*.png)|*.png|"
                                       "SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf";

// records[0] is unused, so at most records.size() - 1 data are shown. For example, count 12 with
// 10 records gives 9, and empty records give 0.
int dataCount(const FaultDataSet& data) {
    return std::max(0, std::min<int>(data.count, int(data.records.size()) - 1));
}

// A picture file name chosen in a save dialog: the default extension is added
// to a bare name; the format follows the extension.
std::optional<QString> askPictureName(platform::UserPort& port, QWidget* parent) {
    platform::FileDialogRequest req;
    req.filter = kPictureFilter;
    req.filterIndex = 1;
    req.defaultExt = "emf";
    req.promptOverwrite = true;
    return port.saveFile(parent, req);
}

}  // namespace

// The height stays that of kHistogramPictureSize, and the width follows the view's aspect so the
// bars are not stretched. For example, a 600 x 200 view gives a width of 3 H. An empty view falls
// back to the default size.
QSize histogramCanvasFor(QSize view) {
    const int H = kHistogramPictureSize.height();
    if (view.width() <= 0 || view.height() <= 0) return kHistogramPictureSize;
    return QSize(std::max(1, int(std::lround(double(H) * view.width() / view.height()))), H);
}

// The bars are scaled to the largest value, taken as at least 1 so all-zero counts divide safely.
// Each bar fills the middle 80 percent of its slot. Labels 0 to 180 stand every three slots, so
// each slot spans 10 degrees.
void drawHistogram(QPainter& p, const std::array<HistogramBar, kHistogramBars>& bars, QSize canvas) {
    const int W = canvas.width(), H = canvas.height();
    p.fillRect(QRect(0, 0, W, H), Qt::white);
    QFont font("Arial");
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 4, W, 34), Qt::AlignHCenter | Qt::AlignTop, "Misfit Angles");
    font.setBold(false);
    font.setPixelSize(20);
    p.setFont(font);
    // Plot area: 18 bars of equal width between x0 and x1, heights scaled to the largest.
    const int x0 = 40, x1 = W - 40, top = 74, base = H - 50;
    int highest = 1;
    for (const HistogramBar& b : bars) highest = std::max(highest, b.value);
    const double slot = double(x1 - x0) / kHistogramBars;
    // The marks above the bars as wide as a bar at most.
    QFont markFont = font;
    // The mark text is three quarters of a slot, clamped to 8..20 px. For example, a 20 px slot
    // gives 15 px and an 8 px slot gives 8 px.
    markFont.setPixelSize(std::max(8, std::min(20, int(slot * 0.75))));
    p.setFont(markFont);
    for (int k = 0; k < kHistogramBars; ++k) {
        const HistogramBar& b = bars[size_t(k)];
        const int left = x0 + int(std::lround(k * slot + slot * 0.1));
        const int width = int(std::lround(slot * 0.8));
        const int height = int(std::lround(double(base - top) * b.value / highest));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(b.color);
        // A zero bar draws no rectangle, but its mark is still written just above the baseline.
        if (height > 0) p.drawRect(QRect(left, base - height, width, height));
        if (!b.mark.isEmpty())
            p.drawText(QRect(left - 10, base - height - 26, width + 20, 24), Qt::AlignHCenter | Qt::AlignBottom,
                       b.mark);
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(x0, base, x1, base);
    p.setPen(Qt::black);
    p.setFont(font);
    for (int i = 0; i <= 6; ++i) {
        const int x = x0 + int(std::lround(i * 3 * slot));
        p.drawText(QRect(x - 30, base + 6, 60, 26), Qt::AlignHCenter | Qt::AlignTop, QString::number(30 * i));
    }
}

FaultDataWindow::FaultDataWindow(platform::UserPort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    setObjectName("FaultDataWindow");
    setWindowTitle(" Fault-Slip Data");
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    auto* central = new QWidget(this);
    setCentralWidget(central);

    netPanel_ = new QWidget(central);
    stereonet_ = new PictureView(QSize(kDataNetSize, kDataNetSize), netPanel_);
    stereonet_->setObjectName("stereonet");
    stereonet_->setToolTip("Click right mouse button here to save this image");
    azLabel_ = new QLabel("Az :", netPanel_);
    azLabel_->setObjectName("azimuthReadout");
    plLabel_ = new QLabel("Pl :", netPanel_);
    plLabel_->setObjectName("plungeReadout");
    // The readout labels let mouse events through, so moving over them still updates the readout
    // of the stereonet beneath.
    for (QLabel* l : {azLabel_, plLabel_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(stereonet_, &PictureView::mouseMovedTo, this, &FaultDataWindow::updateReadout);
    connect(stereonet_, &PictureView::contextMenuRequestedAt, this, &FaultDataWindow::showPopup);

    gridPanel_ = new QWidget(central);
    selectedLabel_ = new QLabel(gridPanel_);
    selectedLabel_->setObjectName("selectedDatumLabel");
    switchOffButton_ = new QPushButton("Switch off highlighting", gridPanel_);
    switchOffButton_->setObjectName("switchOffHighlightingButton");
    connect(switchOffButton_, &QPushButton::clicked, this, &FaultDataWindow::switchOffHighlighting);
    // Seven columns: the datum label, the plane's azimuth and plunge, the slip's azimuth and
    // plunge, the sense and the misfit, which stays empty until a stress is designated.
    grid_ = new QTableWidget(0, 7, gridPanel_);
    grid_->setObjectName("dataGrid");
    grid_->setToolTip("Click right mouse button here to save misfits");
    grid_->setHorizontalHeaderLabels({"", "Faz", "Fpl", "Saz", "Spl", "Sense", "Misfit"});
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(19);
    // Columns wide enough for "359.9" in the window's font.
    grid_->horizontalHeader()->setDefaultSectionSize(44);
    grid_->horizontalHeader()->setMinimumSectionSize(20);
    grid_->setColumnWidth(0, 44);
    grid_->setColumnWidth(5, 46);
    grid_->setColumnWidth(6, 52);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette gridPalette = grid_->palette();
    gridPalette.setColor(QPalette::Highlight, kSilver);
    gridPalette.setColor(QPalette::HighlightedText, Qt::black);
    grid_->setPalette(gridPalette);
    // Right presses on the grid are caught by eventFilter, and the built-in context menu is turned
    // off, so the pop-up menu opens only through the filter.
    grid_->viewport()->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::NoContextMenu);
    // The grid reports 0-based rows, while selectRow takes the 1-based datum number.
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { selectRow(row + 1); });

    histogramPanel_ = new QWidget(central);
    histogramView_ = new PictureView(kHistogramPictureSize, histogramPanel_);
    histogramView_->setObjectName("histogram");
    histogramView_->setToolTip("Click right mouse button here to save this image");
    connect(histogramView_, &PictureView::contextMenuRequestedAt, this, &FaultDataWindow::showPopup);

    // The pop-up menu of the grid, the stereonet and the histogram.
    popup_ = new QMenu(this);
    QMenu* method = popup_->addMenu("Plot &Method");
    auto* methods = new QActionGroup(this);
    QAction* sgc = method->addAction("Slip Vector on &Great Circle");
    sgc->setObjectName("greatCircleAction");
    QAction* tld = method->addAction("&Tangent-Lineation Diagram");
    tld->setObjectName("tangentLineationAction");
    for (QAction* a : {sgc, tld}) {
        a->setCheckable(true);
        methods->addAction(a);
    }
    sgc->setChecked(true);
    connect(sgc, &QAction::triggered, this, [this] { setPlotMethod(PlotMethod::GreatCircle); });
    connect(tld, &QAction::triggered, this, [this] { setPlotMethod(PlotMethod::TangentLineation); });
    projectionMenu_ = popup_->addMenu("&Projection");
    projectionMenu_->menuAction()->setObjectName("projectionMenu");
    // The projection submenu stays hidden until revealProjectionMenu is called.
    projectionMenu_->menuAction()->setVisible(false);
    auto* projections = new QActionGroup(this);
    QAction* wulff = projectionMenu_->addAction("Equal Angle (&Wulff)");
    wulff->setObjectName("equalAngleAction");
    QAction* schmidt = projectionMenu_->addAction("Equal Area (&Schmidt)");
    schmidt->setObjectName("equalAreaAction");
    for (QAction* a : {wulff, schmidt}) {
        a->setCheckable(true);
        projections->addAction(a);
    }
    wulff->setChecked(true);
    connect(wulff, &QAction::triggered, this, [this] { setProjection(NetProjection::EqualAngle); });
    connect(schmidt, &QAction::triggered, this, [this] { setProjection(NetProjection::EqualArea); });
    // Adds a named pop-up action bound to a member slot; the names let action() and callers find
    // these actions.
    auto add = [this](const char* name, const char* caption, void (FaultDataWindow::*slot)()) {
        QAction* a = popup_->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    add("exportStereonetAction", "Export &Stereonet to EMF", &FaultDataWindow::exportStereonet);
    add("exportHistogramAction", "Export &Histogram to EMF", &FaultDataWindow::exportHistogram);
    add("exportMisfitsAction", "Export &Misfits to Text File", &FaultDataWindow::exportMisfits);
    QAction* showMain = popup_->addAction("Show Main &Window");
    showMain->setObjectName("showMainWindowAction");
    connect(showMain, &QAction::triggered, this, [this] {
        if (onShowMainWindow) onShowMainWindow();
    });

    // At the smallest size the histogram keeps room for its 18 bars and their
    // marks beside the grid.
    setMinimumSize(640, 420);
    resize(760, 620);
    // Before the first show the model planes use the export size; showEvent rebuilds them at the
    // width the net is shown at.
    initializeHistogram();
    modelPlanes_ = modelPlaneGrid(projection, kDataNetSize);
    // -1 records the whole net picture instead of a selected-datum overlay.
    drawGreatCirclePlot(-1);
}

QAction* FaultDataWindow::action(const char* name) const { return findChild<QAction*>(name); }

// Layout runs on every show, but the model-plane grid is rebuilt and the overlay cleared only on
// the first.
void FaultDataWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    layoutPanels();
    if (shown_) return;
    shown_ = true;
    // The model planes are taken back through the pixels of the image as shown.
    modelGridWidth_ = std::max(1, stereonet_->width());
    modelPlanes_ = modelPlaneGrid(projection, modelGridWidth_);
    clearSelectedDatum();
}

void FaultDataWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutPanels();
}

// The grid takes the right edge, the histogram the bottom left, and the net the largest square
// left over. For example, 760 x 600 gives gridLeft 394, histogramTop 410 and side min(409, 393,
// 760) = 393.
void FaultDataWindow::layoutPanels() {
    QWidget* c = centralWidget();
    const int W = c->width(), H = c->height();
    const int gridLeft = std::max(0, W - kGridPanelWidth);
    const int histogramTop = std::max(0, H - kHistogramPanelHeight);
    histogramPanel_->setGeometry(0, histogramTop, gridLeft, H - histogramTop);
    histogramView_->setGeometry(histogramPanel_->rect().adjusted(2, 2, -2, -2));
    // The histogram is re-recorded only when the view's new shape changes its canvas size.
    if (histogramView_->logicalSize() != histogramCanvasFor(histogramView_->size())) refreshHistogramView();
    gridPanel_->setGeometry(gridLeft, 0, W - gridLeft, H);
    selectedLabel_->setGeometry(4, 2, gridPanel_->width() - 8, 20);
    switchOffButton_->setGeometry(4, 24, 160, 26);
    grid_->setGeometry(2, 54, gridPanel_->width() - 4, H - 56);
    // The square stereonet: as large as the space left of the grid and above the histogram.
    const int side = std::max(1, std::min({histogramTop - 1, gridLeft - 1, W}));
    netPanel_->setGeometry(0, 0, side, side);
    stereonet_->setGeometry(0, 0, side, side);
    azLabel_->setGeometry(6, 4, 110, 16);
    plLabel_->setGeometry(6, 20, 110, 16);
    azLabel_->raise();
    plLabel_->raise();
}

// The close is always accepted; what closing means is left to onCloseRequested.
void FaultDataWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    if (onCloseRequested) onCloseRequested();
}

// ---------------------------------------------------------------- grid

void FaultDataWindow::fillDataGrid() {
    // Signals are blocked while the grid is filled, so the rows filled in never trigger selectRow.
    const int n = dataCount(dataSet);
    grid_->blockSignals(true);
    grid_->clearContents();
    grid_->setRowCount(n);
    for (int i = 1; i <= n; ++i) {
        FaultDatum& d = dataSet.records[size_t(i)];
        const QString cells[7] = {
            QString::fromStdString(datumLabel(dataSet, i)),
            QString::fromStdString(generalNumber(d.plane.az)),
            QString::fromStdString(generalNumber(d.plane.pl)),
            QString::fromStdString(generalNumber(d.slip.az)),
            QString::fromStdString(generalNumber(d.slip.pl)),
            QString::fromStdString(d.sense),
            QString(),
        };
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0) item->setBackground(kSilver);
            grid_->setItem(i - 1, c, item);
        }
        // Each datum's misfit is reset to 180 when the grid is filled.
        d.misfit = 180.0f;
    }
    grid_->blockSignals(false);
    // One zero-shear flag per record including the unused index 0, so flags are indexed by datum
    // number.
    zeroShear_.assign(size_t(n) + 1, false);
    // New data: nothing of the previous data's selected datum stays (the overlay,
    // the label, the ring and the points of the Mohr diagram).
    lastSelectedRow_ = 0;
    selectedLabel_->clear();
    clearSelectedDatum();
    if (mohr_) {
        mohr_->wipeSelectedDatum();
        mohr_->initializeMohrDiagram();
    }
}

// Returns the misfit column's texts in row order, with an empty string for a missing item;
// exportMisfits takes any empty text to mean no stress has been designated yet.
QStringList FaultDataWindow::misfitCells() const {
    QStringList cells;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const QTableWidgetItem* item = grid_->item(r, 6);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

// row is the datum number. Classes 0 to 2 get their colour from dataSet.misfitColors with white
// text; every other class is shown black on white.
void FaultDataWindow::paintMisfitCell(int row) {
    QTableWidgetItem* item = grid_->item(row - 1, 6);
    if (!item) return;
    const FaultDatum& d = dataSet.records[size_t(row)];
    item->setText(QString::fromStdString(misfitCellText(d.misfit, zeroShear_[size_t(row)])));
    const int k = misfitClass(d.misfit);
    if (k >= 0 && k <= 2) {
        item->setBackground(toQColor(dataSet.misfitColors[size_t(k)]));
        item->setForeground(Qt::white);
    } else {
        item->setBackground(Qt::white);
        item->setForeground(Qt::black);
    }
}

// Returning true consumes the right press, so it opens the menu without changing the grid's
// current cell.
bool FaultDataWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            // The right button offers the pop-up menu, whose "Export &Misfits to
            // Text File" is what the grid's hint promises.
            showPopup(me->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Out-of-range rows are ignored. The overlay, the label and the Mohr highlight are redrawn even
// for the row already selected, which lets a new stress refresh them.
void FaultDataWindow::selectRow(int row) {
    if (row < 1 || row > dataCount(dataSet)) return;
    if (row != lastSelectedRow_) {
        lastSelectedRow_ = row;
        if (grid_->currentRow() != row - 1) {
            grid_->blockSignals(true);
            // The grid is moved with signals blocked so selectRow is not re-entered; the column is
            // at least 1 so the cursor avoids the label column.
            grid_->setCurrentCell(row - 1, std::max(1, grid_->currentColumn()));
            grid_->blockSignals(false);
        }
    }
    if (plotMethod == PlotMethod::GreatCircle) drawGreatCirclePlot(row);
    else drawTangentLineationPlot(row);
    selectedLabel_->setText(QString::fromStdString(selectedDatumText(dataSet, row)));
    if (mohr_) mohr_->highlightSelectedData(row);
}

QString FaultDataWindow::selectedDatumLabel() const { return selectedLabel_->text(); }

// Clearing the current cell with signals blocked keeps selectRow from running for row 0.
void FaultDataWindow::switchOffHighlighting() {
    clearSelectedDatum();
    if (mohr_) mohr_->wipeSelectedDatum();
    selectedLabel_->clear();
    lastSelectedRow_ = 0;
    grid_->blockSignals(true);
    grid_->setCurrentCell(-1, -1);
    grid_->blockSignals(false);
}

// ---------------------------------------------------------------- histogram

void FaultDataWindow::initializeHistogram() {
    // 18 placeholder bars of height 1. Every third bar gets a mark: bar index 2 gets "30", index 5
    // gets "60", up to index 17 with "180".
    for (int k = 0; k < kHistogramBars; ++k)
        bars_[size_t(k)] = HistogramBar{1, kSilver, (k + 1) % 3 == 0 ? QString::number(10 * (k + 1)) : QString()};
    refreshHistogramView();
}

void FaultDataWindow::refreshHistogramView() {
    const QSize canvas = histogramCanvasFor(histogramView_->size());
    histogramView_->setLogicalSize(canvas);
    histogramView_->setPicture(recordPicture([this, canvas](QPainter& p) { drawHistogram(p, bars_, canvas); }));
}

// ---------------------------------------------------------------- designation

void FaultDataWindow::theoreticalSlipDirections(const Direction& sigma1, const Direction& sigma3, float phi) {
    StressState s;
    s.axis[Sigma1] = sigma1;
    s.axis[Sigma3] = sigma3;
    s.stressRatio = phi;
    const Matrix3 S = reducedStressTensor(sigma1, sigma3, phi);
    computeModelPlaneSlips(modelPlanes_, S);
    zeroShear_ = designateStress(dataSet, s);
    const int n = dataCount(dataSet);
    for (int i = 1; i <= n; ++i) paintMisfitCell(i);
    const auto counts = misfitHistogram([this] {
        std::vector<std::string> cells;
        for (const QString& c : misfitCells()) cells.push_back(c.toStdString());
        return cells;
    }());
    for (int k = 0; k < kHistogramBars; ++k)
        bars_[size_t(k)] = HistogramBar{counts[size_t(k)],
                                        k <= 2 ? toQColor(dataSet.misfitColors[size_t(k)]) : kSilver,
                                        QString::number(counts[size_t(k)])};
    refreshHistogramView();
    if (mohr_) mohr_->drawMohrDiagram(phi);
    // The plot with the designated stress; data without shear stress are named.
    DataNetScene sc = scene();
    sc.stress = s;
    std::vector<int> rows;
    // drawDataNet returns the numbers of the data whose plane carries no shear stress.
    stereonet_->setPicture(recordPicture([&](QPainter& p) { rows = drawDataNet(p, sc); }));
    // The selected datum follows the new stress: its overlay, its stresses in the
    // label and its ring in the Mohr diagram.
    if (lastSelectedRow_ >= 1 && lastSelectedRow_ <= n) selectRow(lastSelectedRow_);
    // These data are reported only under the great-circle method.
    if (!rows.empty() && plotMethod == PlotMethod::GreatCircle) {
        QStringList names;
        for (int r : rows) names << QString::number(r);
        port_.message(this, "No shear stress on the plane of datum " + names.join(", ") +
                                ":\r\nits theoretical slip direction is undefined.");
    }
}

// The designated stress enters the scene only when the data are marked designated and a
// designatedStress callback is set.
DataNetScene FaultDataWindow::scene() const {
    DataNetScene s;
    s.data = &dataSet;
    s.method = plotMethod;
    s.projection = projection;
    s.modelPlanes = &modelPlanes_;
    s.fontFamily = font().family();
    if (dataSet.stressDesignated && designatedStress) s.stress = designatedStress();
    return s;
}

QPicture FaultDataWindow::stereonetPicture() const {
    const DataNetScene sc = scene();
    return recordPicture([&](QPainter& p) { drawDataNet(p, sc); });
}

void FaultDataWindow::drawGreatCirclePlot(int selected) {
    DataNetScene sc = scene();
    sc.method = PlotMethod::GreatCircle;
    // A negative selection replaces the base picture; otherwise only the overlay changes and the
    // net picture stays.
    if (selected < 0) stereonet_->setPicture(recordPicture([&](QPainter& p) { drawDataNet(p, sc); }));
    else stereonet_->setOverlay(recordPicture([&](QPainter& p) { drawSelectedDatum(p, sc, selected); }));
}

void FaultDataWindow::drawTangentLineationPlot(int selected) {
    DataNetScene sc = scene();
    sc.method = PlotMethod::TangentLineation;
    if (selected < 0) stereonet_->setPicture(recordPicture([&](QPainter& p) { drawDataNet(p, sc); }));
    else stereonet_->setOverlay(recordPicture([&](QPainter& p) { drawSelectedDatum(p, sc, selected); }));
}

void FaultDataWindow::redrawPlot() {
    if (plotMethod == PlotMethod::GreatCircle) drawGreatCirclePlot(-1);
    else drawTangentLineationPlot(-1);
}

void FaultDataWindow::clearSelectedDatum() { stereonet_->setOverlay(QPicture()); }

// The menu's check mark is set here too, so a call from code keeps the menu in step; the overlay
// is cleared and not redrawn for the selected datum.
void FaultDataWindow::setPlotMethod(PlotMethod method) {
    plotMethod = method;
    action(method == PlotMethod::GreatCircle ? "greatCircleAction" : "tangentLineationAction")->setChecked(true);
    clearSelectedDatum();
    redrawPlot();
}

void FaultDataWindow::setProjection(NetProjection p) {
    projection = p;
    action(p == NetProjection::EqualAngle ? "equalAngleAction" : "equalAreaAction")->setChecked(true);
    clearSelectedDatum();
    // The model planes depend on the projection, so they are rebuilt, and their slips are
    // recomputed for a designated stress before the redraw.
    modelPlanes_ = modelPlaneGrid(projection, modelGridWidth_);
    if (dataSet.stressDesignated && designatedStress) {
        const StressState s = designatedStress();
        computeModelPlaneSlips(modelPlanes_, reducedStressTensor(s.axis[Sigma1], s.axis[Sigma3], s.stressRatio));
    }
    redrawPlot();
}

void FaultDataWindow::revealProjectionMenu() { projectionMenu_->menuAction()->setVisible(true); }

void FaultDataWindow::showPopup(const QPoint& globalPos) { popup_->popup(globalPos); }

void FaultDataWindow::updateReadout(int x, int y) {
    // View pixel coordinates are converted to a direction using the view's current size and the
    // window's projection.
    const Direction d = imagePointToDirection(x, y, stereonet_->width(), stereonet_->height(), projection);
    azLabel_->setText(QString::fromStdString("Az : " + formatDecimals(d.az, 1)));
    plLabel_->setText(QString::fromStdString("Pl : " + formatDecimals(d.pl, 1)));
}

QString FaultDataWindow::directionReadout() const { return azLabel_->text() + " " + plLabel_->text(); }

// ---------------------------------------------------------------- exports

void FaultDataWindow::exportStereonet() {
    const auto path = askPictureName(port_, this);
    if (!path) return;
    // A freshly recorded net replaces the one on screen and is also the picture written, at the
    // fixed export size kDataNetSize.
    const QPicture picture = stereonetPicture();
    stereonet_->setPicture(picture);
    const PictureOutcome out = writePicture(*path, pictureFormatFor(*path), QSize(kDataNetSize, kDataNetSize),
                                            [&](QPainter& p) { p.drawPicture(0, 0, picture); });
    if (!out.ok) port_.message(this, out.message);
}

void FaultDataWindow::exportHistogram() {
    const auto path = askPictureName(port_, this);
    if (!path) return;
    // The histogram is written at kHistogramPictureSize, whatever shape its view has on screen.
    const PictureOutcome out = writePicture(*path, pictureFormatFor(*path), kHistogramPictureSize,
                                            [this](QPainter& p) { drawHistogram(p, bars_); });
    if (!out.ok) port_.message(this, out.message);
}

void FaultDataWindow::exportMisfits() {
    // Nothing is saved when there are no data or when any misfit cell is still empty.
    if (dataCount(dataSet) < 1) return;
    for (const QString& c : misfitCells())
        if (c.isEmpty()) return;   // no stress designated yet
    saveTextFile(port_, this, "Save misfit angles", misfitFileLines(dataSet));
}

void FaultDataWindow::releaseData() {
    dataSet.records.clear();
    dataSet.identifiers.clear();
    dataSet.count = 0;
    modelPlanes_.clear();
}

}  // namespace quillon::viewer
