/*
 * Builds and runs the viewer's main window: its menus, a top panel of stress-ratio track bars
 * around a colour strip, the plot image between two sigma labels, and a six-panel status bar.
 * Construction only creates the widgets; loading the default grid file, reading the recent-file
 * list and drawing the empty frame wait for the first showing. The secondary windows (data, Mohr,
 * palette, about) come later through setSecondaryWindows, and each is checked for null before use.
 * Exit, a close, destruction and the data window's close all end in endProgram, which runs only
 * once, saves the recent-file list and quits the application.
 */
#include "viewer/windows/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "common/install_paths.h"
#include "viewer/model/coordinates.h"
#include "viewer/platform/emf_writer.h"
#include "viewer/platform/user_port.h"
#include "viewer/windows/plot_widgets.h"
#include "viewer/windows/about_box.h"
#include "viewer/windows/fault_data_window.h"
#include "viewer/windows/measurement_window.h"
#include "viewer/windows/mohr_window.h"
#include "viewer/windows/palette_window.h"

namespace quillon::viewer {

namespace {

// Minimum pixel widths of the six status panels; buildStatusBar widens a panel whenever its
// longest text from the table below needs more room.
constexpr int kStatusWidths[6] = {140, 70, 85, 80, 50, 50};
// The longest text a panel shows where its width above would cut it: panel 5
// tells the steps of a designation apart by their whole prompts.
constexpr const char* kStatusLongestTexts[6] = {"", "", "", "", "sigma3", "Designate Stress Ratio"};
// The top panel's fixed height, also counted into the window's minimum height.
constexpr int kTopPanelHeight = 81;
// Width of the sigma-label columns on either side of the plot.
constexpr int kSigmaStripWidth = 18;

// Produces a prefix that file names can be appended to directly: an empty directory becomes the
// current one and a missing '/' is added, e.g. "/opt/ql" gives "/opt/ql/".
QString withTrailingSeparator(QString dir) {
    if (dir.isEmpty()) dir = QDir::currentPath();
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

}  // namespace

// True when Arial is listed, or when a request for Arial resolves to Arial itself or to Liberation
// Sans or Arimo, the metric-compatible families a font system may substitute for it.
bool arialInstalled() {
    if (QFontDatabase::families().contains("Arial", Qt::CaseInsensitive)) return true;
    const QString mapped = QFontInfo(QFont("Arial")).family();
    return mapped.compare("Arial", Qt::CaseInsensitive) == 0 ||
           mapped.compare("Liberation Sans", Qt::CaseInsensitive) == 0 ||
           mapped.compare("Arimo", Qt::CaseInsensitive) == 0;
}

// homeDir is initialised before buildWindow, which copies it into the model.
MainWindow::MainWindow(const QString& programDir, platform::UserPort& port, QWidget* parent)
    : QMainWindow(parent), homeDir(withTrailingSeparator(programDir)), port_(port) {
    buildWindow();
}

// Destruction also ends the program; endProgram returns at once if it has already run.
MainWindow::~MainWindow() { endProgram(); }

// Replaces the whole set of windows. The data window's close hook is bound here, so closing that
// window ends the program just as closing this one does.
void MainWindow::setSecondaryWindows(const SecondaryWindows& w) {
    windows_ = w;
    if (windows_.dataWindow) windows_.dataWindow->onCloseRequested = [this] { endProgram(); };
}

// ---------------------------------------------------------------- creation

void MainWindow::buildWindow() {
    setObjectName("MainWindow");
    setWindowTitle(" QL Viewer");
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    setAcceptDrops(true);

    model.homeDir = homeDir.toStdString();
    // The drawing canvas has a fixed size that does not follow the window; it starts white and
    // gets its frame at the first showing.
    plotBitmap = QImage(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    plotBitmap.fill(Qt::white);

    // Menus come first: initializeOnFirstShow and enterProMode later read the actions created
    // there.
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(central);
    top->setObjectName("topPanel");
    top->setFixedHeight(kTopPanelHeight);
    buildTopPanel(top);
    layout->addWidget(top);

    plotPanel_ = new QWidget(central);
    plotPanel_->setObjectName("plotPanel");
    auto* plotLayout = new QHBoxLayout(plotPanel_);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->setSpacing(0);
    auto* sigma1 = new QLabel(QString::fromUtf8("\u03c3\u2081"), plotPanel_);
    sigma1->setObjectName("sigma1Label");
    auto* sigma3 = new QLabel(QString::fromUtf8("\u03c3\u2083"), plotPanel_);
    sigma3->setObjectName("sigma3Label");
    for (QLabel* l : {sigma1, sigma3}) {
        l->setFixedWidth(kSigmaStripWidth);
        l->setAlignment(Qt::AlignCenter);
    }
    imageHolder_ = new QWidget(plotPanel_);
    // The holder's own resizes are watched in eventFilter, so the plot is refitted whenever the
    // layout changes the holder's size, not only when the window is resized.
    imageHolder_->installEventFilter(this);
    plotImage_ = new PlotImage(imageHolder_);
    connect(plotImage_, &PlotImage::mouseMovedTo, this, &MainWindow::plotMouseMoved);
    connect(plotImage_, &PlotImage::mouseReleasedAt, this, &MainWindow::plotMouseReleased);
    connect(plotImage_, &PlotImage::doubleClickedAt, this, &MainWindow::plotDoubleClicked);
    plotLayout->addWidget(sigma1);
    plotLayout->addWidget(imageHolder_, 1);
    plotLayout->addWidget(sigma3);
    layout->addWidget(plotPanel_, 1);
    setCentralWidget(central);

    buildStatusBar();

    // The hidden pro-mode command is reached only through its shortcut; an
    // invisible menu item cannot take a shortcut itself.
    auto* proShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Backspace), this);
    proShortcut->setObjectName("proModeShortcut");
    connect(proShortcut, &QShortcut::activated, this, &MainWindow::enterProMode);

