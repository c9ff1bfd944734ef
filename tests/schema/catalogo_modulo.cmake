# Runs a catalogue builder linked with tests/schema/modulocolumna.cpp the way the build runs
# wexa-catalogo, and expects it to stop, as it stops the build, on the module's text that names a
# missing column (and on that text alone), writing no catalogue.
#   cmake -DPROGRAMA=<builder> -DSALIDA=<dir> -DFUENTES=<repo> -DPG_LOCAL=<scripts/pg-local>
#         -DCOMPILACION=<the build's top folder> -P catalogo_modulo.cmake

file(REMOVE_RECURSE ${SALIDA})
execute_process(COMMAND ${PROGRAMA} --salida ${SALIDA} --fuentes ${FUENTES} --pg-local ${PG_LOCAL}
  WORKING_DIRECTORY ${COMPILACION}
  RESULT_VARIABLE rc OUTPUT_VARIABLE salida ERROR_VARIABLE errores)
set(texto "${salida}${errores}")
set(fallas)
if(rc EQUAL 0)
  list(APPEND fallas "the builder accepted the module")
endif()
if(NOT texto MATCHES "ColumnaPrueba \\(tests/schema/modulocolumna.cpp\\), texto qMalo: column \"clavee\" does not exist")
  list(APPEND fallas "the builder did not name the module's text and the missing column")
endif()
if(texto MATCHES "texto qBueno")
  list(APPEND fallas "the builder refused the text that prepares")
endif()
if(EXISTS ${SALIDA}/WEXA_ESCRITORIO_CATALOGO)
  list(APPEND fallas "the builder wrote a catalogue")
endif()
if(fallas)
  list(JOIN fallas "\n" mensaje)
  message(FATAL_ERROR "${mensaje}\n--- exit ${rc}, output:\n${texto}")
endif()
message(STATUS "the catalogue builder stops on the module's missing column")
