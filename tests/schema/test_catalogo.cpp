// The catalogue built with the program, and the generator's rules on a scratch database.
#include "app/data/error.h"
#include "schema/catalogo.h"
#include "schema/catalogogen.h"
#include "tests/support/testdb.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using wexa::esquema::Catalogo;

namespace {

// An empty database of the test server, for the generator to install the design in.
class BaseVacia {
public:
    // Ten hexadecimal digits of a random UUID keep simultaneous runs apart, and the lower-case
    // result can be used unquoted in SQL.
    BaseVacia()
        : nombre_(QStringLiteral("vacia_") + QUuid::createUuid().toString(QUuid::Id128).left(10))
    {
        // PostgreSQL accepts an encoding other than the template's only when copying template0,
        // which also carries no local additions.
        enAdmin(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(nombre_));
        wexa::ConnectionParams p = wexa::test::serverParams();
        p.database = nombre_;
        // The database name doubles as the Qt connection name, which is what the destructor passes
        // to removeDatabase.
        db_ = wexa::openDatabase(nombre_, p);
    }
    ~BaseVacia()
    {
        db_.close();
        // Order matters here. Qt complains that a connection is still in use if a QSqlDatabase
        // handle to it survives, so the member is emptied before removeDatabase.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
        // PostgreSQL cannot drop the database a session is connected to, so this goes through the
        // administrative connection. The force option ends sessions that are still open on it.
        enAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(nombre_));
    }
    const QSqlDatabase &db() const { return db_; }

private:
    // Opens a short-lived connection to the postgres database for one statement, because creating
    // or dropping a database has to be done from a different one.
    void enAdmin(const QString &sql)
    {
        const QString n = QStringLiteral("adm-") + nombre_;
        {
            // The inner braces destroy the query and the handle before removeDatabase runs below;
            // with either alive, Qt would report the connection as still in use.
            wexa::ConnectionParams p = wexa::test::serverParams();
            p.database = QStringLiteral("postgres");
            QSqlDatabase a = wexa::openDatabase(n, p);
            QSqlQuery q(a);
            q.exec(sql);
            a.close();
        }
        QSqlDatabase::removeDatabase(n);
    }
    QString nombre_;
    QSqlDatabase db_;
};

} // namespace

