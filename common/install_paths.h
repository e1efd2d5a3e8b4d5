// Where the programs find their supplied files. A build stages one runnable
// folder (the programs beside the grids, the score table, pref.txt and the
// manuals); an installed tree keeps the programs in bin/, the data in
// share/quillon/ and the manuals in share/doc/quillon/. The installed folders
// are found relative to the running program, so a tree installed under any
// prefix, or a package unpacked anywhere, finds its own files.
#pragma once

#include <string>

namespace quillon {

// The folder of the running program (from /proc/self/exe), ending with '/';
// "./" when it cannot be told.
std::string program_folder();

// The installed data folder (grids, qln_array.txt, pref.txt) of the running
// program, ending with '/'; empty when that folder does not exist.
std::string installed_data_folder();

// The installed documentation folder (man_e.pdf, man_j.pdf), ending with '/';
// empty when it does not exist.
std::string installed_doc_folder();

}  // namespace quillon
