// The main window driven as a user would: menus, panels, track bars, status
// bar, opening results, recent files, dropped files, exports.
#include "tests/viewer/windows/emf_check.h"
#include "tests/viewer/windows/qt_test_app.h"
#include "tests/viewer/windows/viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <sys/stat.h>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "viewer/windows/fault_data_window.h"
#include "viewer/windows/plot_widgets.h"
#include "viewer/windows/solutions_window.h"
#include <QTableWidget>

using namespace quillon::viewer;
using quillon::testing::ViewerFixture;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The histogram as InitializeHistogram leaves it: 18 silver bars of 1.
bool histogramIsPlaceholder(const FaultDataWindow* w) {
    for (const HistogramBar& b : w->histogram())
        if (b.value != 1 || b.color != QColor(192, 192, 192)) return false;
    return true;
}

// Gives the data window a histogram of its own, as a designation would.
void designateSomething(MainWindow* m) {
    StressState s;
    s.axis[Sigma1] = makeDirection(0, 90);
    s.axis[Sigma3] = makeDirection(90, 0);
    s.stressRatio = 0.5f;
    m->model.designatedStress = s;
    m->windows().dataWindow->theoreticalSlipDirections(s.axis[Sigma1], s.axis[Sigma3], 0.5f);
}

class MainWindowTest : public ::testing::Test {
protected:
    ViewerFixture fx;
    // The fixture owns the main window, the secondary windows and a scripted user port. Tests read
    // the port's recorded messages, confirmations and file requests, and queue answers into it
    // before the action that asks.
    MainWindow* main() { return fx.main; }
    // Returns null when the window has no action of that name. The EXPECT_NE records the failure
    // but lets the test go on, so callers must tolerate null.
    QAction* act(const char* name) {
        QAction* a = fx.main->action(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The answer is queued before the trigger because the open action asks the port for a path
    // while it runs. An empty queue would leave the dialog with nothing to return.
    void Open(const QString& path) {
        fx.port.fileAnswers.push_back(path);
        act("openAction")->trigger();
    }
};

TEST_F(MainWindowTest, StartShowsEmptyNetsCountsAndDefaults) {
    fx.Start();
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer"));
    EXPECT_EQ(main()->statusPanel(0), QString("  /  /  "));
    EXPECT_EQ(main()->statusPanel(3), QString("ef=8, df=2"));
    EXPECT_EQ(main()->progressBar()->maximum(), 10);
    EXPECT_EQ(main()->progressBar()->value(), 0);
    EXPECT_EQ(main()->model.gridCount, 4u);
    EXPECT_TRUE(fx.port.messages.isEmpty()) << fx.port.messages.join("|").toStdString();
    // Empty nets: the gray primitive and a white centre, no symbols.
    EXPECT_EQ(main()->plotBitmap.pixelColor(500, 65), QColor(128, 128, 128));
    EXPECT_EQ(main()->plotBitmap.pixelColor(1500, 515), QColor(Qt::white));
    EXPECT_EQ(main()->plotImage()->picture(), main()->plotBitmap);
    // The secondary windows exist, hidden, with their captions.
    EXPECT_EQ(fx.windows->about->windowTitle(), QString("QL Visualizer"));
    EXPECT_EQ(fx.windows->palette->windowTitle(), QString(" Colors"));
    EXPECT_EQ(fx.windows->dataWindow->windowTitle(), QString(" Fault-Slip Data"));
    EXPECT_EQ(fx.windows->measurement->windowTitle(), QString("Result of Measurement"));
    EXPECT_EQ(fx.windows->mohr->windowTitle(), QString("Mohr Diagram"));
    // The data window is visible from the start; the others wait to be called.
    EXPECT_TRUE(fx.windows->dataWindow->isVisible());
    EXPECT_FALSE(fx.windows->mohr->isVisible());
    EXPECT_FALSE(fx.windows->measurement->isVisible());
    // Never so narrow that the status panels overlap.
    int panels = 0;
    // Sums the widths of the six labels statusPanel0 to statusPanel5. The window's minimum width
    // must cover them all.
    for (int i = 0; i < 6; ++i) panels += main()->findChild<QLabel*>(QString("statusPanel%1").arg(i))->width();
    EXPECT_GE(main()->minimumWidth(), panels);
    // A resize below the minimum width is clamped by Qt, so the width read back afterwards must
    // still cover the panels.
    main()->resize(100, 100);
    EXPECT_GE(main()->width(), panels);
    EXPECT_TRUE(histogramIsPlaceholder(fx.windows->dataWindow.get()));
    EXPECT_FALSE(main()->enhancePanel()->isVisible());
}

TEST_F(MainWindowTest, StartWithoutTheDefaultGrid) {
    // Removes the default grid file from the fixture's home before start, so loading it fails with
    // a message instead of ending the program.
    QFile::remove(fx.home + "Unif60000.cgp");
    fx.Start();
    EXPECT_EQ(fx.port.messages, QStringList{"CGP File  [Unif60000.cgp]  not found."});
    EXPECT_FALSE(main()->programEnded);          // the program goes on with no grid
    EXPECT_EQ(main()->model.gridCount, 0u);
    // With a grid count of 0 the status shows three zeros, whereas a load shows two numbers.
    main()->draw();                 // nothing to draw: the frame only
    EXPECT_EQ(main()->statusPanel(0), QString("0 / 0 / 0"));
}

TEST_F(MainWindowTest, UnreadableDefaultGridEndsTheProgram) {
    // A valid result file is listed in prevfiles.txt. This proves the list file is left byte for
    // byte as written when start-up stops at the grid.
    const QString r = fx.WriteResult("kept.ql4", {{2, 4}});
    const QByteArray list = (r + "\r\n").toUtf8();
    fx.WriteText("prevfiles.txt", list);
    // The grid's first line must hold the point count alone. "4 " with a trailing blank is
    // rejected, even though the following line is well formed.
    fx.WriteText("Unif60000.cgp", "4 \r\n90 0 0 90 0.0\r\n");   // count line with a trailing blank
    fx.Start();
    // The fixed text, then what is wrong on a line of its own.
    ASSERT_EQ(fx.port.messages.size(), 1);
    EXPECT_TRUE(fx.port.messages[0].startsWith("Unif60000.cgp cannot be loaded\r\n")) << fx.port.messages[0].toStdString();
    EXPECT_TRUE(fx.port.messages[0].endsWith("Unif60000.cgp, line 1: the line holds '4 ', not the number of grid points alone."))
        << fx.port.messages[0].toStdString();
    EXPECT_TRUE(main()->programEnded);
    // The program ended before reading its recent-file list: the list is kept.
    fx.windows.reset();
    EXPECT_EQ(ReadAll(fx.home + "prevfiles.txt"), list);
}

TEST_F(MainWindowTest, MenuItemsCaptionsChecksAndVisibility) {
    fx.Start();
    // Each row gives an action's object name, its caption with the & mnemonic marker, and its
    // initial checked and visible states. The checked rows show the defaults: ef 8, df 2, head and
    // tail, and large head. Enhance items 0 and 4, Tiny Head and ProMode start hidden.
    struct Item { const char* name; const char* caption; bool checked; bool visible; };
    const Item items[] = {
        {"openAction", "&Open", false, true},
        {"exportImageAction", "Export &Image", false, true},
        {"saveAxesAction", "&Principal axes and stress ratios", false, true},
        {"saveTensorsAction", "&Reduced Stress Tensors", false, true},
        {"exitAction", "E&xit", false, true},
        {"copyAction", "&Copy", false, true},
        {"designateByMouseAction", "Designate by &Mouse", false, true},
        {"designateByKeyboardAction", "Designate an Axis through &Keyboard", false, true},
        {"angularDistanceAction", "&Angular Stress Distance", false, true},
        {"globalAverageAction", "&Global Average and Spread", false, true},
        {"enhanceFactorAction0", "0", false, false},
        {"enhanceFactorAction4", "4", false, false},
        {"enhanceFactorAction5", "5", false, true},
        {"enhanceFactorAction8", "8", true, true},
        {"enhanceFactorAction15", "15", false, true},
        {"otherEnhanceFactorAction", "Other ...", false, true},
        {"dispersionFactorAction2", "2", true, true},
        {"dispersionFactorAction0", "0", false, true},
        {"headAndTailAction", "Head and &Tail", true, true},
        {"headOnlyAction", "&Head Only", false, true},
        {"largeHeadAction", "Large Head", true, true},
        {"smallHeadAction", "Small Head", false, true},
        {"tinyHeadAction", "Tiny Head", false, false},
        {"changeColorsAction", "Change &Colors", false, true},
        {"mainWindowAction", "&Main Window (This Window)", false, true},
        {"dataWindowAction", "&Data Window", false, true},
        {"mohrWindowAction", "&Mohr Diagram", false, true},
        {"manualEnglishAction", "PDF (&English)", false, true},
        {"manualJapaneseAction", "PDF (&Japanese)", false, true},
        {"versionAction", "&Version", false, true},
        {"proModeAction", "ProMode", false, false},
    };
    for (const Item& it : items) {
        QAction* a = act(it.name);
        // A missing action has already failed inside act, so the row is skipped instead of
        // dereferencing null.
        if (!a) continue;
        EXPECT_EQ(a->text(), QString(it.caption)) << it.name;
        EXPECT_EQ(a->isChecked(), it.checked) << it.name;
        EXPECT_EQ(a->isVisible(), it.visible) << it.name;
    }
    QStringList menus;
    for (QAction* a : main()->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "Edit", "&Measurement", "&View", "Window", "&Help"}));
    // No recent files: the File menu ends with Exit.
    EXPECT_EQ(main()->fileMenu()->actions().last()->objectName(), QString("exitAction"));
}