TEST(Catalogo, TheCarriedCatalogueDescribesTheDesign)
{
    const Catalogo c = Catalogo::desdeJson(wexa::esquema::CatalogoIncorporado());
    // The version is pinned, so this literal has to change together with the version of the
    // carried catalogue.
    EXPECT_EQ(c.version(), QStringLiteral("2026.12.07.2"));
    QString anterior;
    for (const auto &o : c.objetos()) {
        // Strictly less, not less or equal: this checks both that the objects are sorted by id and
        // that no id repeats.
        EXPECT_LT(anterior, o.id);
        anterior = o.id;
        // An id is role, bar, schema, dot and the name in lower case. Only the name is lowered, so
        // an object A of schema dbo under PRINCIPAL gets PRINCIPAL|dbo.a.
        EXPECT_EQ(o.id, o.rol + QLatin1Char('|') + o.esquema + QLatin1Char('.') + o.nombre.toLower());
        if (c.esProtegido(o)) {
            // A protected object is listed without its definition, so the catalogue holds no text
            // with which to create it.
            EXPECT_TRUE(o.ddl.isEmpty()) << o.id.toStdString();
        }
        // The columns named by the create statement must be a subset of the fields described for
        // the object.
        for (const QString &col : o.columnasEnCreate)
            EXPECT_TRUE(o.campo(col)) << o.id.toStdString() << " " << col.toStdString();
    }
    // Tables with a definition of their own; the discharge engine never changes.
    const auto *importaciones = c.objeto(QStringLiteral("PRINCIPAL|dbo.importaciones"));
    ASSERT_TRUE(importaciones);
    // The definition is more than the create table: the next check finds the table's unique index
    // in the same text. Both use "if not exists", so running them over an existing table does not
    // fail.
    EXPECT_TRUE(importaciones->ddl.startsWith(QStringLiteral("create table if not exists importaciones")));
    EXPECT_TRUE(importaciones->ddl.contains(QStringLiteral("create unique index if not exists importaciones_ipedimentokey_ux")));
    // Each table is defined whole in the file of the subsystem that owns it.
    EXPECT_TRUE(importaciones->columnasEnCreate.contains(QStringLiteral("fechaentrada")));
    // The origin is a path relative to the source tree and is kept for the single field, not just
    // for the table.
    EXPECT_EQ(importaciones->campo(QStringLiteral("fechaentrada"))->origen, QStringLiteral("db/incoming/tables/005_importaciones.sql"));
    EXPECT_EQ(importaciones->campo(QStringLiteral("ipedimentokey"))->tipoSql, QStringLiteral("bigint"));
    const auto *vista = c.objeto(QStringLiteral("PRINCIPAL|dbo.progresodescarga"));
    ASSERT_TRUE(vista);
    // A view depends on whole objects and also on particular columns. A required field is the
    // object's id, a bar and the column, so the table settings with its column settings reads
    // PRINCIPAL|dbo.settings|settings.
    EXPECT_EQ(vista->deps, QStringList{QStringLiteral("PRINCIPAL|dbo.settings")});
    EXPECT_EQ(vista->camposRequeridos, (QStringList{QStringLiteral("PRINCIPAL|dbo.settings|settings"),
                                                    QStringLiteral("PRINCIPAL|dbo.settings|value")}));
    EXPECT_TRUE(vista->definicion.contains(QStringLiteral("FROM settings")));
    for (const char *motor : {"PRINCIPAL|dbo.descargaxfecha51", "PRINCIPAL|dbo.getproductstruct", "PRINCIPAL|dbo.v_f4desp"})
        EXPECT_TRUE(c.objeto(QLatin1String(motor))->protegido) << motor;
    // The name begins like the protected dbo.descargaxfecha51, yet the table is not protected: a
    // shared prefix must not be enough.
    EXPECT_FALSE(c.objeto(QStringLiteral("PRINCIPAL|dbo.descarga"))->protegido);
    // The list is asked with the schema in front, whereas NombreProtegido below takes the bare
    // name and accepts it in mixed case.
    EXPECT_TRUE(c.enListaProtegida(QStringLiteral("dbo.wexaweb_corredescarga")));
    EXPECT_TRUE(Catalogo::NombreProtegido(QStringLiteral("DescargaXFecha51")));
    EXPECT_FALSE(Catalogo::NombreProtegido(QStringLiteral("saldos_necesidad")));
}

