/*
 * Turns run requests, batch settings, batch entries, batch outcomes and failures into flat byte
 * vectors and reads them back. Writer appends each integer or double as its raw in-memory bytes,
 * each string as an int64 length followed by its characters, and each optional as an int64
 * presence flag followed by the value when it is present. Reader walks the same bytes with a
 * cursor and throws std::runtime_error when fewer bytes remain than a value needs. The bytes carry
 * no field names or tags, so each encode and its decode must list the same fields, of the same
 * kinds, in the same order. put_options and get_options hold the RunOptions layout that run
 * requests and batch settings share, and failure_of turns a caught exception into a Failure that
 * encode can send.
 */
#include "engine/mpi/wire.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/error_stop.h"

namespace quillon::engine::mpi {

// The 8 bytes go out in the machine's own byte order with no prefix, so the reader must know that
// an integer comes next.
void Writer::put(std::int64_t v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    bytes_.insert(bytes_.end(), p, p + sizeof v);
}

void Writer::put(double v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    bytes_.insert(bytes_.end(), p, p + sizeof v);
}

// For example, "ab" becomes 8 length bytes holding 2, then 'a' and 'b': 10 bytes in all.
void Writer::put(const std::string& s) {
    put(static_cast<std::int64_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

// An empty optional is only the 8-byte flag 0; a present one is flag 1 followed by the length and
// the text.
void Writer::put(const std::optional<std::string>& s) {
    put(static_cast<std::int64_t>(s.has_value()));
    if (s) put(*s);
}

// The int32 is widened to int64 on the wire, so a present value takes 16 bytes; optional_integer
// narrows it back.
void Writer::put(const std::optional<std::int32_t>& v) {
    put(static_cast<std::int64_t>(v.has_value()));
    if (v) put(static_cast<std::int64_t>(*v));
}

void Reader::read(void* to, std::size_t n) {
    // Comparing n with the bytes left, rather than at_ + n with the size, keeps the sum from
    // overflowing; at_ only advances after this check passes, so the subtraction stays in range.
    if (n > bytes_.size() - at_) throw std::runtime_error("a message between the processes ends too soon");
    std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
}

std::int64_t Reader::integer() {
    std::int64_t v = 0;
    read(&v, sizeof v);
    return v;
}

double Reader::real() {
    double v = 0;
    read(&v, sizeof v);
    return v;
}

std::string Reader::text() {
    const std::int64_t n = integer();
    // A negative length or one past the remaining bytes is rejected before the string is built.
    if (n < 0 || static_cast<std::size_t>(n) > bytes_.size() - at_)
        throw std::runtime_error("a message between the processes ends too soon");
    std::string s(bytes_.data() + at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return s;
}

std::optional<std::string> Reader::optional_text() {
    // Any non-zero flag counts as present, not only 1.
    if (integer() == 0) return std::nullopt;
    return text();
}

std::optional<std::int32_t> Reader::optional_integer() {
    if (integer() == 0) return std::nullopt;
    return static_cast<std::int32_t>(integer());
}

namespace {

// get_options reads these four fields in this same order: threads, reference loop as 0 or 1,
// optional grid path, optional threshold.
void put_options(Writer& w, const RunOptions& o) {
    w.put(static_cast<std::int64_t>(o.threads));
    w.put(static_cast<std::int64_t>(o.reference_loop));
    w.put(o.grid_path);
    w.put(o.misfit_threshold);
}

RunOptions get_options(Reader& r) {
    RunOptions o;
    o.threads = static_cast<int>(r.integer());
    o.reference_loop = r.integer() != 0;
    o.grid_path = r.optional_text();
    o.misfit_threshold = r.optional_integer();
    return o;
}

}  // namespace

Bytes encode(const RunRequest& request) {
    Writer w;
    w.put(request.home_directory);
    w.put(request.data_path);
    w.put(request.result_path);
    w.put(static_cast<std::int64_t>(request.k));
    // 1 for FocalPairs and 0 for any other value, so every other enumeration decodes as
    // AllSubsets.
    w.put(static_cast<std::int64_t>(request.enumeration == Enumeration::FocalPairs));
    put_options(w, request.options);
    return w.take();
}

RunRequest decode_run_request(const Bytes& bytes) {
    Reader r(bytes);
    RunRequest request;
    request.home_directory = r.text();
    request.data_path = r.text();
    request.result_path = r.text();
    request.k = static_cast<int>(r.integer());
    request.enumeration = r.integer() != 0 ? Enumeration::FocalPairs : Enumeration::AllSubsets;
    request.options = get_options(r);
    return request;
}

Bytes encode(const BatchSettings& settings) {
    Writer w;
    w.put(settings.home_directory);
    put_options(w, settings.run_options);
    w.put(static_cast<std::int64_t>(settings.overwrite));
    return w.take();
}

BatchSettings decode_batch_settings(const Bytes& bytes) {
    Reader r(bytes);
    BatchSettings settings;
    settings.home_directory = r.text();
    settings.run_options = get_options(r);
    settings.overwrite = r.integer() != 0;
    return settings;
}

Bytes encode(const BatchEntry& entry) {
    Writer w;
    w.put(static_cast<std::int64_t>(entry.line));
    w.put(entry.data_path);
    w.put(entry.result_path);
    // decode_batch_entry reads these fields back in this order and with the same kinds, ending
    // with problem.
    w.put(entry.result_as_written);
    w.put(static_cast<std::int64_t>(entry.data_class));
    w.put(static_cast<std::int64_t>(entry.k));
    w.put(entry.grid_path);
    w.put(entry.threshold);
    w.put(entry.problem);
    return w.take();
}

BatchEntry decode_batch_entry(const Bytes& bytes) {
    Reader r(bytes);
    BatchEntry entry;
    entry.line = static_cast<int>(r.integer());
    entry.data_path = r.text();
    entry.result_path = r.text();
    entry.result_as_written = r.text();
    entry.data_class = static_cast<int>(r.integer());
    entry.k = static_cast<int>(r.integer());
    entry.grid_path = r.optional_text();
    entry.threshold = r.optional_integer();
    entry.problem = r.text();
    return entry;
}

// decode_batch_outcome reads subsets and votes with integer() and seconds with real(), so these
// fields must go through the int64 and double overloads.
Bytes encode(const BatchOutcome& outcome) {
    Writer w;
    w.put(static_cast<std::int64_t>(outcome.line));
    w.put(static_cast<std::int64_t>(outcome.done));
    w.put(outcome.subsets);
    w.put(outcome.votes);
    w.put(outcome.seconds);
    w.put(static_cast<std::int64_t>(outcome.process));
    w.put(outcome.result);
    w.put(outcome.reason);
    return w.take();
}

BatchOutcome decode_batch_outcome(const Bytes& bytes) {
    Reader r(bytes);
    BatchOutcome outcome;
    outcome.line = static_cast<int>(r.integer());
    outcome.done = r.integer() != 0;
    outcome.subsets = r.integer();
    outcome.votes = r.integer();
    outcome.seconds = r.real();
    outcome.process = static_cast<int>(r.integer());
    outcome.result = r.text();
    outcome.reason = r.text();
    return outcome;
}

// Rethrowing lets each catch clause pick the kind of failure. bad_alloc derives from
// std::exception, so it must be caught first to get its fixed text. The last three cases leave the
// kind at Other.
Failure failure_of(std::exception_ptr failure) {
    Failure f;
    try {
        std::rethrow_exception(failure);
    } catch (const ErrorStop& e) {
        f.kind = Failure::Kind::ErrorStop;
        f.routine = e.routine();
        f.message = e.message();
        f.line = e.line();
        f.detail = e.detail();
    } catch (const ProgramStop& s) {
        f.kind = Failure::Kind::ProgramStop;
        f.lines = s.lines();
    } catch (const std::bad_alloc&) {
        f.message = "out of memory";
    } catch (const std::exception& e) {
        f.message = e.what();
    } catch (...) {
        f.message = "an unknown failure";
    }
    return f;
}

Bytes encode(const Failure& failure) {
    Writer w;
    w.put(static_cast<std::int64_t>(failure.kind));
    w.put(failure.routine);
    w.put(failure.message);
    w.put(failure.line);
    w.put(failure.detail);
    // The count comes before the lines so decode_failure knows how many texts to read.
    w.put(static_cast<std::int64_t>(failure.lines.size()));
    for (const std::string& line : failure.lines) w.put(line);
    return w.take();
}

Failure decode_failure(const Bytes& bytes) {
    Reader r(bytes);
    Failure f;
    f.kind = static_cast<Failure::Kind>(r.integer());
    f.routine = r.text();
    f.message = r.text();
    f.line = r.optional_integer();
    f.detail = r.text();
    // A negative count reads no lines.
    const std::int64_t n = r.integer();
    for (std::int64_t i = 0; i < n; ++i) f.lines.push_back(r.text());
    return f;
}

}  // namespace quillon::engine::mpi
