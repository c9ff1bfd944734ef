// The screen inventory in its three renderings, and its export.
#include "schema/catalogo.h"
#include "schema/esquema.h"
#include "schema/inventario.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wexa::esquema;

namespace {

// Two screens: one with a value that needs quoting and markup, one without objects.
const char *kCatalogo = R"({"version":"v1","objects":[
 {"id":"PRINCIPAL|dbo.a","role":"PRINCIPAL","schema":"dbo","name":"A","kind":"T","source":"db/x.sql","protected":false,
  "ddl":"create table a (x int);","fields":[],"deps":[],"required_fields":[],"issue":"","columns_in_create":["x"]},
 {"id":"PRINCIPAL|dbo.p","role":"PRINCIPAL","schema":"dbo","name":"P","kind":"P","source":"db/y.sql","protected":true,
  "ddl":"","fields":[],"deps":[],"required_fields":[],"issue":"Protegido: proceso de descargos o dependencia del motor"}],
 "screens":[
 {"unit":"Uno","title":"Pedimentos, \"A\" <b>\nlínea","objects":["PRINCIPAL|dbo.a","PRINCIPAL|dbo.p"],
  "fields":{"PRINCIPAL|dbo.a":["x","y"]},"unresolved":[{"source":"uno.cpp: a & b","reason":"SQL dinámico","dataset":"q"}]},
 {"unit":"Dos","title":"Vacía","objects":[],"fields":{},"unresolved":[]}],
 "protected":["dbo.p"],"limitations":["l1"]})";

} // namespace

TEST(Inventario, CsvQuotesWhatNeedsItAndKeepsOneRowPerObject)
{
    const Catalogo c = Catalogo::desdeJson(kCatalogo);
    const QByteArray csv = inventarioCsv(c);
    // The file opens with the three-byte UTF-8 mark, which the next comparison skips with mid(3).
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // The title has a comma, quotes and a line break, so it is quoted and its quotes are doubled.
    // The break inside it stays a bare \n while rows end in \r\n. Fields are joined with "; ",
    // which needs no quoting. Whether a definition is available follows the ddl: dbo.A has one,
    // dbo.P has none. A screen without objects still gets a row, padded to the nine columns.
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              QStringLiteral("Pantalla,Unidad,Base,Tipo,Objeto,Campos,Protegido,Definición disponible,Origen\r\n"
                             "\"Pedimentos, \"\"A\"\" <b>\nlínea\",Uno,PRINCIPAL,T,dbo.A,x; y,No,Sí,db/x.sql\r\n"
                             "\"Pedimentos, \"\"A\"\" <b>\nlínea\",Uno,PRINCIPAL,P,dbo.P,,Sí,No,db/y.sql\r\n"
                             "Vacía,Dos,,Sin dependencias SQL estáticas,,,,,\r\n"));
}

TEST(Inventario, HtmlEscapesEveryText)
{
    const QString html = QString::fromUtf8(inventarioHtml(Catalogo::desdeJson(kCatalogo)));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // The page is a single line; the break in the title has to become &#10;, or it would show up
    // here.
    EXPECT_FALSE(html.contains(QLatin1Char('\n')));
    EXPECT_TRUE(html.contains(QStringLiteral("<summary>Pedimentos, &quot;A&quot; &lt;b&gt;&#10;línea — Uno (2 objetos)</summary>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    // The kind P is spelled out as Proceso, a missing field list gets a fixed phrase and the
    // object's issue is appended to its origin.
    EXPECT_TRUE(html.contains(QStringLiteral("<p>PRINCIPAL · Proceso · dbo.P <strong>PROTEGIDO</strong>"
                                             "<small>Campos: (sin campos estáticos identificados)</small>"
                                             "<small>Origen: db/y.sql · Protegido: proceso de descargos o dependencia del motor</small></p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"warn\">SQL dinámico · uno.cpp: a &amp; b</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<summary>Vacía — Dos (0 objetos)</summary><p></p></details>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p>2 pantallas; 2 objetos.")));
}

TEST(Inventario, JsonIsIndentedWithItsMembersInOrder)
{
    const QByteArray json = inventarioJson(Catalogo::desdeJson(kCatalogo));
    // Lines end in \r\n with two spaces per level, and screens directly follows the version
    // although the input puts objects first.
    EXPECT_TRUE(json.startsWith("{\r\n  \"version\": \"v1\",\r\n  \"screens\": [\r\n    {\r\n      \"unit\": \"Uno\","));
    EXPECT_TRUE(json.endsWith("\r\n}"));
    EXPECT_FALSE(json.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(json.contains("\"title\": \"Vacía\""));
    EXPECT_TRUE(json.contains("\"objects\": [],"));
    EXPECT_TRUE(json.contains("\"fields\": {},"));
    // Lists with entries open over several lines, so this pattern would match if the catalogue's
    // list of protected names were written out.
    EXPECT_FALSE(json.contains("\"protected\": [\r\n"));
    // The four spaces and the brace single out the top-level list; a screen's own objects are
    // strings, nested deeper. If that list were missing, indexOf would give -1 and the check would
    // fail.
    EXPECT_LT(json.indexOf("\"screens\""), json.indexOf("\"objects\": [\r\n    {"));
}

TEST(Inventario, TheExportWritesTheCarriedRenderingsAndReplacesThem)
{
    QTemporaryDir d;
    EstadoEmpresa sinConexion;
    // Built on a default company state, so the export has to work without a database connection.
    TWexaEsquemaActualizacion motor(sinConexion);
    // Neither folder exists yet, so the export must create both levels.
    const QString destino = d.path() + QStringLiteral("/sub/Inventario");
    // The second pass finds the files already there and must write over them; the count of three
    // after the loop shows that no renamed copies pile up.
    for (int vez = 0; vez < 2; ++vez) {
        const QString html = motor.ExportarInventario(destino);
        EXPECT_EQ(html, destino + QStringLiteral("/Inventario_WEXA_escritorio.html"));
        for (const char *formato : {"HTML", "JSON", "CSV"}) {
            QFile f(destino + QStringLiteral("/Inventario_WEXA_escritorio.") + QString::fromLatin1(formato).toLower());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), InventarioIncorporado(QString::fromLatin1(formato))) << formato;
        }
    }
    EXPECT_EQ(QDir(destino).entryList(QDir::Files).size(), 3);
    // What the program carries is what the catalogue gives.
    const Catalogo c = Catalogo::desdeJson(CatalogoIncorporado());
    // The carried renderings are stored apart from the catalogue, so they must be produced again
    // whenever the catalogue or one of these functions changes.
    EXPECT_EQ(InventarioIncorporado(QStringLiteral("CSV")), inventarioCsv(c));
    EXPECT_EQ(InventarioIncorporado(QStringLiteral("HTML")), inventarioHtml(c));
    EXPECT_EQ(InventarioIncorporado(QStringLiteral("JSON")), inventarioJson(c));
}