    designationPurpose = DesignationPurpose::None;
    model.showGridFileName = false;
    // Needs the status panels built just above; panel 3 shows the factors from the start.
    updateEfDfStatus();

    // Client area 577 x 391, centred on the screen.  The window never gets
    // narrower than its status panels (they would overlap) nor lower than the
    // top panel with a readable plot under it.
    setMinimumSize(std::max(577, statusBar()->minimumSizeHint().width() + 16),
                   kTopPanelHeight + 200 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    resize(577, 391 + menuBar()->sizeHint().height());
    // Centres the window by moving it by the offset between the centre of the screen's free area
    // and its own centre; without a primary screen it stays where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

void MainWindow::buildMenus() {
    // Each item gets an object name, through which action() and tests find it.
    auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };

    fileMenu_ = menuBar()->addMenu("&File");
    fileMenu_->setObjectName("fileMenu");
    connect(add(fileMenu_, "openAction", "&Open"), &QAction::triggered, this, &MainWindow::openResult);
    connect(add(fileMenu_, "exportImageAction", "Export &Image"), &QAction::triggered, this,
            &MainWindow::exportImage);
    connect(add(fileMenu_, "exportFigureAction", "Export &Figure ..."), &QAction::triggered, this,
            &MainWindow::exportFigure);
    QMenu* save = fileMenu_->addMenu("&Save Coordinates");
    save->menuAction()->setObjectName("saveCoordinatesMenu");
    connect(add(save, "saveAxesAction", "&Principal axes and stress ratios"), &QAction::triggered, this,
            [this] { saveCoordinates(kAxesAndRatios); });
    connect(add(save, "saveTensorsAction", "&Reduced Stress Tensors"), &QAction::triggered, this,
            [this] { saveCoordinates(kReducedTensors); });
    fileMenu_->addSeparator();
    connect(add(fileMenu_, "exitAction", "E&xit"), &QAction::triggered, this, &MainWindow::exitProgram);
    // The recent-file items: item 0 the separator, 1..16 the files.  They are
    // appended to the menu only at the first showing.
    // A separator without text: some styles draw a separator's text as a label.
    recentFileActions[0] = new QAction(this);
    recentFileActions[0]->setSeparator(true);
    // Sixteen file items kept outside any menu; item i opens entry i of the list through
    // openRecentFile.
    for (int i = 1; i <= 16; ++i) {
        QAction* a = new QAction(this);
        a->setObjectName(QString("recentFileAction%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { openRecentFile(i); });
        recentFileActions[size_t(i)] = a;
    }

    QMenu* edit = menuBar()->addMenu("Edit");
    connect(add(edit, "copyAction", "&Copy"), &QAction::triggered, this, &MainWindow::copyPlot);

    QMenu* measurement = menuBar()->addMenu("&Measurement");
    QMenu* misfit = measurement->addMenu("&Misfit Angles");
    misfit->menuAction()->setObjectName("misfitAnglesMenu");
    connect(add(misfit, "designateByMouseAction", "Designate by &Mouse"), &QAction::triggered, this,
            &MainWindow::startMisfitDesignationByMouse);
    connect(add(misfit, "designateByKeyboardAction", "Designate an Axis through &Keyboard"), &QAction::triggered,
            this, &MainWindow::startMisfitDesignationByKeyboard);
    // Beyond the two ways above: the whole state typed at once.
    connect(add(misfit, "designateByValuesAction", "Designate a Whole &State ..."), &QAction::triggered, this,
            &MainWindow::showStressDialog);
    measurement->addSeparator();
    connect(add(measurement, "angularDistanceAction", "&Angular Stress Distance"), &QAction::triggered, this,
            &MainWindow::startAngularDistance);
    measurement->addSeparator();
    connect(add(measurement, "globalAverageAction", "&Global Average and Spread"), &QAction::triggered, this,
            &MainWindow::showGlobalAverage);
    // Beyond the global average: the votes separated into stress solutions.
    measurement->addSeparator();
    connect(add(measurement, "stressSolutionsAction", "Stress &Solutions ..."), &QAction::triggered, this,
            &MainWindow::showStressSolutions);

    QMenu* view = menuBar()->addMenu("&View");
    QMenu* enh = view->addMenu("&Enhance Factor");
    enh->menuAction()->setObjectName("enhanceFactorMenu");
    auto* enhGroup = new QActionGroup(this);
    // Factors 0 to 15 are checkable items in one exclusive group, with 8 checked. The tag is also
    // the slot in enhanceItems_, so a factor up to 15 reaches its item directly. Items 0 to 4 stay
    // hidden until pro mode.
    for (int tag = 0; tag <= 15; ++tag) {
        QAction* a = add(enh, "", QString::number(tag));
        a->setObjectName(QString("enhanceFactorAction%1").arg(tag));
        a->setCheckable(true);
        a->setData(tag);
        a->setVisible(tag > 4);
        a->setChecked(tag == 8);
        enhGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setEnhanceFactor(tag); });
        enhanceItems_[size_t(tag)] = a;
    }
    enhanceOther_ = add(enh, "otherEnhanceFactorAction", "Other ...");
    enhanceOther_->setCheckable(true);
    enhGroup->addAction(enhanceOther_);
    // Choosing "Other ..." opens the panel; its check mark changes only when
    // the panel's value is accepted.
    connect(enhanceOther_, &QAction::triggered, this, [this] {
        // Before the panel opens, the check goes back to the current factor: "Other ..." only for
        // a factor above 15, otherwise the factor's numbered item.
        enhanceOther_->setChecked(settings.ef > 15);
        if (settings.ef <= 15) enhanceItems_[size_t(settings.ef)]->setChecked(true);
        showEnhanceFactorPanel();
    });

    QMenu* disp = view->addMenu("&Dispersion Factor");
    disp->menuAction()->setObjectName("dispersionFactorMenu");
    auto* dispGroup = new QActionGroup(this);
    // Dispersion factors 0 to 3 in one exclusive group, with 2 checked.
    for (int tag = 0; tag <= 3; ++tag) {
        QAction* a = add(disp, "", QString::number(tag));
        a->setObjectName(QString("dispersionFactorAction%1").arg(tag));
        a->setCheckable(true);
        a->setData(tag);
        a->setChecked(tag == 2);
        dispGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setDispersionFactor(tag); });
        dispersionItems_[size_t(tag)] = a;
    }

