# The Windows release beside the zip and the installer (cmake -P, from the windows_release
# target): a source archive with the exact Debian source of the Qt the game was built with, the
# script and configure line that built it (Qt's source/BUILD.txt and qt-for-windows.sh) and the
# MinGW-w64 packages the program was built and linked with; then SHA-256 sums of the three.
# A release without Qt's source is refused: the LGPL asks for the source beside its libraries.
#   -DQT=<Qt prefix> -DBUILD=<build folder> -DNAME=<packages' name> -DSOURCE=<project source>
#   -DMINGW=<file naming the MinGW-w64 versions>
set(source "${QT}/source")
file(GLOB dsc "${source}/*.dsc")
foreach(needed BUILD.txt qt-for-windows.sh)
    if(NOT EXISTS "${source}/${needed}")
        set(dsc "")
    endif()
endforeach()
if(NOT dsc)
    message(FATAL_ERROR "The Qt in ${QT} keeps no source/ with its .dsc, its tarballs, BUILD.txt and "
                        "qt-for-windows.sh: Qt's libraries are not released without the source they were "
                        "built from. Build Qt again with tools/qt-for-windows.sh.")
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
file(REMOVE_RECURSE "${BUILD}/release-source")
file(MAKE_DIRECTORY "${stage}/qt")
file(COPY ${dsc} ${files} "${source}/BUILD.txt" "${source}/qt-for-windows.sh" DESTINATION "${stage}/qt")
file(COPY "${MINGW}" DESTINATION "${stage}")
# The game's own source, as committed.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" archive --format=tar.gz --prefix=kelvane/
                            -o "${stage}/kelvane.tar.gz" HEAD COMMAND_ERROR_IS_FATAL ANY)
endif()
set(archive "${NAME}-source.tar.xz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cJf "${BUILD}/${archive}" "${NAME}-source"
                WORKING_DIRECTORY "${BUILD}/release-source" COMMAND_ERROR_IS_FATAL ANY)

set(sums "")
foreach(file "${NAME}.zip" "${NAME}.exe" "${archive}")
    if(NOT EXISTS "${BUILD}/${file}")
        message(FATAL_ERROR "No ${BUILD}/${file} to publish")
    endif()
    file(SHA256 "${BUILD}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${BUILD}/SHA256SUMS" "${sums}")
message(STATUS "Release: ${NAME}.zip, ${NAME}.exe, ${archive} and SHA256SUMS in ${BUILD}")
