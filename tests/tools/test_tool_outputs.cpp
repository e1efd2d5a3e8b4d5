// The tools' outputs and inputs under hostile conditions, run as programs: a link
// planted under the temporary name they once used, a named pipe as the output, a
// note that is the data, a standard output that cannot be written, and inputs
// that are devices or hold a line without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_path.h"

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
    int status = -1;
    std::string err;
};

// A private folder; `run` executes a shell command in it.
class Folder {
public:
    explicit Folder(const std::string& name) : root_(quillon::test::private_temp_path(name)) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / name, std::ios::binary) << text;
        return path(name);
    }
    ToolRun run(const std::string& command) const {
        const std::string full = "cd " + quote(root_.string()) + " && " + command + " 2> " + quote(path("err.txt"));
        const int raw = std::system(full.c_str());
        ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(path("err.txt"))};
        fs::remove(path("err.txt"));
        return r;
    }

private:
    fs::path root_;
};

// Each tool that writes a file, with the command that makes it write OUT.
struct Writer {
    const char* name;
    std::string command;   // OUT stands for the output
    const char* start;     // how the written file begins
};

std::vector<Writer> writers(const Folder& folder) {
    folder.write("in.csv", "strike,dip,rake\n10,50,10\n200,30,-90\n");
    return {
        {"qlconvert", quote(QLCONVERT_PATH) + " in.csv OUT.fdt", "100.00 50.00 "},
        {"qlsynth", quote(QLSYNTH_PATH) + " -o OUT.fdt -s '70 60 182 12 0.3' -n 3 --seed 1", ""},
        {"qlgrid", quote(QLGRID_PATH) + " -n 20 --sweeps 2 --probes 100 -q -o OUT.fdt", "20\r\n"},
        {"qlscore", quote(QLSCORE_PATH) + " -o OUT.fdt", ""},
    };
}

std::string with_output(std::string command, const std::string& out) {
    command.replace(command.find("OUT.fdt"), 7, out);
    return command + " > /dev/null";
}

TEST(ToolOutputs, ALinkPlantedUnderATemporaryNameIsNeverWrittenThrough) {
    // Another user of the folder plants links where the output's temporary file
    // was once made (OUT.part): the file they point to stays as it was, and the
    // output is a file of its own.
    Folder folder("outputs-planted");
    for (const Writer& w : writers(folder)) {
        SCOPED_TRACE(w.name);
        const std::string victim = folder.write("victim.txt", "precious");
        fs::remove(folder.path("out.fdt"));
        for (const char* suffix : {".part", ".tmp"}) {
            fs::remove(folder.path(std::string("out.fdt") + suffix));
            fs::create_symlink(victim, folder.path(std::string("out.fdt") + suffix));
        }
        const ToolRun r = folder.run(with_output(w.command, "out.fdt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_all(victim), "precious");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path("out.fdt"))));
        EXPECT_EQ(read_all(folder.path("out.fdt")).rfind(w.start, 0), 0u);
    }
}

TEST(ToolOutputs, ANamedPipeIsWrittenInPlace) {
    // Renamed over, the pipe would become a file and its reader would get nothing.
    Folder folder("outputs-pipe");
    for (const Writer& w : writers(folder)) {
        SCOPED_TRACE(w.name);
        const std::string pipe = folder.path("pipe.fdt");
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const ToolRun r = folder.run("(timeout 20 cat pipe.fdt > copy.txt &) ; " + with_output(w.command, "pipe.fdt") +
                                 " && sleep 0.2 && wait");
        EXPECT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < 100 && read_all(folder.path("copy.txt")).empty(); ++i) ::usleep(50000);
        const std::string copy = read_all(folder.path("copy.txt"));
        EXPECT_FALSE(copy.empty());
        EXPECT_EQ(copy.rfind(w.start, 0), 0u);
        struct stat st {};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
        fs::remove(folder.path("copy.txt"));
    }
}

TEST(ToolOutputs, ASynthNoteThatIsTheDataIsRefused) {
    // The note is written after the data: under the data's name, spelled any way,
    // it would replace them.
    Folder folder("outputs-note");
    fs::create_directory(folder.path("sub"));
    for (const char* note : {"s.fdt", "./s.fdt", "sub/../s.fdt"}) {
        SCOPED_TRACE(note);
        fs::remove(folder.path("s.fdt"));
        const ToolRun r = folder.run(quote(QLSYNTH_PATH) + " -o s.fdt -s '70 60 182 12 0.3' -n 5 --note " + note +
                                 " > /dev/null");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("qlsynth: the note ") + note + " is the output data file; give it another name\n");
        EXPECT_FALSE(fs::exists(folder.path("s.fdt")));
    }
}

// A grid of two states and a result of one datum with votes on both.
void write_recovery_inputs(const Folder& folder) {
    folder.write("g.cgp", "2\r\n70 60 182 12 0.3\r\n0 90 90 0 0.5\r\n");
    folder.write("r.ql4", "       1\r\n 10.0 60.0  10.0 60.0 N\r\n           2\r\n           2\r\ng.cgp\r\n"
                          "        1       30\r\n        2        5\r\nData = d.fdt\r\n");
}

TEST(ToolOutputs, AStandardOutputThatCannotBeWrittenFailsTheTool) {
    Folder folder("outputs-stdout");
    write_recovery_inputs(folder);
    struct Case {
        const char* name;
        std::string command;
    };
    for (const Case& c : {Case{"qlrecover", quote(QLRECOVER_PATH) + " -r r.ql4 -g g.cgp -s '70 60 182 12 0.3'"},
                          Case{"qlgrid", quote(QLGRID_PATH) + " -n 20 --sweeps 2 --probes 100 -q"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.run(c.command + " > /dev/null").status, 0);
        const ToolRun r = folder.run(c.command + " > /dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.name) + ": cannot write the standard output (No space left on device)\n");
    }
}

TEST(ToolOutputs, RecoverRefusesDevicesAndLinesWithoutEnd) {
    // Read into memory without limit, a line without end would grow past any
    // memory (the run is bounded here so that such a reader fails, not the machine).
    Folder folder("outputs-recover");
    write_recovery_inputs(folder);
    folder.write("long.ql4", std::string(100000, '1') + "\r\n");
    folder.write("long.cgp", "2\r\n" + std::string(100000, '7') + "\r\n");
    fs::create_symlink("/dev/zero", folder.path("zero.ql4"));
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves more address space than such a limit allows.
    const std::string recover = "timeout 60 " + quote(QLRECOVER_PATH);
#else
    const std::string recover = "ulimit -v 1000000 && timeout 60 " + quote(QLRECOVER_PATH);
#endif
    struct Case {
        std::string args;
        std::string message;
    };
    for (const Case& c : {Case{"-r zero.ql4 -g g.cgp", "zero.ql4: cannot open the result file (not a regular file (a "
                                                       "character device))"},
                          Case{"-r r.ql4 -g /dev/zero", "/dev/zero: cannot open the grid file (not a regular file (a "
                                                        "character device))"},
                          Case{"-r long.ql4 -g g.cgp", "long.ql4:1: the line is longer than 65536 characters"},
                          Case{"-r r.ql4 -g long.cgp", "long.cgp:2: the line is longer than 65536 characters"}}) {
        SCOPED_TRACE(c.args);
        const ToolRun r = folder.run(recover + " " + c.args + " -s '70 60 182 12 0.3' > /dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qlrecover: " + c.message + "\n");
    }
}

}  // namespace
