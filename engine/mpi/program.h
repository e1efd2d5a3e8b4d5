// qlmain under mpirun: rank 0 leads (the run of the command line, or a batch),
// the other ranks follow its orders until it tells them to stop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/mpi/session.h"

namespace quillon::engine::mpi {

// Every rank says whether it could start (failure_lines: the lines that say
// why not, empty when it could). True when all could; otherwise rank 0 writes
// the lines of the lowest rank that could not (with where it happened, when
// not on rank 0) and every rank returns false.
bool all_started(Session& session, Console& console, const std::vector<std::string>& failure_lines);

// On rank 0 while the run goes on: a run ended from outside (mpirun ending the
// job because a process died, a scheduler cancelling it) writes one line
// before the process ends. Off: the system's default again.
void report_stop_from_outside(bool on = true);

// On rank 0, after the run or the batch: the others stop (and rank 0 stops
// reporting an end from outside).
void order_stop(Session& session, int status);

// On the other ranks: follows the orders of rank 0 until it orders them to
// stop; returns 0 (rank 0 alone ends with the run's status).
int follow_orders(Session& session);

}  // namespace quillon::engine::mpi
