# Where else the logger's readings go: the Prometheus textfile (read by
# promtool natively), and on Linux MQTT against a real Mosquitto broker.
thermo_test(publish_prometheus_test SOURCES publish_prometheus_test.cpp LIBS thermo_probe thermo_sim)
thermo_test(publish_options_test
  SOURCES publish_options_test.cpp ${PROJECT_SOURCE_DIR}/probe/FlavourSim.cpp LIBS thermo_probe thermo_sim)
if(NOT CMAKE_CROSSCOMPILING)
  find_program(THERMO_PROMTOOL promtool REQUIRED)
  target_compile_definitions(publish_prometheus_test PRIVATE THERMO_PROMTOOL="${THERMO_PROMTOOL}")
endif()
if(NOT WIN32)
  find_program(THERMO_MOSQUITTO mosquitto PATHS /usr/sbin REQUIRED)
  find_program(THERMO_MOSQUITTO_SUB mosquitto_sub REQUIRED)
  find_program(THERMO_MOSQUITTO_PUB mosquitto_pub REQUIRED)
  thermo_test(publish_mqtt_test SOURCES publish_mqtt_test.cpp LIBS thermo_probe thermo_sim)
  thermo_test(publish_mqtt_broker_test THREADS SOURCES publish_mqtt_broker_test.cpp LIBS thermo_probe thermo_sim)
  target_compile_definitions(publish_mqtt_broker_test PRIVATE THERMO_MOSQUITTO="${THERMO_MOSQUITTO}")
endif()

# The demo probe's textfile read by promtool, and its MQTT by a real broker
# and mosquitto_sub (publish_tools.py): discovery, states, the last will after kill -9, a
# broker restarted mid-run, a refused password.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_program(THERMO_PYTHON3 python3 REQUIRED)
  add_test(NAME publish_dashboards
    COMMAND ${THERMO_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/publish_check.py
            $<TARGET_FILE:ds162x-probe-demo> ${CMAKE_CURRENT_BINARY_DIR}/publish_dashboards)
  # The tools as found here: mosquitto is in /usr/sbin, off a user's PATH.
  find_program(THERMO_MOSQUITTO_PASSWD mosquitto_passwd PATHS /usr/sbin REQUIRED)
  find_program(THERMO_OPENSSL openssl REQUIRED)
  set_tests_properties(publish_dashboards PROPERTIES TIMEOUT 180 ENVIRONMENT
    "THERMO_MOSQUITTO=${THERMO_MOSQUITTO};THERMO_MOSQUITTO_SUB=${THERMO_MOSQUITTO_SUB};\
THERMO_MOSQUITTO_PUB=${THERMO_MOSQUITTO_PUB};THERMO_MOSQUITTO_PASSWD=${THERMO_MOSQUITTO_PASSWD};THERMO_PROMTOOL=${THERMO_PROMTOOL};THERMO_OPENSSL=${THERMO_OPENSSL}")
endif()
