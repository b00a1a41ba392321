# zelvora_library(name DEPS ...): every .cpp under src/<name> becomes the
# library zelvora_<name>; headers are included as "<name>/file.h".
function(zelvora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(srcs)
    add_library(zelvora_${name} STATIC ${srcs})
    target_include_directories(zelvora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(zelvora_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(zelvora_${name} INTERFACE)
    target_include_directories(zelvora_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(zelvora_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zelvora_test_folder(name LIBS ...): every .cpp under tests/<name> joins one
# GoogleTest executable test_<name>, each test registered with CTest.
function(zelvora_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} zelvora_testsupport GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    ZELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZELVORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
