// Writing an output file safely, the one way every program of the package writes
// its files:
//
// - a regular file (or a new one) is written whole or not at all: the content goes
//   to a temporary file created exclusively, under a unique name, in the target's
//   folder, and is renamed over the target only when complete. A link planted
//   under a temporary name is never followed, and a failure leaves the target as
//   it was and no temporary file behind;
// - a symbolic link names the file it points to, which receives the content while
//   the link stays in place;
// - a named pipe or a device (a terminal, /dev/null) is written directly: renaming
//   a file over it would replace it by a regular file and its reader would get
//   nothing. A pipe whose reader does not come within 30 seconds is reported
//   rather than waited for without end.
//
// Failures carry the system's reason ("No space left on device", "File too
// large"); while an output is open, a file-size limit fails the write instead of
// ending the program.
#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::common {

// True when both paths name the same file, however they are spelled: the same
// existing file (same device and file number, links followed), or, for files that
// do not exist yet, the same place once links, "." and ".." are resolved.
bool same_file(const std::string& a, const std::string& b);

// The first of `inputs` that `output` names as a file, or nothing.
std::optional<std::string> input_named_by(const std::string& output, const std::vector<std::string>& inputs);

// The file an output path names: a symbolic link names the file it points to.
std::string output_target(const std::string& path);

// The start of the temporary names of `target`'s file: "." + its name (cut so that
// the whole temporary name stays within the file system's limit) + "." + `tag` +
// "-"; the process id, "-", an attempt number and ".tmp" follow.
std::string temporary_name_prefix(const std::string& target_file_name, std::string_view tag);

class OutputFile {
public:
    // What failed, for writers whose messages tell the stages apart.
    // NotAFile: the target is a folder, a disk or a socket; NoReader: a named pipe
    // that no program opened for reading in time.
    enum class Stage { None, NotAFile, NoReader, Create, Write, Replace };

    // How long a named pipe is given to find its reader.
    static constexpr std::chrono::milliseconds kPipeReaderWait{30000};

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing; `tag` names the writing program in the temporary
    // name (".result.ql4.qlmain-<pid>-<n>.tmp"). False with error() set when it
    // cannot be opened.
    bool open(const std::string& path, std::string_view tag);
    bool write(std::string_view bytes);
    // Completes the file: flushed to the disk, closed and renamed over the target
    // (a pipe or device is only closed). False with error() set on failure; the
    // temporary file is then removed.
    bool commit();

    // The system's reason for the last failure, and the stage it happened in.
    const std::string& error() const { return error_; }
    Stage failed_stage() const { return stage_; }
    // The folder the temporary file is created in (for messages about it).
    const std::string& folder() const { return folder_; }
    // Another wait for a pipe's reader (the default is kPipeReaderWait).
    void set_pipe_reader_wait(std::chrono::milliseconds wait) { pipe_reader_wait_ = wait; }

private:
    bool open_pipe();
    bool fail(Stage stage, int error_number);
    bool fail(Stage stage, std::string why);
    void discard();

    int fd_ = -1;
    bool direct_ = false;   // a pipe or a device, written in place
    std::string target_;    // the file that receives the content
    std::string temporary_;
    std::string folder_;
    std::string error_;
    Stage stage_ = Stage::None;
    std::chrono::milliseconds pipe_reader_wait_ = kPipeReaderWait;
    bool file_size_signal_saved_ = false;
    struct sigaction previous_file_size_action_ {};
};

// Writes `content` to `path` as OutputFile does. False with `why` set (the system's
// reason) when it cannot be written.
bool write_file(const std::string& path, std::string_view content, std::string_view tag, std::string& why);

}  // namespace quillon::common
