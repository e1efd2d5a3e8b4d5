// A private folder in which the built qlconvert runs, for its tests.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_path.h"

#ifndef QLCONVERT_PATH
#error "QLCONVERT_PATH must name the built qlconvert"
#endif

namespace quillon::test {

namespace fs = std::filesystem;

inline std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A private directory for one test; qlconvert runs with it as working directory.
class Dir {
public:
    // Clears whatever an earlier run left at the path before creating it, so each test starts from
    // an empty directory.
    explicit Dir(const std::string& name) : root_(quillon::test::private_temp_path(name)) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Deletes the directory along with everything qlconvert wrote into it.
    ~Dir() { fs::remove_all(root_); }
    fs::path operator/(const std::string& name) const { return root_ / name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    // The names are sorted because directory iteration order is unspecified, which lets tests
    // compare against a fixed list.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    struct Result {
        int status;
        std::string out, err;
    };
    // Only the directory and the program path are put in single quotes; args goes to the shell as
    // written, so callers quote their own file names.
    Result qlconvert(const std::string& args) const {
        const std::string command = "cd '" + root_.string() + "' && '" + QLCONVERT_PATH + "' " + args +
                                    " > stdout.txt 2> stderr.txt";
        const int raw = std::system(command.c_str());
        // std::system gives a wait status here; status is the exit code, or -1 when the process
        // did not exit normally.
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(root_ / "stdout.txt"),
                 read_all(root_ / "stderr.txt")};
        // Removed so that files() lists only what qlconvert itself wrote.
        fs::remove(root_ / "stdout.txt");
        fs::remove(root_ / "stderr.txt");
        return r;
    }

private:
    fs::path root_;
};

}  // namespace quillon::test
