#include "engine/mpi/session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillon::engine::mpi {

bool started_by_launcher() {
    // Open MPI's mpirun, PMIx launchers (srun --mpi=pmix, prterun), the PMI
    // of MPICH's hydra and of srun --mpi=pmi2, and MVAPICH.
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE", "MV2_COMM_WORLD_SIZE"}) {
        if (std::getenv(name) != nullptr) return true;
    }
    return false;
}

std::string Communicators::where(int of_rank) const {
    std::string text = "rank " + std::to_string(of_rank) + " of " + std::to_string(size);
    if (of_rank >= 0 && static_cast<std::size_t>(of_rank) < hosts.size() && !hosts[static_cast<std::size_t>(of_rank)].empty())
        text += " (host " + hosts[static_cast<std::size_t>(of_rank)] + ")";
    return text;
}

Communicators make_communicators(MPI_Comm parent) {
    Communicators comms;
    MPI_Comm_dup(parent, &comms.orders);
    MPI_Comm_dup(parent, &comms.run);
    MPI_Comm_dup(parent, &comms.batch);
    MPI_Comm_rank(parent, &comms.rank);
    MPI_Comm_size(parent, &comms.size);
    constexpr int kHostLength = 64;
    char host[kHostLength] = {};
    if (gethostname(host, kHostLength - 1) != 0) std::strcpy(host, "?");
    std::vector<char> all(static_cast<std::size_t>(kHostLength) * static_cast<std::size_t>(comms.size));
    MPI_Allgather(host, kHostLength, MPI_CHAR, all.data(), kHostLength, MPI_CHAR, parent);
    for (int r = 0; r < comms.size; ++r) {
        const char* name = all.data() + static_cast<std::size_t>(r) * kHostLength;
        comms.hosts.emplace_back(name, strnlen(name, kHostLength));
    }
    return comms;
}

void free_communicators(Communicators& comms) {
    for (MPI_Comm* c : {&comms.orders, &comms.run, &comms.batch}) {
        if (*c != MPI_COMM_NULL) MPI_Comm_free(c);
    }
}

Session::Session(int& argc, char**& argv) {
    int provided = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    threads_supported_ = provided >= MPI_THREAD_FUNNELED;
    world_ = make_communicators(MPI_COMM_WORLD);
}

Session::~Session() {
    free_communicators(world_);
    MPI_Finalize();
}

void wait_politely(MPI_Request& request, MPI_Status* status) {
    // A large message (the tables, the votes) moves in fragments, and a
    // fragment moves only while a process calls MPI: a wait that slept between
    // tests would stretch a transfer of a few milliseconds to a tenth of a
    // second. So the wait tests without pause for a while (waits for a partner
    // that is ready end here), then in short bursts between growing sleeps.
    using Clock = std::chrono::steady_clock;
    constexpr auto kFirstBurst = std::chrono::milliseconds(5);
    constexpr auto kBurst = std::chrono::microseconds(100);
    constexpr auto kLongestPause = std::chrono::milliseconds(1);
    int done = 0;
    auto burst = std::chrono::duration_cast<Clock::duration>(kFirstBurst);
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        const Clock::time_point burst_end = Clock::now() + burst;
        do {
            MPI_Test(&request, &done, status);
            if (done) return;
        } while (Clock::now() < burst_end);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::duration_cast<std::chrono::microseconds>(kLongestPause));
        burst = std::chrono::duration_cast<Clock::duration>(kBurst);
    }
}

}  // namespace quillon::engine::mpi
