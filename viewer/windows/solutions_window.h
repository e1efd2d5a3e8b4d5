// The "Stress Solutions" window: the stresses of the loaded result's data with their
// bootstrap limits, as a table, and the lines of qlv4 --solutions above it.  The
// computation runs on a worker thread with a progress bar and a Cancel button, so the
// window stays responsive; picking a row emits that solution's stress.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "viewer/analysis/stress_solutions.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace quillon::viewer {

class SolutionsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SolutionsWindow(QWidget* parent = nullptr);
    ~SolutionsWindow() override;

    // Takes copies of the result and its data for the next computation; the table is
    // emptied (a running computation is cancelled first).
    void setResult(const ResultModel& model, const FaultDataSet& data);
    void setOptions(const SolutionOptions& options);

    const std::vector<StressSolution>& solutions() const { return solutions_; }
    // The last computation for the result now held (ok false when there is none, or it
    // failed or was cancelled), and the options it was made with.
    const SolutionsOutcome& outcome() const { return outcome_; }
    const SolutionOptions& options() const { return options_; }
    bool isComputing() const { return worker_ != nullptr; }
    // The thread computing now (null when none); it is deleted when it has finished.
    QThread* worker() const { return worker_; }
    // The text under the table: what was computed, or why nothing was.
    QString statusText() const;
    QTableWidget* table() const { return table_; }

public slots:
    // Starts the computation (nothing happens while one runs).
    void compute();
    void cancel();

signals:
    void solutionChosen(const StressState& stress);
    // After every computation: true with a table, false when cancelled or failed.
    void computationFinished(bool ok);

private:
    void finish(const SolutionsOutcome& outcome);
    void fillTable();
    void rowSelected();
    void stopWorker();

    QTableWidget* table_ = nullptr;
    QPushButton* computeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;

    std::shared_ptr<const ResultModel> model_;
    std::shared_ptr<const FaultDataSet> data_;
    SolutionOptions options_;
    std::vector<StressSolution> solutions_;
    SolutionsOutcome outcome_;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelRequested_;
    // Counts the computations started and the results taken: a computation's outcome
    // that arrives after another result was taken (its worker stopped) is dropped.
    int generation_ = 0;
};

}  // namespace quillon::viewer
