# Writes the simulation's version: a hash of the sources that decide a run (names relative to the
# source folder, and contents) and of the physics library's version. Run at build time, so that
# every change to those sources makes a new version; the file is rewritten only when it changes.
#   cmake -DLIST=FILE_WITH_SOURCES -DROOT=SOURCE_DIR -DEXTRA=TEXT -DOUT=FILE -P SimulationVersion.cmake
file(STRINGS "${LIST}" sources)
set(all "${EXTRA}\n")
foreach(source IN LISTS sources)
  file(SHA256 "${source}" hash)
  file(RELATIVE_PATH name "${ROOT}" "${source}")
  # A library's header is named by its folder and file alone: where it is installed differs from
  # one build to the next (the browser's is built from source), what it says does not.
  if(name MATCHES "^\\.\\./")
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(folder "${folder}" NAME)
    get_filename_component(file "${source}" NAME)
    set(name "${folder}/${file}")
  endif()
  string(APPEND all "${name} ${hash}\n")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 version)
file(WRITE "${OUT}.new" "// Made by the build from the simulation's sources; see cmake/SimulationVersion.cmake.
#include \"proof/RunProof.h\"

std::string SimulationVersion() { return \"sim-${version}\"; }
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
