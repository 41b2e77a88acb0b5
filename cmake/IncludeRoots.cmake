# Each library sees the headers of the libraries it links, and no others.
#
# A library's folder is linked into an include root of its own in the build
# tree, which only the library and its dependents get on their include path.
# So `#include "linux/ui/find_bar.h"` in a file of a lower library
# fails to compile ("No such file or directory"), where a shared `src` include
# path would let any file reach any header.

# Links DIR into TARGET's include root as PREFIX (e.g. "web" or
# "linux/ui").
function(vantorell_include_root target prefix dir)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  cmake_path(GET prefix PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${dir} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
