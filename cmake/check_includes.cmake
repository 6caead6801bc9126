# Fails when a source file includes a header its folder may not see:
# screens never reach into the shell (src/app/), and the core library's
# folders never reach into the windows (src/app/, src/views/).
# Run as: cmake -DSOURCE_DIR=<src> -P check_includes.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# folder under src/, then the include prefixes it may not use
set(RULES
    "views:app/"
    "database:app/,views/"
    "utils:app/,views/"
    "rules:app/,views/"
    "printing:app/,views/")

set(violations "")
foreach(rule IN LISTS RULES)
    string(REGEX REPLACE "[:,]" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(SUBLIST parts 1 -1 forbidden)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
            foreach(prefix IN LISTS forbidden)
                string(FIND "${header}" "${prefix}" at)
                if(at EQUAL 0)
                    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
                    string(APPEND violations "  src/${shown} includes ${header}\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Headers included across the layers:\n${violations}")
endif()