TEST(Catalogo, ScreensAreTracedThroughTheirTextsAndTheirBaseForm)
{
    // The base form's only text reads tipomaterial, which the derived form does not mention, so
    // finding it there later proves inheritance.
    const wexa::TextosPantalla base{{.unidad = QStringLiteral("BasePrueba"), .clase = QStringLiteral("TfrmBasePrueba"),
                                     .titulo = QStringLiteral("Base"), .archivo = QStringLiteral("/fuente/base.cpp"),
                                     .textos = {{QStringLiteral("qTipos"), QStringLiteral("select tipomaterial from tipomaterial")}}}};
    // The texts cover a join with a parameter followed by a cast, an update, a procedure call and
    // a dynamic text. The title has a comma and quotes, which must survive being written as JSON.
    const wexa::TextosPantalla hija{
        {.unidad = QStringLiteral("HijaPrueba"), .clase = QStringLiteral("TfrmHijaPrueba"), .titulo = QStringLiteral("Hija, \"prueba\""),
         .base = QStringLiteral("BasePrueba"), .archivo = QStringLiteral("/fuente/hija.cpp"),
         .textos = {{QStringLiteral("qDatos"), QStringLiteral("select d.salidalink, p.clave from dbo.descarga_desperdicio d"
                                                             " join partidas p on p.partidakey = :clave::bigint"
                                                             " where p.fraccion = :fraccion")},
                    {QStringLiteral("qGuarda"), QStringLiteral("update settings set value = :v where settings = :s")},
                    {QStringLiteral("qCorre"), QStringLiteral("call dbo.saldos(:desde)")},
                    wexa::TextoSql::dinamico(QStringLiteral("qFiltro"), QStringLiteral("condición del filtro"))}}};
    BaseVacia vacia;
    const auto r = wexa::esquema::generarCatalogo(vacia.db(), {&base, &hija}, QStringLiteral("/fuente"));
    // The result is written as JSON and read back, so the checks below cover the writer and the
    // reader as well as the generator.
    const Catalogo c = Catalogo::desdeJson(wexa::esquema::escribirCatalogo(r.catalogo));
    ASSERT_EQ(c.pantallas().size(), 2);
    // The unit was declared as HijaPrueba; the lookup ignores case.
    const auto *p = c.pantalla(QStringLiteral("hijaprueba"));
    ASSERT_TRUE(p);
    // The third argument of generarCatalogo is the source root, which is cut from the path:
    // /fuente/hija.cpp under /fuente leaves hija.cpp.
    EXPECT_EQ(p->archivo, QStringLiteral("hija.cpp"));
    EXPECT_EQ(p->ancestros, QStringList{QStringLiteral("baseprueba")});
    // Only what the form's own texts name, sorted by id. The unqualified partidas and settings
    // resolve to dbo, and the base form's tipomaterial is absent because it is inherited.
    EXPECT_EQ(p->objetosDirectos, (QStringList{QStringLiteral("PRINCIPAL|dbo.descarga_desperdicio"), QStringLiteral("PRINCIPAL|dbo.partidas"),
                                               QStringLiteral("PRINCIPAL|dbo.saldos"), QStringLiteral("PRINCIPAL|dbo.settings")}));
    // Inherited objects and what the used view itself reads come along.
    for (const char *id : {"PRINCIPAL|dbo.tipomaterial", "PRINCIPAL|dbo.descarga", "PRINCIPAL|dbo.salidas", "PRINCIPAL|dbo.descarga_peps"})
        EXPECT_TRUE(p->usaObjeto(QLatin1String(id))) << id;
    // The columns come from three clauses: clave from the select list, partidakey from the join
    // and fraccion from the where. The parameters :clave and :fraccion share names with columns
    // but add no entries of their own.
    EXPECT_EQ(p->campos.value(QStringLiteral("PRINCIPAL|dbo.partidas")),
              (QStringList{QStringLiteral("clave"), QStringLiteral("fraccion"), QStringLiteral("partidakey")}));
    // An update counts both the column it sets and the one it filters by. The table and one of its
    // columns share the name settings.
    EXPECT_EQ(p->campos.value(QStringLiteral("PRINCIPAL|dbo.settings")), (QStringList{QStringLiteral("settings"), QStringLiteral("value")}));
    EXPECT_EQ(p->campos.value(QStringLiteral("PRINCIPAL|dbo.tipomaterial")), QStringList{QStringLiteral("tipomaterial")});
    // A dynamic text cannot be prepared, so it is kept as unresolved, with the file and the
    // description given in its declaration.
    ASSERT_EQ(p->sinResolver.size(), 1);
    EXPECT_EQ(p->sinResolver.first().dataset, QStringLiteral("qFiltro"));
    EXPECT_EQ(p->sinResolver.first().origen, QStringLiteral("hija.cpp: condición del filtro"));
}

TEST(Catalogo, ATextThatDoesNotPrepareStopsTheBuild)
{
    // Three independent faults in one screen: a misspelt column, a procedure that does not exist
    // and a base form that is not among the declared screens.
    const wexa::TextosPantalla mala{{.unidad = QStringLiteral("Mala"), .clase = QStringLiteral("TfrmMala"), .titulo = QStringLiteral("Mala"),
                                     .base = QStringLiteral("NoDeclarada"), .archivo = QStringLiteral("mala.cpp"),
                                     .textos = {{QStringLiteral("qUno"), QStringLiteral("select clavee from material")},
                                                {QStringLiteral("qDos"), QStringLiteral("call dbo.no_existe(:x)")}}}};
    BaseVacia vacia;
    try {
        // The faults are gathered and thrown together, which is why one exception can be searched
        // for all three; stopping at the first would hide the others.
        wexa::esquema::generarCatalogo(vacia.db(), {&mala}, QString());
        FAIL() << "el generador aceptó textos que no preparan";
    } catch (const wexa::Error &e) {
        // The part after the text's name is PostgreSQL's own message, so the comparison relies on
        // the server answering in English.
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("Mala (mala.cpp), texto qUno: column \"clavee\" does not exist")))
            << e.mensaje().toStdString();
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("texto qDos: no existe el procedimiento dbo.no_existe")));
        // This fault belongs to the screen as a whole, so it names the unit but no text.
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("Mala: su forma base NoDeclarada no declara sus textos SQL")));
    }
}

