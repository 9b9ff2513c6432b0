# The Data folder's record of what the builder wrote: the SHA-256 of every file in it, one line a
# file, in FOLDER/.written. MODE=write makes the record (after the builder ran); MODE=check, at
# every build, compares the folder with it and, when a file was changed, cut short or removed
# since (or no record exists), runs the builder again (BUILDER ASSETS FOLDER, with ENVIRONMENT)
# and records the new folder. Timestamps alone miss a damaged archive: a truncated file is newer
# than its sources.
#   cmake -DMODE=write|check -DFOLDER=<Data> [-DBUILDER=<program> -DASSETS=<Assets> -DENVIRONMENT=<NAME=value>] -P CheckDataFolder.cmake
cmake_minimum_required(VERSION 3.25)
function(describe_folder result)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
  list(REMOVE_ITEM files ".written")
  list(SORT files)
  set(text "")
  foreach(name IN LISTS files)
    file(SHA256 "${FOLDER}/${name}" digest)
    string(APPEND text "${digest} ${name}\n")
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "write")
  describe_folder(now)
  file(WRITE "${FOLDER}/.written" "${now}")
  return()
endif()

set(recorded "")
if(EXISTS "${FOLDER}/.written")
  file(READ "${FOLDER}/.written" recorded)
endif()
describe_folder(now)
if(recorded STREQUAL "" OR NOT now STREQUAL recorded)
  message(STATUS "The Data folder differs from what the data builder wrote (a file changed, cut short or removed): building it again")
  # The builder trusts its own record of what it made: the files that differ go first, so it
  # makes them again.
  string(REPLACE "\n" ";" recorded_lines "${recorded}")
  string(REPLACE "\n" ";" now_lines "${now}")
  foreach(line IN LISTS now_lines)
    if(NOT line STREQUAL "" AND NOT line IN_LIST recorded_lines)
      string(REGEX REPLACE "^[0-9a-f]+ " "" name "${line}")
      file(REMOVE "${FOLDER}/${name}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} "${BUILDER}" "${ASSETS}" "${FOLDER}" RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${FOLDER}/.written")
    message(FATAL_ERROR "The data builder failed to build ${FOLDER} again")
  endif()
  describe_folder(now)
  file(WRITE "${FOLDER}/.written" "${now}")
endif()
