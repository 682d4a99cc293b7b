# Tests of the Windows program (build/windows, cross-built): the unit tests run under wine
# through CMAKE_CROSSCOMPILING_EMULATOR, the Linux build's whole-run test program converts each
# case folder with drillpdif.exe under wine, and its screens are read on a tmux console.
find_program(WINE_PROGRAM wine)
find_program(TMUX_PROGRAM tmux)
if(NOT WINE_PROGRAM OR NOT TMUX_PROGRAM)
  message(FATAL_ERROR "The Windows tests run under wine and read screens through tmux: "
                      "apt-get install wine wine64 tmux")
endif()

# The stand-in converter, a Windows program.
add_executable(pdifin_stand_in tests/windows/pdifin_stand_in.cpp)
target_compile_definitions(unit_tests PRIVATE PDIFIN_STAND_IN="$<TARGET_FILE:pdifin_stand_in>")
add_dependencies(unit_tests pdifin_stand_in)

# The file-operation countdown in-process, on Windows' own file calls.
add_executable(fault_countdown_tests tests/faults/fault_countdown_test.cpp)
target_link_libraries(fault_countdown_tests PRIVATE drillpdif_test_support GTest::gtest_main)
target_compile_definitions(fault_countdown_tests PRIVATE
  PDIFIN_STAND_IN="$<TARGET_FILE:pdifin_stand_in>")
add_dependencies(fault_countdown_tests pdifin_stand_in)
gtest_discover_tests(fault_countdown_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The Linux build whose test programs start drillpdif.exe (tools/test-all builds it first).
set(DRILLPDIF_LINUX_TESTS "${PROJECT_SOURCE_DIR}/build/dev" CACHE PATH
    "Linux build directory whose whole-run and screen test programs run the Windows program")
set(windows_program_environment
    "DRILLPDIF_TEST_LAUNCHER=${WINE_PROGRAM}"
    "DRILLPDIF_TEST_PROGRAM=$<TARGET_FILE:drillpdif>"
    "DRILLPDIF_TEST_STAND_IN=$<TARGET_FILE:pdifin_stand_in>")
add_test(NAME WindowsProgram.WholeRuns COMMAND ${DRILLPDIF_LINUX_TESTS}/tests/runs/whole_run_tests)
# The console through pipes; on a pseudo-terminal the screens are read through tmux below.
add_test(NAME WindowsProgram.PipedConsole
         COMMAND ${DRILLPDIF_LINUX_TESTS}/tests/screen/screen_tests --gtest_filter=PipedConsole.*)
set_tests_properties(WindowsProgram.WholeRuns WindowsProgram.PipedConsole PROPERTIES
  ENVIRONMENT "${windows_program_environment}" TIMEOUT 600)

foreach(scenario banner defaults refusal missing-file stop-report)
  add_test(NAME WindowsProgram.Screen.${scenario}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/console_screens ${scenario})
  set_tests_properties(WindowsProgram.Screen.${scenario} PROPERTIES
    ENVIRONMENT "${windows_program_environment};SCREEN_FIXTURES=${PROJECT_SOURCE_DIR}/tests/screen/fixtures;PROGRAM_VERSION=${PROJECT_VERSION}"
    TIMEOUT 120)
endforeach()
