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
function(korvo_add_test)
	cmake_parse_arguments(T "DISPLAY" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
	add_executable(${T_NAME} ${T_SOURCES})
	target_link_libraries(${T_NAME} PRIVATE korvo_flags korvo_test_support GTest::gtest
		GTest::gtest_main ${T_LIBS})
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
endfunction()
