/*
 * Reads list-directed items from a stream one at a time. next_item walks the current line past
 * blanks and at most one comma, pulling new lines through load_line as needed, and returns the raw
 * item text with any quotes kept. read_int, read_real and read_text each take one item and either
 * parse it or record the failure through fail; failure_detail later turns the recorded status, the
 * requested kind and the last item into a message. The current line, position, comma flag and
 * sticky over-long flag persist between calls, so end_record or rewind is needed to move to a
 * fresh line or start over.
 */
#include "engine/io/list_input.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quillon::engine {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

}  // namespace

// An over-long line still advances line_number_ so failure_detail can name it, but have_line_
// stays false and the sticky line_too_long_ makes every later next_item fail.
LineRead ListReader::load_line() {
    const LineRead r = read_text_line(in_, line_);
    if (r == LineRead::EndOfFile) return r;
    ++line_number_;
    pos_ = 0;
    if (r == LineRead::TooLong) {
        line_too_long_ = true;
        return r;
    }
    have_line_ = true;
    return r;
}

ReadStatus ListReader::fail(ReadStatus status, const char* what) {
    last_failure_ = status;
    last_what_ = what;
    return status;
}

// Reports on last_failure_ and last_what_ as fail stored them; an end of file with line_number_
// still 0 means no line was ever read.
std::string ListReader::failure_detail() const {
    const std::string line = "line " + std::to_string(line_number_);
    switch (last_failure_) {
    case ReadStatus::EndOfFile:
        return line_number_ == 0 ? std::string("the file is empty")
                                 : "the file ends at " + line + " before " + last_what_ + " was found";
    case ReadStatus::LineTooLong:
        return line + ": the line is longer than " + std::to_string(kMaxLineLength) + " characters";
    case ReadStatus::BadItem:
        if (last_item_.empty()) return line + ": an empty item between two commas";
        // A lone quote such as "'" or an item like "'abc" whose last character differs from its
        // opening quote is reported as unclosed.
        if (is_quote(last_item_.front()) &&
            (last_item_.size() < 2 || last_item_.back() != last_item_.front()))
            return line + ": a quoted text without its closing quote";
        // Only the first 40 characters of the item are quoted, with "..." marking a cut.
        return line + ": \"" + last_item_.substr(0, 40) + (last_item_.size() > 40 ? "..." : "") + "\" is not " +
               last_what_;
    case ReadStatus::Ok:
        break;
    }
    return line;
}

ReadStatus ListReader::next_item(std::string& raw) {
    for (;;) {
        if (line_too_long_) return ReadStatus::LineTooLong;
        if (!have_line_) {
            const LineRead r = load_line();
            if (r == LineRead::EndOfFile) return ReadStatus::EndOfFile;
            if (r == LineRead::TooLong) return ReadStatus::LineTooLong;
        }
        while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
        if (pos_ == line_.size()) {
            // A line end separates like a blank; the read goes on with the next line.
            have_line_ = false;
            continue;
        }
        const char c = line_[pos_];
        // comma_allowed_ is set only after an item, so in "1,,2" the second comma fails, and so
        // does a comma opening a record after end_record; it survives a line end, so "1\n,2" reads
        // two items.
        if (c == ',') {
            if (!comma_allowed_) {  // an empty item between separators
                last_item_.clear();
                return ReadStatus::BadItem;
            }
            comma_allowed_ = false;
            ++pos_;
            continue;
        }
        const std::size_t start = pos_;
        if (is_quote(c)) {
            ++pos_;
            for (;;) {
                // Moving pos_ to the line end lets the next call go on with the following line
                // instead of rescanning the broken item.
                if (pos_ >= line_.size()) {
                    last_item_.assign(line_, start, std::string::npos);
                    pos_ = line_.size();
                    return ReadStatus::BadItem;  // no closing quote on the line
                }
                if (line_[pos_] == c) {
                    if (pos_ + 1 < line_.size() && line_[pos_ + 1] == c) {
                        pos_ += 2;  // a doubled quote stands for one
                        continue;
                    }
                    ++pos_;
                    break;
                }
                ++pos_;
            }
        } else {
            while (pos_ < line_.size() && !is_blank(line_[pos_]) && line_[pos_] != ',') ++pos_;
        }
        raw.assign(line_, start, pos_ - start);
        last_item_ = raw;
        comma_allowed_ = true;
        return ReadStatus::Ok;
    }
}

ReadStatus ListReader::read_int(std::int32_t& value) {
    constexpr const char* what = "an integer";
    std::string raw;
    const ReadStatus s = next_item(raw);
    if (s != ReadStatus::Ok) return fail(s, what);
    return parse_int_item(raw, value) ? ReadStatus::Ok : fail(ReadStatus::BadItem, what);
}

ReadStatus ListReader::read_real(float& value) {
    constexpr const char* what = "a number";
    std::string raw;
    const ReadStatus s = next_item(raw);
    if (s != ReadStatus::Ok) return fail(s, what);
    return parse_real_item(raw, value) ? ReadStatus::Ok : fail(ReadStatus::BadItem, what);
}

