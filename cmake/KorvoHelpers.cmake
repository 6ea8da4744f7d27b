# Adds each listed folder that has a CMakeLists.txt of its own.
function(korvo_add_subdirectories)
	foreach(dir IN LISTS ARGN)
		if(NOT IS_ABSOLUTE "${dir}")
			set(dir "${CMAKE_SOURCE_DIR}/${dir}")
		endif()
		if(EXISTS "${dir}/CMakeLists.txt")
			add_subdirectory("${dir}")
		endif()
	endforeach()
endfunction()

# The program finds its read-only resources as "data/korvolive-studio/" beside itself.
function(korvo_link_data_folder)
	file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
	file(CREATE_LINK ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/bin/data SYMBOLIC)
endfunction()

# korvo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [DISPLAY])
# One GoogleTest executable registered as one CTest test. DISPLAY tests run on the
# Xvfb server that scripts/test.sh starts; the others stay on the offscreen platform.
# A source listed by korvo_share_test_source is not compiled again for the test: the test
# links the object library that holds it instead.
function(korvo_add_test)
	cmake_parse_arguments(T "DISPLAY" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
	set(sources)
	set(shared)
	foreach(source IN LISTS T_SOURCES)
		get_filename_component(path "${source}" ABSOLUTE)
		get_property(library GLOBAL PROPERTY "KORVO_SHARED_TEST_SOURCE ${path}")
		if(library)
			list(APPEND shared ${library})
		else()
			list(APPEND sources ${source})
		endif()
	endforeach()
	add_executable(${T_NAME} ${sources})
	# The shared objects come first: a main among them wins over GoogleTest's.
	target_link_libraries(${T_NAME} PRIVATE ${shared} korvo_flags korvo_test_support
		GTest::gtest GTest::gtest_main ${T_LIBS})
	add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
	set(env "KORVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "KORVO_BINARY_DIR=${CMAKE_BINARY_DIR}"
		${T_ENVIRONMENT})
	set(labels ${T_LABELS})
	if(T_DISPLAY)
		list(APPEND labels display)
		list(APPEND env "QT_QPA_PLATFORM=xcb" "LIBGL_ALWAYS_SOFTWARE=1")
	else()
		list(APPEND env "QT_QPA_PLATFORM=offscreen")
	endif()
	set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}")
	if(T_TIMEOUT)
		set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
	endif()
	if(T_FIXTURES)
		set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
	endif()
endfunction()

# korvo_add_obs_module(name SOURCES ... [LIBS ...])
# One libobs module, built as bin/obs-plugins/<name>.so; its data folder is
# plugins/<name>/data in the source tree. The engine and the tests load modules from there.
function(korvo_add_obs_module name)
	cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
	add_library(${name} MODULE ${M_SOURCES})
	set_target_properties(${name} PROPERTIES PREFIX ""
		LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/obs-plugins)
	target_link_libraries(${name} PRIVATE korvo_flags OBS::libobs ${M_LIBS})
	set_property(GLOBAL APPEND PROPERTY KORVO_OBS_MODULES ${name})
endfunction()

# korvo_share_test_source(library source [LIBS ...] [INCLUDES ...])
# A source many tests list (a test main, a fixture) compiled once, into the object library
# `library`; korvo_add_test links that library wherever a test lists the source.
function(korvo_share_test_source library source)
	cmake_parse_arguments(S "" "" "LIBS;INCLUDES" ${ARGN})
	get_filename_component(path "${source}" ABSOLUTE)
	add_library(${library} OBJECT ${path})
	target_include_directories(${library} PUBLIC ${S_INCLUDES})
	target_link_libraries(${library} PUBLIC korvo_test_support GTest::gtest ${S_LIBS}
		PRIVATE korvo_flags)
	set_property(GLOBAL PROPERTY "KORVO_SHARED_TEST_SOURCE ${path}" ${library})
endfunction()

# Whether the target compiles C++ of its own (not only C, not only linked objects).
function(korvo_has_cxx_sources target out)
	get_target_property(sources ${target} SOURCES)
	set(found OFF)
	foreach(source IN LISTS sources)
		if(source MATCHES "\\.(cpp|cc|cxx)$")
			set(found ON)
			break()
		endif()
	endforeach()
	set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library the target links, directly or through other libraries, into out.
function(korvo_linked_libraries target out)
	set(seen)
	set(queue ${target})
	while(queue)
		list(POP_FRONT queue current)
		if(NOT TARGET ${current} OR current IN_LIST seen)
			continue()
		endif()
		list(APPEND seen ${current})
		get_target_property(type ${current} TYPE)
		set(links)
		if(NOT type STREQUAL "INTERFACE_LIBRARY" AND current STREQUAL target)
			get_target_property(links ${current} LINK_LIBRARIES)
		endif()
		get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
		foreach(link IN LISTS links interface)
			# $<LINK_ONLY:x> brings x's link only, not its compile definitions.
			if(link AND NOT link MATCHES "^\\$<")
				list(APPEND queue ${link})
			endif()
		endforeach()
	endwhile()
	set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Has the target reuse a precompiled header of cmake/precompiled: the tests' (TestHeaders.h)
