#include "engine/mpi/run_team.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/fitness_tables.h"
#include "engine/core/kernels.h"
#include "engine/core/main_loop_fast.h"
#include "engine/core/main_loop_select.h"
#include "engine/error_stop.h"
#include "engine/mpi/messages.h"

namespace quillon::engine::mpi {

namespace {

using Clock = std::chrono::steady_clock;

// How often the calling thread looks for messages while it computes, and how
// often the leader may show the progress of all.
constexpr auto kServeInterval = std::chrono::microseconds(50);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// A chunk holds about this share of the work left per thread of the team.
constexpr double kChunkShare = 0.25;

// A 64-bit fingerprint (FNV-1a) of everything the tables are made from: the
// data, the grid's tensors, the score table and the threshold. Processes that
// read different files get different fingerprints.
class Fingerprint {
public:
    template <class T>
    void add(const T& value) {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof value; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ULL;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ULL;
};

std::uint64_t inputs_fingerprint(const EngineTables& tables) {
    Fingerprint f;
    f.add(tables.n_data);
    f.add(tables.n_grid);
    f.add(tables.misft_threshold);
    for (const std::int16_t score : tables.misfit_score_table) f.add(score);
    for (const FaultDatum& d : tables.fault_data) {
        for (const float v : {d.dip_direction, d.dip, d.slip_trend, d.slip_plunge}) f.add(v);
        f.add(d.sense);
    }
    for (const GridState& g : tables.stress_grid)
        for (const float v : g.tensor) f.add(v);
    return f.value();
}

// The member side of the hand-out: a pool of units this process was given,
// refilled by the calling thread before it runs dry.
class UnitTaker final : public WorkShare {
public:
    UnitTaker(const Communicators& comms, Traffic& traffic, int threads, TeamLoopStats& stats)
        : comms_(comms), traffic_(traffic), threads_(threads), stats_(stats) {}

    std::int64_t take(bool calling_thread) override {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!pool_.empty()) {
                    auto& [begin, end] = pool_.front();
                    const std::int64_t unit = begin++;
                    if (begin == end) pool_.pop_front();
                    --pooled_;
                    ++stats_.units;
                    return unit;
                }
            }
            if (finished_.load()) return -1;
            // The calling thread fetches more (waiting for the answer); the
            // others wait for it.
            if (calling_thread) exchange(counted_, true);
            else std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }

    void serve(std::int64_t counted) override {
        counted_ = counted;
        const Clock::time_point now = Clock::now();
        if (now - last_serve_ < kServeInterval) return;
        last_serve_ = now;
        exchange(counted, false);
    }

    // Stops asking: an answer on its way is taken, and the leader is told that
    // this process wants no more units (it failed).
    void leave() {
        if (pending_) {
            MPI_Wait(&send_request_, MPI_STATUS_IGNORE);
            wait_politely(receive_request_);
            pending_ = false;
            if (reply_[0] == reply_[1]) finished_ = true;
        }
        if (finished_) return;
        ask(counted_, 1);
        MPI_Wait(&send_request_, MPI_STATUS_IGNORE);
        wait_politely(receive_request_);
        pending_ = false;
        finished_ = true;
    }

private:
    // Takes the leader's answer when it has come, and asks for more when the
    // pool holds fewer units than this process has threads. wait: wait for the
    // answer (the pool is empty).
    void exchange(std::int64_t counted, bool wait) {
        if (pending_) {
            int done = 0;
            if (wait) {
                wait_politely(receive_request_);
                done = 1;
            } else {
                MPI_Test(&receive_request_, &done, MPI_STATUS_IGNORE);
            }
            if (!done) return;
            MPI_Wait(&send_request_, MPI_STATUS_IGNORE);
            pending_ = false;
            if (reply_[0] == reply_[1]) {
                finished_ = true;
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            pool_.emplace_back(reply_[0], reply_[1]);
            pooled_ += reply_[1] - reply_[0];
        }
        if (finished_.load()) return;
        std::int64_t pooled = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pooled = pooled_;
        }
        if (pooled < threads_) ask(counted, 0);
    }

