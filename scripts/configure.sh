# Sourced by the build scripts: configure_tree DIR [CMAKE OPTIONS...]
# configures DIR once, with Ninja when it is installed. A tree made with
# another generator, or one whose configuration never finished, is
# configured afresh; an existing tree is left to CMake's own re-runs.
configure_tree() {
  local dir="$1"
  shift
  local generator="Unix Makefiles"
  command -v ninja >/dev/null 2>&1 && generator="Ninja"
  if [ -f "$dir/CMakeCache.txt" ]; then
    if grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt" &&
       { [ -f "$dir/build.ninja" ] || [ -f "$dir/Makefile" ]; }; then
      return 0
    fi
    echo "Configuring $dir afresh for $generator" >&2
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G "$generator" -DNXRB31_SPLIT_DWARF=ON -DNXRB31_UNITY=ON "$@"
}
