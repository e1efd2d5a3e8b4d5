// qlmain: the stress-inversion engine. Without arguments it runs the console
// dialog; any option makes it a batch run, in which the options answer the
// matching questions, nothing pauses and every failure exits non-zero.
#include <CLI/CLI.hpp>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/version.h"
#include "engine/batch.h"
#include "engine/driver.h"
#ifdef QUILLON_MPI
#include "engine/mpi/batch_share.h"
#include "engine/mpi/program.h"
#include "engine/mpi/run_team.h"
#include "engine/mpi/session.h"
#endif

using namespace quillon::engine;

namespace {

// The most threads a run may use: four per hardware thread. Far more would only
// share the same cores, and an absurd count makes the threading runtime itself
// fail (its stack or its allocator), outside any report of the engine's.
int max_threads() {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min(4u * hardware, 4096u));
}

// The leading number of a variable such as OMP_NUM_THREADS ("8" or "8,4").
std::optional<long long> leading_number(const char* text) {
    if (text == nullptr) return std::nullopt;
    while (*text == ' ' || *text == '\t') ++text;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return std::nullopt;
    if (errno == ERANGE) return v > 0 ? std::optional<long long>(1LL << 62) : std::nullopt;
    return v;
}

// The stack size the threading runtime gives its threads: OMP_STACKSIZE as a
// number with an optional unit B, K, M or G (kilobytes without one); 0 when it
// is not set or not understood (the system's default then).
std::size_t runtime_stack_size() {
    const char* text = std::getenv("OMP_STACKSIZE");
    if (text == nullptr) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    while (*end == ' ') ++end;
    unsigned shift = 10;
    switch (*end) {
    case 'b': case 'B': shift = 0; break;
    case 'k': case 'K': case '\0': shift = 10; break;
    case 'm': case 'M': shift = 20; break;
    case 'g': case 'G': shift = 30; break;
    default: return 0;
    }
    if (v > (~0ULL >> shift)) return ~std::size_t{0};
    return static_cast<std::size_t>(v << shift);
}

void* idle_thread(void*) { return nullptr; }

// Starts (and joins) threads - 1 threads as the runtime will, so that a system
// that cannot give them (process limit, memory limit, an absurd stack size) is
// reported by the engine before the run instead of killing it from inside the
// runtime. Returns the system's reason, or nothing when all started.
std::optional<std::string> probe_threads(int threads) {
    if (threads <= 1) return std::nullopt;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return std::string("cannot prepare a thread");
    const std::size_t stack = runtime_stack_size();
    if (stack != 0) {
        const int e = pthread_attr_setstacksize(&attr, stack);
        if (e != 0) {
            pthread_attr_destroy(&attr);
            return "OMP_STACKSIZE=" + std::string(std::getenv("OMP_STACKSIZE")) + ": " + std::strerror(e);
        }
    }
    std::vector<pthread_t> started;
    std::optional<std::string> failure;
    for (int t = 1; t < threads; ++t) {
        pthread_t id;
        const int e = pthread_create(&id, &attr, idle_thread, nullptr);
        if (e != 0) {
            failure = std::string(std::strerror(e));
            break;
        }
        started.push_back(id);
    }
    for (const pthread_t id : started) pthread_join(id, nullptr);
    pthread_attr_destroy(&attr);
    return failure;
}

}  // namespace

// Runs body, reporting what stops it as the console program does; returns the
// exit status. The interactive program ends with status 0 on every stop; a
// batch run tells a script about every failure.
template <class Body>
int run_and_report(Console& console, const DriverInputs& inputs, Body body) {
    const int failure_status = inputs.batch ? 1 : 0;
    try {
        const int status = body();
        console.flush();
        return status;
    } catch (const ErrorStop& e) {
        // The run's tables and files were released while the exception unwound.
        report_error_stop(console, e, !inputs.batch);
        return failure_status;
    } catch (const ProgramStop& s) {
        if (s.wait_for_line() && !inputs.batch) console.read_line();
        console.flush();
        return s.failure() ? failure_status : 0;
    } catch (const std::bad_alloc&) {
        console.line("  *** Out of memory --- Execution terminated.");
        console.flush();
        return 1;
    } catch (const std::exception& e) {
        console.line(std::string("  *** Unexpected error: ") + e.what() + " --- Execution terminated.");
        console.flush();
        return 1;
    }
}