    void ask(std::int64_t counted, std::int64_t leaving) {
        request_[0] = counted;
        request_[1] = leaving;
        MPI_Irecv(reply_, 2, MPI_INT64_T, 0, kUnits, comms_.run, &receive_request_);
        MPI_Isend(request_, 2, MPI_INT64_T, 0, kUnitRequest, comms_.run, &send_request_);
        traffic_.add(sizeof request_);
        ++stats_.requests;
        pending_ = true;
    }

    const Communicators& comms_;
    Traffic& traffic_;
    const int threads_;
    TeamLoopStats& stats_;
    std::mutex mutex_;
    std::deque<std::pair<std::int64_t, std::int64_t>> pool_;
    std::int64_t pooled_ = 0;
    std::atomic<bool> finished_{false};
    // Touched by the calling thread only.
    bool pending_ = false;
    std::int64_t request_[2] = {0, 0};
    std::int64_t reply_[2] = {0, 0};
    MPI_Request send_request_ = MPI_REQUEST_NULL;
    MPI_Request receive_request_ = MPI_REQUEST_NULL;
    std::int64_t counted_ = 0;
    Clock::time_point last_serve_{};
};

// The leader side: the units in order, one at a time to the leader's own
// threads and in chunks to the members, and the progress of all.
class UnitDealer final : public WorkShare {
public:
    UnitDealer(const Communicators& comms, Traffic& traffic, const std::vector<WorkUnit>& units, int team_threads,
               bool members_only_wait, const ProgressFn& progress, std::int32_t total, TeamLoopStats& stats)
        : comms_(comms), traffic_(traffic), units_(units), team_threads_(std::max(team_threads, 1)),
          progress_(progress), total_(total), stats_(stats),
          member_counted_(static_cast<std::size_t>(comms.size), 0) {
        for (const WorkUnit& u : units_) work_left_ += weight(u);
        // The reference loop runs on the leader alone: nothing to hand out.
        if (members_only_wait) next_ = units_.size();
    }

    std::int64_t take(bool) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= units_.size()) return -1;
        work_left_ -= weight(units_[next_]);
        ++stats_.units;
        return static_cast<std::int64_t>(next_++);
    }

    void serve(std::int64_t counted) override {
        counted_ = counted;
        const Clock::time_point now = Clock::now();
        if (now - last_serve_ < kServeInterval) return;
        last_serve_ = now;
        answer_requests();
        show_progress(now);
    }

    // After the leader's own loop: answers until every member has been told
    // that nothing is left.
    void drain(std::int64_t counted) {
        counted_ = counted;
        auto pause = std::chrono::microseconds(20);
        while (members_done_ < comms_.size - 1) {
            if (answer_requests()) pause = std::chrono::microseconds(20);
            show_progress(Clock::now());
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(2000));
        }
    }

    // When the leader's own loop failed: nothing more is handed out.
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = units_.size();
    }

    std::int64_t counted_by_all() const {
        std::int64_t sum = counted_;
        for (const std::int64_t c : member_counted_) sum += c;
        return sum;
    }
    std::int64_t last_shown() const { return last_shown_; }

