# The local stand-in of the cloud service (tools/local-service), started by a CTest fixture
# for the tests that need it and stopped after the last of them. Two instances run side by
# side, each with its own ports and its state (ca.pem, endpoints.ini, service.json,
# service.log) in a folder of its own, so two of those tests can run at once: the tests
# sharing one instance run one at a time, since each resets it.
set(_korvo_service_tools ${CMAKE_SOURCE_DIR}/tools/local-service)
set(KORVO_LOCAL_SERVICES a b)

foreach(_instance IN LISTS KORVO_LOCAL_SERVICES)
	set(_state ${CMAKE_BINARY_DIR}/local-service-${_instance})
	add_test(NAME local_service_start_${_instance}
		COMMAND ${_korvo_service_tools}/start.sh ${_state})
	set_tests_properties(local_service_start_${_instance} PROPERTIES
		FIXTURES_SETUP local_service_${_instance} LABELS local_service TIMEOUT 60
		ENVIRONMENT "KORVO_WEB_CHANNEL_SCRIPT=${KORVO_WEB_CHANNEL_SCRIPT}")
	add_test(NAME local_service_stop_${_instance}
		COMMAND ${_korvo_service_tools}/stop.sh ${_state})
	set_tests_properties(local_service_stop_${_instance} PROPERTIES
		FIXTURES_CLEANUP local_service_${_instance} LABELS local_service TIMEOUT 30)
endforeach()

# korvo_use_local_service(test): the test runs against one of the local service's
# instances (the next in turn), which starts first; the program's service hosts point at it
# through KORVOLIVE_ENDPOINTS.
function(korvo_use_local_service test)
	get_property(turn GLOBAL PROPERTY KORVO_LOCAL_SERVICE_TURN)
	if(NOT turn)
		set(turn 0)
	endif()
	list(LENGTH KORVO_LOCAL_SERVICES count)
	math(EXPR index "${turn} % ${count}")
	math(EXPR turn "${turn} + 1")
	set_property(GLOBAL PROPERTY KORVO_LOCAL_SERVICE_TURN ${turn})
	list(GET KORVO_LOCAL_SERVICES ${index} instance)
	set(state ${CMAKE_BINARY_DIR}/local-service-${instance})
	set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED local_service_${instance})
	set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK local_service_${instance})
	set_property(TEST ${test} APPEND PROPERTY LABELS local_service)
	set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
		"KORVO_LOCAL_SERVICE_DIR=${state}"
		"KORVOLIVE_ENDPOINTS=${state}/endpoints.ini")
endfunction()
