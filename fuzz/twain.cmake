# What sources and their configuration can send us: capability containers
# read by the session, and the virtual flatbed's configuration text.
vellumix_add_fuzzer(fuzz_capability_container
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CapabilityContainer.cpp
          ${CMAKE_SOURCE_DIR}/twain/CapabilityContainer.cpp)
target_include_directories(fuzz_capability_container PRIVATE ${CMAKE_SOURCE_DIR})
vellumix_add_fuzzer(fuzz_flatbed_config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlatbedConfig.cpp
          ${CMAKE_SOURCE_DIR}/twain/manager/flatbed/FlatbedConfig.cpp)
target_include_directories(fuzz_flatbed_config PRIVATE ${CMAKE_SOURCE_DIR})
