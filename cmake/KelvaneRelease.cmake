# A release's source archive (cmake -P, through the platform's own cmake/Kelvane<Platform>Release.cmake):
# the exact Debian source of the Qt the game was built with, the scripts and configure line that
# built it (Qt's source/BUILD.txt and KELVANE_QT_SCRIPTS), the platform's extras (the tools the
# program was built with) and the game's own source; then SHA-256 sums of the archive and of what
# the platform publishes beside it. A release without Qt's source is refused: the LGPL asks for the
# source beside its libraries.
#   -DQT=<Qt prefix> -DBUILD=<release folder> -DNAME=<packages' name> -DSOURCE=<project source>
# and, set by the platform's script:
#   KELVANE_QT_SCRIPTS  the scripts in Qt's source/ that built it, the first the one to run
#   KELVANE_EXTRAS      files put at the top of the archive
#   KELVANE_PUBLISHED   files in BUILD published beside the archive, summed with it
set(source "${QT}/source")
file(GLOB dsc "${source}/*.dsc")
list(GET KELVANE_QT_SCRIPTS 0 builder)
string(REPLACE ";" ", " scripts_named "${KELVANE_QT_SCRIPTS}")
foreach(needed BUILD.txt ${KELVANE_QT_SCRIPTS})
    if(NOT EXISTS "${source}/${needed}")
        set(dsc "")
    endif()
endforeach()
if(NOT dsc)
    message(FATAL_ERROR "The Qt in ${QT} keeps no source/ with its .dsc, its tarballs, BUILD.txt and "
                        "${scripts_named}: Qt's libraries are not released without the source they were "
                        "built from. Build Qt again with tools/${builder}.")
endif()
# Every file the .dsc names, with the SHA-256 it states.
set(files)
foreach(description IN LISTS dsc)
    file(STRINGS "${description}" lines)
    set(in_sums FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^Checksums-Sha256:")
            set(in_sums TRUE)
        elseif(in_sums AND line MATCHES "^ ([0-9a-f]+) [0-9]+ (.+)$")
            set(name "${CMAKE_MATCH_2}")
            set(expected "${CMAKE_MATCH_1}")
            if(NOT EXISTS "${source}/${name}")
                message(FATAL_ERROR "${description} names ${name}, which ${source} lacks")
            endif()
            file(SHA256 "${source}/${name}" got)
            if(NOT got STREQUAL expected)
                message(FATAL_ERROR "${source}/${name} is not the file ${description} names (SHA-256 ${got})")
            endif()
            list(APPEND files "${source}/${name}")
        elseif(NOT line MATCHES "^ ")
            set(in_sums FALSE)
        endif()
    endforeach()
endforeach()

set(stage "${BUILD}/release-source/${NAME}-source")
set(scripts ${KELVANE_QT_SCRIPTS})
list(TRANSFORM scripts PREPEND "${source}/")
file(REMOVE_RECURSE "${BUILD}/release-source")
file(MAKE_DIRECTORY "${stage}/qt")
file(COPY ${dsc} ${files} "${source}/BUILD.txt" ${scripts} DESTINATION "${stage}/qt")
if(KELVANE_EXTRAS)
    file(COPY ${KELVANE_EXTRAS} DESTINATION "${stage}")
endif()
# The game's own source, as committed: the GPL asks for it as the LGPL asks for Qt's.
find_package(Git QUIET)
if(NOT GIT_FOUND OR NOT EXISTS "${SOURCE}/.git")
    message(FATAL_ERROR "${SOURCE} is no git checkout (or git is missing): the release carries the game's "
                        "source as committed, from git archive")
endif()
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" archive --format=tar.gz --prefix=kelvane/
                        -o "${stage}/kelvane.tar.gz" HEAD COMMAND_ERROR_IS_FATAL ANY)
set(archive "${NAME}-source.tar.xz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cJf "${BUILD}/${archive}" "${NAME}-source"
                WORKING_DIRECTORY "${BUILD}/release-source" COMMAND_ERROR_IS_FATAL ANY)
# The staged copy is Qt's whole source again: only the archive is kept.
file(REMOVE_RECURSE "${BUILD}/release-source")

set(sums "")
foreach(file ${KELVANE_PUBLISHED} "${archive}")
    if(NOT EXISTS "${BUILD}/${file}")
        message(FATAL_ERROR "No ${BUILD}/${file} to publish")
    endif()
    file(SHA256 "${BUILD}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${BUILD}/SHA256SUMS" "${sums}")
set(published ${KELVANE_PUBLISHED} "${archive}")
string(REPLACE ";" ", " published "${published}")
message(STATUS "Release: ${published} and SHA256SUMS in ${BUILD}")
