/*
 * Moves byte vectors between the processes of a session over MPI and adds what each sends to a
 * Traffic count. Orders are broadcasts: an 8-byte order number followed by its payload. agree
 * gathers a failure flag from every process of the run and makes all of them throw what stopped
 * the lowest failing rank.
 */
#include "engine/mpi/messages.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "engine/error_stop.h"

namespace quillon::engine::mpi {

void broadcast_bytes(MPI_Comm comm, int root, Bytes& bytes, Traffic& traffic) {
    int rank = 0, size = 1;
    MPI_Comm_rank(comm, &rank);
    MPI_Comm_size(comm, &size);
    std::int64_t length = static_cast<std::int64_t>(bytes.size());
    MPI_Request request;
    // The length goes first so that non-root processes can size their buffer before the payload
    // arrives.
    MPI_Ibcast(&length, 1, MPI_INT64_T, root, comm, &request);
    wait_politely(request);
    if (rank != root) bytes.resize(static_cast<std::size_t>(length));
    // Only the root counts the traffic: the payload plus 8 length bytes for each other process.
    // Example: 100 bytes to 4 processes counts 108 × 3 = 324.
    if (rank == root) traffic.add((length + 8) * (size - 1));
    // An empty message ends after the length, so the second broadcast is skipped.
    if (length == 0) return;
    MPI_Ibcast(bytes.data(), static_cast<int>(length), MPI_CHAR, root, comm, &request);
    wait_politely(request);
}

void send_bytes(MPI_Comm comm, int destination, int tag, const Bytes& bytes, Traffic& traffic) {
    traffic.add(static_cast<std::int64_t>(bytes.size()));
    MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, destination, tag, comm);
}

Bytes receive_bytes(MPI_Comm comm, int source, int tag, int* from) {
    MPI_Status status;
    int found = 0;
    auto pause = std::chrono::microseconds(20);
    // Polls rather than blocking, sleeping 20 µs and doubling up to 2000 µs between probes.
    for (;;) {
        MPI_Iprobe(source, tag, comm, &found, &status);
        if (found) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
    int length = 0;
    MPI_Get_count(&status, MPI_CHAR, &length);
    Bytes bytes(static_cast<std::size_t>(length));
    // It receives from the probed message's own source, so with MPI_ANY_SOURCE the message
    // measured is the message received.
    MPI_Recv(bytes.data(), length, MPI_CHAR, status.MPI_SOURCE, tag, comm, MPI_STATUS_IGNORE);
    if (from) *from = status.MPI_SOURCE;
    return bytes;
}

void send_order(const Communicators& comms, Traffic& traffic, Order order, const Bytes& payload) {
    Writer w;
    w.put(static_cast<std::int64_t>(order));
    Bytes bytes = w.take();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    broadcast_bytes(comms.orders, 0, bytes, traffic);
}

std::pair<Order, Bytes> receive_order(const Communicators& comms, Traffic& traffic) {
    Bytes bytes;
    broadcast_bytes(comms.orders, 0, bytes, traffic);
    Reader r(bytes);
    const auto order = static_cast<Order>(r.integer());
    // The first 8 bytes are the order number written by send_order; the rest is the payload.
    return {order, Bytes(bytes.begin() + 8, bytes.end())};
}

void agree(const Communicators& comms, Traffic& traffic, std::exception_ptr mine, Console* leader_console) {
    const std::int64_t failed = mine ? 1 : 0;
    std::vector<std::int64_t> all(static_cast<std::size_t>(comms.size), 0);
    MPI_Request request;
    MPI_Iallgather(&failed, 1, MPI_INT64_T, all.data(), 1, MPI_INT64_T, comms.run, &request);
    // Each process counts 8 bytes sent to every other.
    traffic.add(8 * (comms.size - 1));
    wait_politely(request);
    int first = -1;
    for (int r = 0; r < comms.size && first < 0; ++r)
        if (all[static_cast<std::size_t>(r)] != 0) first = r;
    if (first < 0) return;

    // Ranks other than the failing one start empty; the broadcast sizes their buffer to the
    // encoded failure.
    Bytes bytes = first == comms.rank ? encode(failure_of(mine)) : Bytes();
    broadcast_bytes(comms.run, first, bytes, traffic);
    if (first == comms.rank) std::rethrow_exception(mine);

    const Failure f = decode_failure(bytes);
    const std::string where = "on " + comms.where(first);
    switch (f.kind) {
    case Failure::Kind::ErrorStop:
        // The rank is added to the detail after "; ", or becomes the detail when there is none.
        throw ErrorStop(f.routine, f.message, f.line, f.detail.empty() ? where : f.detail + "; " + where);
    case Failure::Kind::ProgramStop:
        if (leader_console) {
            for (const std::string& line : f.lines) leader_console->line(line);
            leader_console->line("  (this happened " + where + ")");
        }
        throw ProgramStop(false, true, f.lines);
    case Failure::Kind::Other:
        break;
    }
    // Any other kind of failure turns into a runtime_error that carries its message and the rank
    // it happened on.
    throw std::runtime_error(f.message + " " + where);
}

}  // namespace quillon::engine::mpi
