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
        # QTRY_* waits that assert through GoogleTest (see the header).
        target_compile_options(${test_target} PRIVATE -include "${PROJECT_SOURCE_DIR}/Testing/GTestWaits.h")
    endif()
endfunction()

# lumaveil_bundle_info(<target> ID <bundle id> NAME <bundle name> [DISPLAY_NAME <name shown to the user>])
# Gives a program (or test program) its bundle identity, taken from the build rather than from code.
function(lumaveil_bundle_info target)
    cmake_parse_arguments(ARG "" "ID;NAME;DISPLAY_NAME" "" ${ARGN})
    set(BUNDLE_ID "${ARG_ID}")
    set(BUNDLE_NAME "${ARG_NAME}")
    set(BUNDLE_DISPLAY_NAME "${ARG_DISPLAY_NAME}")
    set(BUNDLE_VERSION "${PROJECT_VERSION}")
    set(BUNDLE_BUILD "${LUMAVEIL_BUILD_NUMBER}")
    set(out "${PROJECT_BINARY_DIR}/generated/bundle/${target}BundleInfo.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/BundleInfo.cpp.in" "${out}" @ONLY)
    target_sources(${target} PRIVATE "${out}")
endfunction()

# lumaveil_program(<target> DESTINATION bin|libexec ID <bundle id> NAME <name> [DISPLAY_NAME <name>] [INSTALL] LINKS ...)
# INSTALL: `cmake --install` installs the program and its bundle file (the product's programs; tools
# that only serve the build or developers are left out).
function(lumaveil_program target)
    cmake_parse_arguments(ARG "INSTALL" "DESTINATION;ID;NAME;DISPLAY_NAME" "LINKS" ${ARGN})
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
    lumaveil_bundle_info(${target} ID "${ARG_ID}" NAME "${ARG_NAME}" DISPLAY_NAME "${ARG_DISPLAY_NAME}")
    # share/lumaveil/bundles/<id>.json names the program of an identifier, relative to the install root.
    file(RELATIVE_PATH rel_dir "${PROJECT_BINARY_DIR}" "${dir}")
    file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/share/lumaveil/bundles/${ARG_ID}.json"
        CONTENT "{\"id\":\"${ARG_ID}\",\"version\":\"${PROJECT_VERSION}\",\"build\":\"${LUMAVEIL_BUILD_NUMBER}\",\"executable\":\"${rel_dir}/$<TARGET_FILE_NAME:${target}>\"}\n")
    if(ARG_INSTALL)
        # The install tree has the build tree's layout, so the bundle file's relative path holds there too.
        install(TARGETS ${target} RUNTIME DESTINATION "${rel_dir}")
        install(FILES "${PROJECT_BINARY_DIR}/share/lumaveil/bundles/${ARG_ID}.json" DESTINATION "${CMAKE_INSTALL_DATADIR}/lumaveil/bundles")
    endif()
endfunction()

# lumaveil_qml_module(<target> URI <uri> [DEPENDS <qml library> ...])
# Gives the library <target> (declared with lumaveil_library) the QML module <uri>: every .qml and .js file
# under its qml/ folder (paths inside the module are relative to qml/), and every QObject type of its
# headers declared with QML_ELEMENT / QML_SINGLETON / QML_NAMED_ELEMENT, compiled ahead of time.
# DEPENDS names the QML libraries whose modules this one imports, so consumers link them too.
# The module's resources live under qrc:/qt-project.org/imports/, an import path every engine has.
# A QML file of a module that uses its own module's C++ types imports the module by name.
# The library's own test program is linked to the module; other programs call lumaveil_link_qml.
function(lumaveil_qml_module target)
    cmake_parse_arguments(ARG "" "URI" "DEPENDS" ${ARGN})
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB_RECURSE qml_files CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/qml/*.qml" "${dir}/qml/*.js")
    list(FILTER qml_files EXCLUDE REGEX "^qml/tests/")
    foreach(f IN LISTS qml_files)
        string(REGEX REPLACE "^qml/" "" alias "${f}")
        set_source_files_properties("${f}" PROPERTIES QT_RESOURCE_ALIAS "${alias}")
    endforeach()
    # The generated type registration includes each header by its bare name.
    _lumaveil_sources(srcs "${dir}")
    set(header_dirs "")
    foreach(f IN LISTS srcs)
        if(f MATCHES "\\.h$")
            get_filename_component(d "${f}" DIRECTORY)
            list(APPEND header_dirs "${d}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES header_dirs)
    target_include_directories(${target} PRIVATE ${header_dirs})
    string(REPLACE "." "/" uri_path "${ARG_URI}")
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt-project.org/imports
        OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/qml/${uri_path}"
        QML_FILES ${qml_files})
    string(REPLACE "." "_" class_name "${ARG_URI}")
    set_property(GLOBAL PROPERTY LUMAVEIL_QML_CLASS_${target} "${class_name}Plugin")
    set_property(GLOBAL PROPERTY LUMAVEIL_QML_DEPENDS_${target} "${ARG_DEPENDS}")
    if(TARGET ${target}Tests)
        lumaveil_link_qml(${target}Tests ${target})
    endif()
endfunction()

# lumaveil_link_qml(<program> <qml library> ...)
# Links the modules of the given QML libraries (and the modules they depend on) into a program or test
# program, and imports their static plugins, so its engines can import them.
function(lumaveil_link_qml consumer)
    set(pending ${ARGN})
    set(seen "")
    while(pending)
        list(POP_FRONT pending lib)
        if(lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${lib}")
        get_property(deps GLOBAL PROPERTY LUMAVEIL_QML_DEPENDS_${lib})
        list(APPEND pending ${deps})
    endwhile()
    set(imports "// Generated by lumaveil_link_qml.\n#include <QtQml/qqmlextensionplugin.h>\n")
    foreach(lib IN LISTS seen)
        get_property(class GLOBAL PROPERTY LUMAVEIL_QML_CLASS_${lib})
        if(NOT class)
            message(FATAL_ERROR "lumaveil_link_qml: ${lib} has no QML module (call lumaveil_qml_module first)")
        endif()
        target_link_libraries(${consumer} PRIVATE ${lib} ${lib}plugin)
        string(APPEND imports "Q_IMPORT_QML_PLUGIN(${class})\n")
    endforeach()
    set(out "${PROJECT_BINARY_DIR}/generated/qml/${consumer}QmlImports.cpp")
    file(GENERATE OUTPUT "${out}" CONTENT "${imports}")
    target_sources(${consumer} PRIVATE "${out}")
endfunction()
