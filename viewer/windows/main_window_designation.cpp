// The main window's stress designation: a sigma1 axis, a sigma3 axis on the arc
// perpendicular to it and a stress ratio, picked with the mouse on the nets
// (or the first axis typed on the keyboard panel), for the misfit measurement
// of the data window or for the angular stress distance between two states.
// Also the whole state typed in a dialog, a plotted tadpole double-clicked,
// and the global average and spread.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <cmath>

#include "viewer/geometry/rounding.h"
#include "viewer/model/number_format.h"
#include "viewer/model/stress_statistics.h"
#include "viewer/platform/user_port.h"
#include "viewer/windows/fault_data_window.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/measurement_window.h"
#include "viewer/windows/plot_widgets.h"
#include "viewer/windows/solutions_window.h"

namespace quillon::viewer {

namespace {

// The circle is drawn in the rectangle that setMarkerCircle centres on a point, twice this half
// side wide and high.
constexpr int kMarkerHalfSide = 3 * kLengthUnit;   // the marker circle's box: +-30 units
// Black marks the mouse-picked first axis and its arc, red the circle that follows the mouse along
// the arc for the second axis, and dark red the keyboard preview.
const QColor kMarkBlack(0, 0, 0);
const QColor kMarkRed(255, 0, 0);
const QColor kMarkDarkRed(128, 0, 0);

// One pen for every mark: 4 pixels wide with round caps and joins, so each XOR-drawn mark is drawn
// and erased with the same strokes.
QPen markPen(const QColor& color) {
    QPen pen(color, 4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Same azimuth / plunge format that showCursorDirection puts in status panel 2, so the panel reads
// alike whether a designation runs or not.
QString directionText(const Direction& d) {
    return QString::fromStdString(formatFixed(d.az, 5, 1) + " / " + formatFixed(d.pl, 5, 1));
}

// The field the user types in next: focused, its text selected so that typing
// replaces it.
void focusForTyping(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Gives the value only when the whole trimmed text parses as a double, is finite and lies in [lo,
// hi], ends included; for 0 to 90, "90" gives 90 while "90.5", "" and "-" give nothing. The
// isfinite test rejects NaN, which would pass both comparisons.
std::optional<double> numberIn(const QString& text, double lo, double hi) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- panels

void MainWindow::buildDesignationPanels(QWidget* top) {
    // The stress-ratio panel, right of the colour strip: a Phi field and "OK".
    stressRatioPanel_ = new QFrame(top);
    stressRatioPanel_->setObjectName("stressRatioPanel");
    stressRatioPanel_->setFrameShape(QFrame::StyledPanel);
    stressRatioPanel_->setAutoFillBackground(true);
    // The panels sit at fixed pixel positions inside `top`, outside any layout, and are raised
    // above whatever they overlap when shown.
    stressRatioPanel_->setGeometry(290, 10, 150, 60);
    auto* phiLabel = new QLabel("Phi =", stressRatioPanel_);
    phiLabel->setGeometry(8, 8, 40, 20);
    phiEdit_ = new QLineEdit(stressRatioPanel_);
    phiEdit_->setObjectName("phiEdit");
    phiEdit_->setGeometry(48, 6, 50, 24);
    auto* phiOk = new QPushButton("OK", stressRatioPanel_);
    phiOk->setObjectName("phiOkButton");
    phiOk->setGeometry(104, 6, 40, 24);
    auto* phiHint = new QLabel("or click the colour strip", stressRatioPanel_);
    phiHint->setGeometry(8, 34, 140, 20);
    // The button and Enter lead to the same check; acceptPhiField ignores a valid value outside
    // the two stress-ratio steps.
    connect(phiOk, &QPushButton::clicked, this, &MainWindow::acceptPhiField);
    connect(phiEdit_, &QLineEdit::returnPressed, this, &MainWindow::acceptPhiField);
    // Hidden until a second axis is released on the arc in plotMouseReleased.
    stressRatioPanel_->hide();

    // The yellow keyboard panel over the left end of the top panel.
    keyboardPanel_ = new QFrame(top);
    keyboardPanel_->setObjectName("keyboardPanel");
    keyboardPanel_->setFrameShape(QFrame::StyledPanel);
    keyboardPanel_->setAutoFillBackground(true);
    // The yellow Window colour is painted only because autoFillBackground is on.
    QPalette yellow = keyboardPanel_->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    keyboardPanel_->setPalette(yellow);
    keyboardPanel_->setGeometry(1, 1, 340, 78);
    sigma1Radio_ = new QRadioButton("sigma1", keyboardPanel_);
    sigma1Radio_->setObjectName("sigma1Radio");
    sigma1Radio_->setGeometry(8, 8, 80, 22);
    // The two radios share a parent and are auto-exclusive, so exactly one net is chosen and
    // sigma1 is the default.
    sigma1Radio_->setChecked(true);
    sigma3Radio_ = new QRadioButton("sigma3", keyboardPanel_);
    sigma3Radio_->setObjectName("sigma3Radio");
    sigma3Radio_->setGeometry(8, 40, 80, 22);
    auto* azLabel = new QLabel("Az =", keyboardPanel_);
    azLabel->setGeometry(96, 10, 34, 20);
    azEdit_ = new QLineEdit("0", keyboardPanel_);
    azEdit_->setObjectName("azimuthEdit");
    azEdit_->setGeometry(130, 8, 56, 24);
    auto* plLabel = new QLabel("Pl =", keyboardPanel_);
    plLabel->setGeometry(96, 42, 34, 20);
    plEdit_ = new QLineEdit("0", keyboardPanel_);
    plEdit_->setObjectName("plungeEdit");
    plEdit_->setGeometry(130, 40, 56, 24);
    auto* confirm = new QPushButton("Confirm Parameters", keyboardPanel_);
    confirm->setObjectName("confirmParametersButton");
    confirm->setGeometry(196, 20, 136, 32);
    connect(confirm, &QPushButton::clicked, this, &MainWindow::confirmKeyboardAxis);
    // Only sigma1Radio_ is connected: switching either way toggles it, so each switch previews
    // once, and only while the keyboard step is running.
    connect(sigma1Radio_, &QRadioButton::toggled, this, [this] {
        if (designationStep == DesignationStep::KeyboardAxis) previewKeyboardAxis();
    });
    // textEdited comes from typing only, so the setText reset below does not call this again. Each
    // keystroke is checked: any text outside 0 to 360, an emptied field included, brings the
    // message and the reset to "0".
    connect(azEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (numberIn(text, 0, 360)) {
            previewKeyboardAxis();
            return;
        }
        port_.message(this, "Invalid azimuth");
        azEdit_->setText("0");
        focusForTyping(azEdit_);
        // The preview is redrawn after the reset so the marks show the axis for "0".
        previewKeyboardAxis();
    });
    connect(plEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (numberIn(text, 0, 90)) {
            previewKeyboardAxis();
            return;
        }
        port_.message(this, "Invalid plunge");
        plEdit_->setText("0");
        focusForTyping(plEdit_);
        previewKeyboardAxis();
    });
    // Enter goes from the azimuth to the plunge, and from there confirms.
    connect(azEdit_, &QLineEdit::returnPressed, this, [this] { focusForTyping(plEdit_); });
    // The plunge field's Enter confirms; confirmKeyboardAxis returns at once outside the keyboard
    // step.
    connect(plEdit_, &QLineEdit::returnPressed, this, &MainWindow::confirmKeyboardAxis);
    // Hidden until startMisfitDesignationByKeyboard shows it.
    keyboardPanel_->hide();
}

// ---------------------------------------------------------------- marks

void MainWindow::drawMarkerCircle(const QColor& color) {
    // NotSourceXorDestination inverts the pixels under the stroke, so drawing the same circle
    // twice with the same pen gives back the original pixels; moveCircleAndArc and trackSecondAxis
    // erase marks this way.
    QPainter p(&shownImage_);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(markPen(color));
    // Without NoBrush the whole disc would be inverted rather than just its outline.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(markerCircle_);
}

// The arc is the 181 points left by arcPoints in markerArc_, joined into one polyline and
// XOR-drawn like the circle.
void MainWindow::drawMarkerArc(const QColor& color) {
    QPolygon arc;
    for (const CanvasPoint& c : markerArc_) arc << QPoint(c.x, c.y);
    QPainter p(&shownImage_);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(markPen(color));
    p.drawPolyline(arc);
}

// Only sets the rectangle; nothing is drawn. With a half side of 30, centre (500, 400) gives
// QRect(470, 370, 60, 60).
void MainWindow::setMarkerCircle(CanvasPoint c) {
    markerCircle_ = QRect(c.x - kMarkerHalfSide, c.y - kMarkerHalfSide, 2 * kMarkerHalfSide, 2 * kMarkerHalfSide);
}

// Erasing must come before markerCircle_ and markerArc_ change, since the erase redraws the old
// shapes in place; done after, it would invert the new position instead.
void MainWindow::moveCircleAndArc(CanvasPoint centre, const Direction& pole, int net, const QColor& color) {
    // Erase the old marks by drawing them again, then draw the new ones.
    if (circleShown_) drawMarkerCircle(color);
    if (arcShown_) drawMarkerArc(color);
    setMarkerCircle(centre);
    // arcPoints also fills arcDirections_, which lets trackSecondAxis turn the index of the
    // nearest arc point back into a direction.
    markerArc_ = arcPoints(pole, net, &arcDirections_);
    drawMarkerCircle(color);
    drawMarkerArc(color);
    circleShown_ = arcShown_ = true;
    plotImage_->setPicture(shownImage_);
}

// h and d are both perpendicular to the pole, and h is also perpendicular to d, so h cos i + d sin
// i sweeps their great circle. For pole 30 / 20: i = 0 gives 300 / 0, i = 90 gives 210 / 70, and i
// = 180 gives -h, the horizontal 120 / 0. Since sin i is never negative, the sweep stays on the
// half of the circle that holds d.
std::array<CanvasPoint, 181> MainWindow::arcPoints(const Direction& pole, int net,
                                                    std::array<Direction, 181>* directions) {
    // The great circle of directions perpendicular to `pole`: from the horizontal
    // direction az - 90 through the steepest one (az + 180, 90 - pl) to az + 90.
    const Vector3 h = directionToVector(pole.az - 90.0f, 0.0f);
    const Vector3 d = directionToVector(pole.az + 180.0f, 90.0f - pole.pl);
    std::array<CanvasPoint, 181> points{};
    for (int i = 0; i <= 180; ++i) {
        const float c = float(std::cos(i * kDegToRad)), s = float(std::sin(i * kDegToRad));
        const Vector3 v = addVectors(scaleVector(h, c), scaleVector(d, s));
        Direction dir = vectorToDirection(v);
        // angleMod brings each azimuth into the 0 to 360 range, matching the azimuths the keyboard
        // and dialog accept.
        dir.az = angleMod(dir.az, 360.0f);
        if (directions) (*directions)[size_t(i)] = dir;
        // Points are projected onto the net other than the pole's, so an arc around a sigma1 pole
        // lies on the sigma3 net and the reverse.
        points[size_t(i)] = projectAxis(dir, 1 - net);
    }
    return points;
}

// ---------------------------------------------------------------- steps

StressState& MainWindow::stateBeingDesignated() {
    // Only the three SecondState steps write to designatedStress2; every other step, Idle and
    // KeyboardAxis included, writes to model.designatedStress.
    const bool second = designationStep == DesignationStep::SecondStateFirstAxis ||
                        designationStep == DesignationStep::SecondStateSecondAxis ||
                        designationStep == DesignationStep::SecondStateStressRatio;
    return second ? designatedStress2 : model.designatedStress;
}

// The progress bar is hidden and status panel 5 raised for the whole designation;
// finishDesignation undoes both.
void MainWindow::beginDesignation(DesignationPurpose purpose, DesignationStep step) {
    designationPurpose = purpose;
    designationStep = step;
    progressBar_->hide();
    // The marks of a designation already running stay where they are; the new
    // one starts without marks of its own.
    circleShown_ = arcShown_ = false;
    stressRatioPanel_->hide();
    keyboardPanel_->hide();
    setStatus(5, "Designate 1st axis");
    statusPanels_[5]->setFrameShadow(QFrame::Raised);
}

void MainWindow::startMisfitDesignationByMouse() {
    beginDesignation(DesignationPurpose::Misfits, DesignationStep::FirstAxis);
}

// The keyboard path is for misfits only, and it writes its axis to model.designatedStress.
void MainWindow::startMisfitDesignationByKeyboard() {
    beginDesignation(DesignationPurpose::Misfits, DesignationStep::KeyboardAxis);
    keyboardPanel_->show();
    keyboardPanel_->raise();
    focusForTyping(azEdit_);
    previewKeyboardAxis();
}

void MainWindow::startAngularDistance() { beginDesignation(DesignationPurpose::Distance, DesignationStep::FirstAxis); }

// The image is not restored, so the marks stay; cancelDesignation is the path that wipes them.
void MainWindow::finishDesignation() {
    designationStep = DesignationStep::Idle;
    designationPurpose = DesignationPurpose::None;
    progressBar_->show();
    setStatus(5, QString());
    statusPanels_[5]->setFrameShadow(QFrame::Sunken);
    stressRatioPanel_->hide();
    keyboardPanel_->hide();
    // The marks stay on the image until the next Draw.
    circleShown_ = arcShown_ = false;
}

// The image goes back to plotBitmap, the canvas as last drawn, which removes every mark of this
// designation at once; when Idle nothing changes.
void MainWindow::cancelDesignation() {
    if (designationStep == DesignationStep::Idle) return;
    shownImage_ = plotBitmap;
    plotImage_->setPicture(shownImage_);
    finishDesignation();
}

// Escape is taken only while a designation runs; otherwise the key goes to QMainWindow as usual.
void MainWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && designationStep != DesignationStep::Idle) {
        cancelDesignation();
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// The circle is centred on the projection of the direction read at the cursor, not on the raw
// cursor point, and the arc is rebuilt around that direction every move.
void MainWindow::trackFirstAxis(CanvasPoint at) {
    const AxisOnNet a = pointToAxis(at);
    moveCircleAndArc(projectAxis(a.direction, a.net), a.direction, a.net, kMarkBlack);
    setStatus(2, directionText(a.direction));
    setStatus(4, a.net == 0 ? "sigma1" : "sigma3");
}

// Linear search of the 181 arc points for the least squared distance; the strict < keeps the lower
// index on a tie, and the squares are formed in long long so large offsets cannot overflow int.
int MainWindow::trackSecondAxis(CanvasPoint m) {
    int best = 0;
    float bestDistance = 0;
    for (int j = 0; j <= 180; ++j) {
        const long long dx = markerArc_[size_t(j)].x - m.x, dy = markerArc_[size_t(j)].y - m.y;
        const float d = float(dx * dx + dy * dy);
        if (j == 0 || d < bestDistance) {
            best = j;
            bestDistance = d;
        }
    }
    // After the first axis is released circleShown_ is false, so the black first-axis circle is
    // not erased here; only the moving red circle is.
    if (circleShown_) drawMarkerCircle(kMarkRed);
    setMarkerCircle(markerArc_[size_t(best)]);
    drawMarkerCircle(kMarkRed);
    circleShown_ = true;
    plotImage_->setPicture(shownImage_);
    const Direction& d = arcDirections_[size_t(best)];
    setStatus(2, directionText(d));
    const StressState& s = stateBeingDesignated();
    const bool left = m.x < kCanvasWidth / 2;
    // A NaN azimuth marks an axis not yet given: the left half names sigma1 until it is set and
    // sigma3 after, the right half the reverse.
    if (left) setStatus(4, std::isnan(s.axis[Sigma1].az) ? "sigma1" : "sigma3");
    else setStatus(4, std::isnan(s.axis[Sigma3].az) ? "sigma3" : "sigma1");
    return best;
}

// In the stress-ratio steps (the default case) the mouse does nothing, so the marks stay where
// they were placed.
void MainWindow::plotMouseMoved(int X, int Y) {
    const CanvasPoint at = screenToCanvas(X, Y, plotImage_->height());
    switch (designationStep) {
        case DesignationStep::Idle:
        case DesignationStep::KeyboardAxis: showCursorDirection(X, Y); break;
        case DesignationStep::FirstAxis:
        case DesignationStep::SecondStateFirstAxis: trackFirstAxis(at); break;
        case DesignationStep::SecondAxis:
        case DesignationStep::SecondStateSecondAxis: trackSecondAxis(at); break;
        default: break;
    }
}

void MainWindow::plotMouseReleased(int X, int Y) {
    const CanvasPoint at = screenToCanvas(X, Y, plotImage_->height());
    switch (designationStep) {
        case DesignationStep::FirstAxis:
        case DesignationStep::SecondStateFirstAxis: {
            // The first axis is the one of the net clicked; its black circle and
            // the arc stay as its mark.
            if (!arcShown_) trackFirstAxis(at);
            const AxisOnNet a = pointToAxis(at);
            // The net index picks the axis, so the net clicked decides whether the first axis
            // given is sigma1 or sigma3.
            stateBeingDesignated().axis[a.net] = a.direction;
            // Dropping the flag leaves the black circle on the image when the red circle starts to
            // follow the mouse.
            circleShown_ = false;
            designationStep = designationStep == DesignationStep::FirstAxis ? DesignationStep::SecondAxis
                                                                             : DesignationStep::SecondStateSecondAxis;
            setStatus(5, "Designate 2nd axis");
            break;
        }
        case DesignationStep::SecondAxis:
        case DesignationStep::SecondStateSecondAxis: {
            // The second axis lies on the arc: exactly perpendicular to the first.
            const int j = trackSecondAxis(at);
            // The second axis is stored by the canvas half where the chosen arc point lies.
            const int otherNet = markerArc_[size_t(j)].x >= kCanvasWidth / 2 ? 1 : 0;
            stateBeingDesignated().axis[otherNet] = arcDirections_[size_t(j)];
            designationStep = designationStep == DesignationStep::SecondAxis ? DesignationStep::StressRatio
                                                                              : DesignationStep::SecondStateStressRatio;
            phiEdit_->clear();
            stressRatioPanel_->show();
            stressRatioPanel_->raise();
            focusForTyping(phiEdit_);
            setStatus(5, "Designate Stress Ratio");
            break;
        }
        default: break;
    }
}

// Text that is empty or out of range counts as 0, so the preview always has a direction to draw.
void MainWindow::previewKeyboardAxis() {
    const int net = sigma3Radio_->isChecked() ? 1 : 0;
    const Direction p = makeDirection(float(numberIn(azEdit_->text(), 0, 360).value_or(0)),
                                      float(numberIn(plEdit_->text(), 0, 90).value_or(0)));
    moveCircleAndArc(projectAxis(p, net), p, net, kMarkDarkRed);
}

// Only the first axis comes from the keyboard; the state moves to SecondAxis, where the mouse
// picks the second on the arc the preview left.
void MainWindow::confirmKeyboardAxis() {
    if (designationStep != DesignationStep::KeyboardAxis) return;
    const int net = sigma3Radio_->isChecked() ? 1 : 0;
    model.designatedStress.axis[net] = makeDirection(float(numberIn(azEdit_->text(), 0, 360).value_or(0)),
                                                     float(numberIn(plEdit_->text(), 0, 90).value_or(0)));
    circleShown_ = false;   // the dark red circle and the arc stay
    keyboardPanel_->hide();
    designationStep = DesignationStep::SecondAxis;
    setStatus(5, "Designate 2nd axis");
}

// Only cells 0 to 10 give a ratio, cell / 10: cell 7 gives Phi 0.7. Outside the ratio steps a
// release does nothing here; colorStripPressed moves the bound sliders only when Idle.
void MainWindow::colorStripReleased(int cell) {
    if (designationStep != DesignationStep::StressRatio && designationStep != DesignationStep::SecondStateStressRatio)
        return;
    if (cell < 0 || cell > 10) return;
    giveStressRatio(float(cell) / 10.0f);
}

// The value is checked before the step, so a bad entry is reported even when no ratio is awaited.
void MainWindow::acceptPhiField() {
    const auto phi = numberIn(phiEdit_->text(), 0, 1);
    if (!phi) {
        port_.message(this, "Invalid Phi value");
        phiEdit_->clear();
        focusForTyping(phiEdit_);
        return;
    }
    if (designationStep != DesignationStep::StressRatio && designationStep != DesignationStep::SecondStateStressRatio)
        return;
    giveStressRatio(float(*phi));
}

// Three outcomes: the first state of a distance stores its ratio and restarts at the second
// state's first axis; the second state computes the angular distance; any other purpose completes
// a misfit designation.
void MainWindow::giveStressRatio(float phi) {
    stressRatioPanel_->hide();
    if (designationPurpose == DesignationPurpose::Distance && designationStep == DesignationStep::StressRatio) {
        model.designatedStress.stressRatio = phi;
        designationStep = DesignationStep::SecondStateFirstAxis;
        // Dropping the flags keeps the first state's marks on the image while the second state
        // gets marks of its own.
        circleShown_ = arcShown_ = false;   // the first state's marks stay
        setStatus(5, "Designate 1st axis");
        return;
    }
    if (designationPurpose == DesignationPurpose::Distance) {
        designatedStress2.stressRatio = phi;
        const StressState& a = model.designatedStress;
        const StressState& b = designatedStress2;
        const float theta = thetaBetweenStressStates(a, b);
        // The distance is shown only when the measurement window exists; the designation finishes
        // either way.
        if (windows_.measurement)
            windows_.measurement->showThetaDistance(thetaDistanceText(
                a.axis[Sigma1], a.axis[Sigma3], a.stressRatio, b.axis[Sigma1], b.axis[Sigma3], b.stressRatio, theta));
        finishDesignation();
        return;
    }
    model.designatedStress.stressRatio = phi;
    finishDesignation();
    // finishDesignation comes first, so the panels are hidden before the data window recomputes
    // slip directions for the new state.
    if (FaultDataWindow* fd = windows_.dataWindow) {
        fd->dataSet.stressDesignated = true;
        const StressState& s = model.designatedStress;
        fd->theoreticalSlipDirections(s.axis[Sigma1], s.axis[Sigma3], s.stressRatio);
    }
}

// ---------------------------------------------------------------- whole states

bool MainWindow::designateStressState(const StressState& s) {
    // Any NaN or infinite component fails, as does anything outside 0 to 360 azimuth or 0 to 90
    // plunge.
    const auto inRange = [](const Direction& d) {
        return std::isfinite(d.az) && std::isfinite(d.pl) && d.az >= 0 && d.az <= 360 && d.pl >= 0 && d.pl <= 90;
    };
    if (!inRange(s.axis[Sigma1]) || !inRange(s.axis[Sigma3])) {
        port_.message(this, "Invalid axis: azimuth 0 to 360 and plunge 0 to 90 degrees.");
        return false;
    }
    // Written as a negated range test so that a NaN ratio, which fails every comparison, is
    // rejected too.
    if (!(s.stressRatio >= 0.0f && s.stressRatio <= 1.0f)) {
        port_.message(this, "Invalid Phi value");
        return false;
    }
    // The clamp keeps acos inside [-1, 1] when rounding pushes the dot product past it. The
    // tolerance is 1 degree: axes 89.4 degrees apart pass, 88.9 fail.
    const double cosine = dotProduct(directionToVector(s.axis[Sigma1]), directionToVector(s.axis[Sigma3]));
    const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * kRadToDeg;
    if (std::fabs(angle - 90.0) > 1.0) {
        port_.message(this, QString::fromStdString("The sigma1 and sigma3 axes must be perpendicular;\r\nthey are " +
                                                   formatDecimals(angle, 1) + " degrees apart."));
        return false;
    }
    // A running designation is cancelled first, so its marks are wiped and its panels hidden
    // before the new state is set.
    if (designationStep != DesignationStep::Idle) cancelDesignation();
    model.designatedStress = s;
    designationPurpose = DesignationPurpose::Misfits;
    designationStep = DesignationStep::StressRatio;
    // Going through giveStressRatio with the Misfits purpose shares the data-window update of a
    // mouse designation.
    giveStressRatio(s.stressRatio);
    return true;
}

// Opened non-modal with open() and deleted on close. Fields start from the last designated state;
// NaN ones fall back to a vertical sigma1, a horizontal sigma3 at azimuth 0 and Phi 0.5, a pair
// that is already perpendicular.
void MainWindow::showStressDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("stressDialog");
    dialog->setWindowTitle("Designate a Stress State");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(dialog);
    const StressState& last = model.designatedStress;
    // Each field with the range it takes, the message of a value outside it, and
    // the text it is reset to then (the text it opened with).
    struct Field {
        QLineEdit* edit;
        double lo, hi;
        const char* invalid;
        QString opened;
    };
    auto field = [&](const char* name, const char* label, float value, const char* fallback, double lo, double hi,
                     const char* invalid) {
        const QString text = std::isnan(value) ? QString(fallback) : QString::number(value);
        auto* edit = new QLineEdit(text, dialog);
        edit->setObjectName(name);
        form->addRow(label, edit);
        return Field{edit, lo, hi, invalid, text};
    };
    const std::array<Field, 5> fields = {
        field("sigma1AzimuthEdit", "sigma1 azimuth", last.axis[Sigma1].az, "0", 0, 360, "Invalid azimuth"),
        field("sigma1PlungeEdit", "sigma1 plunge", last.axis[Sigma1].pl, "90", 0, 90, "Invalid plunge"),
        field("sigma3AzimuthEdit", "sigma3 azimuth", last.axis[Sigma3].az, "0", 0, 360, "Invalid azimuth"),
        field("sigma3PlungeEdit", "sigma3 plunge", last.axis[Sigma3].pl, "0", 0, 90, "Invalid plunge"),
        field("phiEdit", "Phi", last.stressRatio, "0.5", 0, 1, "Invalid Phi value"),
    };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    platform::fitTitle(*dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The fields are copied into the lambda; their edits belong to the dialog, which outlives the
    // connection. Each bad field gets its own message.
    connect(buttons, &QDialogButtonBox::accepted, dialog, [=, this] {
        // Every field that holds no number in its range is reported and reset to
        // the text it opened with; typing goes on in the first of them.
        std::array<double, 5> v{};
        QLineEdit* firstInvalid = nullptr;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            const auto number = numberIn(f.edit->text(), f.lo, f.hi);
            if (number) {
                v[i] = *number;
                continue;
            }
            port_.message(dialog, f.invalid);
            f.edit->setText(f.opened);
            if (!firstInvalid) firstInvalid = f.edit;
        }
        if (firstInvalid) {
            focusForTyping(firstInvalid);
            return;
        }
        StressState s;
        s.axis[Sigma1] = makeDirection(float(v[0]), float(v[1]));
        s.axis[Sigma3] = makeDirection(float(v[2]), float(v[3]));
        s.stressRatio = float(v[4]);
        // The dialog closes only when the state is accepted; otherwise it stays open with the
        // values typed.
        if (designateStressState(s)) dialog->accept();
    });
    dialog->open();
}

// Ignored during a designation, so a double click cannot start a second one over it.
void MainWindow::plotDoubleClicked(int X, int Y) {
    if (designationStep != DesignationStep::Idle) return;
    const CanvasPoint at = screenToCanvas(X, Y, plotImage_->height());
    const int net = at.x >= kCanvasWidth / 2 ? 1 : 0;
    // The plotted state whose head (before the jitter) lies nearest the click,
    // within the reach of the jitter and the head.
    const int reach = settings.df * 3 * kLengthUnit / 2 + plotStyle.headSize + kLengthUnit;
    const GridPoint* best = nullptr;
    long long bestDistance = 0;
    for (const GridPoint& g : model.gridPoints) {
        // States not drawn (plotCount 0 or less) cannot be picked.
        if (g.plotCount <= 0) continue;
        const CanvasPoint head = projectAxis(g.axis[net], net);
        const long long dx = head.x - at.x, dy = head.y - at.y, d = dx * dx + dy * dy;
        if (d > (long long)reach * reach) continue;
        // Among heads at the same distance, the state with more votes wins.
        if (!best || d < bestDistance || (d == bestDistance && g.votes > best->votes)) {
            best = &g;
            bestDistance = d;
        }
    }
    if (!best) return;
    StressState s;
    s.axis[Sigma1] = best->axis[Sigma1];
    s.axis[Sigma3] = best->axis[Sigma3];
    s.stressRatio = best->stressRatio;
    model.designatedStress = s;
    designationPurpose = DesignationPurpose::Misfits;
    // Taken as a whole state, without the checks of designateStressState, and completed as a
    // misfit designation.
    designationStep = DesignationStep::StressRatio;
    giveStressRatio(s.stressRatio);
}

// ---------------------------------------------------------------- stress solutions

void MainWindow::showStressSolutions() {
    // The window is created once and kept in solutionsWindow_; later calls only show it and
    // compute again.
    if (!solutionsWindow_) {
        solutionsWindow_ = new SolutionsWindow(this);
        solutionsWindow_->setWindowFlag(Qt::Window);
        solutionsWindow_->setWindowTitle("Stress Solutions");
        connect(solutionsWindow_, &SolutionsWindow::solutionChosen, this, [this](const StressState& s) {
            if (!designateStressState(s)) return;
            // The chosen solution's axes, ringed on both nets until the next Draw.
            QPainter p(&shownImage_);
            // Drawn with a plain pen, not XOR, so the rings stay until the next Draw or until
            // cancelDesignation restores plotBitmap.
            p.setPen(QPen(QColor(255, 0, 0), 4));
            p.setBrush(Qt::NoBrush);
            for (int net = 0; net < 2; ++net) {
                const CanvasPoint c = projectAxis(s.axis[net], net);
                p.drawEllipse(QPoint(c.x, c.y), 4 * kLengthUnit, 4 * kLengthUnit);
            }
            p.end();
            plotImage_->setPicture(shownImage_);
        });
    }
    // With no data window, an empty data set is passed alongside the model.
    const FaultDataSet empty;
    solutionsWindow_->setResult(model, windows_.dataWindow ? windows_.dataWindow->dataSet : empty);
    solutionsWindow_->show();
    solutionsWindow_->raise();
    // Computation starts after show, so the window is on screen while it runs.
    solutionsWindow_->compute();
}

void MainWindow::refreshStressSolutions() {
    // The window holds copies of the result it computes from: after another result is
    // opened it takes the new one (its table emptied, a running computation cancelled),
    // and computes again when it is on the screen.
    if (!solutionsWindow_) return;
    const FaultDataSet empty;
    solutionsWindow_->setResult(model, windows_.dataWindow ? windows_.dataWindow->dataSet : empty);
    if (solutionsWindow_->isVisible()) solutionsWindow_->compute();
}

// ---------------------------------------------------------------- global average

void MainWindow::showGlobalAverage() {
    // Reports gathered during the computation are shown one message each, after the status is set
    // and before any failure message.
    QStringList reports;
    const GlobalAverage ga =
        computeGlobalAverage(model, settings, [&reports](const std::string& t) { reports << QString::fromStdString(t); });
    setStatus(0, QString::fromStdString(ga.status));
    for (const QString& r : reports) port_.message(this, r);
    if (!ga.ok) {
        port_.message(this, QString::fromStdString(ga.message));
        return;
    }
    // Without a measurement window the statistics are computed and the status set, but nothing
    // more is shown.
    if (!windows_.measurement) return;
    windows_.measurement->present();
    windows_.measurement->showStatistics(statisticsText(model.resultPath, settings.ef, ga.symbolCount, ga.mean.sigma1,
                                                        ga.mean.sigma3, ga.mean.phi, 0.0f, 0.0f, 0.0f,
                                                        ga.meanStressDifference, ga.meanTheta));
}

}  // namespace quillon::viewer
