# Writes web/src/generated/buildSettings.ts from cmake/BuildSettings.cmake (run as `cmake -P`, before the
# web build). The module is generated output and is not committed.
include(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildSettings.ts.in
               ${CMAKE_CURRENT_LIST_DIR}/../web/src/generated/buildSettings.ts @ONLY)
