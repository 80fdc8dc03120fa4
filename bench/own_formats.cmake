# Saving and loading A4 pages in every own-coded format; see README.md.
vellumix_add_bench(own_formats_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/OwnFormatsBench.cpp
  LIBS vellumix_imagefiles)
