# cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=v -DDOCDIR=dir -DOUTPUT=page.1.gz -P ManPage.cmake
# Writes a man page (section 1) from the program's --help: NAME from the
# summary, DESCRIPTION the help text as the program prints it, SEE ALSO the
# manuals. The page is gzip-compressed.
foreach(var PROGRAM NAME SUMMARY VERSION DOCDIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake needs -D${var}=...")
  endif()
endforeach()

# The viewer's help needs no display; it is kept from looking for one.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${NAME} --help failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version_line RESULT_VARIABLE status)
string(STRIP "${version_line}" version_line)
if(NOT status EQUAL 0 OR NOT version_line MATCHES "${VERSION}")
  message(FATAL_ERROR "${NAME} --version printed '${version_line}', not the project's version ${VERSION}")
endif()

# roff: a backslash is written \e; a line starting with '.' or '\'' would be a
# request, so it is preceded by \&.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff_text("${help}" help_roff)
roff_text("${SUMMARY}" summary_roff)
string(TOUPPER "${NAME}" upper)
set(page ".TH ${upper} 1 \"\" \"Quillon ${VERSION}\" \"Quillon\"
.SH NAME
${NAME} \\- ${summary_roff}
.SH DESCRIPTION
The text that
.B ${NAME} \\-\\-help
prints:
.PP
.nf
${help_roff}
.fi
.SH VERSION
${version_line}
.SH SEE ALSO
The user manual, in English and in Japanese:
.I man_e.pdf
and
.I man_j.pdf
in the folder
.I ${DOCDIR}
of the installation
.RI ( /usr/${DOCDIR}
for the Debian package).
")
get_filename_component(dir "${OUTPUT}" DIRECTORY)
get_filename_component(plain "${OUTPUT}" NAME_WLE)
file(WRITE "${dir}/${plain}" "${page}")
# -n: no name or time stamp in the archive, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${dir}/${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of ${dir}/${plain} failed")
endif()
