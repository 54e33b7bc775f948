# Sources of the module (and the tests that compare its texts) hold GBK bytes in their string
# literals: the module lives in code page 936, as its data and database do. The compiler is told
# GB18030, which gives every character of code page 936 the same two bytes, because the standard
# headers that Qt includes hold a character (the micro sign) that code page 936 lacks.
function(velmora_gbk_target target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
endfunction()

# Adds each listed subdirectory that has a CMakeLists.txt, so a folder can be started empty.
macro(velmora_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# Adds every subdirectory that has a CMakeLists.txt, in name order: tests/ and bench/ pick up a
# new folder of tests or benchmarks without a change here.
macro(velmora_add_every_subdir)
  file(GLOB _dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _dirs)
  foreach(dir ${_dirs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# A GoogleTest executable registered with CTest. Widget tests run on Qt's offscreen platform;
# QT gives the program its one QApplication for the whole run and the recording application
# object of tests/support, compiled into the test itself so that it ships in no library and
# binds to whichever forms kit the test links (the static layer or the shared platform).
# Usage: velmora_test(NAME name SOURCES ... LIBS ... [GBK] [QT] [LABELS ...])
function(velmora_test)
  cmake_parse_arguments(T "GBK;QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_QT)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/QtTestApplication.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/TestApplication.h
      ${PROJECT_SOURCE_DIR}/tests/support/TestApplication.cpp)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Widgets)
  endif()
  if(T_GBK)
    velmora_gbk_target(${T_NAME})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
