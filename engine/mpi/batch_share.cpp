/*
 * Shares a batch among processes: the leader queues whole inversions by estimated work, runs them
 * itself and, from inside its own main loops, answers members that ask for the next one.
 * BatchDealer keeps the queue, the outcomes and the count of members that got nothing more.
 * ServingShare is the work share of the leader's fast main loop, and it calls the dealer between
 * units. ServingTeam puts that share into every inversion the leader runs. lead_batch sends the
 * Batch order before anything else, because members in follow_orders need that order to enter
 * follow_batch and start asking.
 */
#include "engine/mpi/batch_share.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/core/fitness_tables.h"
#include "engine/core/main_loop_fast.h"
#include "engine/core/main_loop_select.h"
#include "engine/mpi/messages.h"
#include "engine/mpi/run_team.h"
#include "engine/mpi/wire.h"

namespace quillon::engine::mpi {

namespace {

using Clock = std::chrono::steady_clock;

// The shortest time between two answering rounds from inside a main loop, so checking for requests
// does not slow every unit.
constexpr auto kServeInterval = std::chrono::microseconds(200);

// The leader's queue of inversions and the outcomes that came back.
class BatchDealer {
public:
    // The queue holds entry indices sorted by estimated work, largest first; stable_sort keeps
    // list order among equals. Example: works 2, 5, 2 give the queue 1, 0, 2.
    BatchDealer(const Communicators& comms, Traffic& traffic, Console& console, const PreparedBatch& batch)
        : comms_(comms), traffic_(traffic), console_(console), batch_(batch) {
        // Largest first, in the order of the list among equals.
        std::vector<double> work;
        for (const BatchEntry& e : batch.entries) work.push_back(estimated_work(e, batch.settings));
        queue_.resize(batch.entries.size());
        std::iota(queue_.begin(), queue_.end(), std::size_t{0});
        std::stable_sort(queue_.begin(), queue_.end(), [&](std::size_t a, std::size_t b) { return work[a] > work[b]; });
    }

    // The next inversion for the leader itself, or nothing.
    const BatchEntry* next() {
        // taken_ counts entries handed out, to the leader and to members alike, so each entry goes
        // out once.
        if (taken_ >= queue_.size()) return nullptr;
        return &batch_.entries[queue_[taken_++]];
    }

    void record(BatchOutcome outcome) {
        outcomes_.push_back(std::move(outcome));
        // The line numbers the outcome by how many have come back so far, out of all entries.
        console_.line("  " + outcome_line(outcomes_.back(), outcomes_.size(), batch_.entries.size(), true));
        console_.flush();
    }

    // Answers every member waiting: takes the outcome of its last inversion
    // and hands it the next one, or nothing when none is left.
    void serve() {
        for (;;) {
            int found = 0;
            MPI_Status status;
            // A non-blocking probe: the round ends as soon as no request is waiting.
            MPI_Iprobe(MPI_ANY_SOURCE, kJobRequest, comms_.batch, &found, &status);
            if (!found) return;
            int from = status.MPI_SOURCE;
            const Bytes last = receive_bytes(comms_.batch, from, kJobRequest);
            // A request carries the outcome of the member's previous inversion; its first request
            // is empty and records nothing.
            if (!last.empty()) record(decode_batch_outcome(last));
            const BatchEntry* entry = next();
            // An empty job ends the member's follow_batch loop, so it asks no more and is counted
            // only once.
            if (!entry) ++members_done_;
            send_bytes(comms_.batch, from, kJob, entry ? encode(*entry) : Bytes(), traffic_);
        }
    }

