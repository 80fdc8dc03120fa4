# A native transfer of an A4 page through the session, the manager and the
# virtual flatbed, and the flatbed's own scan; see README.md.
if(TARGET vellumix_twaindsm)
  vellumix_add_bench(twain_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TwainBench.cpp
    LIBS vellumix_twain vellumix_flatbed_scan)
  add_dependencies(twain_bench vellumix_twaindsm vellumix_flatbed)
endif()
