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

# korvo_use_rtmp_server(test): the test streams to the shared server.
function(korvo_use_rtmp_server test)
	set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED rtmp_server)
	set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
		"KORVO_RTMP_SERVER_DIR=${KORVO_RTMP_SERVER_DIR}")
endfunction()
