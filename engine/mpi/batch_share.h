// A batch of inversions shared out among the processes of a session: the
// leader hands out whole inversions, largest first, as the processes ask for
// them (it runs inversions itself and answers while it does), collects their
// outcomes and writes the summary. Each result is written by the process that
// ran its inversion, as one run would write it.
#pragma once

#include "engine/batch.h"
#include "engine/console.h"
#include "engine/mpi/session.h"

namespace quillon::engine::mpi {

// The leader's side; returns the exit status. ProgramStop when the list
// cannot be used (its lines written).
int lead_batch(const Communicators& comms, Traffic& traffic, Console& console, const BatchRequest& request);

// A member's side, after the leader's order with the batch's settings.
void follow_batch(const Communicators& comms, Traffic& traffic, const BatchSettings& settings);

}  // namespace quillon::engine::mpi
