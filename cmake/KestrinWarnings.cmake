# Warnings are errors on every target of ours; third-party headers come in as SYSTEM includes.
function(kestrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wpedantic -Wnon-virtual-dtor)
endfunction()
