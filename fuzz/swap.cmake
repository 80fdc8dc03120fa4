# Loading a picture's swap stream (the temporary files of swapped-out pictures).
vellumix_add_fuzzer(fuzz_swap_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SwapStream.cpp
  LIBS vellumix_image)
