# Build helpers shared by every library and program.
#
# Sources are globbed so that a new file needs no CMake edit: every .cpp under a library's folder is part
# of the library, except those under tests/, bench/, qml/ and fuzz/. Every .cpp directly under tests/ is
# part of the library's test program.

set(LUMAVEIL_TEST_OUTPUT_DIR "${CMAKE_BINARY_DIR}/tests")

function(_lumaveil_sources out dir)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    set(kept "")
    foreach(f IN LISTS all)
        file(RELATIVE_PATH rel "${dir}" "${f}")
        if(NOT rel MATCHES "^(tests|bench|qml|fuzz|main\\.cpp)(/|$)")
            list(APPEND kept "${f}")
        endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# lumaveil_library(<target> [LINKS ...] [TEST_LINKS ...] [GUI_TESTS])
# Declares the library in the current folder and its test program <target>Tests.
function(lumaveil_library target)
    cmake_parse_arguments(ARG "GUI_TESTS" "" "LINKS;TEST_LINKS" ${ARGN})
    _lumaveil_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
    set(cpp_srcs "${srcs}")
    list(FILTER cpp_srcs INCLUDE REGEX "\\.cpp$")
    if(cpp_srcs)
        add_library(${target} STATIC ${srcs})
        target_link_libraries(${target} PUBLIC lumaveil_options ${ARG_LINKS})
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    else()
        # Nothing built here yet: an interface target keeps the dependency graph in place.
        add_library(${target} INTERFACE ${srcs})
        target_link_libraries(${target} INTERFACE lumaveil_options ${ARG_LINKS})
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    endif()

    file(GLOB test_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(test_srcs AND LUMAVEIL_BUILD_TESTS)
        set(test_target ${target}Tests)
        add_executable(${test_target} ${test_srcs})
        if(ARG_GUI_TESTS)
            set(main_lib LumaveilTestMainGui)
        else()
            set(main_lib LumaveilTestMain)
        endif()
        target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_LINKS} ${main_lib})
        set_target_properties(${test_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMAVEIL_TEST_OUTPUT_DIR}")
        lumaveil_bundle_info(${test_target} ID "com.tovrani.lumaveil.tests" NAME "${test_target}")
        # Tests are listed when ctest runs (under the virtual display), not at build time.
        gtest_discover_tests(${test_target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "LUMAVEIL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
        # Test programs also know both trees at compile time (ctest keeps only one ENVIRONMENT entry
        # when tests are listed at run time).
        target_compile_definitions(${test_target} PRIVATE
            LUMAVEIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LUMAVEIL_BUILD_DIR="${PROJECT_BINARY_DIR}")
    endif()
endfunction()

# lumaveil_bundle_info(<target> ID <bundle id> NAME <bundle name>)
# Gives a program (or test program) its bundle identity, taken from the build rather than from code.
function(lumaveil_bundle_info target)
    cmake_parse_arguments(ARG "" "ID;NAME" "" ${ARGN})
    set(BUNDLE_ID "${ARG_ID}")
    set(BUNDLE_NAME "${ARG_NAME}")
    set(BUNDLE_VERSION "${PROJECT_VERSION}")
    set(BUNDLE_BUILD "${LUMAVEIL_BUILD_NUMBER}")
    set(out "${PROJECT_BINARY_DIR}/generated/bundle/${target}BundleInfo.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/BundleInfo.cpp.in" "${out}" @ONLY)
    target_sources(${target} PRIVATE "${out}")
endfunction()

# lumaveil_program(<target> DESTINATION bin|libexec ID <bundle id> NAME <name> LINKS ...)
function(lumaveil_program target)
    cmake_parse_arguments(ARG "" "DESTINATION;ID;NAME" "LINKS" ${ARGN})
    add_executable(${target} "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
    target_link_libraries(${target} PRIVATE lumaveil_options ${ARG_LINKS})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    if(ARG_DESTINATION STREQUAL "libexec")
        set(dir "${PROJECT_BINARY_DIR}/libexec/lumaveil")
    else()
        set(dir "${PROJECT_BINARY_DIR}/bin")
    endif()
    # Exported symbols give crash reports function names.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}" ENABLE_EXPORTS ON)
    lumaveil_bundle_info(${target} ID "${ARG_ID}" NAME "${ARG_NAME}")
endfunction()
