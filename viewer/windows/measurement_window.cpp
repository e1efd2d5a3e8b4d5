/*
 * Shows measurement text in a non-modal dialog whose read-only monospaced panel can be selected
 * and copied. setLines joins the lines with newlines and fixes the panel's and the window's
 * heights, keeping the window's width. showThetaDistance sets the text and presents the window,
 * while showStatistics only sets it, leaving the showing to its caller. Close Window empties and
 * hides the dialog rather than destroying it, so the same window is filled again at the next
 * measurement.
 */
#include "viewer/windows/measurement_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon::viewer {

MeasurementWindow::MeasurementWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("MeasurementWindow");
    setWindowTitle("Result of Measurement");
    setModal(false);
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    auto* layout = new QVBoxLayout(this);
    textView = new QPlainTextEdit(this);
    textView->setObjectName("measurementText");
    textView->setReadOnly(true);
    textView->setToolTip("The content of this window can be copied to the clipboard.");
    QFont mono("Liberation Mono");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    textView->setFont(mono);
    layout->addWidget(textView);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton = new QPushButton("&Close Window", this);
    closeButton->setObjectName("closeWindowButton");
    connect(closeButton, &QPushButton::clicked, this, &MeasurementWindow::closeWindow);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    resize(400, 301);
}

// The panel gets a fixed height, so resizing the window only changes the space around it.
void MeasurementWindow::setLines(const std::vector<std::string>& lines, int windowHeight, int textHeight) {
    QStringList text;
    for (const std::string& l : lines) text << QString::fromStdString(l);
    textView->setPlainText(text.join('\n'));
    textView->setFixedHeight(textHeight);
    resize(width(), windowHeight);
}

void MeasurementWindow::showThetaDistance(const std::vector<std::string>& lines) {
    setLines(lines, 281, 190);
    present();
}

void MeasurementWindow::present() {
    // raise() follows whichever way the window was shown, so an already visible window comes to
    // the front too.
    if (showAside) showAside(this);
    else show();
    raise();
}

void MeasurementWindow::showStatistics(const std::vector<std::string>& lines) { setLines(lines, 301, 240); }

void MeasurementWindow::closeWindow() {
    // The text is cleared before hiding, so a later plain show does not bring back an old result.
    textView->clear();
    hide();
}

QString MeasurementWindow::text() const { return textView->toPlainText(); }

}  // namespace quillon::viewer