TEST_F(MainWindowTest, LoadThenDrawUpdatesStatusAndCaption) {
    // Votes {1, 3} and {3, 5} put 3 votes on grid point 1 and 5 on grid point 3. The other two of
    // the four default grid points get 0.
    const QString r = fx.WriteResult("run.ql4", {{1, 3}, {3, 5}});
    fx.Start();
    designateSomething(main());
    ASSERT_FALSE(histogramIsPlaceholder(fx.windows->dataWindow.get()));
    Open(r);
    ASSERT_TRUE(fx.port.messages.isEmpty()) << fx.port.messages.join("|").toStdString();
    // Exactly one file request means Open asked the port once, with the title and filter checked
    // below.
    ASSERT_EQ(fx.port.fileRequests.size(), 1u);
    EXPECT_EQ(fx.port.fileRequests[0].title, QString("Load QLN file"));
    EXPECT_EQ(fx.port.fileRequests[0].filter,
              QString("QLN file (ver. 4)|*.ql4|QLN file( ver. 3)|*.ql3|QLN file (ver. 2)|*.ql|All|*.*"));
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer  [ run.ql4 ]"));
    EXPECT_EQ(main()->statusPanel(0), QString("2 / 4"));
    // Votes 3, 0, 5, 0: mean 2, population sd sqrt((1 + 4 + 9 + 4) / 4) = 2.12.
    EXPECT_EQ(main()->statusPanel(1), QString("Sd : 2.12"));
    EXPECT_EQ(fx.windows->dataWindow->dataSet.count, 2);
    EXPECT_TRUE(histogramIsPlaceholder(fx.windows->dataWindow.get()));   // File > Open resets it
    EXPECT_EQ(fx.windows->dataWindow->grid()->rowCount(), 2);               // the grid lists the data
    EXPECT_EQ(fx.windows->dataWindow->misfitCells(), (QStringList{"", ""}));
    // The load does not redraw; Draw does.  Grid point 1 (sigma1 E horizontal)
    // has its head at (950, 515), covering (940, 515).
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), QColor(Qt::white));
    // The confirmation question depends on the factors. With ef 0 and two data the draw asks
    // first, so one answer is queued.
    main()->setEnhanceFactor(0);
    main()->setDispersionFactor(0);
    fx.port.confirmAnswers = {true};   // two data and ef 0: asked first
    main()->draw();
    EXPECT_EQ(fx.port.confirmations, QStringList{"It may take a long time.\r\nDo you realy want to do?"});
    // After a draw the status panel holds three numbers ("8 / 2 / 4"). Before it held the loaded
    // form "2 / 4".
    EXPECT_EQ(main()->statusPanel(0), QString("8 / 2 / 4"));
    EXPECT_EQ(main()->progressBar()->value(), 0);
    // The progress bar's maximum is reset to 8 by this draw, from the start-up value of 10, and
    // its value returns to 0 when drawing ends.
    EXPECT_EQ(main()->progressBar()->maximum(), 8);
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), toQColor(defaultColors()[0]));
    EXPECT_EQ(main()->plotImage()->picture(), main()->plotBitmap);
}

