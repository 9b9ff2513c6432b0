# Writes the source of RegisterAllInternalCalls from the internal-call table. Runs at configure
# time; the table is a configure dependency, so editing it regenerates during the next build.
function(zelko_generate_all_internal_calls table output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines)
  set(names "")
  set(stubs "")
  set(declarations "")
  set(calls "")
  set(pendingFlags "")
  set(index 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_.]+(/[A-Za-z0-9_]+)?)::([A-Za-z0-9_]+)( pending)?$")
      message(FATAL_ERROR "${table}: malformed internal-call line \"${line}\"")
    endif()
    set(klass "${CMAKE_MATCH_1}")
    set(method "${CMAKE_MATCH_3}")
    set(pending "${CMAKE_MATCH_4}")
    string(REPLACE "/" "_" implementation "${klass}")
    string(REGEX REPLACE "^.*\\." "" implementation "${implementation}")
    set(implementation "${implementation}_${method}")
    string(APPEND names "    \"${klass}::${method}\",\n")
    if(pending)
      string(APPEND stubs "[[noreturn]] void ${implementation}() { RaiseNotImplementedInternalCall(kNames[${index}]); }\n")
      string(APPEND calls "    RegisterInternalCall(kNames[${index}], reinterpret_cast<const void*>(&${implementation}));\n")
      string(APPEND pendingFlags "    true,\n")
    else()
      string(APPEND declarations "void Register_${implementation}();\n")
      string(APPEND calls "    Register_${implementation}();\n")
      string(APPEND pendingFlags "    false,\n")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()

  file(GENERATE OUTPUT ${output} CONTENT "// Generated from InternalCallNames.txt by GenerateAllInternalCalls.cmake: edit the table.
#include \"Runtime/Scripting/AllInternalCalls.h\"
#include \"Runtime/Scripting/InternalCallRegistration.h\"
#include \"Runtime/Scripting/ScriptingExceptions.h\"

${declarations}
namespace
{
const char* const kNames[${index}] = {
${names}};
const bool kPending[${index}] = {
${pendingFlags}};

// Stand-ins read no arguments and never return, so any managed signature may call them.
${stubs}}

size_t GetAllInternalCallCount()
{
    return ${index};
}

const char* GetAllInternalCallName(size_t index)
{
    return index < ${index} ? kNames[index] : nullptr;
}

bool IsInternalCallPending(size_t index)
{
    return index < ${index} && kPending[index];
}

void RegisterAllInternalCalls()
{
${calls}}
")
endfunction()
