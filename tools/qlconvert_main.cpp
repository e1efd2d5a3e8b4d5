// qlconvert: converts fault-plane tables (strike/dip/rake, dip direction/dip/rake,
// or plane + striation + sense) into the engine's data files (.fdt, .fmd), and
// data files back into strike/dip/rake CSV.
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/version.h"
#include "tools/catalogue.h"
#include "tools/catalogue_windows.h"

int main(int argc, char** argv) {
    using namespace quillon::tools;
    // from stays empty unless --from is given, and only then is a convention set in ReadOptions.
    std::string in_path, out_path, from;
    std::vector<std::string> columns;
    std::string id_column;
    std::string split_column;
    WindowSpec windows;
    // k is used only with --split-by, where it is written into each line of the list.
    int k = 5;

    CLI::App app{
        "qlconvert: converts a table of fault planes or focal mechanisms into a fault-slip data file "
        "(.fdt), a focal-mechanism data file (.fmd, two nodal planes per mechanism) or a strike/dip/rake "
        "CSV file (.csv); .fdt and .fmd files convert back to .csv. A GCMT .ndk catalogue is read by its "
        "own layout."};
    app.name("qlconvert");
    app.set_version_flag("--version", quillon::version_line("qlconvert"));
    app.add_option("IN", in_path,
                   "input: a table (CSV, semicolon, tab or blank separated; '#' comment lines; extra "
                   "columns ignored), a GCMT .ndk file or a data file ending in .fdt or .fmd")
        ->required();
    app.add_option("OUT", out_path, "output, by its extension: .fdt, .fmd or .csv; written whole or not at all")
        ->required();
    app.add_option("--from", from,
                   "input convention when no header line names it (a header's convention is overridden): "
                   "sdr = strike dip rake (right-hand rule, rake -180 to 180 or 0 to 360), ddr = dip "
                   "direction dip rake, native = dip direction, dip, striation trend, plunge, sense "
                   "letter N/R/S/D")
        ->check(CLI::IsMember({"sdr", "ddr", "native"}));
    app.add_option("--columns", columns,
                   "input columns in the convention's order, by number (from 1) or header name, "
                   "e.g. --columns 4,5,6 or --columns str,dp,rk (default: found by header name, else "
                   "the first columns)")
        ->delimiter(',');
    app.add_option("--id", id_column,
                   "column of the data's identifiers, by number (from 1) or header name (default: a "
                   "column named id, event_id, eventid, event or name)")
        ->type_name("COLUMN");
    // The option pointers are kept so that needs and excludes can tie options together, and so
    // that *o_split can later tell whether --split-by was given.
    auto* o_split = app.add_option("--split-by", split_column,
                                   "cut the data into windows along this column (number from 1 or header name): "
                                   "numbers (distance along strike, latitude) or dates (2011-03-11, "
                                   "2011-03-11T05:46:24Z, optional +09:00); writes OUT's name with _01, _02, ... "
                                   "per window, the list OUT-name.list for qlmain --batch and OUT-name.windows.csv "
                                   "(window, result, data_file, from, to, middle, data)")
                        ->type_name("COLUMN");
    // The edges stay as text here; cut_windows later reads each one as a number or a time and
    // checks that they ascend.
    auto* o_bins = app.add_option("--bins", windows.bins,
                                  "with --split-by: window edges, ascending (a bin runs from an edge up to the next; "
                                  "the last includes its upper edge), e.g. --bins 0,20,40,60")
                       ->delimiter(',')
                       ->type_name("EDGES")
                       ->needs(o_split);
    // --windows accepts 1 to 100000 and cannot be combined with --bins.
    auto* o_windows = app.add_option("--windows", windows.windows,
                                     "with --split-by: this many windows of equal numbers of data, the data sorted "
                                     "by the column")
                          ->type_name("N")
                          ->check(CLI::Range(1, 100000))
                          ->needs(o_split)
                          ->excludes(o_bins);
    // --overlap is only accepted together with --windows; whether the data can fill the windows
    // with that overlap is checked later by cut_windows.
    app.add_option("--overlap", windows.overlap, "with --windows: data shared by neighbouring windows (default 0)")
        ->type_name("M")
        ->check(CLI::Range(0, 1000000))
        ->needs(o_windows);
    // -k has no range check here; a window with fewer data than k gets a warning from
    // convert_windows.
    app.add_option("-k", k, "with --split-by: the subset size written into the list (default 5)")->needs(o_split);
    app.footer(
        "Header names (any case; blanks, '_', '-' and '.' ignored): strike|strike1|str1|np1_strike, "
        "dip|dip1|np1_dip, rake|rake1|np1_rake, and for the second nodal plane strike2|str2|np2_strike, "
        "dip2|np2_dip, rake2|np2_rake (taken where the first plane is empty; beside it, it must be the "
        "first plane's auxiliary plane within 3 degrees, else a warning names the line); "
        "dip_direction|dipdir|dd|dip_azimuth, trend|slip_trend, plunge|slip_plunge, sense|sense_of_slip; "
        "id|event_id|eventid|event|name for identifiers. "
        "Azimuths below 0 or from 360 up are brought into 0 to 360 with one warning.\n"
        "GCMT .ndk (five lines per event, or any file whose third line begins with CENTROID:): each event "
        "is a mechanism of its first nodal plane, named by the event name of its second line.\n"
        "Identifiers: an .fdt or .fmd written from data with identifiers gets OUT.ids.csv beside it "
        "(header line,id; one row per data line; both lines of a mechanism carry its identifier), which "
        "qlv4 reads with the result; a .csv gets an id column.\n"
        ".fdt: one line per plane: dip direction, dip, trend and plunge of the downward slip line and "
        "the sense letter (D or S when the strike-slip part of the rake dominates, else N or R) that "
        "makes the engine rebuild the hanging wall's motion. .fmd: for each mechanism the given plane, "
        "then its auxiliary plane (normal = the given slip, slip = the given normal).\n"
        "A horizontal plane (dip 0) has no strike of its own: it keeps the strike it is given (dip "
        "direction = strike + 90) and the hanging wall moves towards azimuth strike - rake; a "
        "horizontal auxiliary plane takes the azimuth of its slip as strike (rake 0).\n"
        "Exit status: 0 on success; 1 on a bad input, bad --columns or unwritable output (then no output "
        "file is written); 2 when the command line itself is malformed.");
    // CLI11_PARSE returns from main, with CLI11's exit code, on --help, --version or a malformed
    // command line.
    CLI11_PARSE(app, argc, argv);
    // --split-by on its own passes parsing, because it requires neither --bins nor --windows. This
    // check gives it the same status 2 as other command-line errors. windows.windows equal to 0
    // means --windows was not given, since its range starts at 1.
    if (*o_split && windows.bins.empty() && windows.windows == 0) {
        std::cerr << "qlconvert: --split-by needs --bins EDGES or --windows N\n";
        return 2;
    }

    // options passes --columns, --id and --split-by through to the reader unchanged.
    ReadOptions options;
    if (!from.empty()) options.from = parse_convention(from);
    options.columns = columns;
    options.id_column = id_column;
    options.split_column = split_column;
    std::vector<std::string> warnings;
    try {
        // Warnings are printed only after the whole conversion succeeds, or by the ConvertError
        // handler below, never partway through.
        if (*o_split) {
            const SplitResult split = convert_windows(in_path, out_path, options, windows, k, warnings);
            for (const auto& w : warnings) std::cerr << "qlconvert: warning: " << w << "\n";
            std::string ext = std::filesystem::path(out_path).extension().string();
            // The extension is lowercased so that OUT.FMD counts mechanisms just like OUT.fmd;
            // this only changes the wording of the report.
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool mechanisms = ext == ".fmd";
            // data_files and data_counts are read at the same index, one entry per window. A count
            // of 1 prints '1 mechanism' for .fmd and '1 datum' otherwise.
            for (std::size_t i = 0; i < split.data_files.size(); ++i)
                std::cout << split.data_files[i] << ": " << split.data_counts[i]
                          << (mechanisms ? (split.data_counts[i] == 1 ? " mechanism" : " mechanisms")
                                         : (split.data_counts[i] == 1 ? " datum" : " data"))
                          << "\n";
            std::cout << split.list_path << ": " << split.data_files.size() << " inversions for qlmain --batch\n";
            std::cout << split.table_path << ": the windows\n";
            // Returning here skips the single-file report below.
            return 0;
        }
        const int lines = convert_file(in_path, out_path, options, warnings);
        for (const auto& w : warnings) std::cerr << "qlconvert: warning: " << w << "\n";
        std::string ext = std::filesystem::path(out_path).extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool csv = ext == ".csv";
        // For example, 1 gives '1 row' or '1 data line', and 3 gives '3 rows' or '3 data lines'.
        std::cout << out_path << ": " << lines << (csv ? " row" : " data line") << (lines == 1 ? "" : "s");
        const std::string ids_path = quillon::identifiers_path(out_path);
        // The identifiers file is mentioned only when it exists on disk after the conversion; a
        // .csv is never checked for one.
        if (!csv && std::filesystem::exists(ids_path)) std::cout << "; identifiers in " << ids_path;
        std::cout << "\n";
    } catch (const ConvertError& e) {
        for (const auto& w : warnings) std::cerr << "qlconvert: warning: " << w << "\n";
        std::cerr << "qlconvert: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "qlconvert: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
