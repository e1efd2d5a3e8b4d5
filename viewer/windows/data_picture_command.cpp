/*
 * Runs the two qlv4 command-line modes that write one picture of a result's data without opening a
 * window: the data stereonet (--export-data) and the Mohr diagram (--export-mohr). dataPictureMode
 * picks the mode from the arguments. runDataPictureCommand then parses the options, loads the
 * result with its data and grid, and may designate a stress and compute the model-plane slips. It
 * then starts an offscreen Qt application and hands a drawing callback to writePicture. Every
 * failure is printed to stderr and returns exit status 1; success prints the output path and
 * returns 0.
 */
#include "viewer/windows/data_picture_command.h"

#include <CLI/CLI.hpp>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <csignal>
#include <iostream>
#include <string_view>

#include "viewer/cli/cli.h"
#include "viewer/cli/mode_arguments.h"
#include "viewer/cli/misfits_command.h"
#include "viewer/model/data_listing.h"
#include "viewer/plot/fault_plot.h"
#include "viewer/plot/mohr_plot.h"
#include "viewer/windows/plot_export.h"

namespace quillon::viewer {

// The first of the two mode flags met in argv decides: 1 for the data net, 2 for the Mohr diagram,
// 0 when neither is present.
int dataPictureMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--export-data") return 1;
        if (a == "--export-mohr") return 2;
    }
    return 0;
}

int runDataPictureCommand(int argc, char** argv) {
    const bool mohr = dataPictureMode(argc, argv) == 2;
    CLI::App app{mohr ? "qlv4 --export-mohr: the Mohr diagram of RESULT's data under a stress state"
                      : "qlv4 --export-data: the data stereonet of RESULT"};
    app.name(mohr ? "qlv4 --export-mohr" : "qlv4 --export-data");
    std::vector<std::string> files;
    std::string stressText, home;
    bool tld = false, equalArea = false;
    // The mode flag itself carries exactly two values, so files[0] is always RESULT and files[1]
    // is always OUT once parsing succeeds.
    app.add_option(mohr ? "--export-mohr" : "--export-data", files, "RESULT and OUT")
        ->expected(2)
        ->type_name("RESULT OUT")
        ->required();
    auto* stressOption = app.add_option("--stress", stressText, "The stress state \"AZ1 PL1 AZ3 PL3 PHI\"")
                             ->type_name("STATE");
    // The Mohr drawing below reads stress->stressRatio, so this mode demands --stress; for the
    // data net the stress stays optional.
    if (mohr) stressOption->required();
    if (!mohr) {
        app.add_flag("--tld", tld, "Tangent-lineation diagram instead of slip vectors on great circles");
        app.add_flag("--equal-area", equalArea, "Equal-area (Schmidt) instead of equal-angle (Wulff) projection");
    }
    app.add_option("--home", home, "Directory holding the CGP grids (default: the program's directory)")
        ->type_name("DIR");
    app.footer("OUT's extension picks the format: .png .bmp .jpg bitmaps, .svg .pdf vector pictures, anything\n"
               "else an enhanced metafile.  The file is written whole or not at all.");
    // A returned status means parsing has already ended the command, for example with help text or
    // an argument error.
    if (const auto status = parseModeArguments(app, argc, argv, std::cout, std::cerr)) return *status;
    std::string error;
    std::optional<StressState> stress;
    // Without --stress the data net is drawn with no designated stress and without model-plane
    // slips.
    if (!stressText.empty()) {
        stress = parseStressState(stressText, error);
        if (!stress) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    ResultModel model;
    FaultDataSet data;
    // The CGP grids are looked up in --home when given, else in the program's directory.
    if (!loadResultData(model, data, files[0], home.empty() ? programDirectory() : home, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // Compared as files: the result or its grid under any name.
    if (const auto input = model.inputSameAs(files[1])) {
        std::cerr << "The output file " << files[1] << " is the input file " << *input << "; nothing was written.\n";
        return 1;
    }
    const NetProjection projection = equalArea ? NetProjection::EqualArea : NetProjection::EqualAngle;
    // The model planes are built for the export size kDataNetSize, which is also the canvas size
    // passed to writePicture.
    std::vector<FaultDatum> modelPlanes = modelPlaneGrid(projection, kDataNetSize);
    if (stress) {
        designateStress(data, *stress);
        computeModelPlaneSlips(modelPlanes, reducedStressTensor(stress->axis[Sigma1], stress->axis[Sigma3],
                                                                stress->stressRatio));
    }

    // Nothing is shown: the offscreen platform needs no display.
    std::signal(SIGXFSZ, SIG_IGN);
    // An offscreen platform is set only when the user has not chosen one in QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets only the program name, so it never parses the mode's options; qtArgc must outlive
    // qt, because QGuiApplication keeps a reference to argc.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication qt(qtArgc, qtArgv);

    const QString out = QString::fromStdString(files[1]);
    PictureOutcome written;
    if (mohr) {
        written = writePicture(out, pictureFormatFor(out, true), QSize(kMohrWidth, kMohrHeight),
                               [&](QPainter& p) { drawMohrDiagram(p, data, stress->stressRatio); });
    } else {
        DataNetScene scene;
        scene.data = &data;
        scene.method = tld ? PlotMethod::TangentLineation : PlotMethod::GreatCircle;
        scene.projection = projection;
        scene.stress = stress;
        scene.modelPlanes = &modelPlanes;
        written = writePicture(out, pictureFormatFor(out, true), QSize(kDataNetSize, kDataNetSize),
                               [&](QPainter& p) {
                                   // The whole square canvas is filled white before the net is
                                   // drawn on it.
                                   p.fillRect(QRect(0, 0, kDataNetSize, kDataNetSize), Qt::white);
                                   drawDataNet(p, scene);
                               });
    }
    if (!written.ok) {
        QString message = written.message;
        // Messages may break lines with CRLF; they are turned into plain newlines for the console.
        std::cerr << message.replace("\r\n", "\n").toStdString() << '\n';
        return 1;
    }
    std::cout << "Picture written to " << files[1] << '\n';
    return 0;
}

}  // namespace quillon::viewer
