# The conformance suites compare the codec with libpng as an independent decoder.
find_package(PNG REQUIRED)
file(GLOB conformance_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(source IN LISTS conformance_tests)
  get_filename_component(name ${source} NAME_WE)
  target_link_libraries(conformance_${name} PRIVATE PNG::PNG)
endforeach()
