# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DINPUT=remote.html -DOUTPUT=RemotePageHtml.h -P EmbedPage.cmake
# Writes the page's bytes as a char array, which no quote, backslash or length
# of the page can break the way a string literal could.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x..',){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Written by EmbedPage.cmake from remote.html; edit that file.\n"
  "#pragma once\n\n"
  "namespace kalivue {\n\n"
  "inline constexpr char kRemotePageBytes[] = {\n${bytes}};\n\n"
  "}  // namespace kalivue\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
