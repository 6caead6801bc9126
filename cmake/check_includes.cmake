# The layer check. Fails when a source file under src/ crosses the layers:
# - a folder includes a header of a folder it may not see (LAYERS below);
# - the folders, as their includes link them, form a cycle;
# - the rules or the printed pages read the clock, a file or the database;
# - a window (src/views, src/app) opens a connection of its own.
# Run as: cmake -DSOURCE_DIR=<src> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Every arrow runs down. A unit is a folder under src/, or one area of
# screens under src/views/; each may include itself and the units it names.
# "views/*" stands for every area of screens but views/base, and "SELF" for
# the area itself: an area reaches another one through AppContext only.
#   core      values, records and the data store's errors: nothing of ours
#   utils     constants, formatting, the clock, CSV, JSON and xlsx readers
#   database  the data store
#   rules     the screens' pure rules
#   printing  the printed pages, pure functions
#   views     the shared widgets (views/base) and one area per screen family
#   app       start-up, login, the main window and its parts
set(LAYERS
    "core:"
    "utils:core"
    "database:core,utils"
    "rules:core,utils"
    "printing:core,utils,rules"
    "views/base:core,utils,database,rules,printing"
    "views/*:core,utils,database,rules,printing,views/base"
    "app:core,utils,database,rules,printing,views,app")

set(violations "")

# The unit of a path relative to src/ ("views/patients/x.h" -> views/patients),
# empty when the path names none of ours.
function(unit_of path out)
    string(REGEX MATCH "^[a-z_]+/" top "${path}")
    string(REGEX REPLACE "/$" "" top "${top}")
    if(top STREQUAL "views")
        string(REGEX MATCH "^views/[a-z_]+/" area "${path}")
        string(REGEX REPLACE "/$" "" area "${area}")
        set(top "${area}")
    endif()
    set(${out} "${top}" PARENT_SCOPE)
endfunction()

# The units that unit may include, itself included.
function(allowed_of unit out)
    set(key "${unit}")
    if(unit MATCHES "^views/" AND NOT unit STREQUAL "views/base")
        set(key "views/*")
    endif()
    set(allowed "${unit}")
    foreach(rule IN LISTS LAYERS)
        string(REPLACE ":" ";" parts "${rule}")
        list(GET parts 0 name)
        if(name STREQUAL key)
            list(LENGTH parts n)
            if(n GREATER 1)
                list(GET parts 1 below)
                string(REPLACE "," ";" below "${below}")
                list(APPEND allowed ${below})
            endif()
        endif()
    endforeach()
    set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

set(known_units core utils database rules printing app)
file(GLOB areas LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/views/*")
foreach(area IN LISTS areas)
    if(IS_DIRECTORY "${SOURCE_DIR}/${area}")
        list(APPEND known_units "${area}")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(units "")
foreach(shown IN LISTS sources)
    unit_of("${shown}" unit)
    if(unit STREQUAL "")
        continue()
    endif()
    list(APPEND units "${unit}")
    allowed_of("${unit}" allowed)
    file(STRINGS "${SOURCE_DIR}/${shown}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        unit_of("${header}" target)
        # views/ alone stands for all of it in the table (the shell's line).
        set(target_key "${target}")
        if(target MATCHES "^views/")
            set(target_key "views")
        endif()
        list(FIND known_units "${target}" known)
        if(known EQUAL -1)
            continue()
        endif()
        list(FIND allowed "${target}" ok)
        list(FIND allowed "${target_key}" ok_views)
        if(ok EQUAL -1 AND ok_views EQUAL -1)
            string(APPEND violations "  src/${shown} includes ${header}, which ${unit} may not see\n")
        endif()
        if(NOT target STREQUAL unit)
            string(MAKE_C_IDENTIFIER "${unit}" from)
            list(APPEND "edges_${from}" "${target}")
        endif()
    endforeach()
endforeach()

# A cycle between units, whatever the table allows: a unit is in one when
# the includes lead from it back to it.
list(REMOVE_DUPLICATES units)
foreach(unit IN LISTS units)
    string(MAKE_C_IDENTIFIER "${unit}" from)
    set(reached "")
    set(frontier ${edges_${from}})
    while(frontier)
        list(POP_FRONT frontier next)
        list(FIND reached "${next}" seen)
        if(NOT seen EQUAL -1)
            continue()
        endif()
        list(APPEND reached "${next}")
        string(MAKE_C_IDENTIFIER "${next}" id)
        list(APPEND frontier ${edges_${id}})
    endwhile()
    list(FIND reached "${unit}" back)
    if(NOT back EQUAL -1)
        # Name the units it includes on the way back.
        set(into "")
        set(targets ${edges_${from}})
        list(REMOVE_DUPLICATES targets)
        foreach(target IN LISTS targets)
            string(MAKE_C_IDENTIFIER "${target}" id)
            set(on_way FALSE)
            if(target STREQUAL unit)
                set(on_way TRUE)
            endif()
            set(walk ${edges_${id}})
            set(walked "")
            while(walk AND NOT on_way)
                list(POP_FRONT walk next)
                if(next STREQUAL unit)
                    set(on_way TRUE)
                endif()
                list(FIND walked "${next}" seen)
                if(seen EQUAL -1)
                    list(APPEND walked "${next}")
                    string(MAKE_C_IDENTIFIER "${next}" nid)
                    list(APPEND walk ${edges_${nid}})
                endif()
            endwhile()
            if(on_way)
                list(APPEND into "${target}")
            endif()
        endforeach()
        string(REPLACE ";" ", " into "${into}")
        string(APPEND violations "  src/${unit} is in a cycle: it includes ${into}\n")
    endif()
endforeach()

# The rules and the printed pages are pure: the same arguments always give
# the same result. They read no clock (today's date is an argument), no file
# (the stationery comes as bytes) and no database (records and suggestions
# come as values, the types of core/). Per folder: the headers its files may
# not include (a name ending in "/" is a whole folder, another name the
# header itself, also as <QtCore/name>) and the texts its code may not hold
# (comments aside).
set(PURE_FOLDERS rules printing)
set(PURE_FORBIDDEN_HEADERS
    utils/clock.h database/ sqlite3.h
    QFile QDir QFileInfo QSaveFile QTemporaryFile QImageReader QStandardPaths QProcess QSettings)
set(PURE_FORBIDDEN_TEXTS
    utils::now utils::today QDateTime::current QDate::currentDate QTime::currentTime)

foreach(folder IN LISTS PURE_FOLDERS)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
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

# No window opens a connection of its own: every statement is a data-store
# function.
file(GLOB_RECURSE screen_files "${SOURCE_DIR}/views/*.h" "${SOURCE_DIR}/views/*.cpp" "${SOURCE_DIR}/app/*.h"
    "${SOURCE_DIR}/app/*.cpp")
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
