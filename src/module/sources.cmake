# Every .cpp of this folder belongs to the module library.
file(GLOB _sources CONFIGURE_DEPENDS ${_here}/*.cpp)
list(APPEND EST026_MODULE_SOURCES ${_sources})
# The error window joins the module's start once its unit is built.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/kit/U_Erro.cpp)
  set_source_files_properties(${_here}/module.cpp ${_here}/exports.cpp
    PROPERTIES COMPILE_DEFINITIONS EST026_WITH_ERRO=1)
endif()
