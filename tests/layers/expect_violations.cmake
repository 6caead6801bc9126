# Runs the layer check on a tree that breaks every rule of the pure folders
# and fails unless the check refuses exactly those lines.
# Run as: cmake -DCHECK=<check_includes.cmake> -DFIXTURE=<tree> -P expect_violations.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "The layer check passed a tree that breaks it:\n${output}")
endif()

set(expected
    "src/rules/reads_the_world.cpp includes database/patients.h"
    "src/rules/reads_the_world.cpp includes utils/clock.h"
    "src/rules/reads_the_world.cpp includes QFile"
    "src/rules/reads_the_world.cpp includes QtCore/QDir"
    "src/rules/reads_the_world.cpp calls utils::today"
    "src/printing/reads_the_world.h includes QStandardPaths"
    "src/printing/reads_the_world.h includes sqlite3.h"
    "src/printing/reads_the_world.h calls QDateTime::current")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The layer check missed \"${line}\":\n${output}")
    endif()
endforeach()

set(unexpected
    "includes database/record.h" "includes database/error.h" "includes utils/constants.h"
    "includes QDateTime" "calls utils::now")
foreach(line IN LISTS unexpected)
    string(FIND "${output}" "${line}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "The layer check refused what it allows (\"${line}\"):\n${output}")
    endif()
endforeach()
