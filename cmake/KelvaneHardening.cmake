# Hardening of every program and library the build makes, as Debian builds its packages:
# fortified C library calls, stack protector, position-independent executable, and a
# relocation table made read-only before the program runs (-z relro -z now).
# Unix only: MinGW would need its separate stack-protector library for the same flags.
# The sanitizer build leaves it out: AddressSanitizer does the checking there, and
# fortified calls would hide errors from it.
if(UNIX AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT KELVANE_SANITIZE)
    # The fortified calls only work with optimisation; unoptimised builds would only warn.
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>
                        -fstack-protector-strong)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        add_link_options(LINKER:-z,relro LINKER:-z,now)
    endif()
endif()
