# quillon_warnings(target): our own code builds with warnings as errors.
# Third-party headers (Qt, GoogleTest) come in as system includes.
function(quillon_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wconversion -Wno-sign-conversion -Werror)
  endif()
endfunction()