TEST_F(MainWindowTest, DeclinedConfirmationDrawsTheFrameOnly) {
    const QString r = fx.WriteResult("run.ql4", {{1, 3}, {3, 5}});
    fx.Start();
    Open(r);
    main()->setEnhanceFactor(0);
    main()->setDispersionFactor(0);
    fx.port.confirmAnswers = {false};
    main()->draw();
    // A declined draw leaves the loaded-state text "2 / 4". It does not switch to the three-number
    // drawn form.
    EXPECT_EQ(main()->statusPanel(0), QString("2 / 4"));
    // Grid point 1 (sigma1 E horizontal) would cover (940, 515).
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), QColor(Qt::white));
    // The same draw, confirmed this time, paints the symbol that the declined one left out.
    fx.port.confirmAnswers = {true};
    main()->draw();
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), toQColor(defaultColors()[0]));
}

TEST_F(MainWindowTest, FailedLoadLeavesTheWindowUnchanged) {
    const QString good = fx.WriteResult("good.ql4", {{2, 4}});
    // The extra arguments make a file that the loader refuses with "Undefined data type.". Its
    // recent-file entry, title and status must therefore not change.
    const QString bad = fx.WriteResult("bad.ql4", {{2, 4}}, 1, "Unif60000.cgp", "C:\\x\\s.txt");
    fx.Start();
    Open(good);
    const QString title = main()->windowTitle(), s0 = main()->statusPanel(0), s1 = main()->statusPanel(1);
    const int rows = fx.windows->dataWindow->grid()->rowCount();
    Open(bad);
    EXPECT_EQ(fx.port.messages, QStringList{"Undefined data type."});
    // A missing file is reported by its bare name, not by the full path that was requested.
    Open(fx.home + "absent.ql4");
    EXPECT_EQ(fx.port.messages.last(), QString("File absent.ql4 not found."));
    EXPECT_EQ(main()->windowTitle(), title);
    EXPECT_EQ(main()->statusPanel(0), s0);
    EXPECT_EQ(main()->statusPanel(1), s1);
    EXPECT_EQ(fx.windows->dataWindow->grid()->rowCount(), rows);
    // Only the successfully loaded file enters the recent list. Neither failed open adds an entry.
    EXPECT_EQ(main()->recentFiles, QStringList{good});
}