    QMenu* tadpole = view->addMenu("&Tadpole Symbol");
    tadpole->menuAction()->setObjectName("tadpoleSymbolMenu");
    auto* tailGroup = new QActionGroup(this);
    headAndTail_ = add(tadpole, "headAndTailAction", "Head and &Tail");
    headOnly_ = add(tadpole, "headOnlyAction", "&Head Only");
    tadpole->addSeparator();
    auto* sizeGroup = new QActionGroup(this);
    largeHead_ = add(tadpole, "largeHeadAction", "Large Head");
    smallHead_ = add(tadpole, "smallHeadAction", "Small Head");
    tinyHead_ = add(tadpole, "tinyHeadAction", "Tiny Head");
    // Tail choice and head size are two separate exclusive groups, so one item from each stays
    // checked.
    for (QAction* a : {headAndTail_, headOnly_}) {
        a->setCheckable(true);
        tailGroup->addAction(a);
    }
    for (QAction* a : {largeHead_, smallHead_, tinyHead_}) {
        a->setCheckable(true);
        sizeGroup->addAction(a);
    }
    headAndTail_->setChecked(true);
    largeHead_->setChecked(true);
    // Tiny Head appears only after enterProMode.
    tinyHead_->setVisible(false);
    // These handlers only change the plot style; none of them redraws, so a change shows at the
    // next draw.
    connect(headAndTail_, &QAction::triggered, this, [this] { plotStyle.drawTail = true; });
    connect(headOnly_, &QAction::triggered, this, [this] { plotStyle.drawTail = false; });
    connect(largeHead_, &QAction::triggered, this, [this] { plotStyle.headSize = kHeadLarge; });
    connect(smallHead_, &QAction::triggered, this, [this] { plotStyle.headSize = kHeadSmall; });
    connect(tinyHead_, &QAction::triggered, this, [this] { plotStyle.headSize = kHeadTiny; });
    connect(add(view, "changeColorsAction", "Change &Colors"), &QAction::triggered, this,
            &MainWindow::showPaletteWindow);

