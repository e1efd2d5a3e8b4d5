// The MPI side of qlmain: whether a launcher started this process, and the
// session (MPI initialised on the main thread, its communicators, the host of
// every process, the bytes this process has handed to MPI).
#pragma once

#include <mpi.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::engine::mpi {

// True when mpirun, mpiexec or srun started this process (their variables
// are set): only then is MPI initialised, so that qlmain started alone
// behaves as a program without MPI.
bool started_by_launcher();

// The communicators of a session, one per conversation so that their
// messages never meet: the leader's orders, the runs shared by all, the
// inversions of a batch.
struct Communicators {
    MPI_Comm orders = MPI_COMM_NULL;
    MPI_Comm run = MPI_COMM_NULL;
    MPI_Comm batch = MPI_COMM_NULL;
    int rank = 0;
    int size = 1;
    std::vector<std::string> hosts;  // the host of every rank

    // "rank 2 of 4 (host node07)"
    std::string where(int of_rank) const;
};

// The bytes this process handed to MPI to send; for a collective, the bytes a
// tree algorithm moves on its account.
class Traffic {
public:
    void add(std::int64_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }
    std::int64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
    void reset() { bytes_.store(0); }

private:
    std::atomic<std::int64_t> bytes_{0};
};

// MPI initialised for the whole life of the object (MPI_THREAD_FUNNELED: only
// the main thread calls MPI), with communicators duplicated from `parent`
// (MPI_COMM_WORLD when none is given).
class Session {
public:
    Session(int& argc, char**& argv);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Communicators& world() const { return world_; }
    int rank() const { return world_.rank; }
    int size() const { return world_.size; }
    Traffic& traffic() { return traffic_; }
    // False when MPI cannot give the thread support the engine needs.
    bool threads_supported() const { return threads_supported_; }

private:
    Communicators world_;
    Traffic traffic_;
    bool threads_supported_ = false;
};

// Communicators over `parent` (collective over it); freed by free_communicators.
Communicators make_communicators(MPI_Comm parent);
void free_communicators(Communicators& comms);

// Waits for a request without keeping a core busy for long: tested without
// pause for 5 milliseconds (so that large transfers go at full speed), then in
// bursts of 0.1 millisecond between sleeps growing to 1 millisecond.
void wait_politely(MPI_Request& request, MPI_Status* status = MPI_STATUS_IGNORE);

}  // namespace quillon::engine::mpi
