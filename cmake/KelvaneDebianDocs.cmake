# What a Debian package keeps in /usr/share/doc/kelvane and /usr/share/man: the copyright
# file in Debian's machine-readable form, the changelog and the manual page, the last two
# compressed with gzip -9n (no name or time stamp in the file, so every build gives the
# same bytes). Used by KelvanePackaging.cmake on Linux and the BSDs.
set(kelvane_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvane)
set(kelvane_docs_out ${PROJECT_BINARY_DIR}/debian-docs)

# The copyright file: the Files paragraphs of .reuse/dep5, which the reuse tool checks the
# tree against, and the licences they name, whose full texts Debian keeps in common-licenses.
file(READ ${PROJECT_SOURCE_DIR}/.reuse/dep5 dep5)
string(FIND "${dep5}" "\n\nFiles:" files_start)
string(SUBSTRING "${dep5}" ${files_start} -1 KELVANE_DEP5_FILES)
string(STRIP "${KELVANE_DEP5_FILES}" KELVANE_DEP5_FILES)
file(CONFIGURE OUTPUT ${kelvane_docs_out}/copyright @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kelvane
Upstream-Contact: Kelvane <@KELVANE_MAIL_ADDRESS@>
Source: @KELVANE_HOMEPAGE_URL@

@KELVANE_DEP5_FILES@

License: GPL-3.0-or-later
 This program is free software: you can redistribute it and/or modify it
 under the terms of the GNU General Public License as published by the Free
 Software Foundation, either version 3 of the License, or (at your option)
 any later version.
 .
 This program is distributed in the hope that it will be useful, but WITHOUT
 ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS
 FOR A PARTICULAR PURPOSE. See the GNU General Public License for more
 details.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in "/usr/share/common-licenses/GPL-3".

License: CC0-1.0
 To the extent possible under law, the authors have dedicated all copyright
 and related and neighboring rights to this work to the public domain
 worldwide. This work is distributed without any warranty.
 .
 On Debian systems, the complete text of the Creative Commons CC0 1.0
 Universal Public Domain Dedication can be found in
 "/usr/share/common-licenses/CC0-1.0".

License: MIT
 Permission is hereby granted, free of charge, to any person obtaining a
 copy of this software and associated documentation files (the "Software"),
 to deal in the Software without restriction, including without limitation
 the rights to use, copy, modify, merge, publish, distribute, sublicense,
 and/or sell copies of the Software, and to permit persons to whom the
 Software is furnished to do so, subject to the following conditions:
 .
 The above copyright notice and this permission notice shall be included in
 all copies or substantial portions of the Software.
 .
 THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
 IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
 FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
 AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
 LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
 FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
 DEALINGS IN THE SOFTWARE.
]])

# The changelog of this native package, newest release first, in Debian's format.
file(CONFIGURE OUTPUT ${kelvane_docs_out}/changelog @ONLY CONTENT [[
kelvane (@PROJECT_VERSION@) unstable; urgency=medium

  * First release as a package: the game in /usr/games with its manual page,
    its icons from 16 to 256 pixels and a scalable one, and AppStream
    metadata for software centres.
  * --help and --version on the command line; unknown options are refused.
  * Licensed under GPL-3.0-or-later; the art and the AppStream metadata under
    CC0-1.0.

 -- Kelvane <@KELVANE_MAIL_ADDRESS@>  @KELVANE_RELEASE_CHANGELOG_DATE@
]])

# kelvane_filter(<output> <tool> <flags> <input> [<option>...]): output is what tool writes for
# input; options go to KelvaneFilter.cmake as they are (-DROFF_PREPROCESSORS=t).
function(kelvane_filter output tool flags input)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} -DFLAGS=${flags} -DINPUT=${input} -DOUTPUT=${output}
                -DSOURCE_DATE_EPOCH=${KELVANE_RELEASE_EPOCH} ${ARGN} -P ${PROJECT_SOURCE_DIR}/cmake/KelvaneFilter.cmake
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/KelvaneFilter.cmake
        VERBATIM)
endfunction()

find_program(KELVANE_GZIP gzip)
find_program(KELVANE_SCDOC scdoc)
install(FILES ${kelvane_docs_out}/copyright DESTINATION ${kelvane_docdir})
if(KELVANE_GZIP)
    kelvane_filter(${kelvane_docs_out}/changelog.gz ${KELVANE_GZIP} -9n ${kelvane_docs_out}/changelog)
    set(docs ${kelvane_docs_out}/changelog.gz)
    install(FILES ${kelvane_docs_out}/changelog.gz DESTINATION ${kelvane_docdir})
    if(KELVANE_SCDOC)
        # The manual page's source names the version and the home page of this build.
        configure_file(${PROJECT_SOURCE_DIR}/docs/kelvane.6.scd ${kelvane_docs_out}/kelvane.6.scd @ONLY)
        # The page has tables, which man draws only when told to run tbl.
        kelvane_filter(${kelvane_docs_out}/kelvane.6 ${KELVANE_SCDOC} "" ${kelvane_docs_out}/kelvane.6.scd
                       -DROFF_PREPROCESSORS=t)
        kelvane_filter(${kelvane_docs_out}/kelvane.6.gz ${KELVANE_GZIP} -9n ${kelvane_docs_out}/kelvane.6)
        list(APPEND docs ${kelvane_docs_out}/kelvane.6.gz)
        install(FILES ${kelvane_docs_out}/kelvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    else()
        message(WARNING "scdoc is not installed: the manual page is not built (apt install scdoc)")
    endif()
    add_custom_target(kelvane_docs ALL DEPENDS ${docs})
else()
    message(WARNING "gzip is not installed: the changelog and the manual page are not built")
endif()