private:
    static std::int64_t weight(const WorkUnit& u) { return u.subsets + 1; }

    // Answers every request waiting; returns whether there was one.
    bool answer_requests() {
        bool any = false;
        for (;;) {
            int found = 0;
            MPI_Status status;
            MPI_Iprobe(MPI_ANY_SOURCE, kUnitRequest, comms_.run, &found, &status);
            if (!found) return any;
            any = true;
            std::int64_t request[2] = {0, 0};
            MPI_Recv(request, 2, MPI_INT64_T, status.MPI_SOURCE, kUnitRequest, comms_.run, MPI_STATUS_IGNORE);
            member_counted_[static_cast<std::size_t>(status.MPI_SOURCE)] = request[0];
            std::int64_t reply[2] = {0, 0};
            if (request[1] == 0) {
                const auto [begin, end] = chunk();
                reply[0] = begin;
                reply[1] = end;
            }
            if (reply[0] == reply[1]) ++members_done_;
            MPI_Send(reply, 2, MPI_INT64_T, status.MPI_SOURCE, kUnits, comms_.run);
            traffic_.add(sizeof reply);
            ++stats_.requests;
        }
    }

    // The next units for a member: at least one, as many as make about
    // kChunkShare of the work left per thread of the team.
    std::pair<std::int64_t, std::int64_t> chunk() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t begin = next_;
        const double target = kChunkShare * static_cast<double>(work_left_) / team_threads_;
        std::int64_t taken = 0;
        while (next_ < units_.size() && (next_ == begin || static_cast<double>(taken) < target)) {
            const std::int64_t w = weight(units_[next_]);
            if (next_ > begin && static_cast<double>(taken + w) > target) break;
            taken += w;
            ++next_;
        }
        work_left_ -= taken;
        return {static_cast<std::int64_t>(begin), static_cast<std::int64_t>(next_)};
    }

    void show_progress(Clock::time_point now) {
        if (!progress_ || now - last_progress_ < kProgressInterval) return;
        const std::int64_t shown = counted_by_all() / 1000 * 1000;
        if (shown <= last_shown_) return;
        progress_(static_cast<std::int32_t>(std::min<std::int64_t>(shown, INT32_MAX)), total_);
        last_shown_ = shown;
        last_progress_ = now;
    }

    const Communicators& comms_;
    Traffic& traffic_;
    const std::vector<WorkUnit>& units_;
    const int team_threads_;
    const ProgressFn& progress_;
    const std::int32_t total_;
    TeamLoopStats& stats_;
    std::mutex mutex_;
    std::size_t next_ = 0;
    std::int64_t work_left_ = 0;
    // Touched by the calling thread only.
    std::vector<std::int64_t> member_counted_;
    int members_done_ = 0;
    std::int64_t counted_ = 0;
    std::int64_t last_shown_ = 0;
    Clock::time_point last_serve_{};
    Clock::time_point last_progress_ = Clock::now();
};

// Sums every process's votes and subset counter on the leader, 64-bit.
void sum_on_leader(const Communicators& comms, Traffic& traffic, std::span<std::int32_t> votes,
                   std::int64_t& counter) {
    std::vector<std::int64_t> mine(votes.size() + 1);
    for (std::size_t g = 0; g < votes.size(); ++g) mine[g] = votes[g];
    mine[votes.size()] = counter;
    std::vector<std::int64_t> sum(comms.rank == 0 ? mine.size() : 0);
    MPI_Request request;
    MPI_Ireduce(mine.data(), comms.rank == 0 ? sum.data() : nullptr, static_cast<int>(mine.size()), MPI_INT64_T,
                MPI_SUM, 0, comms.run, &request);
    if (comms.rank != 0) traffic.add(static_cast<std::int64_t>(mine.size() * sizeof(std::int64_t)));
    wait_politely(request);
    if (comms.rank != 0) return;
    // The votes of a run never exceed its subsets, which stay below 2^31.
    for (std::size_t g = 0; g < votes.size(); ++g) votes[g] = static_cast<std::int32_t>(sum[g]);
    counter = sum[votes.size()];
}

