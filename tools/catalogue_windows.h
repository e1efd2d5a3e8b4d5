// A catalogue cut into windows along one of its columns (time, distance along
// strike, latitude): one data file per window and the list that
// `qlmain --batch` runs, for a stress map.
//
// Windows are given by the edges of their bins (each bin from one edge up to,
// but not including, the next; the last includes its upper edge) or by their
// number: the data sorted by the column and cut into that many windows of
// equal size, neighbours sharing a given number of data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/catalogue.h"

namespace quillon::tools {

// A value of the column: a number, or a date with an optional time of day
// (2011-03-11, 2011-03-11T05:46:24.5Z, 2011/03/11 05:46, with an optional UTC
// offset such as +09:00) as seconds since 1970-01-01 00:00 UTC. is_time tells
// which it was. Nothing when it is neither.
std::optional<double> column_value(const std::string& text, bool& is_time);

// A value as a person reads it: a number as %.10g; a time as
// 2011-03-11T05:46:24Z (with milliseconds when it has them).
std::string column_text(double value, bool is_time);

struct WindowSpec {
    std::vector<std::string> bins;  // the edges, ascending; empty when by number
    int windows = 0;                // the number of windows (by number)
    int overlap = 0;                // data shared by neighbouring windows (by number)
};

struct Window {
    int number = 0;                    // from 1; a bin's number (an empty bin's is left out)
    std::vector<std::size_t> members;  // data of the window (indices into the catalogue, in its order)
    double from = 0;                   // the bin's edges, or the window's first and last value
    double to = 0;
    double middle = 0;                 // the median value of its data
};

// The windows of the catalogue's split column (Catalogue::split_text). An
// empty bin gives no window (a warning names it); data outside every bin are
// left out (a warning counts them). ConvertError on values or edges that are
// neither numbers nor times, or of both kinds, edges that do not ascend, and
// window counts that the data cannot fill.
std::vector<Window> cut_windows(const Catalogue& cat, const std::string& source, const WindowSpec& spec,
                                bool& is_time, std::vector<std::string>& warnings);

struct SplitResult {
    std::vector<std::string> data_files;  // one per window
    std::vector<int> data_counts;         // data (mechanisms for .fmd) in each
    std::string list_path;                // OUT's name with .list: the inversions for qlmain --batch
    std::string table_path;               // OUT's name with .windows.csv: each window's place
};

// Reads IN as convert_file does and writes, for OUT = dir/name.fdt (or .fmd),
// dir/name_01.fdt, dir/name_02.fdt, ... (each with its identifiers file when
// the catalogue has identifiers), the list dir/name.list (one line per
// window: data, result dir/name_NN.ql4, class, k; relative to the list's
// folder) and dir/name.windows.csv (window, result, data file, from, to,
// middle, data). A window with fewer data than k gets a warning: its
// inversion will fail.
SplitResult convert_windows(const std::string& in_path, const std::string& out_path, const ReadOptions& options,
                            const WindowSpec& spec, int k, std::vector<std::string>& warnings);

}  // namespace quillon::tools