TEST_F(MainWindowTest, EnhanceFactorMenuAndOtherPanel) {
    const QString r = fx.WriteResult("run.ql4", {{2, 4}});
    fx.Start();
    Open(r);
    // Menu items exist for values not listed in the table at 134. Each checks itself and unchecks
    // the previous factor.
    act("enhanceFactorAction12")->trigger();
    EXPECT_EQ(main()->settings.ef, 12);
    EXPECT_TRUE(act("enhanceFactorAction12")->isChecked());
    EXPECT_FALSE(act("enhanceFactorAction8")->isChecked());
    EXPECT_EQ(main()->statusPanel(3), QString("ef=12, df=2"));
    // Changing ef with data loaded updates the status panel at once, here to "1 / 4".
    EXPECT_EQ(main()->statusPanel(0), QString("1 / 4"));   // ef changed with data loaded

    struct Case { const char* typed; int ef; const char* checkedItem; const char* message; };
    // The cases run in order and each starts from the ef left by the one before. That is why the
    // two invalid inputs expect 3, the value " 3" set.
    const Case cases[] = {
        {"42", 42, "otherEnhanceFactorAction", nullptr},
        {"99", 99, "otherEnhanceFactorAction", nullptr},
        {"100", 10, "enhanceFactorAction10", nullptr},     // the field takes two characters
        {" 3", 3, "enhanceFactorAction3", nullptr},        // hidden item chosen: it appears
        {"ab", 3, "enhanceFactorAction3", "Invalid number 'ab'"},
        {"-1", 3, "enhanceFactorAction3", "Invalid number '-1'"},
    };
    for (const Case& c : cases) {
        fx.port.messages.clear();
        act("otherEnhanceFactorAction")->trigger();
        ASSERT_TRUE(main()->enhancePanel()->isVisible()) << c.typed;
        // The edit is cleared before typing, so an earlier entry cannot prefix the new one.
        main()->enhanceEdit()->clear();
        QTest::keyClicks(main()->enhanceEdit(), c.typed);
        QTest::mouseClick(main()->enhanceOkButton(), Qt::LeftButton);
        EXPECT_EQ(main()->settings.ef, c.ef) << c.typed;
        EXPECT_TRUE(act(c.checkedItem)->isChecked()) << c.typed;
        EXPECT_TRUE(act(c.checkedItem)->isVisible()) << c.typed;
        // For invalid input the panel stays open with an empty edit, and Cancel is what closes it.
        // Either path must leave the panel hidden, as checked at 291.
        if (c.message) {
            EXPECT_EQ(fx.port.messages, QStringList{c.message});
            EXPECT_TRUE(main()->enhancePanel()->isVisible());
            EXPECT_TRUE(main()->enhanceEdit()->text().isEmpty());
            QTest::mouseClick(main()->enhanceCancelButton(), Qt::LeftButton);
        } else {
            EXPECT_TRUE(fx.port.messages.isEmpty()) << c.typed;
            EXPECT_EQ(main()->statusPanel(3), QString("ef=%1, df=2").arg(c.ef));
        }
        EXPECT_FALSE(main()->enhancePanel()->isVisible()) << c.typed;
    }
}

TEST_F(MainWindowTest, DispersionAndSymbolMenus) {
    fx.Start();
    act("dispersionFactorAction0")->trigger();
    EXPECT_EQ(main()->settings.df, 0);
    EXPECT_TRUE(act("dispersionFactorAction0")->isChecked());
    EXPECT_FALSE(act("dispersionFactorAction2")->isChecked());
    EXPECT_EQ(main()->statusPanel(3), QString("ef=8, df=0"));
    act("headOnlyAction")->trigger();
    EXPECT_FALSE(main()->plotStyle.drawTail);
    EXPECT_FALSE(act("headAndTailAction")->isChecked());
    act("smallHeadAction")->trigger();
    // Small Head sets the head size to 6 pixels and clears the Large Head check, acting as a radio
    // group.
    EXPECT_EQ(main()->plotStyle.headSize, 6);
    EXPECT_FALSE(act("largeHeadAction")->isChecked());
}

