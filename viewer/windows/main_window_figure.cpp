// The main window's File > Export Figure: the print figure of the loaded result with
// the current plot settings and palette, the designated stress and the stress
// solutions of the Stress Solutions window.
#include <cmath>

#include "viewer/platform/user_port.h"
#include "viewer/plot/figure_output.h"
#include "viewer/windows/fault_data_window.h"
#include "viewer/windows/figure_dialog.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/solutions_window.h"

namespace quillon::viewer {

// Asks for the figure's options and nothing else. With no result loaded it only reports that. The
// dialog is opened window-modal without blocking, and each figureRequested it emits runs
// saveFigure with the chosen options.
void MainWindow::exportFigure() {
    if (model.resultPath.empty()) {
        port_.message(this, "No data loaded.");
        return;
    }
    FigureOptions initial;
    // Without a data window, tangentLineation keeps FigureOptions' default. With one, it follows
    // that window's plot method.
    if (windows_.dataWindow) initial.tangentLineation = windows_.dataWindow->plotMethod == PlotMethod::TangentLineation;
    auto* dialog = new FigureDialog(initial, this);
    // The dialog frees itself when closed, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FigureDialog::figureRequested, this, &MainWindow::saveFigure);
    dialog->open();
}

// Asks for the file, then either writes it at once or waits for the stress solutions. The wait
// happens when the chosen panels need solutions that are not yet computed and ok.
void MainWindow::saveFigure(const FigureOptions& options) {
    platform::FileDialogRequest request;
    request.title = "Export Figure";
    request.filter = "PDF document (*.pdf)|*.pdf|SVG drawing (*.svg)|*.svg|PNG image, 300 dpi (*.png)|*.png";
    request.defaultExt = "pdf";
    request.promptOverwrite = true;
    const auto path = port_.saveFile(this, request);
    if (!path) return;
    // An unknown extension gives an empty format. It is rejected here, before any write, which is
    // what lets writeFigureFile dereference the format.
    if (!figureFormatFor(*path)) {
        port_.message(this, "The figure " + *path + " must be named .pdf, .svg or .png; nothing was written.");
        return;
    }
    // The figure may not replace the loaded input file. The returned value is that input's path,
    // quoted in the message.
    if (const auto input = model.inputSameAs(path->toStdString())) {
        port_.message(this, "Cannot write the file " + *path + "\r\nIt is the input file " +
                                QString::fromStdString(*input) + "; nothing was written.");
        return;
    }
    // A NaN stress ratio marks that no stress is designated.
    const bool designated = !std::isnan(model.designatedStress.stressRatio);
    const bool ready = solutionsWindow_ && !solutionsWindow_->isComputing() && solutionsWindow_->outcome().ok;
    // The solutions are ready when the window exists, is idle and its last outcome was ok.
    if (!figureNeedsSolutions(options.panels, designated) || ready) {
        writeFigureFile(*path, options);
        return;
    }
    // The solutions first, in their window (with its progress and Cancel); the figure
    // is written when they are there.
    if (!solutionsWindow_ || !solutionsWindow_->isComputing()) showStressSolutions();
    // The path and the result's path are copied by value because the handler runs after saveFigure
    // has returned. The result's path lets the handler tell whether another result was opened in
    // the meantime.
    const QString chosen = *path;
    const std::string result = model.resultPath;
    // The single-shot connection drops itself after the first computationFinished. Each waiting
    // export therefore writes or reports once.
    connect(
        solutionsWindow_, &SolutionsWindow::computationFinished, this,
        [this, chosen, options, result](bool ok) {
            if (model.resultPath != result) {
                port_.message(this, "The figure " + chosen +
                                        " was not written: another result was opened before the stress solutions "
                                        "were computed.");
                return;
            }
            if (ok) {
                writeFigureFile(chosen, options);
                return;
            }
            // A failed, cancelled or unfinished computation is reported with the solutions
            // window's own status text.
            port_.message(this, "The figure " + chosen + " was not written: the stress solutions were not computed (" +
                                    solutionsWindow_->statusText() + ").");
        },
        Qt::SingleShotConnection);
}

// Gathers everything the page draws, lays out the page, and refuses a page that does not fit or a
// vector figure with too many symbols. It then writes the file and reports any failure.
void MainWindow::writeFigureFile(const QString& path, const FigureOptions& options) {
    // A static empty set keeps the data pointer valid when there is no data window.
    static const FaultDataSet noData;
    FigureInputs inputs;
    inputs.model = &model;
    inputs.data = windows_.dataWindow ? &windows_.dataWindow->dataSet : &noData;
    inputs.settings = settings;
    inputs.style = plotStyle;
    // Solutions and their options go in only when the last computation succeeded. The stress goes
    // in only when one is designated.
    if (solutionsWindow_ && solutionsWindow_->outcome().ok) {
        inputs.solutions = &solutionsWindow_->outcome();
        inputs.solutionOptions = solutionsWindow_->options();
    }
    if (!std::isnan(model.designatedStress.stressRatio)) {
        inputs.stress = model.designatedStress;
        inputs.stressName = "the designated stress";
    }
    inputs.run = readFigureRunDetails(model.resultPath);
    inputs.programVersion = figureProgramVersion();
    inputs.drawnOn = figureDrawingDate();
    const FigurePage page(inputs, options);
    if (!page.fits()) {
        port_.message(this, QString::fromStdString(page.problem()));
        return;
    }
    // Both calls in saveFigure come after the extension check, so the optional holds a format.
    const FigureFormat format = *figureFormatFor(path);
    // A PNG is a raster image, so the symbol cap applies only to PDF and SVG.
    if (format != FigureFormat::Png && page.symbolCount() > kMaxVectorSymbols) {
        port_.message(this, "Cannot write the file " + path + "\r\nThe nets hold " + QString::number(page.symbolCount()) +
                                " tadpoles, more than the " + QString::number(kMaxVectorSymbols) +
                                " a vector figure is given; raise the enhance factor, draw vote density contours or "
                                "write a .png figure.");
        return;
    }
    const QString title = "Stress inversion of " + QString::fromStdString(fileNamePart(model.resultPath));
    const FigureWritten written =
        writeFigure(path, format, page, title, QString::fromStdString("qlv4 " + inputs.programVersion));
    if (!written.ok) port_.message(this, written.message);
}

}  // namespace quillon::viewer
