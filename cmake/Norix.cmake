# What the program's own CMake files share: the version and the warnings and sanitizers for our own
# code. Included by the program's project and by the fuzz harnesses' project.
set(NORIX_VERSION 1.0.0)

option(NORIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Warnings for our own code only.
function(norix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(NORIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
