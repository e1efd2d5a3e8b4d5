// One inversion shared by every process of a session. Every process reads the
// inputs itself (the leader names the files) and fills the tables for a share
// of the data, which it sends to all the others; the units
// of the main loop (the pairs (i_1, i_2)) are handed out by the leader as the
// processes ask for them, in chunks that shrink as the work left shrinks; the
// votes are summed on the leader (64-bit during the sum), which alone writes
// the result and shows the progress of all.
#pragma once

#include <cstdint>
#include <span>

#include "engine/console.h"
#include "engine/core/runs.h"
#include "engine/mpi/session.h"

namespace quillon::engine::mpi {

// What a process did in the last main loop it shared (for the benchmark).
struct TeamLoopStats {
    std::int64_t units = 0;     // units this process ran
    std::int64_t requests = 0;  // a member: requests for units it made; the leader: requests it answered
};

class LeaderTeam final : public RunTeam {
public:
    LeaderTeam(const Communicators& comms, Traffic& traffic, Console& console)
        : comms_(comms), traffic_(traffic), console_(console) {}
    void announce(const RunRequest& request) override;
    void inputs_ready(const char* routine, const EngineTables& tables, std::exception_ptr failure) override;
    void fill_tables(EngineTables& tables, int threads) override;
    void main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn& progress,
                   const RunOptions& options) override;
    bool writes_result() const override { return true; }
    const TeamLoopStats& stats() const { return stats_; }

private:
    const Communicators& comms_;
    Traffic& traffic_;
    Console& console_;
    int threads_ = 1;       // this process's
    int team_threads_ = 1;  // all processes'

    TeamLoopStats stats_;
};

class MemberTeam final : public RunTeam {
public:
    MemberTeam(const Communicators& comms, Traffic& traffic, int threads)
        : comms_(comms), traffic_(traffic), threads_(threads) {}
    void announce(const RunRequest&) override {}
    void inputs_ready(const char* routine, const EngineTables& tables, std::exception_ptr failure) override;
    void fill_tables(EngineTables& tables, int threads) override;
    void main_loop(const MainLoopInput& in, std::span<std::int32_t> votes, const ProgressFn& progress,
                   const RunOptions& options) override;
    bool writes_result() const override { return false; }
    const TeamLoopStats& stats() const { return stats_; }

private:
    const Communicators& comms_;
    Traffic& traffic_;
    const int threads_;
    TeamLoopStats stats_;
};

// A member's part in the run the leader announced: the same run, its console
// lines kept to itself. What stops it is the leader's to report; it returns
// either way.
void follow_run(const Communicators& comms, Traffic& traffic, const RunRequest& request,
                TeamLoopStats* stats = nullptr);

// The threads a process runs the main loop on.
int loop_threads(const RunOptions& options);

// Whether the run uses the reference loop (--main-loop reference or QUILLON_MAIN_LOOP=reference).
bool uses_reference_loop(const RunOptions& options);

}  // namespace quillon::engine::mpi
