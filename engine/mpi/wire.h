// What the processes of a session send each other, as bytes: the run a leader
// starts, a batch's settings and inversions, their outcomes, and the failure
// that stopped a process.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch.h"
#include "engine/core/runs.h"

namespace quillon::engine::mpi {

using Bytes = std::vector<char>;

class Writer {
public:
    void put(std::int64_t v);
    void put(double v);
    void put(const std::string& s);
    void put(const std::optional<std::string>& s);
    void put(const std::optional<std::int32_t>& v);
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Reads what a Writer wrote, in the same order; std::runtime_error on bytes
// that end too soon.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
    std::int64_t integer();
    double real();
    std::string text();
    std::optional<std::string> optional_text();
    std::optional<std::int32_t> optional_integer();

private:
    void read(void* to, std::size_t n);
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

Bytes encode(const RunRequest& request);
RunRequest decode_run_request(const Bytes& bytes);
Bytes encode(const BatchSettings& settings);
BatchSettings decode_batch_settings(const Bytes& bytes);
Bytes encode(const BatchEntry& entry);
BatchEntry decode_batch_entry(const Bytes& bytes);
Bytes encode(const BatchOutcome& outcome);
BatchOutcome decode_batch_outcome(const Bytes& bytes);

// What stopped a process: an error_stop report, a stop with its lines, or any
// other failure by its text.
struct Failure {
    enum class Kind { ErrorStop, ProgramStop, Other } kind = Kind::Other;
    std::string routine;
    std::string message;
    std::optional<std::int32_t> line;
    std::string detail;
    std::vector<std::string> lines;
};
Failure failure_of(std::exception_ptr failure);
Bytes encode(const Failure& failure);
Failure decode_failure(const Bytes& bytes);

}  // namespace quillon::engine::mpi
