# Fails when a source file includes a header its folder may not see:
# screens never reach into the shell (src/app/), and the core library's
# folders never reach into the windows (src/app/, src/views/). Screens
# never open a connection either: they call the data store's functions.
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

# The rules and the printed pages are pure: the same arguments always give
# the same result. They read no clock (today's date is an argument), no file
# (the stationery comes as bytes) and no database (records and suggestions
# come as values). Per folder: the headers its files may not include (a name
# ending in "/" is a whole folder, another name the header itself, also as
# <QtCore/name>), those that stay allowed inside a forbidden folder (plain
# values and errors), and the texts its code may not hold (comments aside).
set(PURE_FOLDERS rules printing)
set(PURE_FORBIDDEN_HEADERS
    utils/clock.h database/ sqlite3.h
    QFile QDir QFileInfo QSaveFile QTemporaryFile QImageReader QStandardPaths QProcess QSettings)
set(PURE_ALLOWED_HEADERS database/record.h database/error.h)
set(PURE_FORBIDDEN_TEXTS
    utils::now utils::today QDateTime::current QDate::currentDate QTime::currentTime)

foreach(folder IN LISTS PURE_FOLDERS)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
            list(FIND PURE_ALLOWED_HEADERS "${header}" allowed)
            if(NOT allowed EQUAL -1)
                continue()
            endif()
            foreach(forbidden IN LISTS PURE_FORBIDDEN_HEADERS)
                string(FIND "${header}" "${forbidden}" at)
                if((forbidden MATCHES "/$" AND at EQUAL 0) OR header STREQUAL forbidden
                   OR header MATCHES "/${forbidden}$")
                    string(APPEND violations "  src/${shown} includes ${header}, which pure code may not\n")
                endif()
            endforeach()
        endforeach()
        file(READ "${file}" code)
        string(REGEX REPLACE "//[^\n]*" "" code "${code}")
        foreach(text IN LISTS PURE_FORBIDDEN_TEXTS)
            string(FIND "${code}" "${text}" at)
            if(NOT at EQUAL -1)
                string(APPEND violations "  src/${shown} calls ${text}, which pure code may not\n")
            endif()
        endforeach()
    endforeach()
endforeach()

# No screen opens a connection of its own: every statement is a data-store
# function.
file(GLOB_RECURSE screen_files "${SOURCE_DIR}/views/*.h" "${SOURCE_DIR}/views/*.cpp")
foreach(file IN LISTS screen_files)
    file(STRINGS "${file}" uses REGEX
        "^[ \t]*#[ \t]*include[ \t]*[\"<]database/connection\\.h[\">]|db::Connection([^A-Za-z0-9_]|$)")
    foreach(line IN LISTS uses)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(STRIP "${line}" line)
        string(APPEND violations "  src/${shown} opens a connection: ${line}\n")
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "Layers crossed:\n${violations}")
endif()