int main(int argc, char** argv) {
#ifdef QUILLON_MPI
    // Started by mpirun (or srun): rank 0 leads and alone writes; the other
    // ranks keep their lines to themselves. Started alone: no MPI at all.
    std::optional<quillon::engine::mpi::Session> session;
    if (quillon::engine::mpi::started_by_launcher()) session.emplace(argc, argv);
    const bool leads = !session || session->rank() == 0;
#else
    const bool leads = true;
#endif
    std::ostringstream kept_to_itself;
    std::ostream& out = leads ? std::cout : kept_to_itself;
    std::ostream& err = leads ? std::cerr : kept_to_itself;

    const int thread_limit = max_threads();
    DriverInputs inputs;
    inputs.batch = argc > 1;
    std::optional<BatchRequest> batch;
    if (inputs.batch) {
        CLI::App app{"qlmain: stress inversion by the votes of k-element data subsets"};
        app.name("qlmain");
        app.set_version_flag("--version", quillon::version_line("qlmain"));
        std::string data, result, main_loop, home, grid;
        int data_class = 0, k = 0, threshold = 0;
        auto* o_data = app.add_option("--data", data, "fault-slip data file (answers the open prompt)");
        auto* o_result = app.add_option("--result", result, "result file (answers the save prompt)");
        auto* o_class = app.add_option("--class", data_class, "1: geological faults, 2: focal mechanisms")
                            ->check(CLI::Range(1, 2));
        auto* o_k = app.add_option("-k", k, "subset size: 3 to 8 for faults, 4 or 5 for focal mechanisms")
                        ->check(CLI::Range(3, 8));
        app.add_flag("--overwrite", inputs.overwrite, "replace an existing result file without asking");
        app.add_option("--threads", inputs.run_options.threads,
                       "threads of the main loop: 0 (default) all hardware threads, at most " +
                           std::to_string(thread_limit) + " (4 per hardware thread)")
            ->check(CLI::Validator(
                [thread_limit](const std::string& text) -> std::string {
                    long long v = 0;
                    try {
                        std::size_t used = 0;
                        v = std::stoll(text, &used);
                        if (used != text.size()) return text + " is not a whole number";
                    } catch (const std::exception&) {
                        return text + " is not a whole number";
                    }
                    if (v < 0) return text + " is negative; 0 means all hardware threads";
                    if (v > thread_limit)
                        return text + " is more than the " + std::to_string(thread_limit) +
                               " threads this machine allows (4 per hardware thread)";
                    return {};
                },
                "0.." + std::to_string(thread_limit)));
        app.add_option("--main-loop", main_loop, "main loop: fast (default) or reference")
            ->check(CLI::IsMember({"reference", "fast"}));
        auto* o_home = app.add_option("--home", home,
                                      "folder of pref.txt, qln_array.txt and the grids (default: the current "
                                      "folder, or the installed data folder when the current folder holds "
                                      "neither pref.txt nor qln_array.txt)")
                          ->type_name("DIR");
        auto* o_grid = app.add_option("--grid", grid,
                                      "grid file (CGP) for this run instead of the one pref.txt names; its "
                                      "name goes into the result")
                          ->type_name("FILE");
        auto* o_threshold = app.add_option("--threshold", threshold,
                                           "misfit threshold in whole degrees for this run instead of "
                                           "pref.txt's; written into the result")
                                ->type_name("DEG")
                                ->check(CLI::Range(0, 180));
        std::string list;
        auto* o_batch =
            app.add_option("--batch", list,
                           "run the inversions of LIST, one a line: data result class k [grid [threshold]] "
                           "(blanks separate, \"quotes\" for paths with blanks, # comments, relative paths from "
                           "LIST's folder; grid - for pref.txt's); a failed one does not stop the others; a "
                           "summary table ends the batch and goes into LIST's name with .summary.txt; exit "
                           "status 1 when any failed")
                ->type_name("LIST")
                ->excludes(o_data, o_result, o_class, o_k);
        app.footer("Relative paths are taken from the current folder. Without options qlmain asks for "
                   "everything on the console.\n"
                   "Under mpirun (or srun) every process reads the inputs and the subsets of one run are "
                   "shared out among them, each with its threads (--threads or OMP_NUM_THREADS per process); "
                   "rank 0 sums the votes and writes the result. With --batch the inversions are shared out "
                   "instead, largest first. Nothing is asked there: give --data, --result, --class and -k "
                   "(and --overwrite to replace a result), or --batch.");
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            return app.exit(e, out, err);
        }
        if (*o_batch) {
            batch.emplace();
            batch->list_path = list;
            batch->overwrite = inputs.overwrite;
        }
        if (*o_home) inputs.home_directory = home;
        if (*o_grid) inputs.run_options.grid_path = grid;
        if (*o_threshold) inputs.run_options.misfit_threshold = threshold;
        if (*o_data) inputs.data_path = data;
        if (*o_result) inputs.result_path = result;
        if (*o_class) inputs.data_class = data_class;
        if (*o_k) inputs.k = k;
        inputs.run_options.reference_loop = main_loop == "reference";
    }
