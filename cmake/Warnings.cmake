# Warnings for our own targets.
function(solvaren_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