ReadStatus ListReader::read_text(std::string& value) {
    std::string raw;
    const ReadStatus s = next_item(raw);
    if (s != ReadStatus::Ok) return fail(s, "a text item");
    // Strips the outer quotes and halves doubled ones: "'it''s'" gives it's, because the index
    // skips the second quote of each pair and the loop bound excludes the closing quote.
    if (!raw.empty() && is_quote(raw.front())) {
        const char q = raw.front();
        value.clear();
        for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
            value.push_back(raw[i]);
            if (raw[i] == q) ++i;  // the second quote of a doubled pair
        }
    } else {
        value = raw;
    }
    return ReadStatus::Ok;
}

// Resetting comma_allowed_ makes a comma at the start of the next record an empty-item failure.
void ListReader::end_record() {
    have_line_ = false;
    comma_allowed_ = false;
}

// Only peeks at the stream, so an unread remainder of the current line counts as not at the end.
bool ListReader::at_end() {
    if (have_line_ || line_too_long_) return false;
    return in_.peek() == std::char_traits<char>::eof();
}

// clear() must come first: a stream left at end of file with its state bits set would otherwise
// ignore seekg. pos_ is reset later by load_line.
void ListReader::rewind() {
    in_.clear();
    in_.seekg(0);
    have_line_ = false;
    comma_allowed_ = false;
    line_number_ = 0;
    line_too_long_ = false;
    last_failure_ = ReadStatus::Ok;
}

// Digits accumulate in 64 bits and stop once past INT32_MAX + 1, the magnitude "-2147483648"
// needs; "+2147483648" passes that guard but fails the range check after the sign.
bool parse_int_item(std::string_view item, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
    if (i == item.size()) return false;
    std::int64_t v = 0;
    for (; i < item.size(); ++i) {
        if (!is_digit(item[i])) return false;
        v = v * 10 + (item[i] - '0');
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Rebuilds the item as text that from_chars accepts: it drops a leading '+' and writes any E or D
// exponent letter as 'e'.
bool parse_real_item(std::string_view item, float& value) {
    // [sign] digits [. digits] [exponent] with at least one mantissa digit;
    // exponent letter E or D in either case, then [sign] digits.
    std::string text;
    std::size_t i = 0;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        if (item[i] == '-') text.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    // The power of ten of the leading digit that is not zero, before the exponent:
    // it tells an overflow from an underflow when the number is out of range.
    std::int64_t leading_power = 0;
    bool seen_nonzero = false;
    while (i < item.size() && is_digit(item[i])) {
        // For "0.00123e-5" the fraction places give leading_power -3, and for "123" the integer
        // digits give 2.
        if (!seen_nonzero && item[i] != '0') seen_nonzero = true, leading_power = 0;
        else if (seen_nonzero) ++leading_power;
        text.push_back(item[i++]), ++digits;
    }
    if (i < item.size() && item[i] == '.') {
        text.push_back(item[i++]);
        std::int64_t fraction_place = 0;
        while (i < item.size() && is_digit(item[i])) {
            --fraction_place;
            if (!seen_nonzero && item[i] != '0') seen_nonzero = true, leading_power = fraction_place;
            text.push_back(item[i++]), ++digits;
        }
    }
    if (digits == 0) return false;
    std::int64_t exponent = 0;
    if (i < item.size()) {
        const char e = item[i];
        if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
        text.push_back('e');
        ++i;
        bool negative_exponent = false;
        if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
            negative_exponent = item[i] == '-';
            text.push_back(item[i++]);
        }
        std::size_t exp_digits = 0;
        while (i < item.size() && is_digit(item[i])) {
            // Capping the exponent at 2^40 keeps a long run of exponent digits from overflowing
            // the 64-bit sum while staying far outside any double range.
            exponent = std::min<std::int64_t>(exponent * 10 + (item[i] - '0'), std::int64_t{1} << 40);
            text.push_back(item[i++]), ++exp_digits;
        }
        if (exp_digits == 0 || i != item.size()) return false;
        if (negative_exponent) exponent = -exponent;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (end != text.data() + text.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // Underflow (1e-999) reads as zero; overflow (1e999) is not a number a
        // float can hold. The value is left unset by the conversion, so the two
        // are told apart by the power of ten of the leading digit.
        if (leading_power + exponent >= 0) return false;
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    // A value that a double holds but a float cannot, such as 1e39, is rejected instead of
    // becoming infinity in the cast.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    value = static_cast<float>(v);
    return true;
}

// Blanks are skipped anywhere, so "1 2" reads 12. A sign after a digit or a second sign fails, and
// a blank or empty field reads 0.
bool read_fixed_int(std::string_view line, std::size_t width, std::int32_t& value) {
    const std::string_view field = line.substr(0, std::min(width, line.size()));
    bool negative = false;
    bool seen_sign = false;
    bool seen_digit = false;
    std::int64_t v = 0;
    for (const char c : field) {
        if (c == ' ' || c == '\t') continue;
        if (c == '+' || c == '-') {
            if (seen_sign || seen_digit) return false;
            seen_sign = true;
            negative = c == '-';
            continue;
        }
        if (!is_digit(c)) return false;
        seen_digit = true;
        v = v * 10 + (c - '0');
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Only spaces are trimmed; a trailing tab stays.
std::string_view trim_trailing_blanks(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

}  // namespace quillon::engine