TEST_F(MainWindowTest, BoundTrackBarsFollowEachOtherAndReset) {
    fx.Start();
    QSlider* up = main()->upperBoundSlider();
    QSlider* lo = main()->lowerBoundSlider();
    EXPECT_EQ(up->toolTip(), QString("Upper bound of stress ratio"));
    EXPECT_EQ(lo->toolTip(), QString("Lower bound of stress ratio"));
    up->setValue(5);
    // The bounds are tied in both directions. Raising the lower bound above the upper one pulls
    // the upper one up, and the reverse pulls the lower one down. Both settings end equal at 3.
    lo->setValue(7);            // above the upper bound: it follows
    EXPECT_EQ(up->value(), 7);
    up->setValue(3);            // below the lower bound: it follows
    EXPECT_EQ(lo->value(), 3);
    EXPECT_EQ(main()->settings.srLo, 3);
    EXPECT_EQ(main()->settings.srUp, 3);
    QTest::mouseClick(main()->findChild<QPushButton*>("resetButton"), Qt::LeftButton);
    // Reset restores the full range: upper bound 10, lower bound 0.
    EXPECT_EQ(up->value(), 10);
    EXPECT_EQ(lo->value(), 0);
    // A press on cell 6 of the colour strip selects that class alone.
    QTest::mouseClick(main()->colorStrip(), Qt::LeftButton, {}, QPoint(6 * 14 + 7, 10));
    EXPECT_EQ(lo->value(), 6);
    EXPECT_EQ(up->value(), 6);
    // The right button also redraws.
    QTest::mouseClick(main()->colorStrip(), Qt::RightButton, {}, QPoint(2 * 14 + 3, 10));
    EXPECT_EQ(main()->settings.srLo, 2);
    EXPECT_EQ(main()->statusPanel(0), QString("0 / 0 / 4"));
}

TEST_F(MainWindowTest, RecentFilesKeepOrderDropMissingAndWriteAtMostFifteen) {
    const QString a = fx.WriteResult("a.ql4", {{2, 4}});
    const QString b = fx.WriteResult("b.ql4", {{2, 4}});
    const QString c = fx.WriteResult("c.ql4", {{2, 4}});
    // The middle entry names a file that does not exist. Loading the list drops it and keeps a and
    // b in their order.
    fx.WriteText("prevfiles.txt", (a + "\r\n" + fx.home + "gone.ql4\r\n" + b + "\r\n").toUtf8());
    fx.Start();
    EXPECT_EQ(main()->recentFiles, (QStringList{a, b}));
    // Menu item 0 is the separator, so the files start at index 1 and are captioned by file name
    // only.
    EXPECT_EQ(main()->recentItem(1)->text(), QString("a.ql4"));
    EXPECT_EQ(main()->recentItem(2)->text(), QString("b.ql4"));
    EXPECT_TRUE(main()->fileMenu()->actions().contains(main()->recentItem(2)));
    // The list follows a plain separator line, without a stray "-" caption.
    EXPECT_TRUE(main()->recentItem(0)->isSeparator());
    EXPECT_TRUE(main()->recentItem(0)->text().isEmpty());
    EXPECT_TRUE(main()->fileMenu()->actions().contains(main()->recentItem(0)));
    Open(c);                                     // new file first
    EXPECT_EQ(main()->recentFiles, (QStringList{c, a, b}));
    EXPECT_EQ(main()->recentItem(1)->text(), QString("c.ql4"));
    designateSomething(main());
    // Item 3 is b, the third entry of {c, a, b}. Opening it moves b to the head, ahead of c and a.
    main()->recentItem(3)->trigger();            // b, from the menu: moved to the head
    EXPECT_EQ(main()->recentFiles, (QStringList{b, c, a}));
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer  [ b.ql4 ]"));
    EXPECT_FALSE(histogramIsPlaceholder(fx.windows->dataWindow.get()));   // the recent item keeps it
    main()->endProgram();
    // endProgram writes the list in its current order, one path per CRLF-terminated line.
    EXPECT_EQ(ReadAll(fx.home + "prevfiles.txt"), (b + "\r\n" + c + "\r\n" + a + "\r\n").toUtf8());
}

TEST_F(MainWindowTest, RecentFilesWrittenAreAtMostFifteen) {
    QByteArray list;
    // Writes twenty valid results and lists them all, one per CRLF line.
    for (int i = 0; i < 20; ++i) list += fx.WriteResult(QString("r%1.ql4").arg(i), {{2, 4}}).toUtf8() + "\r\n";
    fx.WriteText("prevfiles.txt", list);
    fx.Start();
    // All 20 entries are kept in memory, but the menu shows only 15. Item 15 is r14 and item 16 is
    // not in the File menu.
    EXPECT_EQ(main()->recentFiles.size(), 20);
    EXPECT_EQ(main()->recentItem(15)->text(), QString("r14.ql4"));
    EXPECT_FALSE(main()->fileMenu()->actions().contains(main()->recentItem(16)));
    fx.windows.reset();                          // the end of the program writes the list
    const QList<QByteArray> lines = ReadAll(fx.home + "prevfiles.txt").split('\n');
    // Splitting 15 CRLF-terminated lines on '\n' gives 16 parts. Each part keeps its '\r', and the
    // last part is empty.
    EXPECT_EQ(lines.size(), 16);                 // 15 lines and the empty tail
    EXPECT_TRUE(lines[14].endsWith("r14.ql4\r"));
}

