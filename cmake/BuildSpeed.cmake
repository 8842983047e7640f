# How the tree is built quickly. None of this changes what the programs do:
# it picks the linker, where debug information is kept and what is parsed
# once instead of in every file.

# mold links the test programs several times faster than the default linker.
# Used when the compiler can call it; otherwise the default linker links.
option(NXRB31_MOLD "Link with mold when it is installed" ON)
if(NXRB31_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=mold" NXRB31_HAVE_MOLD)
  if(NXRB31_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Debug information in .dwo files beside the objects: the linker no longer
# copies it into every test program. gdb finds the files from the objects'
# paths, so it suits a build tree, not an installed package (which keeps
# the default).
option(NXRB31_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" OFF)
if(NXRB31_SPLIT_DWARF)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-gsplit-dwarf>)
endif()

# Each target's files compiled in batches, so the Qt and GoogleTest headers
# are parsed once a batch instead of once a file.
option(NXRB31_UNITY "Compile each target's files in batches" OFF)
if(NXRB31_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# The libraries of the window parse Qt's widget headers and the standard
# library from one precompiled header, made with the toolkit layer's own.
# A file compiled with other flags than that header's reads the headers
# themselves; nothing changes but the time.
function(nx_share_widget_headers)
  if(NOT NXRB31_UNITY OR NOT TARGET nx_ui)
    return()
  endif()
  target_precompile_headers(nx_ui PRIVATE
    <QApplication> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton>
    <QString> <QTimer> <QVBoxLayout> <QWidget>
    <algorithm> <functional> <map> <memory> <string> <vector>)
  foreach(t ${ARGN})
    if(TARGET ${t})
      target_precompile_headers(${t} REUSE_FROM nx_ui)
    endif()
  endforeach()
endfunction()
