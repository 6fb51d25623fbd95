# Every .cpp of this folder belongs to the module library.
file(GLOB _sources CONFIGURE_DEPENDS ${_here}/*.cpp)
list(APPEND EST026_MODULE_SOURCES ${_sources})
