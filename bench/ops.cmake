# Pixel operations on A4 pages at 300 and 600 dpi; see README.md.
vellumix_add_bench(ops_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/OpsBench.cpp LIBS vellumix_image)