// The ready check shared by both sides: failures first, then the inputs'
// fingerprints and the threads. Returns the threads of the whole team.
int check_inputs(const Communicators& comms, Traffic& traffic, const char* routine, const EngineTables& tables,
                 std::exception_ptr failure, Console* leader_console, int threads) {
    agree(comms, traffic, failure, leader_console);
    const std::int64_t mine[2] = {static_cast<std::int64_t>(inputs_fingerprint(tables)), threads};
    std::vector<std::int64_t> all(2 * static_cast<std::size_t>(comms.size));
    MPI_Request request;
    MPI_Iallgather(mine, 2, MPI_INT64_T, all.data(), 2, MPI_INT64_T, comms.run, &request);
    traffic.add(16 * (comms.size - 1));
    wait_politely(request);
    int team_threads = 0;
    for (int r = 0; r < comms.size; ++r) {
        if (all[2 * static_cast<std::size_t>(r)] != all[0])
            error_stop(routine, "The processes of the run read different inputs", std::nullopt,
                       comms.where(r) + " read other data, grid, pref.txt or qln_array.txt than rank 0: every "
                                        "process must see the same files");
        team_threads += static_cast<int>(all[2 * static_cast<std::size_t>(r) + 1]);
    }
    return team_threads;
}

// Each process fills the columns of a share of the data, and every process
// receives the others' columns: the tables are the same as one process fills.
void fill_shared(const Communicators& comms, Traffic& traffic, EngineTables& tables, int threads) {
    const int n_data = std::max<int>(tables.n_data, 0);
    const int n_grid = std::max<int>(tables.n_grid, 0);
    std::vector<int> counts(static_cast<std::size_t>(comms.size)), firsts(static_cast<std::size_t>(comms.size));
    for (int r = 0; r < comms.size; ++r) {
        const auto first = static_cast<int>(static_cast<std::int64_t>(n_data) * r / comms.size);
        const auto end = static_cast<int>(static_cast<std::int64_t>(n_data) * (r + 1) / comms.size);
        firsts[static_cast<std::size_t>(r)] = first;
        counts[static_cast<std::size_t>(r)] = end - first;
    }
    const auto me = static_cast<std::size_t>(comms.rank);
    fill_fitness_columns(tables, threads, firsts[me], firsts[me] + counts[me]);
    if (n_data == 0 || n_grid == 0 || comms.size == 1) return;
    // One column (a datum over the whole grid) is the unit of exchange.
    MPI_Datatype column;
    MPI_Type_contiguous(n_grid, MPI_BYTE, &column);
    MPI_Type_commit(&column);
    MPI_Request requests[2];
    MPI_Iallgatherv(MPI_IN_PLACE, 0, column, tables.fitness_table.data(), counts.data(), firsts.data(), column,
                    comms.run, &requests[0]);
    MPI_Iallgatherv(MPI_IN_PLACE, 0, column, tables.compatibility_table.data(), counts.data(), firsts.data(), column,
                    comms.run, &requests[1]);
    // Every other process receives this one's columns of both tables.
    traffic.add(2 * static_cast<std::int64_t>(counts[me]) * n_grid * (comms.size - 1));
    wait_politely(requests[0]);
    wait_politely(requests[1]);
    MPI_Type_free(&column);
}

// The units every rank ran, on the leader.
std::vector<std::int64_t> units_per_rank(const Communicators& comms, Traffic& traffic, std::int64_t mine) {
    std::vector<std::int64_t> all(comms.rank == 0 ? static_cast<std::size_t>(comms.size) : 0);
    MPI_Request request;
    MPI_Igather(&mine, 1, MPI_INT64_T, all.data(), 1, MPI_INT64_T, 0, comms.run, &request);
    if (comms.rank != 0) traffic.add(8);
    wait_politely(request);
    return all;
}

}  // namespace

int loop_threads(const RunOptions& options) {
    return options.threads > 0 ? options.threads : main_loop_fast_default_threads();
}

bool uses_reference_loop(const RunOptions& options) {
    const char* env = std::getenv("QUILLON_MAIN_LOOP");
    return options.reference_loop || (env != nullptr && std::string_view(env) == "reference");
}

