#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace quillon::common {

namespace {

// Room left for the temporary suffix within a 255-byte file name.
constexpr std::size_t kTemporaryBaseLength = 200;
// Attempts at a free temporary name before giving up.
constexpr int kTemporaryAttempts = 100;
constexpr const char* kFolder = "a folder, not a file";

}  // namespace

std::string output_target(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_symlink(fs::path(path), ec)) {
        std::error_code resolve_error;
        const fs::path resolved = fs::weakly_canonical(fs::path(path), resolve_error);
        if (!resolve_error) return resolved.string();
    }
    return path;
}

bool same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    const bool a_exists = ::stat(a.c_str(), &sa) == 0, b_exists = ::stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a_exists || b_exists) return false;
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea), pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

std::optional<std::string> input_named_by(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs)
        if (!input.empty() && same_file(output, input)) return input;
    return std::nullopt;
}

std::string temporary_name_prefix(const std::string& target_file_name, std::string_view tag) {
    std::string base = target_file_name;
    if (base.size() > kTemporaryBaseLength) base.resize(kTemporaryBaseLength);
    std::string prefix = "." + base + ".";
    prefix += tag;
    prefix += '-';
    return prefix;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(Stage stage, int error_number) { return fail(stage, std::string(std::strerror(error_number))); }

bool OutputFile::fail(Stage stage, std::string why) {
    stage_ = stage;
    error_ = std::move(why);
    discard();
    return false;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (file_size_signal_saved_) ::sigaction(SIGXFSZ, &previous_file_size_action_, nullptr);
    file_size_signal_saved_ = false;
}

bool OutputFile::open(const std::string& path, std::string_view tag) {
    discard();
    error_.clear();
    stage_ = Stage::None;
    direct_ = false;
    target_ = output_target(path);
    const std::filesystem::path target(target_);
    folder_ = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    if (target_.empty() || target.filename().empty()) return fail(Stage::NotAFile, std::string(kFolder));

    // Past a file-size limit a write raises SIGXFSZ, which would end the program
    // with the temporary file left behind; ignored, the write fails with EFBIG.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    file_size_signal_saved_ = ::sigaction(SIGXFSZ, &ignore, &previous_file_size_action_) == 0;

    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(Stage::NotAFile, std::string(kFolder));
    if (exists && S_ISFIFO(existing.st_mode)) return open_pipe();
    if (exists && S_ISCHR(existing.st_mode)) {
        // Written in place (a terminal, /dev/null).
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return fail(Stage::Create, errno);
        direct_ = true;
        return true;
    }
    // A disk or a socket is no file to write a picture or a table into.
    if (exists && !S_ISREG(existing.st_mode))
        return fail(Stage::NotAFile, std::string("not a file to write into (") +
                                       (S_ISBLK(existing.st_mode) ? "a block device" : "a socket") + ")");

    const std::string prefix = temporary_name_prefix(target.filename().string(), tag);
    int open_errno = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd_ < 0; ++attempt) {
        const std::string name = prefix + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const std::string candidate = (std::filesystem::path(folder_) / name).string();
        // O_EXCL: a file, a link or anything else already under this name is
        // left alone and the next name tried.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        open_errno = errno;
        if (fd_ >= 0) temporary_ = candidate;
        else if (open_errno != EEXIST) break;
    }
    if (fd_ < 0) return fail(Stage::Create, open_errno);
    // A replaced file keeps the access rights it had, as when it is rewritten in place.
    if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
    return true;
}

bool OutputFile::open_pipe() {
    // Written in place: its reader gets the content as it comes. A pipe that no
    // program opens for reading would hold the writer for ever; it is waited for a
    // while, then reported.
    const auto give_up = std::chrono::steady_clock::now() + pipe_reader_wait_;
    for (;;) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) break;
        if (errno != ENXIO) return fail(Stage::Create, errno);
        if (std::chrono::steady_clock::now() >= give_up)
            return fail(Stage::NoReader, "no program opened the named pipe for reading within " +
                                             std::to_string((pipe_reader_wait_.count() + 999) / 1000) + " seconds");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(Stage::Create, errno);
    direct_ = true;
    return true;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Stage::Write, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return false;
    if (!direct_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return fail(Stage::Write, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(Stage::Write, errno);
    if (!direct_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(Stage::Replace, errno);
    temporary_.clear();
    discard();
    return true;
}

bool write_file(const std::string& path, std::string_view content, std::string_view tag, std::string& why) {
    OutputFile out;
    if (out.open(path, tag) && out.write(content) && out.commit()) return true;
    why = out.error();
    return false;
}

}  // namespace quillon::common