    QMenu* window = menuBar()->addMenu("Window");
    connect(add(window, "mainWindowAction", "&Main Window (This Window)"), &QAction::triggered, this,
            &MainWindow::bringMainWindowForward);
    connect(add(window, "dataWindowAction", "&Data Window"), &QAction::triggered, this, &MainWindow::bringDataWindowForward);
    connect(add(window, "mohrWindowAction", "&Mohr Diagram"), &QAction::triggered, this,
            &MainWindow::bringMohrWindowForward);

    QMenu* help = menuBar()->addMenu("&Help");
    connect(add(help, "manualEnglishAction", "PDF (&English)"), &QAction::triggered, this,
            [this] { openManual(false); });
    connect(add(help, "manualJapaneseAction", "PDF (&Japanese)"), &QAction::triggered, this,
            [this] { openManual(true); });
    help->addSeparator();
    connect(add(help, "versionAction", "&Version"), &QAction::triggered, this, &MainWindow::showAboutBox);
    // Hidden ProMode item; the shortcut made in buildWindow runs the same command.
    proMode_ = add(help, "proModeAction", "ProMode");
    proMode_->setVisible(false);
    connect(proMode_, &QAction::triggered, this, &MainWindow::enterProMode);
}

void MainWindow::buildTopPanel(QWidget* top) {
    auto* draw = new QPushButton("&Draw", top);
    draw->setObjectName("drawButton");
    draw->setGeometry(8, 8, 75, 30);
    connect(draw, &QPushButton::clicked, this, &MainWindow::draw);
    auto* reset = new QPushButton("&Reset", top);
    reset->setObjectName("resetButton");
    reset->setGeometry(8, 44, 75, 28);
    connect(reset, &QPushButton::clicked, this, &MainWindow::resetStressRatioBounds);

    // Upper-bound track bar, colour strip, lower-bound track bar: each
    // position of the bars lines up with one cell of the strip.
    constexpr int stripX = 110, stripW = 11 * ColorStrip::kCellWidth;
    // A slider's groove is narrower than the widget by about one handle; widen
    // the widget by one cell so the positions 0..10 sit over the cell centres.
    upperBoundSlider_ = new QSlider(Qt::Horizontal, top);
    upperBoundSlider_->setObjectName("upperBoundSlider");
    upperBoundSlider_->setToolTip("Upper bound of stress ratio");
    upperBoundSlider_->setRange(0, 10);
    upperBoundSlider_->setValue(10);
    // The 11 cells span stripW; each bar starts half a cell left of the strip and is one cell
    // wider than it, so both ends reach half a cell past the strip's edges.
    upperBoundSlider_->setGeometry(stripX - ColorStrip::kCellWidth / 2, 4, stripW + ColorStrip::kCellWidth, 24);
    colorStrip_ = new ColorStrip(top);
    colorStrip_->move(stripX, 30);
    lowerBoundSlider_ = new QSlider(Qt::Horizontal, top);
    lowerBoundSlider_->setObjectName("lowerBoundSlider");
    lowerBoundSlider_->setToolTip("Lower bound of stress ratio");
    lowerBoundSlider_->setRange(0, 10);
    lowerBoundSlider_->setValue(0);
    lowerBoundSlider_->setGeometry(stripX - ColorStrip::kCellWidth / 2, 52, stripW + ColorStrip::kCellWidth, 24);
    // Connected after the starting values are set, so setting those values does not run the
    // handlers during construction.
    connect(upperBoundSlider_, &QSlider::valueChanged, this, &MainWindow::upperBoundChanged);
    connect(lowerBoundSlider_, &QSlider::valueChanged, this, &MainWindow::lowerBoundChanged);
    connect(colorStrip_, &ColorStrip::cellPressed, this, &MainWindow::colorStripPressed);

    // The invisible track bars holding the enhance and dispersion factors.
    enhanceSlider_ = new QSlider(Qt::Horizontal, top);
    enhanceSlider_->setObjectName("enhanceSlider");
    enhanceSlider_->setRange(0, 99);
    // The range 0 to 99 matches the panel's two-digit entry; factors above 15 exist only here and
    // in the panel, not as menu items.
    enhanceSlider_->setValue(settings.ef);
    enhanceSlider_->hide();
    connect(enhanceSlider_, &QSlider::valueChanged, this, &MainWindow::enhanceSliderChanged);
    dispersionSlider_ = new QSlider(Qt::Horizontal, top);
    dispersionSlider_->setObjectName("dispersionSlider");
    dispersionSlider_->setRange(0, 3);
    dispersionSlider_->setValue(settings.df);
    dispersionSlider_->hide();
    // The dispersion value goes straight into the settings and the status text, with no other
    // handler.
    connect(dispersionSlider_, &QSlider::valueChanged, this, [this](int v) {
        settings.df = v;
        updateEfDfStatus();
    });

    // Panels of the measurement tools, hidden until a designation needs them.
    buildDesignationPanels(top);
    connect(colorStrip_, &ColorStrip::cellReleased, this, [this](int cell) { colorStripReleased(cell); });

    // The enhance-factor panel of "Other ...".
    enhancePanel_ = new QFrame(top);
    enhancePanel_->setObjectName("enhancePanel");
    enhancePanel_->setFrameShape(QFrame::StyledPanel);
    enhancePanel_->setAutoFillBackground(true);
    enhancePanel_->setGeometry(352, 1, 220, 78);
    auto* title = new QLabel("Enhance Factor", enhancePanel_);
    title->setGeometry(8, 4, 120, 18);
    auto* hint = new QLabel("(Integer < 100)", enhancePanel_);
    hint->setGeometry(8, 24, 120, 18);
    // Starts at 16, the first factor without a menu item; the edit takes at most two characters.
    enhanceEdit_ = new QLineEdit("16", enhancePanel_);
    enhanceEdit_->setObjectName("enhanceEdit");
    enhanceEdit_->setMaxLength(2);
    enhanceEdit_->setGeometry(130, 10, 40, 24);
    enhanceOkButton_ = new QPushButton("&OK", enhancePanel_);
    enhanceOkButton_->setObjectName("enhanceOkButton");
    enhanceOkButton_->setGeometry(30, 48, 75, 24);
    enhanceCancelButton_ = new QPushButton("&Cancel", enhancePanel_);
    enhanceCancelButton_->setObjectName("enhanceCancelButton");
    enhanceCancelButton_->setGeometry(115, 48, 75, 24);
    connect(enhanceOkButton_, &QPushButton::clicked, this, &MainWindow::acceptEnhanceFactorPanel);
    connect(enhanceCancelButton_, &QPushButton::clicked, this, &MainWindow::cancelEnhanceFactorPanel);
    // Return in the edit accepts, the same as OK.
    connect(enhanceEdit_, &QLineEdit::returnPressed, this, &MainWindow::acceptEnhanceFactorPanel);
    // Shown only when "Other ..." is chosen.
    enhancePanel_->hide();
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString("statusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Room for the longest text: the frame on both sides and the label's indent
        // of half an "x" before the text (and as much after it).
        const QFontMetrics metrics = l->fontMetrics();
        const int needed = metrics.horizontalAdvance(QString::fromLatin1(kStatusLongestTexts[i])) +
                           2 * l->frameWidth() + metrics.horizontalAdvance(QLatin1Char('x'));
        // For example, panel 5 gets the larger of 50 pixels and the width of "Designate Stress
        // Ratio" plus both frames and one "x".
        l->setFixedWidth(std::max(kStatusWidths[i], needed));
        bar->addWidget(l);
        statusPanels_[size_t(i)] = l;
    }
    // The progress bar lies over the last panel, which shows through it only
    // while a designation hides the bar.
    progressBar_ = new QProgressBar(statusPanels_[5]);
    progressBar_->setObjectName("progressBar");
    // Ten steps, empty at the start and with no text.
    progressBar_->setRange(0, 10);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    auto* overPanel = new QHBoxLayout(statusPanels_[5]);
    overPanel->setContentsMargins(3, 4, 3, 4);
    overPanel->addWidget(progressBar_);
}

