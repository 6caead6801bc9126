# Runs the layer check on a tree that breaks it and fails unless the check
# refuses exactly what it must: every line of the tree's expected.txt is in
# its report, no line of unexpected.txt is.
# Run as: cmake -DCHECK=<check_includes.cmake> -DFIXTURE=<tree> -P expect_violations.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "The layer check passed a tree that breaks it:\n${output}")
endif()
# The report folds long lines: compare with its blanks run together.
string(REGEX REPLACE "[ \t\r\n]+" " " report "${output}")

file(STRINGS "${FIXTURE}/expected.txt" expected)
foreach(line IN LISTS expected)
    string(FIND "${report}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The layer check missed \"${line}\":\n${output}")
    endif()
endforeach()

file(STRINGS "${FIXTURE}/unexpected.txt" unexpected)
foreach(line IN LISTS unexpected)
    string(FIND "${report}" "${line}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "The layer check refused what it allows (\"${line}\"):\n${output}")
    endif()
endforeach()
