option(TALVO_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

# Flags are set per target through this helper, never globally.
function(talvo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TALVO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TALVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
