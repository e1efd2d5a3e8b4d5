/*
 * Runs the --figure mode: it parses the options, checks everything the arguments alone decide
 * (format, panels, page, bounds, palette, stress), and only then reads the result and its data.
 * Stress solutions are computed only when the chosen panels need them, with progress written to
 * progressStream. A Qt GUI application is then started on the offscreen platform so FigurePage can
 * lay out the page and writeFigure can write it. Each failure prints to err and returns 1; success
 * prints one confirmation line to out.
 */
#include "viewer/cli/figure_command.h"

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <csignal>
#include <string_view>

#include "viewer/cli/cli.h"
#include "viewer/cli/misfits_command.h"
#include "viewer/cli/mode_arguments.h"
#include "viewer/cli/solutions_command.h"
#include "viewer/model/palette_file.h"
#include "viewer/plot/figure_output.h"

namespace quillon::viewer {

namespace {

// Turns message-box CR LF line ends into LF for the console.
std::string consoleText(std::string s) {
    for (std::size_t pos; (pos = s.find("\r\n")) != std::string::npos;) s.replace(pos, 2, "\n");
    return s;
}

// The chosen panels in the fixed order nets, data, mohr, table; data and table alone give "data,
// table".
std::string panelNames(const FigurePanels& panels) {
    std::string names;
    for (const auto& [chosen, name] : {std::pair{panels.nets, "nets"}, std::pair{panels.data, "data"},
                                       std::pair{panels.mohr, "mohr"}, std::pair{panels.table, "table"}})
        if (chosen) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

}  // namespace

// The flag is found anywhere among the arguments, not only first.
bool isFigureMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--figure") return true;
    return false;
}

int runFigureCommand(int argc, char** argv, std::ostream& out, std::ostream& err, std::FILE* progressStream) {
    CLI::App app{"qlv4 --figure: a print figure of RESULT on one page, written by OUT's extension as PDF or SVG "
                 "(vectors, text as text, fonts embedded in PDF) or PNG (300 dpi)."};
    app.name("qlv4 --figure");
    std::vector<std::string> files;
    // These defaults match the help texts: all four panels on an A4 page.
    std::string panelsText = "nets,data,mohr,table", sizeText = "a4", stressText, palettePath, home;
    bool equalAngle = false, density = false, tld = false, headOnly = false, smallHead = false;
    PlotSettings settings;
    std::vector<int> bounds;
    SolutionOptions solutionOptions;
    app.add_option("--figure", files, "The result and the figure file (.pdf, .svg or .png)")
        ->expected(2)
        ->type_name("RESULT OUT")
        ->required();
    app.add_option("--panels", panelsText,
                   "Panels, separated by commas: nets (sigma1 and sigma3 nets of the votes with the solutions), "
                   "data (the data net), mohr (the Mohr diagram), table (the solutions table and the caption); "
                   "default: all four")
        ->type_name("LIST");
    app.add_option("--size", sizeText, "Page: a4 or letter (landscape), or WxHmm such as 180x120mm (default a4)")
        ->type_name("SIZE");
    app.add_flag("--equal-angle", equalAngle, "Equal-angle (Wulff) nets instead of equal-area (Schmidt)");
    app.add_flag("--density", density,
                 "Contours of the vote density of the axes instead of tadpoles (every vote counts; in multiples of "
                 "the uniform density)");
    app.add_flag("--tld", tld, "The data as the tangent-lineation diagram instead of great circles");
    app.add_option("--stress", stressText,
                   "Draw the data and Mohr panels under this stress \"AZ1 PL1 AZ3 PL3 PHI\" instead of the leading "
                   "solution")
        ->type_name("STATE");
    app.add_option("--ef", settings.ef, "Enhance factor of the tadpoles, 0 to 99 (default 8)")->check(CLI::Range(0, 99));
    app.add_option("--df", settings.df, "Dispersion factor of the tadpoles, 0 to 3 (default 2)")->check(CLI::Range(0, 3));
    app.add_option("--sr", bounds, "Lower and upper stress-ratio bounds, classes 0 to 10 (default 0 10)")
        ->expected(2)
        ->check(CLI::Range(0, 10))
        ->type_name("LO HI");
    app.add_flag("--head-only", headOnly, "Tadpoles without tails");
    app.add_flag("--small-head", smallHead, "Small tadpole heads");
    app.add_option("--palette", palettePath, "The colours of the stress-ratio classes from a palette file (.pal)")
        ->type_name("FILE");
    app.add_option("--resamples", solutionOptions.resamples,
                   "Bootstrap resamples per solution: 0 (no confidence cones) or " + std::to_string(kMinResamples) +
                       " to 100000 (default 500)")
        ->check(resamplesProblem);
    app.add_option("--seed", solutionOptions.seed, "Seed of the bootstrap resampling (default 1)");
    app.add_option("--home", home, "Directory holding the CGP grids (default: the program's directory)")
        ->type_name("DIR");
    app.footer("The page (A4 landscape unless --size says otherwise) holds the panels in two rows; each panel can\n"
               "be written alone.  Text is at least 7 pt.  The stress solutions are computed as qlv4 --solutions\n"
               "computes them (same --resamples and --seed), with progress on the error stream.  The file is\n"
               "written whole or not at all.");
    // Help, version or malformed arguments end the run here with the parser's status.
    if (const auto status = parseModeArguments(app, argc, argv, out, err)) return *status;

    // Everything the arguments decide is checked before the result is read.
    const QString outPath = QString::fromStdString(files[1]);
    // The format comes from the output file's extension; any other extension is refused before any
    // work is done.
    const auto format = figureFormatFor(outPath);
    if (!format) {
        err << "The figure " << files[1] << " must be named .pdf, .svg or .png; nothing was written.\n";
        return 1;
    }
    std::string error;
    FigureOptions options;
    const auto panels = parseFigurePanels(panelsText, error);
    // The page is parsed only when the panels parsed, so error holds the first failure's message.
    const auto page = panels ? parseFigurePageSize(sizeText, error) : std::nullopt;
    if (!panels || !page) {
        err << error << '\n';
        return 1;
    }
    options.panels = *panels;
    options.page = *page;
    options.projection = equalAngle ? NetProjection::EqualAngle : NetProjection::EqualArea;
    options.density = density;
    options.tangentLineation = tld;
    // The same bounds check as the statistics modes: equal bounds pass, reversed ones fail.
    if (bounds.size() == 2) {
        if (bounds[0] > bounds[1]) {
            err << "The lower stress-ratio bound " << bounds[0] << " is above the upper bound " << bounds[1] << ".\n";
            return 1;
        }
        settings.srLo = bounds[0];
        settings.srUp = bounds[1];
    }
    FigureInputs inputs;
    inputs.settings = settings;
    if (headOnly) inputs.style.drawTail = false;
    if (smallHead) inputs.style.headSize = kHeadSmall;
    if (!palettePath.empty()) {
        // A bad palette is reported before the result is read.
        const PaletteRead palette = readPaletteFile(palettePath);
        if (!palette.ok) {
            err << "qlv4: " << palette.message << '\n';
            return 1;
        }
        inputs.style.colors = palette.colors;
    }
    if (!stressText.empty()) {
        inputs.stress = parseStressState(stressText, error);
        if (!inputs.stress) {
            err << error << '\n';
            return 1;
        }
    }

    ResultModel model;
    FaultDataSet data;
    // Unlike the statistics modes, the fallback here is programDirectory() itself.
    if (!loadResultData(model, data, files[0], home.empty() ? programDirectory() : home, error)) {
        err << error << '\n';
        return 1;
    }
    model.computeVoteSd();
    // Refuses an output path that names one of the inputs and reports which one.
    if (const auto input = model.inputSameAs(files[1])) {
        err << "Cannot write the file " << files[1] << "\nIt is the input file " << *input
            << "; nothing was written.\n";
        return 1;
    }
    inputs.model = &model;
    inputs.data = &data;
    inputs.run = readFigureRunDetails(model.resultPath);
    inputs.solutionOptions = solutionOptions;
    inputs.programVersion = figureProgramVersion();
    inputs.drawnOn = figureDrawingDate();

    SolutionsOutcome solutions;
    // Solutions are skipped when the chosen panels do not need them; whether --stress was given is
    // part of that decision.
    if (figureNeedsSolutions(options.panels, inputs.stress.has_value())) {
        const auto run = readRunRecord(model.resultPath, error);
        if (!run) {
            err << error << '\n';
            return 1;
        }
        solutions = computeSolutionsReporting(model, data, *run, solutionOptions, progressStream);
        if (!solutions.ok) {
            err << fileNamePart(model.resultPath) << ": " << solutions.message << " Nothing was written.\n";
            return 1;
        }
        inputs.solutions = &solutions;
    }

    // Nothing is shown: the offscreen platform needs no display.
    std::signal(SIGXFSZ, SIG_IGN);
    // A platform already chosen in the environment is kept. It must be set before QGuiApplication
    // is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so it does not try to parse the figure options. qtArgc and
    // qtArgv must outlive qt, which keeps referring to them.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication qt(qtArgc, qtArgv);

    const FigurePage figure(inputs, options);
    // A layout that does not fit the page is reported with the reason FigurePage gives.
    if (!figure.fits()) {
        err << figure.problem() << '\n';
        return 1;
    }
    // The tadpole limit applies to PDF and SVG only; PNG output is not limited.
    if (*format != FigureFormat::Png && figure.symbolCount() > kMaxVectorSymbols) {
        err << "Cannot write the file " << files[1] << "\nThe nets hold " << figure.symbolCount()
            << " tadpoles, more than the " << kMaxVectorSymbols
            << " a vector figure is given; raise the enhance factor, draw --density contours or write a .png "
               "figure.\n";
        return 1;
    }
    const QString title = QString::fromStdString("Stress inversion of " + fileNamePart(model.resultPath));
    // The title names the result file, and the creator text carries the program version.
    const FigureWritten written =
        writeFigure(outPath, *format, figure, title, QString::fromStdString("qlv4 " + inputs.programVersion));
    if (!written.ok) {
        err << consoleText(written.message.toStdString()) << '\n';
        return 1;
    }
    out << "Figure written to " << files[1] << " (" << options.page.name << "; " << panelNames(options.panels)
        << ")\n";
    return 0;
}

}  // namespace quillon::viewer