# for code under tests/, the program's (Headers.h) for code under UI/. Every set of Qt
# modules and libobs a target compiles with gets a header of its own, made on first need,
# since a precompiled header serves only sources compiled with the macros it was made with.
function(korvo_reuse_precompiled target dir)
	get_target_property(own ${target} KORVO_OWN_HEADERS)
	if(NOT KORVO_PRECOMPILED_HEADERS OR own)
		return()
	endif()
	if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
		set(kind tests)
		set(header TestHeaders.h)
	elseif(dir MATCHES "^${CMAKE_SOURCE_DIR}/UI(/|$)")
		set(kind program)
		set(header Headers.h)
	else()
		return()
	endif()
	korvo_has_cxx_sources(${target} cxx)
	korvo_linked_libraries(${target} linked)
	if(NOT cxx OR NOT Qt5::Core IN_LIST linked)
		return()
	endif()
	set(libs korvo_flags Qt5::Core)
	set(name korvo_precompiled_${kind})
	foreach(lib Qt5::Gui Qt5::Widgets Qt5::Network OBS::libobs GTest::gtest)
		string(REGEX REPLACE ".*::" "" short ${lib})
		string(TOLOWER ${short} short)
		if(lib IN_LIST linked)
			list(APPEND libs ${lib})
			string(APPEND name _${short})
		endif()
	endforeach()
	# Tests of the lower layers (the socket.io client, the plug-ins) name things emit or
	# signals, which Qt's headers take for keywords: only tests of widgets get Qt's headers.
	if(kind STREQUAL "tests" AND NOT (GTest::gtest IN_LIST linked AND Qt5::Widgets IN_LIST linked))
		return()
	endif()
	# Qt's switches a target sets itself (QT_NO_EMIT beside a socket.io client's emit).
	get_target_property(definitions ${target} COMPILE_DEFINITIONS)
	set(switches)
	foreach(definition IN LISTS definitions)
		if(definition MATCHES "^QT_NO_[A-Z_]+$")
			list(APPEND switches ${definition})
			string(TOLOWER ${definition} short)
			string(APPEND name _${short})
		endif()
	endforeach()
	if(NOT TARGET ${name})
		add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled/Precompiled.cpp)
		target_link_libraries(${name} PRIVATE ${libs})
		target_compile_definitions(${name} PRIVATE ${switches})
		if(kind STREQUAL "tests" AND KORVO_TEST_DEBUG_FLAGS)
			target_compile_options(${name} PRIVATE ${KORVO_TEST_DEBUG_FLAGS})
		endif()
		target_precompile_headers(${name} PRIVATE
			"$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/precompiled/${header}>")
		set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
	endif()
	target_precompile_headers(${target} REUSE_FROM ${name})
endfunction()

# Every target defined in dir and the folders below it.
function(korvo_collect_targets dir out)
	get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
	get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
	foreach(subdir IN LISTS subdirs)
		korvo_collect_targets(${subdir} more)
		list(APPEND targets ${more})
	endforeach()
	set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once all targets exist, so every target added anywhere gets it without a word:
# - benchmarks (bench_*) and their support are left out of "all" and built by the target
#   "benchmarks" (scripts/build.sh builds both; scripts/test.sh only "all");
# - the tests' and benchmarks' own code carries line tables only (KORVO_TEST_DEBUG_FLAGS):
#   full debug information for it costs a third of the build;
# - the tests' own code that no benchmark links is compiled with -Og
#   (KORVO_TEST_OPTIMIZE_FLAGS): -O2 costs three quarters more there, -O1 a fifth more, and
#   neither buys the tests anything;
# - the program's and the tests' C++ parses the headers of Qt, libobs and GoogleTest once
#   (korvo_reuse_precompiled); a target sets the property KORVO_OWN_HEADERS to keep out.
set(KORVO_TEST_DEBUG_FLAGS "-g1" CACHE STRING
	"Debug information flags of the code under tests/ (empty: as the build type says)")
set(KORVO_TEST_OPTIMIZE_FLAGS "-Og" CACHE STRING
	"Optimisation flags of the test code no benchmark links (empty: as the build type says)")
# The target korvo_obs_modules builds every libobs module of ours. Every program under
# tests/ (tests and benchmarks) depends on it: the test runtime and the engine load whatever
# lies in bin/obs-plugins, so building one test builds the modules it runs, never leaving
# it to run a module built before an edit.
function(korvo_finish_targets)
	add_custom_target(benchmarks)
	get_property(modules GLOBAL PROPERTY KORVO_OBS_MODULES)
	add_custom_target(korvo_obs_modules)
	add_dependencies(korvo_obs_modules ${modules})
	korvo_collect_targets(${CMAKE_SOURCE_DIR} targets)
	set(benchmarked)
	foreach(target IN LISTS targets)
		if(target MATCHES "^bench_" OR target STREQUAL "korvo_bench_support")
			korvo_linked_libraries(${target} linked)
			list(APPEND benchmarked ${linked})
		endif()
	endforeach()
	foreach(target IN LISTS targets)
		get_target_property(type ${target} TYPE)
		if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
			continue()
		endif()
		if(target MATCHES "^bench_" OR target STREQUAL "korvo_bench_support")
			set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
			add_dependencies(benchmarks ${target})
		endif()
		get_target_property(dir ${target} SOURCE_DIR)
		if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
			if(type STREQUAL "EXECUTABLE")
				add_dependencies(${target} korvo_obs_modules)
			endif()
			if(KORVO_TEST_DEBUG_FLAGS)
				target_compile_options(${target} PRIVATE ${KORVO_TEST_DEBUG_FLAGS})
			endif()
			if(KORVO_TEST_OPTIMIZE_FLAGS AND NOT target IN_LIST benchmarked)
				target_compile_options(${target} PRIVATE ${KORVO_TEST_OPTIMIZE_FLAGS})
			endif()
		endif()
		korvo_reuse_precompiled(${target} ${dir})
	endforeach()
endfunction()
