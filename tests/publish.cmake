# Where else the logger's readings go: the Prometheus textfile (read by
# promtool natively), and on Linux MQTT against a real Mosquitto broker.
thermo_test(publish_prometheus_test SOURCES publish_prometheus_test.cpp LIBS thermo_probe thermo_sim)
if(NOT CMAKE_CROSSCOMPILING)
  find_program(THERMO_PROMTOOL promtool REQUIRED)
  target_compile_definitions(publish_prometheus_test PRIVATE THERMO_PROMTOOL="${THERMO_PROMTOOL}")
endif()
if(NOT WIN32)
  find_program(THERMO_MOSQUITTO mosquitto PATHS /usr/sbin REQUIRED)
  find_program(THERMO_MOSQUITTO_SUB mosquitto_sub REQUIRED)
  thermo_test(publish_mqtt_test SOURCES publish_mqtt_test.cpp LIBS thermo_probe thermo_sim)
  target_compile_definitions(publish_mqtt_test PRIVATE THERMO_MOSQUITTO="${THERMO_MOSQUITTO}")
endif()
