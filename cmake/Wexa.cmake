# Shared build rules of the project's libraries, tests and benchmarks.

set(WEXA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(WEXA_WERROR)
  list(APPEND WEXA_WARNINGS -Werror)
endif()

# wexa_library(NAME SOURCES... [LINKS libs...] [PANTALLAS | TEXTOS])
# PANTALLAS: the library holds screens; TEXTOS: it holds only modules without widgets that run
# SQL texts of their own. Either way the texts they declare (app/data/textossql.h) reach the
# schema catalogue.
function(wexa_library name)
  cmake_parse_arguments(W "PANTALLAS;TEXTOS" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC WEXA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name} PUBLIC ${W_LINKS})
  set_property(GLOBAL APPEND PROPERTY WEXA_LIBRERIAS ${name})
  if(W_PANTALLAS OR W_TEXTOS)
    set_property(GLOBAL APPEND PROPERTY WEXA_TEXTOS_LIBS ${name})
  endif()
endfunction()

# wexa_programa_catalogo(NAME libs...): the catalogue's builder (schema/wexa-catalogo.cpp) with
# these libraries linked whole, so that it sees every declaration they hold, even one that
# nothing else of the program calls.
function(wexa_programa_catalogo name)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/schema/wexa-catalogo.cpp)
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  set(enteras)
  foreach(l IN LISTS ARGN)
    list(APPEND enteras $<TARGET_FILE:${l}>)
  endforeach()
  if(ARGN)
    target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${enteras} -Wl,--no-whole-archive ${ARGN})
    add_dependencies(${name} ${ARGN})
  endif()
  target_link_libraries(${name} PRIVATE wexa_schema)
endfunction()

# wexa_catalogo(): the schema catalogue and the screen inventory, built by wexa-catalogo from the
# database design and from every library marked PANTALLAS or TEXTOS, and carried by the library
# wexa_catalogo. Called once, after every library exists.
function(wexa_catalogo)
  get_property(libs GLOBAL PROPERTY WEXA_TEXTOS_LIBS)
  wexa_programa_catalogo(wexa-catalogo ${libs})
  set(salida ${CMAKE_BINARY_DIR}/catalogo)
  set(archivos WEXA_ESCRITORIO_CATALOGO WEXA_ESCRITORIO_INVENTARIO_HTML WEXA_ESCRITORIO_INVENTARIO_JSON
               WEXA_ESCRITORIO_INVENTARIO_CSV)
  list(TRANSFORM archivos PREPEND ${salida}/ OUTPUT_VARIABLE rutas)
  add_custom_command(OUTPUT ${rutas}
    COMMAND wexa-catalogo --salida ${salida} --fuentes ${PROJECT_SOURCE_DIR} --pg-local ${PROJECT_SOURCE_DIR}/scripts/pg-local
    DEPENDS wexa-catalogo ${PROJECT_SOURCE_DIR}/scripts/pg-local
    # Where the compiler runs: a source path a compiler cache made relative is relative to it.
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Catálogo de esquema e inventario de pantallas"
    VERBATIM)
  add_library(wexa_catalogo STATIC ${PROJECT_SOURCE_DIR}/schema/catalogo_recurso.cpp)
  set_source_files_properties(${rutas} PROPERTIES GENERATED TRUE)
  qt_add_resources(wexa_catalogo "wexa_catalogo" PREFIX "/recursos" BASE ${salida} FILES ${rutas})
  target_link_libraries(wexa_catalogo PUBLIC Qt6::Core)
endfunction()

