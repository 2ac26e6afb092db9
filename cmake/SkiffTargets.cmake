# Helpers that turn the folder layout into targets, so that a new source or test file needs no CMake edit.
#
# Who may see whom. Arrows point one way: app, tools, tests, benchmarks, fuzz targets -> host -> engine, and
# host -> luamods. The engine sees only "engine/..." headers, luamods only "luamods/...", the host
# "host/...", "engine/..." and "luamods/...", tools those and "tools/...". Each layer library is given just
# its own include root (a folder holding one link to the layer's sources) and gets the roots below it
# through the layers it links, so an upward #include does not compile. Shared layer libraries are linked
# with --no-undefined, so a call into a layer that is not linked below fails at link time as well.

set(SKIFF_WARNINGS -Wall -Wextra -Werror)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O2 and above (its
# bug 105329); the warning finds nothing real in this code base, so it stays off rather than failing
# release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND SKIFF_WARNINGS -Wno-restrict)
endif()

# Sanitizer builds link the layers as shared libraries: each of some fifty test programs would otherwise carry
# its own copy of the whole instrumented host (about 300 MB apiece, most of it the sanitizers' per-check
# data), which made a debug tree take over ten gigabytes and its links the slowest step. Release and fuzz
# builds stay static, so what ships and what is fuzzed is one self-contained program.
if(SKIFF_SANITIZE AND NOT SKIFF_FUZZ)
    set(SKIFF_LAYER_LIBRARY_TYPE SHARED)
else()
    set(SKIFF_LAYER_LIBRARY_TYPE STATIC)
endif()

# A layer library from every .cpp under DIR (recursively); headers are included as "engine/...", "host/...".
function(skiff_layer target dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    if(NOT sources)
        set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${target} ${SKIFF_LAYER_LIBRARY_TYPE} ${sources})
    get_filename_component(layer_name ${dir} NAME)
    set(include_root ${CMAKE_BINARY_DIR}/include-roots/${layer_name})
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${include_root}/${layer_name} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${include_root})
    if(SKIFF_LAYER_LIBRARY_TYPE STREQUAL "SHARED")
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    target_compile_options(${target} PRIVATE ${SKIFF_WARNINGS})
endfunction()

# One GoogleTest program per folder tests/LAYER/SUBSYSTEM, every test labelled LAYER-SUBSYSTEM (ctest -L takes
# a regular expression, so "-L engine" selects a layer and "-L engine-object" one subsystem).
function(skiff_test_folder layer subsystem)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/${subsystem})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target test_${layer}_${subsystem})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE skiff_test_support GTest::gmock GTest::gtest_main)
    target_compile_options(${target} PRIVATE ${SKIFF_WARNINGS})
    target_compile_definitions(${target} PRIVATE
        SKIFF_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SKIFF_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${layer}-${subsystem}" TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # The whole program once more as one process, its cases in a random order: state that one case leaves
    # behind for the next (a class-wide value nobody owns) fails here, though every case passes alone.
    add_test(NAME ${target}_in_one_process COMMAND ${target} --gtest_shuffle)
    set_tests_properties(${target}_in_one_process PROPERTIES LABELS "${layer}-${subsystem};one-process"
        TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
