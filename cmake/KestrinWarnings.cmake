# Warnings are errors on every target of ours; third-party headers come in as SYSTEM includes.
function(kestrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wpedantic -Wnon-virtual-dtor)
  # The fuzz build is clang's: its own warnings are shown there but do not stop the fuzzing.
  if(KESTRIN_FUZZ)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
  # GCC 12 reports overlapping copies inside std::string concatenation at -O2 and above that
  # cannot happen (GCC bug 105651); the warning stays on with other compilers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
