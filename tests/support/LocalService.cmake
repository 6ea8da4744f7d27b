# The local stand-in of the cloud service (tools/local-service), started once by a CTest
# fixture for every test that needs it and stopped after the last of them. Its state
# (ca.pem, endpoints.ini, service.json, service.log) lies in KORVO_LOCAL_SERVICE_DIR.
set(KORVO_LOCAL_SERVICE_DIR ${CMAKE_BINARY_DIR}/local-service)
set(_korvo_service_tools ${CMAKE_SOURCE_DIR}/tools/local-service)

add_test(NAME local_service_start
	COMMAND ${_korvo_service_tools}/start.sh ${KORVO_LOCAL_SERVICE_DIR})
set_tests_properties(local_service_start PROPERTIES
	FIXTURES_SETUP local_service LABELS local_service TIMEOUT 60
	ENVIRONMENT "KORVO_WEB_CHANNEL_SCRIPT=${KORVO_WEB_CHANNEL_SCRIPT}")
add_test(NAME local_service_stop
	COMMAND ${_korvo_service_tools}/stop.sh ${KORVO_LOCAL_SERVICE_DIR})
set_tests_properties(local_service_stop PROPERTIES
	FIXTURES_CLEANUP local_service LABELS local_service TIMEOUT 30)

# korvo_use_local_service(test): the test runs against the local service. It starts
# first, tests sharing it run one at a time (each resets it), and the program's service
# hosts point at it through KORVOLIVE_ENDPOINTS.
function(korvo_use_local_service test)
	set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED local_service)
	set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK local_service)
	set_property(TEST ${test} APPEND PROPERTY LABELS local_service)
	set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
		"KORVO_LOCAL_SERVICE_DIR=${KORVO_LOCAL_SERVICE_DIR}"
		"KORVOLIVE_ENDPOINTS=${KORVO_LOCAL_SERVICE_DIR}/endpoints.ini")
endfunction()
