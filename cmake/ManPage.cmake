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

# The help keeps its own layout (a preformatted block), with its long lines wrapped
# at 78 columns: a continuation is indented like the line's text, and an option's
# description continues under the description's column.
function(wrapped_text text out)
  set(result "")
  string(APPEND text "\n")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${text}" ${next} -1 text)
    string(LENGTH "${line}" length)
    if(length LESS_EQUAL 78)
      string(APPEND result "${line}\n")
      continue()
    endif()
    # The head kept as it is: the leading blanks, or on an option line everything
    # up to where its description starts (after the first run of blanks).
    set(indent 0)
    if(line MATCHES "^( +)")
      string(LENGTH "${CMAKE_MATCH_1}" indent)
    endif()
    if(line MATCHES "^  -")
      string(SUBSTRING "${line}" 3 -1 rest)
      string(FIND "${rest}" "  " gap)
      if(gap GREATER -1)
        math(EXPR from "3 + ${gap}")
        string(SUBSTRING "${line}" ${from} -1 tail)
        if(tail MATCHES "^( +)")
          string(LENGTH "${CMAKE_MATCH_1}" blanks)
          math(EXPR indent "${from} + ${blanks}")
        endif()
      endif()
    endif()
    string(SUBSTRING "${line}" 0 ${indent} current)
    string(SUBSTRING "${line}" ${indent} -1 body)
    string(REPEAT " " ${indent} continuation)
    # Characters that CMake's lists would take for their own are set aside while
    # the words are a list.
    string(REPLACE ";" "<semicolon>" body "${body}")
    string(REPLACE "[" "<open>" body "${body}")
    string(REPLACE "]" "<close>" body "${body}")
    string(REGEX MATCHALL "[^ ]+" words "${body}")
    set(empty TRUE)
    foreach(word IN LISTS words)
      string(REPLACE "<semicolon>" ";" word "${word}")
      string(REPLACE "<open>" "[" word "${word}")
      string(REPLACE "<close>" "]" word "${word}")
      string(LENGTH "${current} ${word}" width)
      if(empty)
        string(APPEND current "${word}")
      elseif(width GREATER 78)
        string(APPEND result "${current}\n")
        set(current "${continuation}${word}")
      else()
        string(APPEND current " ${word}")
      endif()
      set(empty FALSE)
    endforeach()
    string(APPEND result "${current}\n")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

wrapped_text("${help}" help)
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
