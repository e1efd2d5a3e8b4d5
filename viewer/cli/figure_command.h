// qlv4 --figure RESULT OUT [--panels nets,data,mohr,table] [--size a4|letter|WxHmm]
//      [--equal-angle] [--density] [--tld] [--stress "AZ1 PL1 AZ3 PL3 PHI"]
//      [--ef N] [--df N] [--sr LO HI] [--head-only] [--small-head] [--palette FILE.pal]
//      [--resamples N] [--seed S] [--home DIR]
// A print figure of a result (figure_page.h) written by OUT's extension as PDF, SVG or
// PNG (300 dpi), without a display; the stress solutions are computed with progress on
// the error stream when the panels need them.
#pragma once

#include <cstdio>
#include <ostream>

namespace quillon::viewer {

// True when the arguments hold --figure.
bool isFigureMode(int argc, char** argv);

// Runs the mode; returns the exit status (0 success, 1 a failure, 2 malformed
// arguments).  Messages go to `out` and `err`, progress to `progressStream` (none when
// null).
int runFigureCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                     std::FILE* progressStream = stderr);

}  // namespace quillon::viewer
