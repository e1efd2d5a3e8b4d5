// Byte messages and orders between the processes of a session, and the
// agreement by which all processes of a run stop together when one fails.
#pragma once

#include <exception>
#include <utility>

#include "engine/console.h"
#include "engine/mpi/session.h"
#include "engine/mpi/wire.h"

namespace quillon::engine::mpi {

// Message tags; each conversation has its own communicator as well.
enum Tag : int {
    kUnitRequest = 11,  // a member asks the leader for units (its counter, whether it leaves)
    kUnits = 12,        // the leader's answer: a range of units, empty when none is left
    kJobRequest = 21,   // a member asks for an inversion of a batch (with the outcome of its last)
    kJob = 22,          // the leader's answer: an inversion, empty when none is left
};

// root's bytes on every process of comm (waited for politely).
void broadcast_bytes(MPI_Comm comm, int root, Bytes& bytes, Traffic& traffic);
void send_bytes(MPI_Comm comm, int destination, int tag, const Bytes& bytes, Traffic& traffic);
// The next message with tag from source (MPI_ANY_SOURCE: any); *from receives its sender.
Bytes receive_bytes(MPI_Comm comm, int source, int tag, int* from = nullptr);

// What the leader asks the others to do next.
enum class Order : std::int64_t { Run = 1, Batch = 2, Stop = 3 };
void send_order(const Communicators& comms, Traffic& traffic, Order order, const Bytes& payload);
std::pair<Order, Bytes> receive_order(const Communicators& comms, Traffic& traffic);

// Every process of comms.run says whether it failed (mine: what stopped it, or
// null). When none did, returns. Otherwise every process throws what stopped
// the lowest rank that failed: that rank rethrows its own; the others rebuild
// it, saying on which rank it happened. leader_console: where the leader writes
// the lines of a stop that happened elsewhere (they were not written on its
// console); null on the other processes.
void agree(const Communicators& comms, Traffic& traffic, std::exception_ptr mine, Console* leader_console);

}  // namespace quillon::engine::mpi
