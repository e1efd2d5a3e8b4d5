// GCMT moment-tensor catalogues in the ".ndk" format: five lines per event. The
// second line begins with the event's name (columns 1-16); the fifth ends with
// the strike, dip and rake of the best double couple's two nodal planes
// (columns 58-80). Each event becomes one mechanism of the first nodal plane,
// named by the event; the second plane checks it (see kNodalPlaneTolerance).
#pragma once

#include <string>

#include "tools/catalogue.h"

namespace quillon::tools {

// Whether `text` reads as an .ndk file: its third line that is not blank
// begins with "CENTROID:".
bool looks_like_ndk(const std::string& text);

// Parses a whole .ndk text; `name` is the file name used in messages. Throws
// ConvertError on the first malformed event, naming its line.
Catalogue read_ndk(const std::string& name, const std::string& text);

}  // namespace quillon::tools
