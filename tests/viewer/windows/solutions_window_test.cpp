// The Stress Solutions window on the offscreen platform: a computation on the worker
// thread fills the table with the cells of qlv4 --solutions, picking a row emits that
// cluster's refined stress, Cancel stops a long computation, and a result without a
// misfit threshold is refused with its reason.
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "qt_test_app.h"
#include "tools/synth.h"
#include "viewer/model/stress_statistics.h"
#include "viewer/windows/solutions_window.h"

namespace quillon::viewer {
namespace {

StressState state(float a1, float p1, float a3, float p3, float phi) {
    StressState s;
    s.axis[Sigma1] = {a1, p1};
    s.axis[Sigma3] = {a3, p3};
    s.stressRatio = phi;
    return s;
}

// A result in memory: votes piled around one stress on a few grid states, 20 faults
// made from that stress, and a result file on disk holding the run record.
class SolutionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::uint16_t id = 0;
        for (int k = -2; k <= 2; ++k) {
            GridPoint p;
            p.id = ++id;
            p.axis[Sigma1] = {70.0f + 4 * k, 60};
            p.axis[Sigma3] = {182.0f + 4 * k, 12};
            p.stressRatio = 0.3f;
            p.votes = 50 - 10 * std::abs(k);
            model.gridPoints.push_back(p);
        }
        model.gridCount = id;
        tools::SynthOptions synth;
        synth.states = {{{70, 60}, {182, 12}, 0.3}};
        synth.per_state = 20;
        synth.noise_deg = 3;
        synth.seed = 8;
        const auto faults = tools::synthesize(synth);
        data.reallocate(static_cast<std::int16_t>(faults.size()));
        data.count = static_cast<std::int16_t>(faults.size());
        data.dataType = "g";
        for (std::size_t i = 0; i < faults.size(); ++i) {
            FaultDatum& d = data.records[i + 1];
            d.plane = {float(faults[i].dip_direction), float(faults[i].dip)};
            d.slip = {float(faults[i].trend), float(faults[i].plunge)};
            d.sense = std::string(1, faults[i].sense);
        }
        model.resultPath = writeResult("run.ql4", "misft_threshold     =           20\r\n");
    }

    std::string writeResult(const std::string& name, const std::string& record) {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << "       0\r\n           5\r\n           5\r\ng.cgp\r\n"
                                              << "Data = x.fdt\r\n k =  4\r\n" << record;
        return path;
    }

    QTemporaryDir dir;
    ResultModel model;
    FaultDataSet data;
};

TEST_F(SolutionsWindowTest, ComputesTheTableAndEmitsTheChosenStress) {
    SolutionsWindow window;
    window.show();
    SolutionOptions options;
    options.resamples = 100;
    window.setOptions(options);
    window.setResult(model, data);
    QSignalSpy finished(&window, &SolutionsWindow::computationFinished);
    QSignalSpy chosen(&window, &SolutionsWindow::solutionChosen);
    window.compute();
    EXPECT_TRUE(window.isComputing());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_FALSE(window.isComputing());

    ASSERT_EQ(window.solutions().size(), 1u);
    const StressSolution& s = window.solutions()[0];
    EXPECT_LT(thetaBetweenStressStates(s.refined, state(70, 60, 182, 12, 0.3f)), 8.0);
    QTableWidget* table = window.table();
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->columnCount(), int(solutionsColumns().size()));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "own");
    EXPECT_EQ(table->item(0, 0)->text(), "1");
    EXPECT_EQ(table->item(0, 2)->text().toStdString(), std::to_string(s.explainedLines.size()));
    EXPECT_EQ(table->item(0, 3)->text(), "100.0");
    EXPECT_EQ(table->item(0, 4)->text().toStdString(), axisCell(s, Sigma1));
    EXPECT_EQ(table->item(0, 6)->text().toStdString(), phiCell(s));
    EXPECT_TRUE(window.statusText().contains("100 resamples")) << window.statusText().toStdString();

    table->selectRow(0);
    ASSERT_EQ(chosen.count(), 1);
    const StressState got = chosen.first().first().value<StressState>();
    EXPECT_EQ(got.axis[Sigma1].az, s.refined.axis[Sigma1].az);
    EXPECT_EQ(got.axis[Sigma3].pl, s.refined.axis[Sigma3].pl);
    EXPECT_EQ(got.stressRatio, s.refined.stressRatio);
}

