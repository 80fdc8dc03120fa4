# The readers that go through libjpeg, libtiff and libpng.
foreach(format jpeg tiff png)
  vellumix_add_fuzzer(fuzz_read_${format}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReadLibraryFormat.cpp
    LIBS vellumix_imagefiles)
  string(TOUPPER ${format} upper)
  target_compile_definitions(fuzz_read_${format} PRIVATE VLX_FUZZ_FORMAT_${upper}=1)
endforeach()
