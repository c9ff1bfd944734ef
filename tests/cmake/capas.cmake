# Configures a tiny project on cmake/Wexa.cmake, with a library in app/ and two subsystems
# alfa/ and beta/ on it, three times: as it stands (it configures), with alfa linking beta's
# library and with an alfa source including a beta header (both must fail, naming the fault).
#   cmake -DWEXA_FUENTES=<repo> -DTRABAJO=<dir> -DGENERADOR=<generator> -DCOMPILADOR=<c++> -P capas.cmake

function(proyecto dir enlaceAlfa inclusionAlfa)
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/src/CMakeLists.txt
"cmake_minimum_required(VERSION 3.25)
project(capas LANGUAGES CXX)
include(${WEXA_FUENTES}/cmake/Wexa.cmake)
add_subdirectory(app)
add_subdirectory(alfa)
add_subdirectory(beta)
wexa_subsistemas(alfa beta)
")
  file(WRITE ${dir}/src/app/CMakeLists.txt "wexa_library(capas_base SOURCES base.cpp)\n")
  file(WRITE ${dir}/src/app/base.h "int base();\n")
  file(WRITE ${dir}/src/app/base.cpp "#include \"app/base.h\"\nint base() { return 1; }\n")
  file(WRITE ${dir}/src/alfa/CMakeLists.txt "wexa_library(capas_alfa SOURCES alfa.cpp LINKS capas_base ${enlaceAlfa})\n")
  file(WRITE ${dir}/src/alfa/alfa.cpp "#include \"app/base.h\"\n${inclusionAlfa}\nint alfa() { return base(); }\n")
  file(WRITE ${dir}/src/beta/CMakeLists.txt "wexa_library(capas_beta SOURCES beta.cpp LINKS capas_base)\n")
  file(WRITE ${dir}/src/beta/beta.h "int beta();\n")
  file(WRITE ${dir}/src/beta/beta.cpp "#include \"app/base.h\"\n#include \"beta/beta.h\"\nint beta() { return base(); }\n")
endfunction()

function(configurar dir salidaRc salidaTexto)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -G ${GENERADOR} -DCMAKE_CXX_COMPILER=${COMPILADOR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${salidaRc} ${rc} PARENT_SCOPE)
  set(${salidaTexto} "${out}${err}" PARENT_SCOPE)
endfunction()

set(fallas)

proyecto(${TRABAJO}/limpio "" "")
configurar(${TRABAJO}/limpio rc texto)
if(NOT rc EQUAL 0)
  list(APPEND fallas "the clean project did not configure:\n${texto}")
endif()

proyecto(${TRABAJO}/enlace capas_beta "")
configurar(${TRABAJO}/enlace rc texto)
string(REPLACE "\n" " " plano "${texto}")
string(REGEX REPLACE " +" " " plano "${plano}")
if(rc EQUAL 0 OR NOT plano MATCHES "capas_alfa \\(alfa/\\) links capas_beta of beta/")
  list(APPEND fallas "alfa linking beta's library configured or said something else:\n${texto}")
endif()

proyecto(${TRABAJO}/inclusion "" "#include \"beta/beta.h\"")
configurar(${TRABAJO}/inclusion rc texto)
string(REPLACE "\n" " " plano "${texto}")
string(REGEX REPLACE " +" " " plano "${plano}")
if(rc EQUAL 0 OR NOT plano MATCHES "alfa/alfa.cpp includes beta/beta.h of beta/")
  list(APPEND fallas "an alfa source including a beta header configured or said something else:\n${texto}")
endif()

if(fallas)
  list(JOIN fallas "\n" mensaje)
  message(FATAL_ERROR "${mensaje}")
endif()
message(STATUS "the layering check passes the clean project and stops both faults")
