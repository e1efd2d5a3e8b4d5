// bench_mpi_run: a whole inversion (tables built, main loop, votes summed,
// result written) on 2 ranks x 1 thread against the same inversion on 1 rank x
// 1 thread, measured in one run of
//
//   mpirun -np 2 build/bin/bench_mpi_run [--repeat R] [--faults N] [-k K] [--stresses 1|2] [--home DIR]
//
// The workload is N faults (default 60) of two stresses (or of one: the main
// loop bench's W5) with 8 degrees of noise from qlsynth's generator, k = 5,
// the supplied 60000-state grid. The
// one-rank run is the single-process program (no MPI in its loop) while rank 1
// waits without using its core; then both ranks share the run. Each is
// repeated R times (default 3), alternating, and the quickest of each counts.
// Printed: the seconds of each, the ratio one / two by the wall clock and by
// processor time (one rank's against the busier of the two, and twice one
// rank's against the two ranks' together: on a machine shared with other work
// the wall clock says little, and the busier rank is the one that got more of
// the processor, so the last is the steadiest), the bytes the two ranks
// handed to MPI per run (the order, the agreements, the unit requests and
// answers, the votes), the units each rank ran, and whether the two results
// hold the same votes.
#include <mpi.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/core/runs.h"
#include "engine/mpi/messages.h"
#include "engine/mpi/program.h"
#include "engine/mpi/run_team.h"
#include "engine/mpi/session.h"
#include "tools/synth.h"
#include "tools/text_file.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// Processor seconds this process has used.
double processor_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Options {
    int repeat = 3;
    int faults = 60;
    int k = 5;
    int stresses = 2;
    std::string home = QUILLON_SOURCE_DIR "/data";
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--repeat") o.repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--faults") o.faults = std::max(4, std::atoi(argv[i + 1]));
        else if (a == "-k") o.k = std::atoi(argv[i + 1]);
        else if (a == "--stresses") o.stresses = std::clamp(std::atoi(argv[i + 1]), 1, 2);
        else if (a == "--home") o.home = argv[i + 1];
    }
    return o;
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The result without its two time lines.
std::string votes_part(const std::string& text) {
    std::string t = text;
    for (int i = 0; i < 2; ++i) {
        const std::size_t end = t.find_last_of('\n', t.size() >= 2 ? t.size() - 2 : 0);
        t.resize(end == std::string::npos ? 0 : end + 1);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    engine::mpi::Session session(argc, argv);
    const Options options = parse(argc, argv);
    const engine::mpi::Communicators& world = session.world();
    if (world.size != 2) {
        if (world.rank == 0) std::cerr << "bench_mpi_run: start it with mpirun -np 2\n";
        return 1;
    }

    // The workload, written by rank 0 into a folder both ranks see.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "bench_mpi_run";
    const std::filesystem::path data = scratch / "faults.fdt";
    if (world.rank == 0) {
        std::filesystem::create_directories(scratch);
        tools::SynthOptions synth;
        const std::vector<const char*> states = {"70 60 182 12 0.3", "170 8 350 82 0.5"};
        for (std::size_t i = 0; i < static_cast<std::size_t>(options.stresses); ++i) {
            const char* text = states[i];
            tools::StressState s;
            std::string error;
            if (!tools::parse_stress_state(text, s, error)) throw std::runtime_error(error);
            synth.states.push_back(s);
        }
        synth.per_state = options.faults / options.stresses;
        synth.noise_deg = 8.0;
        synth.seed = 20261210;
        std::string error;
        if (!tools::write_text_file(data.string(), tools::format_data(tools::synthesize(synth)), error)) {
            std::cerr << error << "\n";
            MPI_Abort(MPI_COMM_WORLD, 1);
        }
    }
    MPI_Barrier(MPI_COMM_WORLD);

    engine::RunOptions run_options;
    run_options.threads = 1;
    std::istringstream no_input;
    std::ostringstream lines;
    engine::Console console(no_input, lines);
    console.write_progress_as_lines();

    double one_best = 1e30, two_best = 1e30, one_cpu_best = 1e30, two_cpu_best = 1e30, both_cpu_best = 1e30;
    std::int64_t bytes_per_run = 0;
    engine::mpi::TeamLoopStats leader_stats, member_stats;
    bool same_votes = true;
    for (int r = 0; r < options.repeat; ++r) {
        // One rank: the single-process run on rank 0; rank 1 waits politely.
        if (world.rank == 0) {
            const Clock::time_point start = Clock::now();
            const double cpu = processor_seconds();
            engine::QLN_execute(options.home, data.string(), (scratch / "one.ql4").string(), options.k, console,
                                run_options);
            one_best = std::min(one_best, std::chrono::duration<double>(Clock::now() - start).count());
            one_cpu_best = std::min(one_cpu_best, processor_seconds() - cpu);
        }
        MPI_Request barrier;
        MPI_Ibarrier(MPI_COMM_WORLD, &barrier);
        engine::mpi::wait_politely(barrier);

        // Two ranks sharing the run.
        session.traffic().reset();
        const double cpu = processor_seconds();
        if (world.rank == 0) {
            engine::mpi::LeaderTeam team(world, session.traffic(), console);
            engine::RunOptions shared = run_options;
            shared.team = &team;
            const Clock::time_point start = Clock::now();
            engine::QLN_execute(options.home, data.string(), (scratch / "two.ql4").string(), options.k, console,
                                shared);
            two_best = std::min(two_best, std::chrono::duration<double>(Clock::now() - start).count());
            leader_stats = team.stats();
            engine::mpi::order_stop(session, 0);
        } else {
            for (;;) {
                const auto [order, payload] = engine::mpi::receive_order(world, session.traffic());
                if (order != engine::mpi::Order::Run) break;
                engine::mpi::follow_run(world, session.traffic(), engine::mpi::decode_run_request(payload),
                                        &member_stats);
            }
        }
        const double my_cpu = processor_seconds() - cpu;
        double busiest = 0, both = 0;
        MPI_Reduce(&my_cpu, &busiest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
        MPI_Reduce(&my_cpu, &both, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
        two_cpu_best = std::min(two_cpu_best, busiest);
        both_cpu_best = std::min(both_cpu_best, both);
        std::int64_t bytes = session.traffic().bytes();
        std::int64_t total = 0;
        MPI_Reduce(&bytes, &total, 1, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
        bytes_per_run = total;
        if (world.rank == 0)
            same_votes = same_votes && votes_part(read_file(scratch / "one.ql4")) == votes_part(read_file(scratch / "two.ql4"));
    }
    std::int64_t member_units = member_stats.units, member_requests = member_stats.requests;
    MPI_Bcast(&member_units, 1, MPI_INT64_T, 1, MPI_COMM_WORLD);
    MPI_Bcast(&member_requests, 1, MPI_INT64_T, 1, MPI_COMM_WORLD);

    if (world.rank == 0) {
        std::printf("bench_mpi_run: %d faults of %s (8 degrees of noise), k = %d, grid of %s\n", options.faults,
                    options.stresses == 1 ? "one stress" : "two stresses", options.k, options.home.c_str());
        std::printf("  hosts: %s, %s; best of %d runs each, alternating\n", world.hosts[0].c_str(),
                    world.hosts[1].c_str(), options.repeat);
        std::printf("  1 rank  x 1 thread : %8.3f s, processor %8.3f s (the single-process program)\n", one_best,
                    one_cpu_best);
        std::printf("  2 ranks x 1 thread : %8.3f s, processor %8.3f s (the busier rank)\n", two_best,
                    two_cpu_best);
        std::printf("  2 ranks together      : processor %8.3f s\n", both_cpu_best);
        std::printf("  ratio 1 rank / 2 ranks: %.2f by the wall clock; by processor time %.2f against the busier "
                    "rank, %.2f against the two together (2 x one / both)\n",
                    one_best / two_best, one_cpu_best / two_cpu_best, 2 * one_cpu_best / both_cpu_best);
        std::printf("  bytes handed to MPI per run, both ranks: %lld\n", static_cast<long long>(bytes_per_run));
        std::printf("  units run: rank 0 %lld, rank 1 %lld; requests for units: %lld\n",
                    static_cast<long long>(leader_stats.units), static_cast<long long>(member_units),
                    static_cast<long long>(member_requests));
        std::printf("  votes of the two runs identical: %s\n", same_votes ? "yes" : "NO");
        std::filesystem::remove_all(scratch);
    }
    return same_votes ? 0 : 1;
}
