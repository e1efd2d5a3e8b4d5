// The fast main loop: the same enumeration, votes, subset counter, pruning and
// progress lines as main_loop_reference, with the per-leaf passes over the grid
// vectorised (main_loop_fast_kernels.h) and the subsets shared among threads.
//
// With one thread the progress callback is called exactly as by the reference
// loop. With several threads it is called from the calling thread only, with
// the shared subset counter rounded down to a multiple of 1000, at most ten
// times a second, and once more at the end with the final counter when that
// reaches 1000.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/main_loop.h"

namespace quillon::engine {

struct FastLoopStats {
    std::int64_t leaves = 0;      // subsets evaluated (not skipped by pruning)
    std::int32_t counter = 0;     // the final subset counter
    int threads = 1;              // threads that shared the subsets
};

// threads <= 0: all hardware threads (OMP_NUM_THREADS, when set, limits them).
// votes must hold n_grid counts; they are cleared first. Throws
// std::invalid_argument on inputs that no run produces (k outside 3 ... 8, a
// votes array of the wrong size, missing tables).
FastLoopStats main_loop_fast(const MainLoopInput& in, std::span<std::int32_t> votes,
                             const ProgressFn& progress, int threads = 0);

// A unit of work: the subtree of subsets that begin with the pair (i_1, i_2),
// done by one thread. The units of a run are numbered from 0 in lexicographic
// order of their pairs, the same on every process.
struct WorkUnit {
    std::int32_t first = 0;    // i_1
    std::int32_t second = 0;   // i_2
    std::int64_t subsets = 0;  // subsets below the pair before pruning: C(n - i_2, k - 2)
};
std::vector<WorkUnit> main_loop_units(const MainLoopInput& in);

// Where the threads of a main loop take their units when the run is shared with
// other processes (engine/mpi/ implements it); the loop itself knows nothing of
// the others.
class WorkShare {
public:
    virtual ~WorkShare() = default;
    // The next unit for this process, or -1 when none is left for it. Called by
    // every thread; calling_thread is true for the thread that called
    // main_loop_fast, the only one that may exchange messages (and wait for them).
    virtual std::int64_t take(bool calling_thread) = 0;
    // Called by the calling thread alone, often: after each unit, every few dozen
    // subsets, and while it waits for the other threads at the end. counted: the
    // subsets this process has counted so far (evaluated or pruned).
    virtual void serve(std::int64_t counted) = 0;
};

// The same loop over the units that share hands out: votes receives this
// process's votes (cleared first). progress, when given, shows this process's
// counter as the threaded loop does.
FastLoopStats main_loop_fast(const MainLoopInput& in, std::span<std::int32_t> votes,
                             const ProgressFn& progress, int threads, WorkShare& share);

// The number of threads that threads = 0 stands for.
int main_loop_fast_default_threads();

// The instruction set the fast loop's kernels use on this processor ("AVX2", ...).
const char* main_loop_fast_target();

}  // namespace quillon::engine
