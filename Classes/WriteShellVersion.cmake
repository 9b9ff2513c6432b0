# Writes the header of the player's version: the project's version (from the top CMakeLists) and,
# in a checkout, the commit it was built from (edits since are not marked: each edit would relink
# the player programs). Run at every build; the header is rewritten only when its text changes,
# so a build of the same commit recompiles nothing, and a new commit only the player programs'
# version source.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUTPUT=<header> -P WriteShellVersion.cmake
set(commit "")
find_program(git_program git)
if(git_program AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND ${git_program} -C "${SOURCE}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(commit "")
  endif()
endif()
set(text "// Written by Classes/WriteShellVersion.cmake at build time.\n#define ZELKO_PROJECT_VERSION \"${VERSION}\"\n#define ZELKO_PROJECT_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