// ---------------------------------------------------------------- start

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first showing initializes; showing the window again after a hide leaves the state
    // as it is.
    if (!shown_) {
        shown_ = true;
        initializeOnFirstShow();
    }
}

void MainWindow::initializeOnFirstShow() {
    setStatus(0, "  /  /  ");
    model.gridFile = "Unif60000.cgp";
    // A failed grid load is always reported, but only an outcome marked terminate stops start-up;
    // in that case the recent-file list is never read.
    const LoadOutcome grid = model.loadGridFile();
    if (!grid.ok) {
        port_.message(this, QString::fromStdString(grid.message));
        if (grid.terminate) {
            endProgram();
            return;
        }
    }
    loadRecentFiles();
    programEnded = false;
    plotStyle.drawTail = headAndTail_->isChecked();
    designationStep = DesignationStep::Idle;
    // The canvas is cleared and framed before showCanvas copies it to the shown image.
    plotBitmap.fill(Qt::white);
    {
        QPainter p(&plotBitmap);
        drawFrame(p, plotStyle);
    }
    showCanvas();
    if (windows_.dataWindow) {
        // The histogram is initialized before the data window first appears.
        windows_.dataWindow->initializeHistogram();
        // The data window is visible from the start, beside the main window.
        windows_.dataWindow->show();
        // Raising the main window afterwards keeps it above the data window that was just shown.
        raise();
    }
    headAndTail_->setChecked(true);
    if (!arialInstalled())
        port_.message(this, "The Arial font is not installed.\r\n"
                            "The graphic user interface of this\r\n"
                            "program is designed with the font.");
    stressRatioPanel_->setBackgroundRole(QPalette::Button);
    // Fits the plot now that the window is shown and laid out.
    fitPlotToPanel();
}

