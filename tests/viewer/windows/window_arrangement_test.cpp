// The windows that appear by themselves (the Mohr diagram at a designation, the
// Result of Measurement at a measurement) leave the keyboard with the main window
// and land beside its nets, on a screen of 1600 x 1000 (the offscreen platform's
// screen is set by tests/fixtures/viewer/large_screen.json).
#include "tests/viewer/windows/qt_test_app.h"
#include "tests/viewer/windows/viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "viewer/windows/plot_widgets.h"
#include "viewer/windows/window_placement.h"

using namespace quillon::viewer;
using quillon::testing::ViewerFixture;

namespace {

TEST(WindowPlacement, BesideTheMainWindowCoveringLeastOfTheNets) {
    struct Case {
        const char* what;
        QRect screen, main, nets;
        QSize frame;
        std::vector<QRect> others;
        QPoint expected;
    };
    const QRect wide(0, 0, 1600, 1000);
    const QRect main(400, 300, 600, 450), nets(420, 400, 560, 280);
    const Case cases[] = {
        // Right of the main window, moved left to stay on the screen: off the nets.
        {"room on the right", wide, main, nets, QSize(620, 330), {}, QPoint(980, 300)},
        // The right is taken by the data window: the left is as free of the nets.
        {"data window on the right", wide, main, nets, QSize(380, 330), {QRect(1000, 200, 600, 600)},
         QPoint(20, 300)},
        // No place misses the nets on a small screen: the one covering least of them
        // (a corner above them; the four places beside the main window cover more).
        {"small screen", QRect(0, 0, 800, 600), QRect(100, 100, 600, 450), QRect(110, 180, 580, 290),
         QSize(600, 300), {}, QPoint(200, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placementBeside(c.screen, c.main, c.nets, c.frame, c.others), c.expected) << c.what;
}

QRect NetsOnScreen(const MainWindow* main) {
    const QWidget* nets = main->plotImage();
    return QRect(nets->mapToGlobal(QPoint(0, 0)), nets->size());
}

TEST(WindowArrangement, SecondaryWindowsLeaveTheKeyboardAndTheNets) {
    ViewerFixture fx;
    const QString result =
        fx.WriteResultWithData("data.ql4", {{1, 3}, {3, 9}}, {"90.0 60.0 90.0 60.0 N", "30 50 70 40 D"});
    fx.Start();
    ASSERT_EQ(fx.main->screen()->geometry(), QRect(0, 0, 1600, 1000)) << "the test's screen was not set up";
    fx.port.fileAnswers.push_back(result);
    fx.main->openResult();
    fx.main->setEnhanceFactor(0);
    fx.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fx.main));
    const auto choose = [&](Qt::Key menu, std::initializer_list<Qt::Key> items) {
        QTest::keyClick(fx.main, menu, Qt::AltModifier);
        for (Qt::Key k : items) {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            QTest::keyClick(popup, k);
        }
    };

    // A designation by the typed state (the dialog's own values) shows the Mohr diagram.
    choose(Qt::Key_M, {Qt::Key_M, Qt::Key_S});
    QDialog* dialog = fx.main->findChild<QDialog*>("stressDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(fx.windows->dataWindow->dataSet.stressDesignated) << fx.port.messages.join("|").toStdString();
    QTest::qWait(50);
    MohrWindow* mohr = fx.windows->mohr.get();
    ASSERT_TRUE(mohr->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), fx.main);
    EXPECT_FALSE(mohr->frameGeometry().intersects(NetsOnScreen(fx.main))) << "the Mohr diagram covers the nets";

    // The global average shows the Result of Measurement window.
    choose(Qt::Key_M, {Qt::Key_G});
    QTest::qWait(50);
    MeasurementWindow* measurement = fx.windows->measurement.get();
    ASSERT_TRUE(measurement->isVisible()) << fx.port.messages.join("|").toStdString();
    EXPECT_EQ(QApplication::activeWindow(), fx.main);
    EXPECT_FALSE(measurement->frameGeometry().intersects(NetsOnScreen(fx.main)))
        << "the Result of Measurement window covers the nets";

    // The next accelerator still reaches the main window's menu.
    QTest::keyClick(fx.main, Qt::Key_M, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString("&Measurement"));
    menu->close();
}

}  // namespace
