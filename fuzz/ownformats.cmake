# The own-coded readers, and the whole recognition order of CImage::LoadFromFile.
foreach(format bmp pcx gif targa)
  vellumix_add_fuzzer(fuzz_read_${format}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReadOwnFormat.cpp
    LIBS vellumix_imagefiles)
  string(TOUPPER ${format} upper)
  target_compile_definitions(fuzz_read_${format} PRIVATE VLX_FUZZ_FORMAT_${upper}=1)
endforeach()
vellumix_add_fuzzer(fuzz_load_file
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LoadFile.cpp
  LIBS vellumix_imagefiles)
