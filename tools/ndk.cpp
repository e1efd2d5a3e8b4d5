/*
 * Parses GCMT .ndk text into a Catalogue of strike/dip/rake mechanisms. The text is first reduced
 * to its non-blank lines, each kept with its original line number, and these are then taken five
 * at a time. In each group, the second line gives the event name, the third must begin with
 * CENTROID:, and the fifth gives the two nodal planes. The first plane becomes the datum and the
 * second only checks it; lines whose planes disagree or whose azimuths were wrapped are recorded
 * on the catalogue rather than rejected.
 */
#include "tools/ndk.h"

#include <sstream>
#include <vector>

namespace quillon::tools {

namespace {

constexpr int kLinesPerEvent = 5;
constexpr std::size_t kNameColumns = 16;    // line 2, columns 1-16
constexpr std::size_t kPlanesColumn = 57;   // line 5, from column 58 on (0-based 57)

struct Line {
    int number;
    std::string text;
};

// The lines that are not blank, with their numbers; line ends LF, CR LF or CR.
std::vector<Line> content_lines(const std::string& text) {
    std::vector<Line> lines;
    // number counts every line, blank ones included, so messages name the line numbers a text
    // editor shows.
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        ++number;
        const std::string line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back({number, line});
        // A CR LF pair is one line end, and so is a lone CR or LF. For example, in 'a\r\n\r\nb'
        // the line b gets the number 3.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

bool looks_like_ndk(const std::string& text) {
    // Only the first 4096 characters are examined, which keeps detection cheap on large files;
    // blank lines before the events do not count.
    const std::vector<Line> lines = content_lines(text.substr(0, 4096));
    return lines.size() >= 3 && lines[2].text.rfind("CENTROID:", 0) == 0;
}

Catalogue read_ndk(const std::string& name, const std::string& text) {
    const std::vector<Line> lines = content_lines(text);
    if (lines.empty()) throw ConvertError(name + ": no events");
    Catalogue cat;
    cat.convention = Convention::sdr;
    cat.identified = true;
    // Because blank lines were dropped, events may be separated by blank lines. The first and
    // fourth lines of each event are never read.
    for (std::size_t first = 0; first < lines.size(); first += kLinesPerEvent) {
        // Handles leftover lines fewer than five: for example, 12 content lines leave 2 for the
        // third event, which is reported at its first line.
        if (first + kLinesPerEvent > lines.size())
            throw ConvertError(name + ", line " + std::to_string(lines[first].number) + ": the last event has " +
                               std::to_string(lines.size() - first) + " lines; an .ndk event has 5");
        const Line& header = lines[first + 1];
        const Line& centroid = lines[first + 2];
        const Line& planes = lines[first + 4];
        if (centroid.text.rfind("CENTROID:", 0) != 0)
            throw ConvertError(name + ", line " + std::to_string(centroid.number) +
                               ": not the third line of an .ndk event (it begins with CENTROID:)");
        const std::string event = trimmed(header.text.substr(0, kNameColumns));
        if (event.empty())
            throw ConvertError(name + ", line " + std::to_string(header.number) +
                               ": no event name in columns 1 to 16");
        // A fifth line of 57 characters or fewer yields no fields and fails the count check below,
        // and more than six fields fail it too.
        std::istringstream fields(planes.text.size() > kPlanesColumn ? planes.text.substr(kPlanesColumn) : "");
        std::vector<std::string> v;
        for (std::string f; fields >> f;) v.push_back(f);
        const std::string where = name + ", line " + std::to_string(planes.number);
        if (v.size() != 6)
            throw ConvertError(where + ": columns 58 to 80 hold " + std::to_string(v.size()) +
                               " numbers; an .ndk event gives strike, dip and rake of both nodal planes there");
        // One flag serves both planes, so the line is recorded once if either plane's azimuths
        // were brought into range.
        bool wrapped = false;
        Datum d;
        d.line = planes.number;
        d.id = event;
        d.mechanism = checked_mechanism(v[0], v[1], v[2], where + ", nodal plane 1", wrapped);
        const Mechanism second = checked_mechanism(v[3], v[4], v[5], where + ", nodal plane 2", wrapped);
        if (wrapped) cat.wrapped_lines.push_back(planes.number);
        // A second plane that is not the first plane's auxiliary within the tolerance is recorded,
        // not rejected; the datum still uses plane 1.
        if (double_couple_mismatch_deg(d.mechanism, second) > kNodalPlaneTolerance)
            cat.unpaired_plane_lines.push_back(planes.number);
        d.fault = fault_slip_of_mechanism(d.mechanism);
        cat.data.push_back(d);
    }
    return cat;
}

}  // namespace quillon::tools