// Every object of the design must be reached by some screen's texts, or be named in
// schema/internos.txt as used only by other objects; a name there that a screen does use, or
// that the design lacks, is a breach too. A dynamic text counts through the objects it names.
TEST(Catalogo, AnObjectNoScreenUsesIsABreach)
{
    // Four ways of using an object: a select, a truncate, a call and a dynamic text that declares
    // what it touches. The last one can count only through that declared list.
    const wexa::TextosPantalla una{
        {.unidad = QStringLiteral("UnaPrueba"), .clase = QStringLiteral("TfrmUnaPrueba"), .titulo = QStringLiteral("Una"),
         .archivo = QStringLiteral("una.cpp"),
         .textos = {{QStringLiteral("qMaterial"), QStringLiteral("select clave from material")},
                    {QStringLiteral("qVacia"), QStringLiteral("truncate table tmpclientes")},
                    {QStringLiteral("qSaldos"), QStringLiteral("call dbo.saldos(null, null, null, null, null, null, null, null, null, null)")},
                    wexa::TextoSql::dinamico(QStringLiteral("DS"), QStringLiteral("la arma el usuario"),
                                             {QStringLiteral("dbo.consulta_usuario")})}}};
    BaseVacia vacia;
    const auto r = wexa::esquema::generarCatalogo(vacia.db(), {&una}, QString());
    // dbo.descarga_peps appears in none of the four texts, and still must not be reported as
    // unused.
    for (const char *usado : {"PRINCIPAL|dbo.material", "PRINCIPAL|dbo.tmpclientes", "PRINCIPAL|dbo.consulta_usuario",
                              "PRINCIPAL|dbo.descarga_peps", "PRINCIPAL|dbo.saldos"})
        EXPECT_FALSE(r.sinPantalla.contains(QLatin1String(usado))) << usado;
    // No text here names these two either; they are excused by the list of internal objects.
    for (const char *interno : {"PRINCIPAL|dbo.textos_recortar_ddl", "PRINCIPAL|dbo.generadores"})
        EXPECT_FALSE(r.sinPantalla.contains(QLatin1String(interno))) << interno;
    // Neither used nor excused, so they must be reported. With a single small screen, much of the
    // design falls in this group.
    for (const char *suelto : {"PRINCIPAL|dbo.productos", "PRINCIPAL|dbo.carga_materiales"})
        EXPECT_TRUE(r.sinPantalla.contains(QLatin1String(suelto))) << suelto;
    // dbo.saldos is named as internal, yet this screen calls it.
    EXPECT_TRUE(r.faltasDeUso.contains(QStringLiteral("PRINCIPAL|dbo.saldos: ya lo usa una pantalla; quítelo de schema/internos.txt")))
        << r.faltasDeUso.join(QLatin1Char('\n')).toStdString();
    // The summary of unused objects comes after the complaints about single names. Only its
    // beginning is compared, because the objects that follow depend on the design. These breaches
    // are returned in the result, not thrown, so the caller has to look at them.
    EXPECT_TRUE(r.faltasDeUso.last().startsWith(QStringLiteral("Objetos del diseño que ninguna pantalla usa")));

    // The program's own catalogue has neither.
    const wexa::TextosPantalla mala{
        {.unidad = QStringLiteral("MalaPrueba"), .clase = QStringLiteral("TfrmMalaPrueba"), .titulo = QStringLiteral("Mala"),
         .archivo = QStringLiteral("mala.cpp"),
         .textos = {wexa::TextoSql::dinamico(QStringLiteral("DS"), QStringLiteral("x"), {QStringLiteral("dbo.no_existe")})}}};
    // A second empty database, since the first already had the design installed by the earlier
    // call.
    BaseVacia otra;
    try {
        // Unlike the breaches above, a dynamic text that names an object outside the design makes
        // the generator throw. Nothing else could catch the mistake, as such a text is not
        // prepared.
        wexa::esquema::generarCatalogo(otra.db(), {&mala}, QString());
        FAIL() << "aceptó un objeto que no existe";
    } catch (const wexa::Error &e) {
        EXPECT_TRUE(e.mensaje().contains(QStringLiteral("MalaPrueba (mala.cpp), texto DS: nombra dbo.no_existe, que no está en el diseño")))
            << e.mensaje().toStdString();
    }
}