# wexa_test(NAME SOURCES... [LINKS libs...] [ENVIRONMENT vars...])
# Every test needs the private PostgreSQL cluster started by the pg fixture;
# The test main runs every test on the offscreen platform (QT_QPA_PLATFORM in ENVIRONMENT may
# give it a screen of another size).
function(wexa_test name)
  cmake_parse_arguments(W "" "" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE wexa_testsupport ${W_LINKS})
  set(propiedades FIXTURES_REQUIRED pg TIMEOUT 600)
  if(W_ENVIRONMENT)
    list(APPEND propiedades ENVIRONMENT "${W_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${propiedades})
endfunction()

# wexa_bench(NAME SOURCES... [LINKS libs...])
function(wexa_bench name)
  cmake_parse_arguments(W "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE wexa_testsupport ${W_LINKS})
endfunction()

# What a library reaches through what it links, itself first: targets and plain link items.
function(_wexa_enlazados lib salida)
  set(pendientes ${lib})
  set(vistos)
  while(pendientes)
    list(POP_FRONT pendientes t)
    if(t MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(t ${CMAKE_MATCH_1})
    endif()
    if(t IN_LIST vistos OR t MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND vistos ${t})
    if(TARGET ${t})
      get_target_property(enlaces ${t} INTERFACE_LINK_LIBRARIES)
      if(enlaces)
        list(APPEND pendientes ${enlaces})
      endif()
    endif()
  endwhile()
  set(${salida} ${vistos} PARENT_SCOPE)
endfunction()

# wexa_below_widgets(libs...): the configuration fails when one of these libraries reaches Qt
# Widgets through what it links, so the data layer, the engines and the widget-free cores keep
# building and testing without a display. Called once, after every library exists.
function(wexa_below_widgets)
  foreach(lib IN LISTS ARGN)
    _wexa_enlazados(${lib} alcanzados)
    foreach(t IN LISTS alcanzados)
      if(t MATCHES "^Qt6?::Widgets$")
        message(FATAL_ERROR "${lib} must stay below the widgets, but it links Qt Widgets")
      endif()
    endforeach()
  endforeach()
endfunction()

# The subsystem of a library: the first folder of its source folder under the project, when it
# is one of the subsystems' folders; empty otherwise.
function(_wexa_subsistema_de target carpetas salida)
  set(${salida} "" PARENT_SCOPE)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" primera "${rel}")
  if(primera IN_LIST carpetas)
    set(${salida} ${primera} PARENT_SCOPE)
  endif()
endfunction()

# wexa_subsistemas(folders...): the subsystems stand on app/ only. The configuration fails when
# a library of one of these folders reaches, through what it links, a library of another, or
# when a source of one folder includes a header of another; a screen of another subsystem is
# opened by its registered name. Called once, after every library exists.
function(wexa_subsistemas)
  set(carpetas ${ARGN})
  get_property(libs GLOBAL PROPERTY WEXA_LIBRERIAS)
  foreach(lib IN LISTS libs)
    _wexa_subsistema_de(${lib} "${carpetas}" propio)
    if(NOT propio)
      continue()
    endif()
    _wexa_enlazados(${lib} alcanzados)
    foreach(t IN LISTS alcanzados)
      _wexa_subsistema_de(${t} "${carpetas}" otro)
      if(otro AND NOT otro STREQUAL propio)
        message(FATAL_ERROR "${lib} (${propio}/) links ${t} of ${otro}/: a subsystem links only app/ libraries")
      endif()
    endforeach()
  endforeach()

  list(JOIN carpetas "|" alternativas)
  foreach(carpeta IN LISTS carpetas)
    file(GLOB_RECURSE fuentes CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${carpeta}/*.h ${PROJECT_SOURCE_DIR}/${carpeta}/*.cpp)
    foreach(f IN LISTS fuentes)
      file(STRINGS ${f} lineas REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${alternativas})/")
      foreach(l IN LISTS lineas)
        string(REGEX MATCH "[\"<](${alternativas})/[^\">]*" inc "${l}")
        string(SUBSTRING "${inc}" 1 -1 inc)
        string(REGEX REPLACE "/.*" "" otro "${inc}")
        if(NOT otro STREQUAL carpeta)
          file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
          message(FATAL_ERROR "${rel} includes ${inc} of ${otro}/: a subsystem includes only its own and app/ headers")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
