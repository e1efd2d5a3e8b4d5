// The engine's driver: banner, home directory, the two file choices (console
// prompts standing in for the file dialogs), the existence checks, the class and
// k questions, the run, and the closing lines. Stops that end the program are
// thrown (ProgramStop, ErrorStop) and reported by main.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/console.h"
#include "engine/core/runs.h"
#include "engine/error_stop.h"

namespace quillon::engine {

// Answers given on the command line (batch mode); what is missing is asked for.
struct DriverInputs {
    // The folder of pref.txt, qln_array.txt and the grids (--home); without it the
    // current directory, or the installed data folder when the current directory
    // holds neither pref.txt nor qln_array.txt.
    std::optional<std::string> home_directory;
    std::optional<std::string> data_path;
    std::optional<std::string> result_path;
    std::optional<int> data_class;
    std::optional<int> k;
    bool overwrite = false;
    RunOptions run_options;
    bool batch = false;   // any option given: nothing pauses, every failure exits non-zero
    // False where nobody can answer (under mpirun): what is missing is an error,
    // and an existing result is replaced only with overwrite.
    bool questions = true;
};

// Why a run with these files must not start: the reason (the driver writes it
// followed by " --- Execution aborted.") and, where one helps, the path it is
// about (on the line after).
struct RunRefusal {
    std::string reason;
    std::string detail;
};

// The checks made before a run, in this order: paths longer than 300
// characters, a data file that does not exist, a result that is one of the
// run's inputs, a data path with a line break, a result folder that is missing
// or cannot take a new file.
std::optional<RunRefusal> check_run_files(const std::string& home, const RunOptions& run_options,
                                          const std::string& data_path, const std::string& result_path);

// The current directory, or the driver's stop when there is none.
std::string current_folder(Console& console);
// A path named on the command line (or in a batch list), made absolute against folder.
std::string absolute_path(std::string_view given, const std::string& folder);
// The folder the engine reads pref.txt, qln_array.txt and the grids from: the
// given one, else the current directory when it holds pref.txt or
// qln_array.txt, else engine_data_folder() (with a line that says so).
std::string engine_home(Console& console, const std::optional<std::string>& given,
                        const std::string& current_directory);


inline constexpr std::size_t kPathLength = 300;        // paths are cut at 300 characters
inline constexpr std::size_t kHomeDirectoryLength = 255;

// The ten 75-column lines of the banner box.
std::vector<std::string> banner_lines();

// A path as a file dialog returns it: blanks around it dropped, ".txt" added to a
// name without extension, made absolute against the home directory. A path over
// 300 characters is not cut (it would name another file): the driver refuses it.
std::string dialog_path(std::string_view answer, const std::string& home_directory);

// The folder that holds the engine's files when the current directory does not:
// the program's own folder when it holds pref.txt (the build's runnable folder),
// else the installed data folder when it does; nothing when neither does.
std::optional<std::string> engine_data_folder();

// The whole dialog and the run; returns normally after the closing lines.
void run_driver(Console& console, const DriverInputs& inputs);

// The report of an error_stop: the lines, then (interactive only) the pause.
void report_error_stop(Console& console, const ErrorStop& stop, bool pause);

}  // namespace quillon::engine