// ---------------------------------------------------------------- layout

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    fitPlotToPanel();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == imageHolder_ && e->type() == QEvent::Resize) fitPlotToPanel();
    return QMainWindow::eventFilter(watched, e);
}

// Keeps the plot at 2:1 inside the holder, anchored at the top left: an 800 x 300 holder gives a
// 600 x 300 plot (height limits), a 500 x 400 holder gives 500 x 250 (width limits).
void MainWindow::fitPlotToPanel() {
    // Resize events can arrive before buildWindow has created these widgets.
    if (!imageHolder_ || !plotImage_) return;
    const int W = imageHolder_->width(), H = imageHolder_->height();
    if (W > 2 * H)
        plotImage_->setGeometry(0, 0, 2 * H, H);
    else
        plotImage_->setGeometry(0, 0, W, W / 2);
}

void MainWindow::showCanvas() {
    // The shown image starts as a copy of the canvas; designation marks are
    // drawn on the copy only, so a Draw removes them.
    shownImage_ = plotBitmap;
    // The fresh copy holds no designation circle or arc, so both flags are cleared.
    circleShown_ = arcShown_ = false;
    plotImage_->setPicture(shownImage_);
}

// ---------------------------------------------------------------- status bar

void MainWindow::setStatus(int panel, const QString& text) { statusPanels_[size_t(panel)]->setText(text); }

QString MainWindow::statusPanel(int i) const { return statusPanels_[size_t(i)]->text(); }

// Panel 3 shows, e.g., "ef=8, df=2".
void MainWindow::updateEfDfStatus() {
    setStatus(3, QString("ef=%1, df=%2").arg(settings.ef).arg(settings.df));
}

// Looks an action up by the object name given at creation, e.g. "openAction"; returns nullptr when
// none has that name.
QAction* MainWindow::action(const char* name) const { return findChild<QAction*>(name); }

