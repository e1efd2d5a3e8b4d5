/*
 * Shows stress solutions of a loaded result in a table, computing them on a worker thread so the
 * window stays usable. setResult copies the model and data into shared pointers that the worker
 * also holds. compute reads the run record, then starts a QThread that runs computeStressSolutions
 * and posts progress and the outcome back to the window's thread as queued calls. finish joins the
 * thread and fills the table and status text. A shared atomic flag carries Cancel to the worker,
 * and generation_ discards outcomes of computations begun before the latest setResult.
 */
#include "viewer/windows/solutions_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace quillon::viewer {
SolutionsWindow::SolutionsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Stress Solutions");
    table_ = new QTableWidget(0, int(solutionsColumns().size()), this);
    QStringList headers;
    for (const SolutionsColumn& c : solutionsColumns()) headers << QString::fromUtf8(c.title);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    computeButton_ = new QPushButton("&Compute", this);
    cancelButton_ = new QPushButton("C&ancel", this);
    cancelButton_->setEnabled(false);
    progress_ = new QProgressBar(this);
    // Range 0 to 1 at value 0 is an empty bar; compute switches to 0 to 0, which Qt draws as a
    // busy indicator.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = new QLabel(this);
    status_->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(computeButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    table_->setMinimumHeight(150);  // a few rows above the lines of text
    resize(1000, 480);

    connect(computeButton_, &QPushButton::clicked, this, &SolutionsWindow::compute);
    connect(cancelButton_, &QPushButton::clicked, this, &SolutionsWindow::cancel);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &SolutionsWindow::rowSelected);
}

// Waits for a running worker so no queued call or thread outlives the widgets it uses.
SolutionsWindow::~SolutionsWindow() { stopWorker(); }

void SolutionsWindow::stopWorker() {
    if (!worker_) return;
    // The progress callback reads this flag and returns false once it is set; the wait below
    // blocks until the thread body returns.
    cancelRequested_->store(true);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void SolutionsWindow::setResult(const ResultModel& model, const FaultDataSet& data) {
    stopWorker();
    // An outcome the stopped worker already queued carries the old generation and is dropped in
    // the check at 553.
    ++generation_;
    model_ = std::make_shared<const ResultModel>(model);
    data_ = std::make_shared<const FaultDataSet>(data);
    solutions_.clear();
    outcome_ = SolutionsOutcome{};
    fillTable();
    progress_->setValue(0);
    computeButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    status_->setText("Press Compute to find the stresses of the data and their limits.");
}

void SolutionsWindow::setOptions(const SolutionOptions& options) { options_ = options; }

QString SolutionsWindow::statusText() const { return status_->text(); }

void SolutionsWindow::compute() {
    // A second click while running is ignored; the Compute button is also disabled until finish.
    if (worker_) return;
    if (!model_ || model_->resultPath.empty()) {
        status_->setText("No data loaded.");
        emit computationFinished(false);
        return;
    }
    std::string error;
    const auto run = readRunRecord(model_->resultPath, error);
    if (!run) {
        status_->setText(QString::fromStdString(error));
        emit computationFinished(false);
        return;
    }
    solutions_.clear();
    outcome_ = SolutionsOutcome{};
    fillTable();
    // A fresh flag per run, so an earlier cancel does not stop this one.
    cancelRequested_ = std::make_shared<std::atomic<bool>>(false);
    computeButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setRange(0, 0);  // busy until the first resample reports
    status_->setText("Computing...");

    // The worker holds its own references; it reports through queued calls that Qt drops
    // once the window is gone (the destructor waits for the worker anyway).
    auto model = model_;
    auto data = data_;
    auto cancelled = cancelRequested_;
    const SolutionOptions options = options_;
    const RunRecord record = *run;
    // Example: setResult makes generation_ 1, compute makes it 2; a later setResult makes it 3, so
    // this run's outcome (2) never reaches finish.
    const int generation = ++generation_;
    // Everything the thread reads is captured by value or shared ownership, except `this`, used
    // only inside queued calls that run on the window's thread.
    worker_ = QThread::create([this, model, data, cancelled, options, record, generation]() {
        const SolutionsOutcome outcome = computeStressSolutions(
            *model, *data, record, options, [this, cancelled](int done, int total) {
                // Widgets are touched only on the window's thread, so progress is posted there
                // rather than set directly.
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total]() {
                        progress_->setRange(0, total);
                        progress_->setValue(done);
                    },
                    Qt::QueuedConnection);
                return !cancelled->load();
            });
        QMetaObject::invokeMethod(
            this,
            [this, outcome, generation]() {
                // Only the current generation is finished; a stale outcome leaves the window
                // untouched.
                if (generation == generation_) finish(outcome);
            },
            Qt::QueuedConnection);
    });
    worker_->start();
}

void SolutionsWindow::cancel() {
    if (cancelRequested_) cancelRequested_->store(true);
}

// Runs on the window's thread as the worker's last posted call, so the wait returns as soon as the
// thread body ends.
void SolutionsWindow::finish(const SolutionsOutcome& outcome) {
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    computeButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    progress_->setRange(0, 1);
    // A full bar marks success; failure and cancel both leave it empty.
    progress_->setValue(outcome.ok ? 1 : 0);
    if (!outcome.ok) {
        status_->setText(QString::fromStdString(outcome.message));
        emit computationFinished(false);
        return;
    }
    solutions_ = outcome.solutions;
    outcome_ = outcome;
    QString text;
    // Non-empty preamble lines are joined with newlines; empty ones are skipped so no blank lines
    // appear.
    for (const std::string& line : solutionsPreamble(outcome, fileNamePart(model_->resultPath), options_))
        if (!line.empty()) text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(line);
    status_->setText(text);
    fillTable();
    emit computationFinished(true);
}

void SolutionsWindow::fillTable() {
    // Deletes the old items; with no solutions the table is left with zero rows.
    table_->clearContents();
    table_->setRowCount(int(solutions_.size()));
    for (int row = 0; row < int(solutions_.size()); ++row) {
        const std::vector<std::string> cells = solutionCells(solutions_[row]);
        for (int col = 0; col < int(cells.size()); ++col) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[col]));
            // Each cell takes its alignment from the column description of the same index.
            item->setTextAlignment(solutionsColumns()[col].leftAligned ? Qt::AlignLeft | Qt::AlignVCenter
                                                                       : Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, col, item);
        }
    }
}

void SolutionsWindow::rowSelected() {
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const int row = rows.first().row();
    // The bounds check ignores a selection that no longer matches solutions_; the refined stress
    // of the row is emitted.
    if (row >= 0 && row < int(solutions_.size())) emit solutionChosen(solutions_[row].refined);
}

}  // namespace quillon::viewer