TEST_F(MainWindowTest, SameFileNameInTwoFoldersOpensTheChosenOne) {
    QDir(fx.home).mkdir("x");
    QDir(fx.home).mkdir("y");
    const QString x = fx.WriteResult("x/same.ql4", {{2, 4}});
    const QString y = fx.WriteResult("y/same.ql4", {{1, 2}, {2, 4}});
    fx.WriteText("prevfiles.txt", (x + "\r\n" + y + "\r\n").toUtf8());
    fx.Start();
    // Item 2 is the y copy, whose two data give "2 / 4". The x copy would give one datum, which
    // shows the full path was used rather than the shared name.
    main()->recentItem(2)->trigger();
    EXPECT_EQ(QString::fromStdString(main()->model.resultPath), y);
    EXPECT_EQ(main()->statusPanel(0), QString("2 / 4"));
}

void Drop(MainWindow* w, const QStringList& files) {
    // The mime data lives on the stack and outlives both events because sendEvent delivers them
    // synchronously.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    // The enter event is sent first, so the window sees the drag before the drop, in the same
    // order a real drag takes.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
}

TEST_F(MainWindowTest, DroppedFiles) {
    const QString a = fx.WriteResult("a.ql4", {{2, 4}});
    const QString b = fx.WriteResult("b.ql4", {{1, 1}, {2, 4}});
    fx.Start();
    // Two files in one drop are refused as a whole. Neither is loaded and none enters the recent
    // list.
    Drop(main(), {a, b});
    EXPECT_EQ(fx.port.messages,
              QStringList{"Plural files were dropped.\r\nThis application accept only one file at a time."});
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer"));
    EXPECT_TRUE(main()->recentFiles.isEmpty());
    designateSomething(main());
    // A single dropped file loads like Open, except that the designated histogram survives. Open
    // resets it, as checked at 200.
    Drop(main(), {b});
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer  [ b.ql4 ]"));
    EXPECT_EQ(main()->statusPanel(0), QString("2 / 4"));
    EXPECT_FALSE(histogramIsPlaceholder(fx.windows->dataWindow.get()));   // a drop keeps the histogram
}

