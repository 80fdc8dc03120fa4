# Writers and readers that go through libjpeg, libtiff and libpng; compared
# with Pillow by compare_codecs.py.
if(TARGET vellumix_imagefiles)
  vellumix_add_bench(bench_codecs
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CodecsBench.cpp
    LIBS vellumix_imagefiles)
endif()