void LeaderTeam::announce(const RunRequest& request) {
    threads_ = loop_threads(request.options);
    send_order(comms_, traffic_, Order::Run, encode(request));
}

void LeaderTeam::inputs_ready(const char* routine, const EngineTables& tables, std::exception_ptr failure) {
    team_threads_ = check_inputs(comms_, traffic_, routine, tables, failure, &console_, threads_);
}

void LeaderTeam::fill_tables(EngineTables& tables, int threads) { fill_shared(comms_, traffic_, tables, threads); }

void LeaderTeam::main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn& progress,
                           const RunOptions& options) {
    stats_ = {};
    const bool reference = uses_reference_loop(options);
    const std::vector<WorkUnit> units = main_loop_units(in);
    const std::int32_t total = count_subsets(in.n_data, in.k);
    UnitDealer dealer(comms_, traffic_, units, team_threads_, reference, progress, total, stats_);
    std::exception_ptr failure;
    std::int64_t counter = 0;
    try {
        if (reference) {
            // The reference loop runs here alone and shows its own progress.
            counter = main_loop_reference_traced(in, votes, progress, LoopTrace{});
            stats_.units = static_cast<std::int64_t>(units.size());
        } else {
            counter = main_loop_fast(in, votes, {}, loop_threads(options), dealer).counter;
        }
    } catch (...) {
        failure = std::current_exception();
        dealer.stop();
    }
    dealer.drain(counter);
    agree(comms_, traffic_, failure, &console_);
    sum_on_leader(comms_, traffic_, votes, counter);
    if (!reference && progress && counter >= 1000 && counter != dealer.last_shown())
        progress(static_cast<std::int32_t>(std::min<std::int64_t>(counter, INT32_MAX)), total);
    const std::vector<std::int64_t> units_run = units_per_rank(comms_, traffic_, stats_.units);
    console_.end_progress();
    std::string shares;
    for (const std::int64_t u : units_run) shares += (shares.empty() ? "" : ", ") + std::to_string(u);
    console_.line("  Main loop shared by " + std::to_string(comms_.size) + " processes: " + shares + " of " +
                  std::to_string(units.size()) + " units");
}

void MemberTeam::inputs_ready(const char* routine, const EngineTables& tables, std::exception_ptr failure) {
    check_inputs(comms_, traffic_, routine, tables, failure, nullptr, threads_);
}

void MemberTeam::fill_tables(EngineTables& tables, int threads) { fill_shared(comms_, traffic_, tables, threads); }

void MemberTeam::main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn&,
                           const RunOptions& options) {
    stats_ = {};
    const int threads = loop_threads(options);
    UnitTaker taker(comms_, traffic_, threads, stats_);
    std::exception_ptr failure;
    std::int64_t counter = 0;
    try {
        counter = main_loop_fast(in, votes, {}, threads, taker).counter;
    } catch (...) {
        failure = std::current_exception();
        taker.leave();
    }
    agree(comms_, traffic_, failure, nullptr);
    sum_on_leader(comms_, traffic_, votes, counter);
    units_per_rank(comms_, traffic_, stats_.units);
}

void follow_run(const Communicators& comms, Traffic& traffic, const RunRequest& request, TeamLoopStats* stats) {
    MemberTeam team(comms, traffic, loop_threads(request.options));
    RunOptions options = request.options;
    options.team = &team;
    std::istringstream no_input;
    std::ostringstream lines;
    Console console(no_input, lines);
    console.write_progress_as_lines();
    try {
        if (request.enumeration == Enumeration::FocalPairs)
            QLN_focal_execute(request.home_directory, request.data_path, request.result_path, request.k, console,
                              options);
        else
            QLN_execute(request.home_directory, request.data_path, request.result_path, request.k, console, options);
    } catch (...) {
        // Reported by the leader, which met the same failure in the agreement.
    }
    if (stats) *stats = team.stats();
}

}  // namespace quillon::engine::mpi