// The Stress Solutions window follows the result that is open: after another result is
// opened, its table and text are the new result's (computed again while it is shown),
// never the previous file's.
TEST_F(MainWindowTest, StressSolutionsFollowTheOpenResult) {
    // Eight fault-slip lines are written as data into both results, so the solutions window has
    // something to compute.
    const std::vector<QByteArray> faults = {"33.45 8.74 53.06 8.24 N", "74.38 76.00 132.09 64.98 R",
                                            "57.37 49.36 357.39 30.24 S", "56.29 58.60 355.04 38.21 N",
                                            "146.3 54.6 119.0 51.4 N", "222.7 32.8 217.1 32.7 R",
                                            "74.2 46.2 21.2 32.1 R", "197.6 62.6 168.7 59.3 R"};
    // The threshold line is appended after the writer has finished the file. The QFile flushes and
    // closes it when it goes out of scope on return.
    auto withThreshold = [&](const QString& name, std::vector<std::pair<int, int>> votes) {
        const QString path = fx.WriteResultWithData(name, votes, faults);
        QFile f(path);
        f.open(QIODevice::Append);
        f.write("misft_threshold     =           20\r\n");
        return path;
    };
    const QString a = withThreshold("first.ql4", {{3, 40}, {2, 10}});
    const QString b = withThreshold("second.ql4", {{1, 30}, {4, 20}});
    fx.Start();
    Open(a);
    main()->showStressSolutions();
    SolutionsWindow* window = main()->solutionsWindow();
    ASSERT_NE(window, nullptr);
    // The spy must exist before the wait, or a finish signalled earlier would be missed. Each wait
    // allows up to 30 seconds.
    QSignalSpy finished(window, &SolutionsWindow::computationFinished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(window->statusText().contains("first.ql4")) << window->statusText().toStdString();
    const int rowsBefore = window->table()->rowCount();
    EXPECT_GT(rowsBefore, 0);

    // Opening the second result clears the table and solutions synchronously, before any new
    // computation finishes, and starts computing because the window is shown.
    Open(b);
    // At once: the first file's table is gone, and the window computes the second.
    EXPECT_TRUE(window->solutions().empty());
    EXPECT_EQ(window->table()->rowCount(), 0);
    EXPECT_TRUE(window->isComputing());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(window->statusText().contains("second.ql4")) << window->statusText().toStdString();
    EXPECT_FALSE(window->statusText().contains("first.ql4"));
    EXPECT_GT(window->table()->rowCount(), 0);

    // Hidden, it is emptied on the next open and computes only when asked.
    window->hide();
    // Reopening a while the window is hidden empties it but starts no computation.
    Open(a);
    EXPECT_EQ(window->table()->rowCount(), 0);
    EXPECT_FALSE(window->isComputing());
}

// Help opens the manuals the build staged beside the program: the windows are
// made on the runnable folder itself, as qlv4 makes them on its own directory.
// Nothing is closed, so nothing is written there.
TEST(HelpMenu, OpensTheManualsStagedBesideTheProgram) {
    // QUILLON_BIN_DIR is supplied by the build and names the folder the manuals are staged in. The
    // trailing slash lets file names be appended directly.
    const QString bin = QString(QUILLON_BIN_DIR) + "/";
    quillon::platform::ScriptedUserPort port;
    auto windows = createViewerWindows(bin, port);
    struct Case {
        const char* action;
        const char* file;
    };
    for (const Case c : {Case{"manualEnglishAction", "man_e.pdf"}, Case{"manualJapaneseAction", "man_j.pdf"}}) {
        QAction* a = windows->main->action(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        a->trigger();
        ASSERT_FALSE(port.openedDocuments.isEmpty());
        EXPECT_EQ(port.openedDocuments.last(), bin + c.file);
        QFile pdf(port.openedDocuments.last());
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << c.file << " is not staged in " << bin.toStdString();
        // A real PDF starts with the five bytes "%PDF-". A file with the right name but other
        // content fails here.
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << c.file;
    }
    EXPECT_TRUE(port.messages.isEmpty()) << port.messages.join("|").toStdString();
}

TEST_F(MainWindowTest, HelpVersionAndProMode) {
    fx.Start();
    // With the port reporting that opening failed, and no man_j.pdf in the fixture's home, the
    // message is the "not found" form.
    fx.port.openDocumentResult = false;
    act("manualJapaneseAction")->trigger();
    EXPECT_EQ(fx.port.openedDocuments, QStringList{fx.home + "man_j.pdf"});
    EXPECT_EQ(fx.port.messages, QStringList{"File \"" + fx.home + "man_j.pdf\"\r\n  not found."});
    fx.port.openDocumentResult = true;
    fx.port.messages.clear();
    act("manualEnglishAction")->trigger();
    EXPECT_EQ(fx.port.openedDocuments.last(), fx.home + "man_e.pdf");
    EXPECT_TRUE(fx.port.messages.isEmpty());

    act("versionAction")->trigger();
    EXPECT_TRUE(fx.windows->about->isVisible());
    EXPECT_FALSE(fx.windows->about->isModal());
    // The about box is not modal, and its OK button only hides it.
    QTest::mouseClick(fx.windows->about->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(fx.windows->about->isVisible());

    // Key events go to the active window, so the test waits for activation before sending
    // Alt+Shift+Backspace.
    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    QTest::keyClick(main(), Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(fx.port.messages, QStringList{"QLV Professional Mode!"});
    EXPECT_TRUE(main()->model.showGridFileName);
    EXPECT_TRUE(act("tinyHeadAction")->isVisible());
    // Tags 0 through 7 cover every enhance item, including 0 and 4, which were hidden at start.
    for (int tag = 0; tag <= 7; ++tag) EXPECT_TRUE(main()->enhanceItem(tag)->isVisible()) << tag;
    EXPECT_TRUE(fx.windows->dataWindow->action("projectionMenu")->isVisible());
    EXPECT_FALSE(act("proModeAction")->isVisible());
    const QString r = fx.WriteResult("run.ql4", {{2, 4}});
    Open(r);
    // With the grid file name shown, the caption adds the grid after the result name.
    EXPECT_EQ(main()->windowTitle(), QString(" QL Viewer  [ run.ql4 ] / [ Unif60000.cgp ]"));
}

TEST_F(MainWindowTest, HelpPdfThatNoProgramOpensIsNotCalledMissing) {
    // The English manual is there but nothing opens PDF files; the Japanese one is
    // missing. Each gets its own message.
    fx.WriteText("man_e.pdf", "%PDF-1.4\n");
    fx.Start();
    fx.port.openDocumentResult = false;
    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    for (const Qt::Key item : {Qt::Key_E, Qt::Key_J}) {
        // Alt+H opens the Help menu through its mnemonic, and the popup then receives E or J.
        // These are the & letters in "PDF (&English)" and "PDF (&Japanese)".
        QTest::keyClick(main(), Qt::Key_H, Qt::AltModifier);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), item);
    }
    EXPECT_EQ(fx.port.openedDocuments, (QStringList{fx.home + "man_e.pdf", fx.home + "man_j.pdf"}));
    EXPECT_EQ(fx.port.messages,
              (QStringList{"File \"" + fx.home + "man_e.pdf\"\r\n  exists but could not be opened: no program to show "
                           "PDF files answered.\r\nOpen it with a PDF reader.",
                           "File \"" + fx.home + "man_j.pdf\"\r\n  not found."}));
}

TEST_F(MainWindowTest, WindowMenuShowsTheWindows) {
    fx.Start();
    act("dataWindowAction")->trigger();
    EXPECT_TRUE(fx.windows->dataWindow->isVisible());
    act("mohrWindowAction")->trigger();
    EXPECT_TRUE(fx.windows->mohr->isVisible());
    act("changeColorsAction")->trigger();
    EXPECT_TRUE(fx.windows->palette->isVisible());
    act("mainWindowAction")->trigger();
    EXPECT_TRUE(main()->isVisible());
    // Closing the data window ends the program: the recent list is written.
    fx.windows->dataWindow->close();
    EXPECT_TRUE(main()->programEnded);
    EXPECT_TRUE(QFile::exists(fx.home + "prevfiles.txt"));
}

TEST_F(MainWindowTest, ImageKeepsTwoToOneAndCursorReadout) {
    fx.Start();
    main()->resize(900, 600);
    QCoreApplication::processEvents();
    const QSize img = main()->plotImage()->size();
    ASSERT_GT(img.height(), 0);
    // The plot image keeps width equal to twice its height. The second form allows for integer
    // rounding when the height is derived from the width.
    EXPECT_TRUE(img.width() == 2 * img.height() || img.height() == img.width() / 2)
        << img.width() << "x" << img.height();
    main()->resize(1600, 500);
    QCoreApplication::processEvents();
    const QSize wide = main()->plotImage()->size();
    EXPECT_EQ(wide.width(), 2 * wide.height());
    // A mouse at (950 / s, 515 / s) reads azimuth 90, plunge 0 on the sigma1 net.
    main()->plotImage()->resize(400, 200);   // s = 1000 / 200 = 5
    QTest::mouseMove(main()->plotImage(), QPoint(190, 103));
    // The direct call pins the readout to these coordinates, whatever the mouse move event did.
    main()->showCursorDirection(190, 103);
    EXPECT_EQ(main()->statusPanel(2), QString("90.0 / 0.0"));
    EXPECT_EQ(main()->statusPanel(4), QString("sigma1"));
    main()->showCursorDirection(300, 103);   // canvas (1500, 515): centre of net 1
    EXPECT_EQ(main()->statusPanel(2), QString("0.0 / 90.0"));
    EXPECT_EQ(main()->statusPanel(4), QString("sigma3"));
}

TEST_F(MainWindowTest, RecentFileListThatIsNoRegularFileOrHasCrEnds) {
    // A FIFO named prevfiles.txt would hold the start up for ever: it is not
    // opened.  A list with CR line ends gives one entry per line.
    const QString a = fx.WriteResult("a.ql4", {{2, 4}});
    const QString b = fx.WriteResult("b.ql4", {{2, 4}});
    // Entries separated by bare CR still split into one path each.
    fx.WriteText("prevfiles.txt", (a + "\r" + b + "\r").toUtf8());
    fx.Start();
    EXPECT_EQ(main()->recentFiles, (QStringList{a, b}));
    // Resetting before the second Start tears down the first set of windows, so the next start
    // reads the list anew.
    fx.windows.reset();

    QFile::remove(fx.home + "prevfiles.txt");
    // A FIFO opened for reading would block start-up. Start must return with an empty list and no
    // messages.
    ASSERT_EQ(::mkfifo((fx.home + "prevfiles.txt").toLocal8Bit().constData(), 0600), 0);
    fx.Start();
    EXPECT_TRUE(main()->recentFiles.isEmpty());
    EXPECT_TRUE(fx.port.messages.isEmpty());
}

TEST_F(MainWindowTest, LongDrawingCanBeCancelled) {
    // 3000 symbols at ef 0; the drawing is cancelled through its progress dialog
    // (as its button or Escape does) after 1500.  What was drawn is not kept: the
    // nets stay empty, as when the question is answered No.
    const QString r = fx.WriteResult("run.ql4", {{1, 1000}, {3, 2000}});
    // Votes of 1000 and 2000 give 3000 symbols at ef 0. That is enough that cancelling at 1500
    // stops the draw midway.
    fx.Start();
    Open(r);
    main()->setEnhanceFactor(0);
    main()->setDispersionFactor(0);
    int last = -1;
    // An ASSERT inside the lambda returns only from the lambda, not from the test. The last
    // position recorded shows whether progress went on after the cancel.
    QObject::connect(main(), &MainWindow::drawProgress, [&](int position, int) {
        last = position;
        if (position == 1500) {
            auto* dialog = main()->findChild<QProgressDialog*>();
            ASSERT_NE(dialog, nullptr);
            dialog->cancel();
        }
    });
    fx.port.confirmAnswers = {true};
    main()->draw();
    // A last value of exactly 1500 means no progress was reported after the cancel.
    EXPECT_EQ(last, 1500);
    EXPECT_EQ(main()->progressBar()->value(), 0);
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), QColor(Qt::white));
    EXPECT_EQ(main()->plotImage()->picture(), main()->plotBitmap);
    EXPECT_EQ(main()->findChild<QProgressDialog*>(), nullptr);   // gone with the drawing

    // Not cancelled, the same drawing completes.
    QObject::disconnect(main(), &MainWindow::drawProgress, nullptr, nullptr);
    fx.port.confirmAnswers = {true};
    main()->draw();
    EXPECT_EQ(main()->plotBitmap.pixelColor(940, 515), toQColor(defaultColors()[0]));
}

}  // namespace
