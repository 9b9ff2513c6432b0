# Writes the header of the player's version: the project's version (from the top CMakeLists) and,
# in a checkout, the commit it was built from, with "+changes" when the tree differs from it. Run
# at every build; the header is rewritten only when its text changes, so an unchanged tree
# recompiles nothing.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUTPUT=<header> -P WriteShellVersion.cmake
set(commit "")
find_program(git_program git)
if(git_program AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND ${git_program} -C "${SOURCE}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND ${git_program} -C "${SOURCE}" diff --quiet HEAD --
      RESULT_VARIABLE changed OUTPUT_QUIET ERROR_QUIET)
    if(changed EQUAL 1)
      string(APPEND commit "+changes")
    endif()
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
