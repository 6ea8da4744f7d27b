# One RTMP server (nginx with the RTMP module, tools/rtmp-server) for the tests that
# stream, started before the first of them and stopped after the last. Its state (port,
# nginx.conf, error.log) lies in KORVO_RTMP_SERVER_DIR. Tests that stop or pause a server
# start one of their own (RtmpServer::StartOwn).
set(KORVO_RTMP_SERVER_DIR ${CMAKE_BINARY_DIR}/rtmp-server)
set(_korvo_rtmp_tools ${CMAKE_SOURCE_DIR}/tools/rtmp-server)

add_test(NAME rtmp_server_start COMMAND ${_korvo_rtmp_tools}/start.sh ${KORVO_RTMP_SERVER_DIR})
set_tests_properties(rtmp_server_start PROPERTIES
	FIXTURES_SETUP rtmp_server LABELS rtmp_server TIMEOUT 30)
add_test(NAME rtmp_server_stop COMMAND ${_korvo_rtmp_tools}/stop.sh ${KORVO_RTMP_SERVER_DIR})
set_tests_properties(rtmp_server_stop PROPERTIES
	FIXTURES_CLEANUP rtmp_server LABELS rtmp_server TIMEOUT 30)

# The servers tests start of their own lie in KORVO_RTMP_OWN_DIR. Each goes with its test,
# a killed one too (a watcher stops it); this fixture stops any left there before the first
# of those tests and after the last.
set(KORVO_RTMP_OWN_DIR ${CMAKE_BINARY_DIR}/rtmp-own)
foreach(_step setup cleanup)
	add_test(NAME rtmp_own_servers_${_step}
		COMMAND ${_korvo_rtmp_tools}/stop-all.sh ${KORVO_RTMP_OWN_DIR})
	string(TOUPPER ${_step} _property)
	set_tests_properties(rtmp_own_servers_${_step} PROPERTIES
		FIXTURES_${_property} rtmp_own_servers LABELS rtmp_server TIMEOUT 30)
endforeach()

# korvo_use_own_rtmp_servers(test): the test starts RTMP servers of its own.
function(korvo_use_own_rtmp_servers test)
	set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED rtmp_own_servers)
	set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
		"KORVO_RTMP_OWN_DIR=${KORVO_RTMP_OWN_DIR}")
endfunction()

# korvo_use_rtmp_server(test): the test streams to the shared server (and may start servers
# of its own).
function(korvo_use_rtmp_server test)
	set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED rtmp_server)
	set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
		"KORVO_RTMP_SERVER_DIR=${KORVO_RTMP_SERVER_DIR}")
	korvo_use_own_rtmp_servers(${test})
endfunction()