// A module runs texts on the screens' behalf: a screen that names it lists what they reach, a
// module no screen names is checked all the same and what it reaches counts as used, and COPY
// and TRUNCATE, which do not prepare, are traced by their tables and columns.
TEST(Catalogo, ScreensListWhatTheModulesTheyCallReach)
{
    // A plain select, a copy, a truncate of two tables and a dynamic text. In the truncate one
    // table has its schema and the other does not, and "restart identity" must not be taken for a
    // table.
    const wexa::TextosModulo modulo{
        {.unidad = QStringLiteral("ModuloPrueba"), .archivo = QStringLiteral("/fuente/modulo.cpp"),
         .textos = {{QStringLiteral("qLee"), QStringLiteral("select clave from partidas where partidakey = :k")},
                    {QStringLiteral("qCopia"), QStringLiteral("copy dbo.tmpclientes (clave, nombre) from stdin")},
                    {QStringLiteral("qVacia"), QStringLiteral("truncate table dbo.t501, t551 restart identity")},
                    wexa::TextoSql::dinamico(QStringLiteral("qArchivo"), QStringLiteral("las columnas las nombra el archivo"),
                                             {QStringLiteral("dbo.ctm")})}}};
    // No screen names this module, so it shows what happens to a module that is only passed to the
    // generator.
    const wexa::TextosModulo solo{{.unidad = QStringLiteral("SoloPrueba"), .archivo = QStringLiteral("/fuente/solo.cpp"),
                                   .textos = {{QStringLiteral("qFusion"), QStringLiteral("call dbo.carga_materiales()")}}}};
    // The module is named in lower case while it declares itself as ModuloPrueba: the match
    // ignores case.
    const wexa::TextosPantalla pantalla{
        {.unidad = QStringLiteral("ConModulo"), .clase = QStringLiteral("TfrmConModulo"), .titulo = QStringLiteral("Con módulo"),
         .archivo = QStringLiteral("/fuente/pantalla.cpp"),
         .textos = {{QStringLiteral("qMaterial"), QStringLiteral("select clave from material")}},
         .modulos = {QStringLiteral("moduloprueba")}}};
    const wexa::TextosPantalla otra{{.unidad = QStringLiteral("SinModulo"), .clase = QStringLiteral("TfrmSinModulo"),
                                     .titulo = QStringLiteral("Sin módulo"), .archivo = QStringLiteral("/fuente/otra.cpp"),
                                     .textos = {{QStringLiteral("qUnidad"), QStringLiteral("select unidad from unidad")}}}};
    BaseVacia vacia;
    const auto r = wexa::esquema::generarCatalogo(vacia.db(), {&pantalla, &otra}, QStringLiteral("/fuente"), {&modulo, &solo});
    const Catalogo c = Catalogo::desdeJson(wexa::esquema::escribirCatalogo(r.catalogo));
    ASSERT_EQ(c.pantallas().size(), 2);
    const auto *p = c.pantalla(QStringLiteral("ConModulo"));
    ASSERT_TRUE(p);
    // One entry, material, is the screen's own and the other five come from the module. They count
    // as direct objects, in one sorted list, with t551 completed to dbo.t551.
    EXPECT_EQ(p->objetosDirectos, (QStringList{QStringLiteral("PRINCIPAL|dbo.ctm"), QStringLiteral("PRINCIPAL|dbo.material"),
                                               QStringLiteral("PRINCIPAL|dbo.partidas"), QStringLiteral("PRINCIPAL|dbo.t501"),
                                               QStringLiteral("PRINCIPAL|dbo.t551"), QStringLiteral("PRINCIPAL|dbo.tmpclientes")}));
    // Columns travel with the module's objects: clave is selected and partidakey filtered by,
    // while the parameter :k leaves no trace.
    EXPECT_EQ(p->campos.value(QStringLiteral("PRINCIPAL|dbo.partidas")),
              (QStringList{QStringLiteral("clave"), QStringLiteral("partidakey")}));
    // Taken from the column list of the copy statement, since there is no prepared query to ask.
    EXPECT_EQ(p->campos.value(QStringLiteral("PRINCIPAL|dbo.tmpclientes")),
              (QStringList{QStringLiteral("clave"), QStringLiteral("nombre")}));
    // The module's dynamic text is passed on to the screen, and its origin names the module's
    // file, not the screen's, so a reader is sent to where the text is written.
    ASSERT_EQ(p->sinResolver.size(), 1);
    EXPECT_EQ(p->sinResolver.first().dataset, QStringLiteral("qArchivo"));
    EXPECT_EQ(p->sinResolver.first().origen, QStringLiteral("modulo.cpp: las columnas las nombra el archivo"));
    // The other screen names no module and lists none of it.
    const auto *o = c.pantalla(QStringLiteral("SinModulo"));
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->usaObjeto(QStringLiteral("PRINCIPAL|dbo.partidas")));
    EXPECT_TRUE(o->sinResolver.isEmpty());
    // The module no screen names: its procedure and the tables the procedure fills are used.
    for (const char *usado : {"PRINCIPAL|dbo.carga_materiales", "PRINCIPAL|dbo.cargamaterial", "PRINCIPAL|dbo.tmpclientes"})
        EXPECT_FALSE(r.sinPantalla.contains(QLatin1String(usado))) << usado;
    // Being used and being listed are separate results: the call in SoloPrueba keeps the procedure
    // out of sinPantalla, yet it must not appear under either screen.
    for (const auto &s : c.pantallas())
        EXPECT_FALSE(s.usaObjeto(QStringLiteral("PRINCIPAL|dbo.carga_materiales"))) << s.unidad.toStdString();
}

