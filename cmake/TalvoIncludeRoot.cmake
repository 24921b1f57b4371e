# Each library compiles against an include root of its own that holds only
# itself, and finds the layers below it through its link dependencies, so an
# include that reaches up a layer ("app/core/X.h" from png/) does not compile.
#
#   talvo_include_root(<target> <PUBLIC|PRIVATE> <folder>)
#
# creates <build>/include/<target>/<folder> as a symbolic link to the source
# folder (the whole folder, subfolders included) and puts
# <build>/include/<target> on the target's include path with the given scope.
function(talvo_include_root target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # A build folder first configured with another layout may hold a link where
  # a folder now belongs (include/<target>/app linking the sources' app/):
  # remove that link rather than make folders and links through it, inside
  # the sources.
  string(REPLACE "/" ";" steps ${folder})
  list(POP_BACK steps)
  set(step_path ${root})
  foreach(step IN LISTS steps)
    set(step_path ${step_path}/${step})
    if(IS_SYMLINK ${step_path})
      file(REMOVE ${step_path})
    endif()
  endforeach()
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