// ---------------------------------------------------------------- end

void MainWindow::closeEvent(QCloseEvent* e) {
    // The close is always accepted; endProgram then asks the application to quit.
    e->accept();
    endProgram();
}

// Goes through close(), so Exit and the title-bar close share the path through closeEvent.
void MainWindow::exitProgram() { close(); }

void MainWindow::endProgram() {
    // Runs only once, although the destructor, closeEvent and the data window's hook can each
    // reach it.
    if (programEnded) return;
    programEnded = true;
    // Releases the canvas memory.
    plotBitmap = QImage();
    // An end before the list was read (the default grid could not be loaded
    // at the first showing) leaves prevfiles.txt as it is.
    // As when it is read, only a regular file (or none) is taken for the list: a
    // pipe of that name would hold the end of the program.
    const std::string listPath = (homeDir + "prevfiles.txt").toStdString();
    std::error_code ec;
    // A missing file also counts, so the list is created at the first end of the program.
    const bool listIsFile = !std::filesystem::exists(listPath, ec) || std::filesystem::is_regular_file(listPath, ec);
    if (previousFilesRead_ && listIsFile) {
        while (recentFiles.size() > 15) recentFiles.removeLast();
        QByteArray text;
        for (const QString& f : recentFiles) text += f.toUtf8() + "\r\n";
        QString error;
        // The list is written whole or not at all; a failure loses only the list.
        platform::writeFileAtomically(homeDir + "prevfiles.txt", text, &error);
    }
    // The data window's data, the grid points and the grid count are released before quit(), which
    // asks the event loop to finish instead of exiting on the spot.
    if (windows_.dataWindow) windows_.dataWindow->releaseData();
    model.gridPoints.clear();
    model.gridCount = 0;
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- windows and help

void MainWindow::showPaletteWindow() {
    if (windows_.palette) {
        windows_.palette->show();
        windows_.palette->raise();
    }
}

void MainWindow::bringMainWindowForward() {
    show();
    raise();
    // A visible data window is raised after the main window, so it stays in front.
    if (windows_.dataWindow && windows_.dataWindow->isVisible()) windows_.dataWindow->raise();
}

void MainWindow::bringDataWindowForward() {
    if (!windows_.dataWindow) return;
    windows_.dataWindow->show();
    windows_.dataWindow->raise();
    // The main window is raised last, so it sits above the data window that was just brought up.
    raise();
}

void MainWindow::bringMohrWindowForward() {
    if (!windows_.mohr) return;
    windows_.mohr->show();
    windows_.mohr->raise();
    // As with the data window, the main window ends up in front of the Mohr window.
    raise();
}

void MainWindow::openManual(bool japanese) {
    const QString name = japanese ? "man_j.pdf" : "man_e.pdf";
    QString path = homeDir + name;
    // An installed viewer finds the manuals in the installed documentation folder.
    const QString installed = QString::fromStdString(installed_doc_folder());
    // The program folder is tried first; the installed documentation folder is used only when the
    // file is missing there but present in that folder. The messages below name whichever path was
    // chosen.
    if (!QFileInfo::exists(path) && !installed.isEmpty() && QFileInfo::exists(installed + name)) path = installed + name;
    // If opening fails, the message tells a file that exists apart from one that is missing.
    if (port_.openDocument(path)) return;
    // The file is there, but no program took it (none is installed for PDF files).
    if (QFileInfo(path).isFile())
        port_.message(this, "File \"" + path + "\"\r\n  exists but could not be opened: no program to show "
                            "PDF files answered.\r\nOpen it with a PDF reader.");
    else
        port_.message(this, "File \"" + path + "\"\r\n  not found.");
}

void MainWindow::showAboutBox() {
    if (windows_.about) {
        windows_.about->show();
        windows_.about->raise();
    }
}

// Shows the grid file name, the data window's projection menu, Tiny Head and the enhance items 0
// to 7; each call repeats the steps and the message.
void MainWindow::enterProMode() {
    model.showGridFileName = true;
    if (windows_.dataWindow) windows_.dataWindow->revealProjectionMenu();
    tinyHead_->setVisible(true);
    for (int tag = 0; tag <= 7; ++tag) enhanceItems_[size_t(tag)]->setVisible(true);
    port_.message(this, "QLV Professional Mode!");
}

}  // namespace quillon::viewer
