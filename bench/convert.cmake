# Depth conversions on A4 pages at 300 and 600 dpi; see README.md.
vellumix_add_bench(convert_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConvertBench.cpp LIBS vellumix_image)
