// Writing an output: whole or not at all, never through a link planted under a
// temporary name, a named pipe or a device in place, the system's reason on
// failure; and outputs compared with inputs as files.
#include "common/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

namespace quillon::common {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quillon-output-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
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
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path root_;
};

// A character device that takes no byte ("No space left on device"): a node of its
// own in the test's folder when the system lets us make one, else /dev/full.
std::string full_device(const Folder& folder) {
    const std::string node = folder.path("full");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return node;
    return "/dev/full";
}

TEST(OutputFile, ReplacesAFileWholeKeepingItsRights) {
    Folder folder;
    const std::string out = folder.write("out.txt", "old content");
    ::chmod(out.c_str(), 0640);
    std::string why;
    ASSERT_TRUE(write_file(out, "new content\r\n", "test", why)) << why;
    EXPECT_EQ(Folder::read(out), "new content\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THAT(folder.listing(), ElementsAre("out.txt"));   // no temporary file left
    ASSERT_TRUE(write_file(folder.path("new.txt"), "first", "test", why)) << why;
    EXPECT_EQ(Folder::read(folder.path("new.txt")), "first");
}

TEST(OutputFile, LinksPlantedUnderTemporaryNamesAreNeverWrittenThrough) {
    // Another user of the folder plants links under the names this process would
    // take first (and under the fixed names older writers used): each is passed
    // over, the file they point to stays as it was, and the output is a file.
    Folder folder;
    const std::string victim = folder.write("victim.txt", "precious");
    std::vector<std::string> planted = {"out.txt.part", "out.txt.tmp"};
    for (int attempt = 0; attempt < 3; ++attempt)
        planted.push_back(temporary_name_prefix("out.txt", "test") + std::to_string(::getpid()) + "-" +
                          std::to_string(attempt) + ".tmp");
    for (const std::string& name : planted) fs::create_symlink(victim, folder.path(name));
    std::string why;
    ASSERT_TRUE(write_file(folder.path("out.txt"), "result", "test", why)) << why;
    EXPECT_EQ(Folder::read(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path("out.txt"))));
    EXPECT_EQ(Folder::read(folder.path("out.txt")), "result");
    for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path(name)))) << name;
}

TEST(OutputFile, ALinkNamesTheFileThatReceivesTheContent) {
    Folder folder;
    const std::string real = folder.write("real.txt", "old");
    fs::create_symlink(real, folder.path("link.txt"));
    std::string why;
    ASSERT_TRUE(write_file(folder.path("link.txt"), "new", "test", why)) << why;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path("link.txt"))));
    EXPECT_EQ(Folder::read(real), "new");
}

TEST(OutputFile, ANamedPipeIsWrittenInPlace) {
    Folder folder;
    const std::string pipe = folder.path("pipe.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return Folder::read(pipe); });
    std::string why;
    ASSERT_TRUE(write_file(pipe, "through the pipe", "test", why)) << why;
    EXPECT_EQ(reader.get(), "through the pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_THAT(folder.listing(), ElementsAre("pipe.txt"));
}

TEST(OutputFile, APipeThatNobodyReadsIsReportedNotWaitedForWithoutEnd) {
    Folder folder;
    const std::string pipe = folder.path("pipe.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    OutputFile out;
    out.set_pipe_reader_wait(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(out.open(pipe, "test"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(out.failed_stage(), OutputFile::Stage::NoReader);
    EXPECT_THAT(out.error(), ::testing::StartsWith("no program opened the named pipe for reading within "));
    EXPECT_THAT(folder.listing(), ElementsAre("pipe.txt"));
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndFailWithTheSystemsReason) {
    Folder folder;
    std::string why;
    EXPECT_TRUE(write_file("/dev/null", "nothing kept", "test", why)) << why;
    const std::string full = full_device(folder);
    OutputFile out;
    ASSERT_TRUE(out.open(full, "test")) << out.error();
    EXPECT_FALSE(out.write("no room"));
    EXPECT_EQ(out.failed_stage(), OutputFile::Stage::Write);
    EXPECT_EQ(out.error(), "No space left on device");
    struct stat st {};
    ASSERT_EQ(::stat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));   // still the device, not a file put in its place
}

TEST(OutputFile, AFolderIsNoOutput) {
    Folder folder;
    fs::create_directory(folder.path("sub"));
    OutputFile out;
    EXPECT_FALSE(out.open(folder.path("sub"), "test"));
    EXPECT_EQ(out.failed_stage(), OutputFile::Stage::NotAFile);
    EXPECT_EQ(out.error(), "a folder, not a file");
    EXPECT_FALSE(out.open(folder.path("missing/out.txt"), "test"));
    EXPECT_EQ(out.failed_stage(), OutputFile::Stage::Create);
    EXPECT_EQ(out.error(), "No such file or directory");
}

TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    // Past a file-size limit (in a child, which alone has the limit) the write fails
    // with its reason instead of the signal ending the program.
    Folder folder;
    const std::string out = folder.write("out.txt", "old content");
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const bool written = write_file(out, std::string(8192, 'x'), "test", why);
        ::_exit(!written && why == "File too large" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Folder::read(out), "old content");
    EXPECT_THAT(folder.listing(), ElementsAre("out.txt"));
}

TEST(SameFile, ComparesFilesNotSpellings) {
    Folder folder;
    const std::string a = folder.write("a.txt", "a");
    const std::string b = folder.write("b.txt", "a");
    fs::create_directory(folder.path("sub"));
    fs::create_hard_link(a, folder.path("hard.txt"));
    fs::create_symlink(a, folder.path("soft.txt"));
    struct Case {
        std::string other;
        bool same;
    };
    for (const Case& c : {Case{a, true}, Case{folder.path("sub/../a.txt"), true}, Case{folder.path("hard.txt"), true},
                          Case{folder.path("soft.txt"), true}, Case{b, false}, Case{folder.path("absent.txt"), false},
                          Case{"", false}})
        EXPECT_EQ(same_file(c.other, a), c.same) << c.other;
    // Files that do not exist yet: the same place, however spelled.
    EXPECT_TRUE(same_file(folder.path("new.txt"), folder.path("sub/../new.txt")));
    EXPECT_FALSE(same_file(folder.path("new.txt"), folder.path("other.txt")));

    EXPECT_EQ(input_named_by(folder.path("hard.txt"), {b, "", a}), std::optional<std::string>(a));
    EXPECT_EQ(input_named_by(folder.path("c.txt"), {a, b}), std::nullopt);
}

}  // namespace
}  // namespace quillon::common
