# SPDX-License-Identifier: MIT
# thermo_plain_text(FROM TO [MAP link=file]...): writes the Markdown file
# FROM as plain text TO, with Windows line ends, for a package where nothing
# renders Markdown (the Windows zip): a link becomes its text, followed by
# the file it names in the package ("the adapter guide (ADAPTER.txt)") when
# MAP gives one (the file alone when the text is its name or the link's), or
# by nothing when the package has no such file; a picture
# becomes a line that names its file; code is quoted ("--check") and the
# emphasis marks go;
# a heading is underlined. Written as thermo_windows_text writes.
function(thermo_plain_text from to)
  cmake_parse_arguments(T "" "" "MAP" ${ARGN})
  file(READ ${from} text)
  # Pictures, then links: the ones MAP names, then the others.
  foreach(pair IN LISTS T_MAP)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 link)
    list(GET pair 1 file)
    string(REGEX REPLACE "!\\[([^]]*)\\]\\(${link}\\)" "[Picture: \\1, in ${file}]" text "${text}")
    string(REPLACE "[${file}](${link})" "${file}" text "${text}")
    string(REPLACE "[${link}](${link})" "${file}" text "${text}")
    string(REGEX REPLACE "\\[([^]]*)\\]\\(${link}\\)" "\\1 (${file})" text "${text}")
  endforeach()
  string(REGEX REPLACE "!\\[([^]]*)\\]\\([^)]*\\)" "[Picture: \\1]" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
  string(REPLACE "`" "\"" text "${text}")
  string(REPLACE "**" "" text "${text}")
  # Headings: the line, then a rule as long as it. Semicolons and brackets,
  # which a CMake list would take for its own, are set aside meanwhile.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(out "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(#+) (.*)$")
      set(title "${CMAKE_MATCH_2}")
      string(LENGTH "${CMAKE_MATCH_1}" level)
      string(LENGTH "${title}" width)
      set(mark "-")
      if(level EQUAL 1)
        set(mark "=")
      endif()
      string(REPEAT "${mark}" ${width} rule)
      string(APPEND out "${title}\r\n${rule}\r\n")
    else()
      string(APPEND out "${line}\r\n")
    endif()
  endforeach()
  string(REPLACE "${semicolon}" ";" out "${out}")
  string(REPLACE "${open}" "[" out "${out}")
  string(REPLACE "${close}" "]" out "${out}")
  string(REGEX REPLACE "\r\n$" "" out "${out}")
  thermo_write_windows_text(${to} "${out}")
endfunction()

# thermo_windows_text(FROM TO): the plain text file FROM (UTF-8, LF line
# ends) as TO, with Windows line ends and a byte order mark.
function(thermo_windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  thermo_write_windows_text(${to} "${text}")
endfunction()

# thermo_write_windows_text(TO TEXT): TEXT (its line ends already Windows')
# into TO after UTF-8's byte order mark, which tells an older Notepad the
# encoding ("°C", not "Â°C").
function(thermo_write_windows_text to text)
  string(ASCII 239 187 191 bom)
  file(WRITE ${to} "${bom}${text}")
endfunction()
