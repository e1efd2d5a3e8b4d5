// Starts the built qlmain under mpirun for the tests: more ranks than cores
// (--oversubscribe), as root where the machine runs the tests as root (CI),
// with shared memory that needs no ptrace permission (containers), and
// without the leak report of the sanitizer build (Open MPI's own allocations
// at its end are reported in components it has unloaded, which no
// suppression can name; the tests without MPI check for leaks).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/qlmain_harness.h"

#ifndef MPIEXEC_PATH
#error "MPIEXEC_PATH must name mpirun"
#endif

namespace quillon::test {

inline const char* kMpiEnvironment =
    "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl_vader_single_copy_mechanism=none "
    "ASAN_OPTIONS=detect_leaks=0";

// The command that runs mpirun with the given arguments (each quoted) in
// folder, its output into out and err.
inline std::string mpirun_command(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& out, const std::filesystem::path& err) {
    std::string command = "cd " + shell_quote(folder.string()) + " && exec env " + kMpiEnvironment + " " +
                          shell_quote(MPIEXEC_PATH) + " --oversubscribe";
    for (const std::string& a : arguments) command += " " + shell_quote(a);
    command += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string()) + " </dev/null";
    return command;
}

// mpirun with any arguments (several program parts, each with its folder),
// in the home directory.
inline QlmainResult mpirun_parts(const QlmainHome& home, const std::vector<std::string>& arguments) {
    const std::filesystem::path out = home.home().parent_path() / "io" / "mpi-out";
    const std::filesystem::path err = home.home().parent_path() / "io" / "mpi-err";
    const std::string command = "timeout 300 sh -c " + shell_quote(mpirun_command(home.home(), arguments, out, err));
    const int status = std::system(command.c_str());
    QlmainResult r;
    if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.out = read_whole_file(out);
    r.err = read_whole_file(err);
    return r;
}

// mpirun -np n qlmain args, in the home directory.
inline QlmainResult mpirun(const QlmainHome& home, int n, const std::vector<std::string>& args) {
    std::vector<std::string> arguments = {"-np", std::to_string(n), QLMAIN_PATH};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return mpirun_parts(home, arguments);
}

// How often text occurs in s.
inline int occurrences(const std::string& s, const std::string& text) {
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// The processes whose parent is pid.
inline std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // pid (comm) state ppid ...: the comm may hold blanks, so read after its ')'.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Whether the process's environment holds the variable with the value.
inline bool environment_has(pid_t pid, const std::string& assignment) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry == assignment) return true;
    return false;
}

}  // namespace quillon::test