#ifdef QUILLON_MPI
    // Nobody can answer questions or press Enter under mpirun.
    if (session) {
        inputs.batch = true;
        inputs.questions = false;
    }
#endif

    // A file-size limit then fails the result write, which is reported, instead
    // of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A console that is closed (qlmain ... | head -1) only loses the lines written
    // to it: the run goes on and writes its result.
    std::signal(SIGPIPE, SIG_IGN);

    Console console(std::cin, out);
    // Written to a file or a pipe, progress comes as a few lines instead of one
    // overprinting line. Under mpirun the output always goes through the
    // launcher, which may hand a terminal to the program and a file to the user.
    bool progress_as_lines = !isatty(STDOUT_FILENO);
#ifdef QUILLON_MPI
    if (session) progress_as_lines = true;
#endif
    if (progress_as_lines) console.write_progress_as_lines();

    // All hardware threads, unless OMP_NUM_THREADS asks for fewer; more than the
    // limit from OMP_NUM_THREADS is cut to the limit, with a line that says so.
    if (!inputs.run_options.reference_loop && inputs.run_options.threads == 0) {
        const auto from_environment = leading_number(std::getenv("OMP_NUM_THREADS"));
        if (from_environment && *from_environment > thread_limit) {
            console.line("  OMP_NUM_THREADS=" + std::string(std::getenv("OMP_NUM_THREADS")) + " is more than " +
                         std::to_string(thread_limit) + " threads (4 per hardware thread): the run uses " +
                         std::to_string(thread_limit) + ".");
            inputs.run_options.threads = thread_limit;
        }
    }
    std::vector<std::string> cannot_start;
    if (!inputs.run_options.reference_loop) {
        int threads = inputs.run_options.threads;
        if (threads == 0) {
            const auto from_environment = leading_number(std::getenv("OMP_NUM_THREADS"));
            threads = from_environment && *from_environment > 0
                          ? static_cast<int>(*from_environment)
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        }
        if (const auto failure = probe_threads(threads)) {
            cannot_start = {"  *** Cannot start " + std::to_string(threads) + " threads for the main loop (" +
                                *failure + ") --- Execution terminated.",
                            "  Fewer threads (--threads) or a smaller OMP_STACKSIZE may serve."};
        }
    }
    if (batch) {
        batch->home_directory = inputs.home_directory;
        batch->run_options = inputs.run_options;
    }
#ifdef QUILLON_MPI
    if (session) {
        if (cannot_start.empty() && !session->threads_supported())
            cannot_start = {"  *** This MPI library cannot serve a program with threads (MPI_THREAD_FUNNELED) "
                            "--- Execution terminated."};
        if (!quillon::engine::mpi::all_started(*session, console, cannot_start)) return 1;
        if (!leads) return quillon::engine::mpi::follow_orders(*session);
        quillon::engine::mpi::report_stop_from_outside();
        const int status = run_and_report(console, inputs, [&] {
            if (batch) {
                return quillon::engine::mpi::lead_batch(session->world(), session->traffic(), console, *batch);
            }
            quillon::engine::mpi::LeaderTeam team(session->world(), session->traffic(), console);
            DriverInputs shared = inputs;
            shared.run_options.team = &team;
            run_driver(console, shared);
            return 0;
        });
        quillon::engine::mpi::order_stop(*session, status);
        return status;
    }
#endif
    if (!cannot_start.empty()) {
        for (const std::string& line : cannot_start) console.line(line);
        console.flush();
        return inputs.batch ? 1 : 0;
    }
    return run_and_report(console, inputs, [&] {
        if (batch) return run_batch(console, *batch);
        run_driver(console, inputs);
        return 0;
    });
}
