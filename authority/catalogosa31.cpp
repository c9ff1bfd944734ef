#include "authority/catalogosa31.h"

#include "app/forms/consultas.h"

using namespace wexa::catalogos;

const wexa::TextosPantalla TfrmCatalogoDestinatariosA31::Sql{Declaracion(
    "UfrmCatalogoDestinatariosA31", "TfrmCatalogoDestinatariosA31", "Catálogo destinatarios aduaneros Anexo 31",
    "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select destinatariokey, clave, descripcion from destinatario order by clave")})};

TfrmCatalogoDestinatariosA31::TfrmCatalogoDestinatariosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo destinatarios aduaneros Anexo 31",
                       .sql = Sql["qMaster"],
                       .tabla = "destinatario",
                       .clave = "destinatariokey",
                       .columnas = {{.campo = "destinatariokey", .clase = Clase::Entero64, .soloLectura = true,
                                     .visible = false},
                                    {.campo = "clave", .titulo = "Clave", .tamano = 5},
                                    {.campo = "descripcion", .titulo = "Descripción", .tamano = 100}},
                       .generador = {"destinatario", "destinatariokey"}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoDestinatariosA31"));
}

const wexa::TextosPantalla TfrmCatalogoPeriodosA31::Sql{Declaracion(
    "ufrmCatalogoPeriodosA31", "TfrmCatalogoPeriodosA31", "Catálogo de periodos de descargo Anexo 31", "CatalogoDAC",
    __FILE__, {Texto("qMaster", "select periodokey, clave, descripcion, desde, hasta from periodo order by clave")})};

TfrmCatalogoPeriodosA31::TfrmCatalogoPeriodosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo de periodos de descargo Anexo 31",
                       .sql = Sql["qMaster"],
                       .tabla = "periodo",
                       .clave = "periodokey",
                       .columnas = {{.campo = "periodokey", .clase = Clase::Entero64, .soloLectura = true,
                                     .visible = false},
                                    {.campo = "clave", .titulo = "Clave", .tamano = 5},
                                    {.campo = "descripcion", .titulo = "Descripción", .tamano = 50},
                                    {.campo = "Desde", .tamano = 5},
                                    {.campo = "Hasta", .tamano = 5}},
                       .generador = {"periodo", "periodokey"}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoPeriodosA31"));
}
