# weftline_add_gui_test(NAME SOURCES ... LIBS ... [DEFINITIONS ...]): a GoogleTest executable
# with a QApplication. DEFINITIONS may give WEFTLINE_TEST_SCREEN_WIDTH and _HEIGHT (the offscreen
# screen's size in pixels) and WEFTLINE_TEST_SCALE_FACTOR (a quoted QT_SCALE_FACTOR).
function(weftline_add_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/shell/gui_test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test GTest::gtest)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # GCC 12 warns falsely about string concatenation in test expectations (its bug 105329).
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  # Where the project's files lie beside the built program (a list in ENVIRONMENT below would
  # be split by gtest_discover_tests, so the tests get the folder built in as well).
  target_compile_definitions(${name} PRIVATE WEFTLINE_TEST_BIN_DIR="${WEFTLINE_RUNTIME_DIR}"
                                             ${ARG_DEFINITIONS})
  # The project's files beside the built program are what the tests copy from.
  add_dependencies(${name} weftline_resources)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()
