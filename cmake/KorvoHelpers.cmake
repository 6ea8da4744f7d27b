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
#   full debug information for it costs a third of the build.
set(KORVO_TEST_DEBUG_FLAGS "-g1" CACHE STRING
	"Debug information flags of the code under tests/ (empty: as the build type says)")
# The target korvo_obs_modules builds every libobs module of ours: a test whose engine loads
# what lies in bin/obs-plugins depends on it, so it never runs a stale module.
function(korvo_finish_targets)
	add_custom_target(benchmarks)
	get_property(modules GLOBAL PROPERTY KORVO_OBS_MODULES)
	add_custom_target(korvo_obs_modules)
	add_dependencies(korvo_obs_modules ${modules})
	korvo_collect_targets(${CMAKE_SOURCE_DIR} targets)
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
		if(KORVO_TEST_DEBUG_FLAGS AND dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
			target_compile_options(${target} PRIVATE ${KORVO_TEST_DEBUG_FLAGS})
		endif()
	endforeach()
endfunction()
