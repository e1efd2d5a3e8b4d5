#include "engine/mpi/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <exception>
#include <sstream>

#include "engine/error_stop.h"
#include "engine/mpi/batch_share.h"
#include "engine/mpi/messages.h"
#include "engine/mpi/run_team.h"
#include "engine/mpi/wire.h"

namespace quillon::engine::mpi {

namespace {

void stopped_from_outside(int) {
    static const char line[] =
        "\n   *** The run was ended from outside (mpirun or the scheduler stopped it: a process of the run "
        "ended, or the job was cancelled); no result was written --- Execution terminated.\n";
    ssize_t ignored = ::write(STDOUT_FILENO, line, sizeof line - 1);
    (void)ignored;
    // A moment for the launcher to pass the line on before the process goes.
    const timespec moment{0, 200 * 1000 * 1000};
    nanosleep(&moment, nullptr);
    _exit(1);
}

}  // namespace

bool all_started(Session& session, Console& console, const std::vector<std::string>& failure_lines) {
    std::exception_ptr mine;
    if (!failure_lines.empty()) {
        if (session.rank() == 0)
            for (const std::string& line : failure_lines) console.line(line);
        mine = std::make_exception_ptr(ProgramStop(false, true, failure_lines));
    }
    try {
        agree(session.world(), session.traffic(), mine, session.rank() == 0 ? &console : nullptr);
    } catch (const ProgramStop&) {
        console.flush();
        return false;
    }
    return true;
}

void report_stop_from_outside(bool on) {
    struct sigaction action {};
    action.sa_handler = on ? stopped_from_outside : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void order_stop(Session& session, int status) {
    Writer w;
    w.put(static_cast<std::int64_t>(status));
    send_order(session.world(), session.traffic(), Order::Stop, w.take());
    // The processes end together from here on.
    report_stop_from_outside(false);
}

int follow_orders(Session& session) {
    for (;;) {
        const auto [order, payload] = receive_order(session.world(), session.traffic());
        switch (order) {
        case Order::Run:
            follow_run(session.world(), session.traffic(), decode_run_request(payload));
            break;
        case Order::Batch:
            follow_batch(session.world(), session.traffic(), decode_batch_settings(payload));
            break;
        case Order::Stop:
            // Rank 0 alone ends with the run's status: a rank that ended with
            // a failure first would make mpirun end the others before rank 0
            // has finished.
            return 0;
        }
    }
}

}  // namespace quillon::engine::mpi