TEST_F(SolutionsWindowTest, CancelStopsALongComputation) {
    SolutionsWindow window;
    SolutionOptions options;
    options.resamples = 100000;  // far longer than the test waits
    window.setOptions(options);
    window.setResult(model, data);
    QSignalSpy finished(&window, &SolutionsWindow::computationFinished);
    window.compute();
    QTest::qWait(50);
    window.cancel();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(window.statusText(), "Cancelled.");
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_FALSE(window.isComputing());
}

TEST_F(SolutionsWindowTest, ResultWithoutThresholdIsRefused) {
    SolutionsWindow window;
    model.resultPath = writeResult("old.ql4", "");
    window.setResult(model, data);
    QSignalSpy finished(&window, &SolutionsWindow::computationFinished);
    window.compute();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(window.statusText().toStdString(),
              model.resultPath + ": no \"misft_threshold\" line in the run record; the misfit threshold is unknown.");
    EXPECT_FALSE(window.isComputing());
}

// Another result given to the window empties the table, and the next computation and
// every row picked are the new result's, not the old one's.
TEST_F(SolutionsWindowTest, AnotherResultReplacesTheTable) {
    SolutionsWindow window;
    SolutionOptions options;
    options.resamples = 100;
    window.setOptions(options);
    window.setResult(model, data);
    QSignalSpy finished(&window, &SolutionsWindow::computationFinished);
    window.compute();
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(window.table()->rowCount(), 1);

    // The other result: its votes and data about another stress.
    ResultModel other;
    for (GridPoint p : model.gridPoints) {
        p.axis[Sigma1] = {float(p.axis[Sigma1].az + 100.0f), 8};
        p.axis[Sigma3] = {float(p.axis[Sigma1].az + 180.0f), 82};
        other.gridPoints.push_back(p);
    }
    other.gridCount = model.gridCount;
    tools::SynthOptions synth;
    synth.states = {{{170, 8}, {350, 82}, 0.3}};
    synth.per_state = 20;
    synth.noise_deg = 3;
    synth.seed = 9;
    FaultDataSet otherData = data;
    const auto faults = tools::synthesize(synth);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        FaultDatum& d = otherData.records[i + 1];
        d.plane = {float(faults[i].dip_direction), float(faults[i].dip)};
        d.slip = {float(faults[i].trend), float(faults[i].plunge)};
        d.sense = std::string(1, faults[i].sense);
    }
    other.resultPath = writeResult("other.ql4", "misft_threshold     =           20\r\n");
    window.setResult(other, otherData);
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_TRUE(window.solutions().empty());
    window.compute();
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(window.solutions().size(), 1u);
    EXPECT_LT(thetaBetweenStressStates(window.solutions()[0].refined, state(170, 8, 350, 82, 0.3f)), 8.0);
    EXPECT_TRUE(window.statusText().contains("other.ql4")) << window.statusText().toStdString();
}

// A window closed in the middle of a computation cancels it and waits for its worker:
// the worker thread is gone when the destructor returns (and a report of it reaching
// the destroyed window would show under AddressSanitizer).
TEST_F(SolutionsWindowTest, DestroyedWhileComputing) {
    auto window = std::make_unique<SolutionsWindow>();
    SolutionOptions options;
    options.resamples = 100000;
    window->setOptions(options);
    window->setResult(model, data);
    window->compute();
    QTest::qWait(20);
    ASSERT_TRUE(window->isComputing());
    const QPointer<QThread> worker = window->worker();
    ASSERT_FALSE(worker.isNull());
    window.reset();
    EXPECT_TRUE(worker.isNull());
    QTest::qWait(20);  // no queued report may reach the destroyed window
}

}  // namespace
}  // namespace quillon::viewer