    // True once each of the size - 1 members has received its empty job.
    bool members_done() const { return members_done_ >= comms_.size - 1; }
    std::vector<BatchOutcome> outcomes() const { return outcomes_; }

private:
    const Communicators& comms_;
    Traffic& traffic_;
    Console& console_;
    const PreparedBatch& batch_;
    std::vector<std::size_t> queue_;
    std::size_t taken_ = 0;
    std::vector<BatchOutcome> outcomes_;
    int members_done_ = 0;
};

// The leader's own inversions: its main loops hand every unit to its own
// threads and answer the members in between.
class ServingShare final : public WorkShare {
public:
    ServingShare(std::int64_t units, BatchDealer& dealer) : units_(units), dealer_(dealer) {}
    // The flag is ignored; the atomic counter hands each unit out once across threads and gives -1
    // when all are taken.
    std::int64_t take(bool) override {
        const std::int64_t u = next_.fetch_add(1);
        return u < units_ ? u : -1;
    }
    void serve(std::int64_t) override {
        const Clock::time_point now = Clock::now();
        // Calls closer together than kServeInterval return at once, whatever unit is passed.
        if (now - last_ < kServeInterval) return;
        last_ = now;
        dealer_.serve();
    }

private:
    const std::int64_t units_;
    BatchDealer& dealer_;
    std::atomic<std::int64_t> next_{0};
    Clock::time_point last_{};
};

class ServingTeam final : public RunTeam {
public:
    explicit ServingTeam(BatchDealer& dealer) : dealer_(dealer) {}
    // Members run whole inversions on their own, so there is nothing to announce to them and no
    // tables to share.
    void announce(const RunRequest&) override {}
    void inputs_ready(const char*, const EngineTables&, std::exception_ptr) override {}
    void fill_tables(EngineTables& tables, int threads) override { fill_fitness_tables(tables, threads); }
    void main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn&,
                   const RunOptions& options) override {
        // The reference loop has no share, so members that ask while it runs wait until
        // lead_batch's loop serves them after it returns.
        if (uses_reference_loop(options)) {
            main_loop_reference(in, votes, {});
            return;
        }
        ServingShare share(static_cast<std::int64_t>(main_loop_units(in).size()), dealer_);
        main_loop_fast(in, votes, {}, loop_threads(options), share);
    }
    bool writes_result() const override { return true; }

private:
    BatchDealer& dealer_;
};

}  // namespace

int lead_batch(const Communicators& comms, Traffic& traffic, Console& console, const BatchRequest& request) {
    const PreparedBatch batch = prepare_batch(console, request);
    const Clock::time_point start = Clock::now();
    console.line("  Batch of " + std::to_string(batch.entries.size()) + " inversions on " +
                 std::to_string(comms.size) + " processes: " + batch.list_path);
    console.flush();
    send_order(comms, traffic, Order::Batch, encode(batch.settings));

    BatchDealer dealer(comms, traffic, console, batch);
    ServingTeam team(dealer);
    auto pause = std::chrono::microseconds(20);
    // Each pass answers the waiting members first, then runs one inversion of the leader's own.
    // When the queue is empty, it waits for members with a pause that doubles from 20 µs (20, 40,
    // …, 1280) and then stays at 2000 µs.
    for (;;) {
        dealer.serve();
        if (const BatchEntry* entry = dealer.next()) {
            BatchOutcome outcome = run_batch_entry(*entry, batch.settings, &team);
            outcome.process = comms.rank;
            dealer.record(std::move(outcome));
            continue;
        }
        if (dealer.members_done()) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The summary covers every outcome, the leader's and the members', with the time taken and the
    // number of processes.
    return finish_batch(console, batch.list_path, dealer.outcomes(), seconds, comms.size);
}

void follow_batch(const Communicators& comms, Traffic& traffic, const BatchSettings& settings) {
    Bytes last;
    for (;;) {
        // The first request sends an empty outcome; each later one carries the encoded outcome of
        // the inversion just run.
        send_bytes(comms.batch, 0, kJobRequest, last, traffic);
        const Bytes job = receive_bytes(comms.batch, 0, kJob);
        if (job.empty()) return;
        BatchOutcome outcome = run_batch_entry(decode_batch_entry(job), settings);
        outcome.process = comms.rank;
        last = encode(outcome);
    }
}

}  // namespace quillon::engine::mpi
