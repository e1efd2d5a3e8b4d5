/*
 * Draws the Mohr diagram as recorded pictures shown by a PictureView: a base picture of the data
 * under a stress, and a separate overlay marking one selected datum. drawMohrDiagram shows the
 * window and records the data at the given phi. showEvent resets the view to the bare circles
 * unless that show came from drawMohrDiagram, which it flags in drawingFromDesignation_. data_ is
 * a borrowed pointer set by setDataSet. The right-click menu redraws the diagram into a chosen
 * picture file or saves the stress listing as text, using an empty set when there is no data.
 */
#include "viewer/windows/mohr_window.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>

#include "viewer/model/data_listing.h"
#include "viewer/platform/user_port.h"
#include "viewer/plot/mohr_plot.h"
#include "viewer/windows/picture_view.h"
#include "viewer/windows/plot_export.h"

namespace quillon::viewer {

MohrWindow::MohrWindow(platform::UserPort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    setObjectName("MohrWindow");
    setWindowTitle("Mohr Diagram");
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    view_ = new PictureView(QSize(kMohrWidth, kMohrHeight), this);
    view_->setObjectName("mohrDiagram");
    view_->setToolTip("Click right mouse button to save this picture");
    setCentralWidget(view_);
    popup_ = new QMenu(this);
    QAction* diagram = popup_->addAction("Save this &diagram");
    diagram->setObjectName("saveDiagramAction");
    connect(diagram, &QAction::triggered, this, &MohrWindow::saveDiagram);
    QAction* stresses = popup_->addAction("Save &normal and shear stresses");
    stresses->setObjectName("saveStressesAction");
    connect(stresses, &QAction::triggered, this, &MohrWindow::saveStresses);
    connect(view_, &PictureView::contextMenuRequestedAt, this, [this](const QPoint& at) { popup_->popup(at); });
    resize(600, 300);
    // The window starts with the bare diagram, before any data is drawn.
    initializeMohrDiagram();
}

void MohrWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Showing the window by itself starts from the bare diagram; a designation
    // draws its own diagram right after showing it.
    if (!drawingFromDesignation_ && !e->spontaneous()) initializeMohrDiagram();
}

void MohrWindow::drawMohrDiagram(float phi) {
    // Without data, or with an empty set, nothing is shown or drawn.
    if (!data_ || data_->count == 0) return;
    // The flag is raised only around the show, so the showEvent it triggers does not replace the
    // diagram drawn next with the bare circles.
    drawingFromDesignation_ = true;
    if (showAside) showAside(this);
    else show();
    drawingFromDesignation_ = false;
    // phi_ is stored before recording because the drawing reads it, and saveDiagram draws the file
    // with it too.
    phi_ = phi;
    view_->setPicture(recordPicture([this](QPainter& p) { quillon::viewer::drawMohrDiagram(p, *data_, phi_); }));
}

void MohrWindow::initializeMohrDiagram() {
    view_->setPicture(recordPicture([](QPainter& p) { drawMohrCircles(p, nullptr); }));
}

void MohrWindow::highlightSelectedData(int row) {
    if (!data_) return;
    // A new overlay replaces the previous one, so only one datum is marked at a time.
    view_->setOverlay(recordPicture([this, row](QPainter& p) { drawMohrHighlight(p, *data_, row); }));
}

// An empty picture clears the overlay and leaves the base diagram.
void MohrWindow::wipeSelectedDatum() { view_->setOverlay(QPicture()); }

void MohrWindow::saveDiagram() {
    platform::FileDialogRequest req;
    req.filter = "Enhanced metafile (*.emf)|*.emf|PNG image (*.png)|*.png|SVG drawing (*.svg)|*.svg|"
                 "PDF document (*.pdf)|*.pdf";
    req.filterIndex = 1;
    req.defaultExt = "emf";
    req.promptOverwrite = true;
    const auto path = port_.saveFile(this, req);
    if (!path) return;
    // The file is drawn afresh at the diagram's full size from the data and the last phi, not
    // copied from the view. Without data it draws an empty set.
    const FaultDataSet empty;
    const FaultDataSet& data = data_ ? *data_ : empty;
    const float phi = phi_;
    const PictureOutcome out = writePicture(*path, pictureFormatFor(*path), QSize(kMohrWidth, kMohrHeight),
                                            [&](QPainter& p) { quillon::viewer::drawMohrDiagram(p, data, phi); });
    if (!out.ok) port_.message(this, out.message);
}

void MohrWindow::saveStresses() {
    const FaultDataSet empty;
    saveTextFile(port_, this, QString(), stressFileLines(data_ ? *data_ : empty));
}

}  // namespace quillon::viewer