TEST(Catalogo, AModuleTextThatDoesNotPrepareStopsTheBuild)
{
    // One fault for each way of checking a text: preparing it, comparing a copy's columns and
    // looking up a truncate's tables. In the last, t501 exists, so only t5511 may be blamed.
    const wexa::TextosModulo malo{
        {.unidad = QStringLiteral("ModuloMalo"), .archivo = QStringLiteral("malo.cpp"),
         .textos = {{QStringLiteral("qUno"), QStringLiteral("select clavee from material")},
                    {QStringLiteral("qCopia"), QStringLiteral("copy tmpclientes (clave, nombree) from stdin")},
                    {QStringLiteral("qVacia"), QStringLiteral("truncate table t501, t5511")}}}};
    // Differs from ModuloMalo only in case, so it counts as the same module declared twice, even
    // though it brings no texts.
    const wexa::TextosModulo otraVez{{.unidad = QStringLiteral("moduloMALO"), .archivo = QStringLiteral("otro.cpp"), .textos = {}}};
    // The screen has no texts of its own; its only fault is naming a module that was not passed.
    const wexa::TextosPantalla pantalla{{.unidad = QStringLiteral("Llama"), .clase = QStringLiteral("TfrmLlama"),
                                         .titulo = QStringLiteral("Llama"), .archivo = QStringLiteral("llama.cpp"),
                                         .textos = {}, .modulos = {QStringLiteral("NoDeclarado")}}};
    BaseVacia vacia;
    try {
        wexa::esquema::generarCatalogo(vacia.db(), {&pantalla}, QString(), {&malo, &otraVez});
        FAIL() << "el generador aceptó un módulo cuyos textos no preparan";
    } catch (const wexa::Error &e) {
        const QString m = e.mensaje();
        // One exception must hold all five messages, so a bad text may not stop the check of the
        // remaining texts, modules and screens.
        for (const char *falla : {"ModuloMalo (malo.cpp), texto qUno: column \"clavee\" does not exist",
                                  "ModuloMalo (malo.cpp), texto qCopia: column \"nombree\" of relation \"tmpclientes\" does not exist",
                                  "ModuloMalo (malo.cpp), texto qVacia: no existe la tabla t5511",
                                  "moduloMALO: el módulo se declara dos veces",
                                  "Llama: su módulo NoDeclarado no declara sus textos SQL"})
            EXPECT_TRUE(m.contains(QString::fromUtf8(falla))) << falla << "\n" << m.toStdString();
    }
}
