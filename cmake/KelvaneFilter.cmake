# cmake -DTOOL=<program> [-DFLAGS=<one argument>] -DINPUT=<file> -DOUTPUT=<file>
#       [-DSOURCE_DATE_EPOCH=<seconds>] [-DROFF_PREPROCESSORS=<letters>] -P KelvaneFilter.cmake
# Runs TOOL with INPUT as its standard input and OUTPUT as its standard output, the way a
# shell's "tool < input > output" does, on every generator. SOURCE_DATE_EPOCH, when given,
# is the date the tool writes (scdoc's page date), so the output does not change with the day.
# ROFF_PREPROCESSORS, when given, goes first as a manual page's preprocessor line ('\" t for
# tbl), which scdoc leaves out: without it man may not run tbl, and the tables are not drawn.
if(DEFINED SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} "${SOURCE_DATE_EPOCH}")
endif()
execute_process(COMMAND "${TOOL}" ${FLAGS}
    INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}.part"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${TOOL} ${FLAGS} < ${INPUT} failed: ${status}")
endif()
if(DEFINED ROFF_PREPROCESSORS)
    file(READ "${OUTPUT}.part" page)
    file(WRITE "${OUTPUT}.part" "'\\\" ${ROFF_PREPROCESSORS}\n${page}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
