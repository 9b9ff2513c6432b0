# Writes the scripting class proxies and one start-up initializer per module assembly from the
# proxy table. Runs at configure time; the table is a configure dependency, so editing it
# regenerates during the next build.
function(zelko_generate_scripting_class_proxies table output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines)
  set(entries "")
  set(modules "")
  set(assembly "")
  set(first 0)
  set(index 0)
  set(moduleIndex 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^\\[([A-Za-z0-9_.]+)\\]$")
      if(NOT assembly STREQUAL "")
        math(EXPR count "${index} - ${first}")
        string(APPEND modules "ScriptingClassProxyModule s_Module${moduleIndex}(&s_Proxies[${first}], ${count}); // ${assembly}\n")
        math(EXPR moduleIndex "${moduleIndex} + 1")
      endif()
      set(assembly "${CMAKE_MATCH_1}")
      set(first ${index})
      continue()
    endif()
    if(assembly STREQUAL "" OR NOT line MATCHES "^([A-Za-z0-9_.]+) ([A-Za-z0-9_]+)( ([A-Za-z0-9_]+))?$")
      message(FATAL_ERROR "${table}: malformed proxy line \"${line}\"")
    endif()
    set(namespaze "${CMAKE_MATCH_1}")
    set(klass "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_4)
      set(field "\"${CMAKE_MATCH_4}\"")
    else()
      set(field "nullptr")
    endif()
    string(REPLACE "." "::" scope "${namespaze}")
    string(APPEND entries "    {\"${assembly}\", \"${namespaze}\", \"${klass}\", \"::Scripting::${scope}::${klass}Proxy\", ${field}, &Lookup<${index}>, &Reset<${index}>, nullptr, ScriptingGCHandle(), nullptr, -1, {}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  if(NOT assembly STREQUAL "")
    math(EXPR count "${index} - ${first}")
    string(APPEND modules "ScriptingClassProxyModule s_Module${moduleIndex}(&s_Proxies[${first}], ${count}); // ${assembly}\n")
  endif()

  file(GENERATE OUTPUT ${output} CONTENT "// Generated from ScriptingClassProxies.txt by GenerateScriptingClassProxies.cmake: edit the table.
#include \"Runtime/Scripting/ScriptingClassProxy.h\"

namespace
{
template<int N> void Lookup();
template<int N> void Reset();

ScriptingClassProxy s_Proxies[${index}] = {
${entries}};

template<int N> void Lookup() { s_Proxies[N].Lookup(); }
template<int N> void Reset() { s_Proxies[N].Reset(); }

// After the table: the initializers empty and link proxies that are already constructed.
${modules}}

size_t GetScriptingClassProxyTableSize()
{
    return ${index};
}

const ScriptingClassProxy& GetScriptingClassProxy(size_t index)
{
    return s_Proxies[index];
}
")
endfunction()
