// The print figure made by `qlv4 --figure` (run as a program) and by File > Export
// Figure in the window, read back from the files they write.
#include "tests/viewer/windows/qt_test_app.h"
#include "tests/viewer/windows/viewer_fixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "viewer/windows/figure_dialog.h"
#include "viewer/windows/solutions_window.h"

using namespace quillon::viewer;
using quillon::testing::ViewerFixture;

namespace {

// Exit code and both output streams, decoded as UTF-8, of one run of the viewer program.
struct ProgramRun {
    int code;
    QString out, err;
};
// Starts qlv4 from the build's binary directory with the test's own environment and waits up to
// 180 s for it; a run that outlasts that returns code -1 with empty streams, so checks on the
// expected message then fail.
ProgramRun RunQlv4(const QStringList& args, const QString& workingDir = {}) {
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // An empty working directory leaves the child where the test process runs.
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    p.start(QString(QUILLON_BIN_DIR) + "/qlv4", args);
    if (!p.waitForFinished(180000)) return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as an empty string, so a figure that was never written shows
// up as failed contains() checks.
QString ReadText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Data lines of normal faults dipping 60 degrees east and west, slipping down the dip:
// a vertical sigma1 with horizontal sigma3 east-west explains them.
const std::vector<QByteArray> kNormalFaults = {" 90.0 60.0  90.0 60.0 N", "270.0 60.0 270.0 60.0 N",
                                               " 80.0 55.0  80.0 55.0 N", "260.0 65.0 260.0 65.0 N"};

// A result of those data with the run's record as the engine writes it.
QString WriteRunResult(ViewerFixture& fx, const QString& name, std::vector<std::pair<int, int>> votes) {
    // The fixture writes the result with these votes and data lines; appending keeps what it wrote
    // and adds the run's record after it, in CRLF lines.
    const QString path = fx.WriteResultWithData(name, votes, kNormalFaults);
    QFile f(path);
    f.open(QIODevice::Append);
    f.write("Function = 100*cos(misfit)\r\nQL main ver. 5.31\r\nmisft_threshold     =         20.0\r\n"
            "Job Start = 2026/01/02 03:04:05.678\r\nJob Eend = 2026/01/02 03:04:06.001\r\n");
    return path;
}

// Under --stress the data and Mohr panels have their stress given, so no solutions are computed.
// The five numbers read as σ₁ azimuth and plunge, σ₃ azimuth and plunge, then Φ: a vertical σ₁
// with an east-west horizontal σ₃, the stress the window test designates.
TEST(FigureCommand, DataAndMohrPanelsUnderAGivenStressNeedNoSolutions) {
    ViewerFixture fx;
    const QString r = WriteRunResult(fx, "run.ql4", {{1, 3}, {3, 5}});
    const QString out = fx.home + "f.svg";
    const ProgramRun run = RunQlv4({"--figure", r, out, "--panels", "data,mohr", "--stress", "0 90 90 0 0.4", "--size",
                             "200x120mm", "--equal-angle", "--home", fx.home});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The success line echoes the output path, the page size in millimetres and the panels in the
    // order asked.
    EXPECT_TRUE(run.out.contains("Figure written to " + out + " (200 x 120 mm; data, mohr)")) << run.out.toStdString();
    // No mention of stress solutions on stderr shows that none were computed for this figure.
    EXPECT_FALSE(run.err.contains("Stress solutions")) << run.err.toStdString();
    const QString svg = ReadText(out);
    // The page size passes through to the SVG root's width and height in millimetres.
    EXPECT_TRUE(svg.contains("<svg width=\"200mm\" height=\"120mm\"")) << svg.left(400).toStdString();
    for (const char* part : {"Data ", "the given stress", "Lower hemisphere, equal-angle projection", "Mohr diagram "})
        EXPECT_TRUE(svg.contains(QString::fromUtf8(part))) << part;
    // The votes panel belongs to the nets, which were not asked for.
    EXPECT_FALSE(svg.contains("Votes of the grid stress states"));
}

// Each bad invocation must exit non-zero with a message naming the fault, leave no figure or
// temporary file behind and leave the result and grid files unchanged.
TEST(FigureCommand, FailuresWriteNothing) {
    ViewerFixture fx;
    const QString r = WriteRunResult(fx, "run.ql4", {{1, 3}});
    fx.WriteText("bad.pal", "clRed\r\nnot a colour\r\n");
    // Other names of the inputs, with the extensions of figures.
    ASSERT_TRUE(QFile::link(r, fx.home + "result.pdf"));
    ASSERT_TRUE(QFile::link(fx.home + "Unif60000.cgp", fx.home + "grid.svg"));
    // Read before the runs so that the end of the test can prove no case touched them.
    const QString resultBefore = ReadText(r), gridBefore = ReadText(fx.home + "Unif60000.cgp");
    const QString out = fx.home + "f.pdf";
    struct Case {
        QStringList args;
        int code;
        const char* err;
    };
    // A code of 105 marks a case where only a non-zero exit is required; every other case must
    // exit with exactly its code. The 50 x 50 mm case mirrors the page check in figure_test.cpp,
    // where the Mohr diagram alone does not fit that page.
    const Case cases[] = {
        {{"--figure", r, fx.home + "f.jpg"}, 1, "must be named .pdf, .svg or .png; nothing was written."},
        {{"--figure", r, out, "--panels", "nets,maps"}, 1, "Unknown panel 'maps'"},
        {{"--figure", r, out, "--size", "a3"}, 1, "Unknown page size \"a3\""},
        {{"--figure", r, out, "--size", "20x20mm"}, 1, "out of range"},
        {{"--figure", r, out, "--stress", "0 90 45 10 0.4"}, 1, "must be perpendicular"},
        {{"--figure", r, out, "--palette", fx.home + "bad.pal"}, 1, "bad.pal"},
        {{"--figure", r, out, "--resamples", "5"}, 105, "the resamples must be 0"},
        {{"--figure", r, out, "--sr", "7", "3"}, 1, "is above the upper bound"},
        {{"--figure", fx.home + "none.ql4", out, "--home", fx.home}, 1, "File none.ql4 not found."},
        {{"--figure", r, fx.home + "result.pdf", "--home", fx.home, "--panels", "data", "--stress", "0 90 90 0 0.4"},
         1, "It is the input file"},
        {{"--figure", r, fx.home + "grid.svg", "--home", fx.home, "--panels", "data", "--stress", "0 90 90 0 0.4"},
         1, "It is the input file"},
        {{"--figure", r, fx.home + "no/f.pdf", "--home", fx.home, "--panels", "data", "--stress", "0 90 90 0 0.4"}, 1,
         "Cannot write the file"},
        {{"--figure", r, out, "--home", fx.home, "--panels", "mohr", "--stress", "0 90 90 0 0.4", "--size",
          "50x50mm"},
         1, "is too small for the Mohr diagram"},
        {{"--figure", r}, 105, "--figure"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunQlv4(c.args);
        EXPECT_NE(run.code, 0) << c.args.join(' ').toStdString();
        // The exact code is skipped for the 105 cases; the non-zero check above still holds for
        // them.
        if (c.code != 105) EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << c.args.join(' ').toStdString() << "\n"
                                                                 << run.err.toStdString();
    }
    // Checked once after every case has run, so it also catches a file left by any earlier case.
    EXPECT_EQ(QDir(fx.home).entryList({"f.*", "*.tmp"}, QDir::Files), QStringList());
    EXPECT_EQ(ReadText(r), resultBefore);
    EXPECT_EQ(ReadText(fx.home + "Unif60000.cgp"), gridBefore);
}

// The figure's own help must name each option, and the general help must show the figure's usage
// line.
TEST(FigureCommand, HelpNamesEveryOption) {
    const ProgramRun run = RunQlv4({"--figure", "--help"});
    EXPECT_EQ(run.code, 0);
    for (const char* option : {"--panels", "--size", "--equal-angle", "--density", "--tld", "--stress", "--ef",
                               "--df", "--sr", "--palette", "--resamples", "--seed", "--home"})
        EXPECT_TRUE(run.out.contains(option)) << option;
    const ProgramRun general = RunQlv4({"--help"});
    EXPECT_TRUE(general.out.contains("qlv4 --figure RESULT OUT")) << general.out.toStdString();
}

// The whole way: qlmain inverts the bundled single-stress example, qlv4 computes its
// solutions and draws every panel.
TEST(FigureCommand, FigureOfAnInvertedExample) {
    // A fresh home directory holding copies of the grid and of the two text files that qlmain
    // reads beside it.
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    for (const char* f : {"Unif60000.cgp", "pref.txt", "qln_array.txt"})
        ASSERT_TRUE(QFile::copy(QString(QUILLON_BIN_DIR) + "/" + f, home + f));
    QProcess engine;
    engine.setWorkingDirectory(home);
    // The engine runs inside the home directory with a relative result name, so ss.ql4 lands
    // beside the copied grid; -k 4 is what the later "k = 4" check expects.
    engine.start(QString(QUILLON_BIN_DIR) + "/qlmain",
                 {"--data", QString(QUILLON_SOURCE_DIR) + "/examples/single_stress.fdt", "--result", "ss.ql4",
                  "--class", "1", "-k", "4", "--overwrite"});
    ASSERT_TRUE(engine.waitForFinished(180000));
    ASSERT_EQ(engine.exitCode(), 0) << engine.readAll().toStdString();
    // Two figures of one result: plain, and with --density and --tld; only the second may carry
    // the density legend.
    for (const QString& name : {QString("ss.svg"), QString("ssd.svg")}) {
        // --resamples 100 is what the "100 bootstrap" check on the page expects.
        QStringList args = {"--figure", home + "ss.ql4", home + name, "--resamples", "100", "--home", home};
        if (name == "ssd.svg") args << "--density" << "--tld";
        const ProgramRun run = RunQlv4(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QString svg = ReadText(home + name);
        for (const char* part : {"Stress solutions of ", "Votes of the grid stress states", "Data under ",
                                 "solution 1", "single_stress.fdt", "k = 4", "Unif60000.cgp", "100 bootstrap"})
            EXPECT_TRUE(svg.contains(QString::fromUtf8(part))) << name.toStdString() << ": " << part;
        // The density legend appears exactly when the figure was asked with --density.
        EXPECT_EQ(svg.contains("Vote density, in multiples of the uniform density"), name == "ssd.svg");
    }
}

// ---------------------------------------------------------------- the window

class FigureWindow : public ::testing::Test {
protected:
    // Queues the result path as the answer to the open-file request, then opens it. No port
    // message means the result opened without complaint.
    void SetUp() override {
        result = WriteRunResult(fx, "run.ql4", {{1, 3}, {3, 5}});
        fx.Start();
        fx.port.fileAnswers.push_back(result);
        fx.main->openResult();
        ASSERT_TRUE(fx.port.messages.isEmpty()) << fx.port.messages.join("|").toStdString();
    }
    // Opens the dialog, lets `choose` set it and presses OK.
    void ExportWith(const std::function<void(FigureDialog&)>& choose) {
        // The file name the export asks for is taken from fx.port.fileAnswers, so callers queue it
        // before calling this.
        fx.main->action("exportFigureAction")->trigger();
        auto* dialog = fx.main->findChild<FigureDialog*>("figureDialog");
        // The dialog is found by its object name; a missing dialog stops the helper before
        // choose() runs.
        ASSERT_NE(dialog, nullptr);
        choose(*dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    ViewerFixture fx;
    QString result;
};

// Designates a stress, then exports with the nets and table unchecked and the tangent-lineation
// diagram chosen, so the figure needs no solutions.
TEST_F(FigureWindow, DataAndMohrUnderTheDesignatedStress) {
    StressState s;
    s.axis[Sigma1] = makeDirection(0.0f, 90.0f);
    s.axis[Sigma3] = makeDirection(90.0f, 0.0f);
    s.stressRatio = 0.4f;
    ASSERT_TRUE(fx.main->designateStressState(s));
    const QString out = fx.home + "w.svg";
    fx.port.fileAnswers.push_back(out);
    ExportWith([](FigureDialog& d) {
        d.findChild<QCheckBox*>("netsPanelBox")->setChecked(false);
        d.findChild<QCheckBox*>("tablePanelBox")->setChecked(false);
        d.findChild<QRadioButton*>("tangentLineationRadio")->setChecked(true);
    });
    // Two file requests: the open in SetUp, then the export's save request.
    ASSERT_EQ(fx.port.fileRequests.size(), 2u);
    EXPECT_EQ(fx.port.fileRequests[1].title, QString("Export Figure"));
    EXPECT_EQ(fx.port.fileRequests[1].defaultExt, QString("pdf"));
    EXPECT_TRUE(fx.port.messages.isEmpty()) << fx.port.messages.join("|").toStdString();
    const QString svg = ReadText(out);
    // All four normal faults are explained by the vertical σ₁ with the east-west σ₃, hence 4 of 4;
    // Φ is printed with two decimals.
    for (const char* part : {"the designated stress", "Tangent-lineation diagram", "4 of 4 data within the misfit",
                             "Φ = 0.40"})
        EXPECT_TRUE(svg.contains(QString::fromUtf8(part))) << part;
    // Without the nets and the table nothing asked for the solutions.
    EXPECT_EQ(fx.main->solutionsWindow(), nullptr);
}

// Unchecking all four panels disables OK. With one panel back, OK opens the file request; with no
// answer queued it is cancelled and nothing is written.
TEST_F(FigureWindow, NoPanelNoOkAndCancelWritesNothing) {
    fx.main->action("exportFigureAction")->trigger();
    auto* dialog = fx.main->findChild<FigureDialog*>("figureDialog");
    ASSERT_NE(dialog, nullptr);
    for (const char* box : {"netsPanelBox", "dataPanelBox", "mohrPanelBox", "tablePanelBox"})
        dialog->findChild<QCheckBox*>(box)->setChecked(false);
    EXPECT_FALSE(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    dialog->findChild<QCheckBox*>("mohrPanelBox")->setChecked(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();   // the file dialog cancelled
    EXPECT_TRUE(fx.port.messages.isEmpty());
    // Only figure extensions are looked for, so the result and grid files in the home directory do
    // not count.
    EXPECT_EQ(QDir(fx.home).entryList({"*.pdf", "*.svg", "*.png"}, QDir::Files), QStringList());
    // A name of another kind is refused.
    fx.port.fileAnswers.push_back(fx.home + "w.jpg");
    ExportWith([](FigureDialog&) {});
    // A .jpg answer reaches the export and is refused with a single message, naming the full path.
    ASSERT_EQ(fx.port.messages.size(), 1);
    EXPECT_EQ(fx.port.messages[0], "The figure " + fx.home + "w.jpg must be named .pdf, .svg or .png; nothing was written.");
}

// The default panels include the nets and the table, which need the solutions: exporting opens the
// solutions window, and the figure is written only once its computation has finished.
TEST_F(FigureWindow, SolutionsAreComputedFirstWhenTheFigureNeedsThem) {
    const QString out = fx.home + "all.svg";
    fx.port.fileAnswers.push_back(out);
    ExportWith([](FigureDialog&) {});
    SolutionsWindow* solutions = fx.main->solutionsWindow();
    ASSERT_NE(solutions, nullptr);
    // The spy is made after the export; when the computation has already finished, isComputing()
    // is false and no wait is needed.
    QSignalSpy finished(solutions, &SolutionsWindow::computationFinished);
    if (solutions->isComputing()) ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(solutions->outcome().ok) << solutions->statusText().toStdString();
    EXPECT_TRUE(fx.port.messages.isEmpty()) << fx.port.messages.join("|").toStdString();
    const QString svg = ReadText(out);
    for (const char* part : {"Votes of the grid stress states", "Stress solutions of run.ql4", "Data under solution 1",
                             "sample.fdt"})
        EXPECT_TRUE(svg.contains(QString::fromUtf8(part))) << part;
    // A second figure takes the solutions as they are.
    const QString again = fx.home + "again.svg";
    fx.port.fileAnswers.push_back(again);
    ExportWith([](FigureDialog&) {});
    // The second export reuses the finished solutions, so no computation is running after it.
    EXPECT_FALSE(solutions->isComputing());
    EXPECT_TRUE(QFile::exists(again));
}

// The other result is written before the export starts, with its own votes, so opening it later
// gives the window a different computation to run.
TEST_F(FigureWindow, AnotherResultOpenedMeanwhileWritesNothing) {
    const QString other = WriteRunResult(fx, "other.ql4", {{2, 4}, {3, 6}});
    const QString out = fx.home + "late.svg";
    fx.port.fileAnswers.push_back(out);
    ExportWith([](FigureDialog&) {});
    SolutionsWindow* solutions = fx.main->solutionsWindow();
    ASSERT_NE(solutions, nullptr);
    // The computation must still be running, so that the result can be opened before it finishes.
    ASSERT_TRUE(solutions->isComputing());
    // Another result, before the solutions of the first are there: the window computes
    // the new result's solutions, and the figure asked for the first is not written.
    QSignalSpy finished(solutions, &SolutionsWindow::computationFinished);
    // Queued as the answer to the open-file request that openResult() makes.
    fx.port.fileAnswers.push_back(other);
    fx.main->openResult();
    if (solutions->isComputing()) ASSERT_TRUE(finished.wait(120000));
    // The figure asked for the first result is dropped, not drawn from the second result's
    // solutions, and a single message says so.
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_EQ(fx.port.messages.size(), 1) << fx.port.messages.join("|").toStdString();
    EXPECT_EQ(fx.port.messages[0], "The figure " + out +
                                       " was not written: another result was opened before the stress solutions "
                                       "were computed.");
}

}  // namespace
