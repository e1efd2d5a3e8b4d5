// qlv4: the result viewer.  The command-line modes run without any window or display;
// otherwise the windows open.
#include <iostream>
#include <string_view>

#include "common/standard_output.h"
#include "common/version.h"
#include "viewer/cli/cli.h"
#ifdef QUILLON_HAVE_GUI
#include "viewer/cli/figure_command.h"
#include "viewer/windows/data_picture_command.h"
#include "viewer/windows/run_gui.h"
#endif

namespace {

// A command-line mode's product is what it printed: a standard output that could
// not be written (a full disk, a closed file) fails the command.
int finished(int status) {
    if (const auto why = quillon::common::standard_output_failure()) {
        std::cerr << "qlv4: cannot write the standard output (" << *why << ")\n";
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillon::viewer;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--version") {
            std::cout << quillon::version_line("qlv4") << '\n';
            return 0;
        }
#ifdef QUILLON_HAVE_GUI
    if (dataPictureMode(argc, argv) != 0) return finished(runDataPictureCommand(argc, argv));
    if (isFigureMode(argc, argv)) return finished(runFigureCommand(argc, argv, std::cout, std::cerr));
    if (isExportMode(argc, argv)) return finished(runExport(argc, argv));
#endif
    if (isCommandLineMode(argc, argv))
        return finished(runCommandLine(argc, argv, std::cout, std::cerr, programDirectory()));
#ifdef QUILLON_HAVE_GUI
    return runGui(argc, argv);
#else
    std::cout << "qlv4: this build has no windows; qlv4 --help lists the command line.\n";
    return 0;
#endif
}
