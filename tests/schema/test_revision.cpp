// The review of a company database against the catalogue carried by the program.
#include "app/data/error.h"
#include "tests/schema/motor.h"

#include <gtest/gtest.h>

using wexa::Error;
using wexa::esquema::NormalizarModulo;
using wexa::esquema::NormalizarTipoColumna;
using wexa::esquema::TWexaCambio;
using wexa::test::Motor;

namespace {

// Gives the text of the Error thrown by f, or an empty string when f returns normally, so
// comparing with a non-empty message also fails if nothing was refused. Other exception types pass
// through and fail the test.
QString mensajeDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.mensaje();
    }
    return {};
}

// Finds the first line whose name and column both match exactly. A line about a whole object has
// an empty column, so leaving out the argument picks the object itself and not one of its columns.
// The pointer is the engine's own entry, and null when there is none, hence the ASSERT_TRUE before
// it is read.
const TWexaCambio *linea(const Motor &x, const QString &nombre, const QString &columna = {})
{
    for (const TWexaCambio *c : x.m->Cambios())
        if (c->Nombre == nombre && c->Columna == columna)
            return c;
    return nullptr;
}

} // namespace

TEST(Revision, AFreshlyInstalledDatabaseHasNothingToDo)
{
    Motor x;
    x.m->Revisar();
    EXPECT_TRUE(x.m->HayRevision());
    // The anomalies are joined into the failure message, so a failing run names the lines that
    // differ.
    EXPECT_TRUE(x.anomalias().isEmpty()) << x.anomalias().join(QLatin1Char('\n')).toStdString();
    // Keys and links are bigint in the design, and the catalogue says so.
    const TWexaCambio *clave = linea(x, QStringLiteral("dbo.partidas"), QStringLiteral("importacionlink"));
    ASSERT_TRUE(clave);
    EXPECT_EQ(clave->Estado, QStringLiteral("Correcto"));
    EXPECT_EQ(clave->Detalle, QStringLiteral("bigint"));
    const TWexaCambio *vista = linea(x, QStringLiteral("dbo.progresodescarga"));
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->Detalle, QStringLiteral("Definición instalada idéntica al catálogo."));
    const TWexaCambio *motor = linea(x, QStringLiteral("dbo.descargaxfecha51"));
    ASSERT_TRUE(motor);
    // Protected is the state of this routine even in a database that matches the catalogue: it
    // tells that the line may not be updated, not that something differs.
    EXPECT_EQ(motor->Estado, QStringLiteral("PROTEGIDO"));
    EXPECT_FALSE(motor->Actualizable);
    // With no VUCEM or Data Stage schema chosen nothing of theirs is looked at.
    EXPECT_EQ(x.m->BaseDeRol(QStringLiteral("KVX")), QString());
}

TEST(Revision, WhatIsMissingOrDifferentIsListedByItsRule)
{
    Motor x;
    // Each statement sets up one rule: a missing column, a changed scale, a missing view, a
    // missing function, a procedure with another body, a table replaced by a view of the same
    // name, and a missing protected routine.
    x.t.exec(QStringLiteral("alter table dbo.importaciones drop column fechaentrada;"
                            "alter table dbo.partidas alter column mermad type numeric(18,2);"
                            "drop view dbo.progresodescarga;"
                            "drop function dbo.generador(text, text);"
                            "create or replace procedure dbo.sp_mensajesinicio() language plpgsql as $$ begin null; end $$;"
                            "drop table dbo.tipomaterial; create view dbo.tipomaterial as select 1 as tipo;"
                            "drop function dbo.descarga_libera();"));
    x.m->Revisar();
    // Exactly these four, in this order, which is not the order of the statements above. The
    // changed type, the view in a table's place and the protected routine differ too, but are not
    // pending because none of them is to be changed automatically.
    EXPECT_EQ(x.pendientes(), (QStringList{QStringLiteral("CREAR dbo.generador"),
                                           QStringLiteral("AGREGAR dbo.importaciones.fechaentrada"),
                                           QStringLiteral("CREAR dbo.progresodescarga"),
                                           QStringLiteral("ACTUALIZAR dbo.sp_mensajesinicio")}));
    // A column no view reads (a view's column cannot change type under it).
    const TWexaCambio *saldo = linea(x, QStringLiteral("dbo.partidas"), QStringLiteral("mermad"));
    ASSERT_TRUE(saldo);
    EXPECT_EQ(saldo->Estado, QStringLiteral("Revisión manual"));
    EXPECT_EQ(saldo->Detalle, QStringLiteral("Actual: numeric(18,2); esperado: numeric(18,4). No se convierten datos automáticamente."));
    const TWexaCambio *otroTipo = linea(x, QStringLiteral("dbo.tipomaterial"));
    ASSERT_TRUE(otroTipo);
    EXPECT_EQ(otroTipo->Estado, QStringLiteral("Revisión manual"));
    EXPECT_EQ(otroTipo->Detalle, QStringLiteral("El nombre existe con otro tipo de objeto. Se conserva la instalación actual."));
    // A discharge routine that is gone is still never offered.
    const TWexaCambio *protegido = linea(x, QStringLiteral("dbo.descarga_libera"));
    ASSERT_TRUE(protegido);
    EXPECT_EQ(protegido->Estado, QStringLiteral("PROTEGIDO"));
    // An empty SQL text leaves nothing to run for the protected routine, even though it is
    // missing.
    EXPECT_TRUE(protegido->SQL.isEmpty());
    // The SQL to run: the approved text, and for a changed module its replacement.
    EXPECT_TRUE(linea(x, QStringLiteral("dbo.sp_mensajesinicio"))->SQL.startsWith(QStringLiteral("create or replace procedure")));
    EXPECT_EQ(linea(x, QStringLiteral("dbo.importaciones"), QStringLiteral("fechaentrada"))->SQL,
              QStringLiteral("alter table \"dbo\".\"importaciones\" add column fechaentrada timestamp(3) without time zone;"));
}

// PostgreSQL refuses to add a NOT NULL column without a default to a table that has rows, since
// those rows would hold null. With no rows the same statement succeeds, so the state is equal in
// both cases and only the detail and Actualizable change.
TEST(Revision, AMandatoryColumnIsAddedOnlyToAnEmptyTable)
{
    struct Caso {
        bool conFilas;
        QString estado;
        QString detalle;
        bool actualizable;
    };
    for (const Caso &c : {Caso{false, QStringLiteral("Falta campo"), QStringLiteral("Agregar campo según db/catalogs/tables/005_catalogos.sql"), true},
                          Caso{true, QStringLiteral("Falta campo"),
                               QStringLiteral("Campo obligatorio sin valor predeterminado: requiere migración de datos."), false}}) {
        // Each case needs its own Motor, because the previous one has already lost the column.
        Motor x;
        x.t.exec(QStringLiteral("alter table dbo.agentes drop column clave"));
        // Inserted after the column is dropped, so the row does not have to supply the mandatory
        // value.
        if (c.conFilas)
            x.t.exec(QStringLiteral("insert into dbo.agentes (nombre) values ('Agente')"));
        x.m->Revisar();
        const TWexaCambio *l = linea(x, QStringLiteral("dbo.agentes"), QStringLiteral("clave"));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Estado, c.estado);
        EXPECT_EQ(l->Detalle, c.detalle);
        EXPECT_EQ(l->Actualizable, c.actualizable);
    }
}

TEST(Revision, RefusalsAreTheirOwnMessages)
{
    Motor x;
    // Without the administrator check nothing is reviewed, in either mode.
    x.m->OnAutorizar = nullptr;
    // A missing check counts as a refusal, not as permission.
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("Falta validar el perfil Administrador de esta pantalla."));
    x.m->OnAutorizar = [](const QSqlDatabase &) {
        throw Error(QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    };
    // An Error thrown inside the callback reaches the caller of Revisar with its message
    // unchanged.
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    // From here on the check lets everyone through, so that the refusals below come from the later
    // conditions and not from this one.
    x.m->OnAutorizar = [](const QSqlDatabase &) {};

    // The second schema is empty, so the clash can only be between dbo and the principal one.
    x.m->ConfigurarBases(QStringLiteral("dbo"), QString());
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("Asigne bases diferentes a Principal, VUCEM y Data Stage."));
    x.m->ConfigurarBases(QStringLiteral("kvx_ausente"), QString());
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("La base asignada no está disponible en este servidor: kvx_ausente"));
    // None of the refused attempts has left a review behind.
    EXPECT_FALSE(x.m->HayRevision());

    EXPECT_EQ(mensajeDe([&] { x.m->ConfigurarPantalla(QStringLiteral("NoExiste")); }),
              QStringLiteral("La pantalla no tiene un inventario aprobado: NoExiste"));
    // The refused screen is not simply ignored: the engine goes on refusing to review until a
    // valid choice is made, which the empty name below does.
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("La pantalla no tiene un inventario aprobado."));
    x.m->ConfigurarPantalla(QString());

    wexa::test::TestDatabase otra;
    // Clears the absent schema set above, whose refusal could otherwise hide the one expected
    // here.
    x.m->ConfigurarBases(QString(), QString());
    // The engine is pointed at another database after it was opened on the first, and must refuse
    // instead of reviewing the new company.
    x.m->ActualizarEmpresa(Motor::empresaDe(otra));
    EXPECT_EQ(mensajeDe([&] { x.m->Revisar(); }), QStringLiteral("Cambió la empresa conectada. Vuelva a abrir la revisión."));
}

TEST(Revision, TypesAndModulesCompareByWhatTheyMean)
{
    // Both sides are normalized and compared with each other, so the test does not fix which
    // spelling is the canonical one. In PostgreSQL float(1) to float(24) mean real, float(25) to
    // float(53) mean double precision, and float alone means double precision.
    const std::vector<std::pair<QString, QString>> iguales{
        {QStringLiteral("NUMERIC (18, 4)"), QStringLiteral("decimal(18,4)")},
        {QStringLiteral("FLOAT (8)"), QStringLiteral("real")},
        {QStringLiteral("float(53)"), QStringLiteral("double precision")},
        {QStringLiteral("float8"), QStringLiteral("double precision")},
        {QStringLiteral("float"), QStringLiteral("double precision")},
        {QStringLiteral("int"), QStringLiteral("integer")},
        {QStringLiteral("varchar(50)"), QStringLiteral("character varying(50)")},
        {QStringLiteral("char(10)"), QStringLiteral("character(10)")},
        {QStringLiteral("timestamp(3)"), QStringLiteral("timestamp(3) without time zone")},
        {QStringLiteral("[bigint]"), QStringLiteral("int8")},
    };
    for (const auto &[a, b] : iguales)
        EXPECT_EQ(NormalizarTipoColumna(a), NormalizarTipoColumna(b)) << a.toStdString();
    // The 24 and 25 pair sits on the boundary: the first is real and the second double precision,
    // although both are written as float.
    const std::vector<std::pair<QString, QString>> distintos{
        {QStringLiteral("numeric(18,2)"), QStringLiteral("numeric(18,4)")},
        {QStringLiteral("float(24)"), QStringLiteral("float(25)")},
        {QStringLiteral("varchar(50)"), QStringLiteral("character(50)")},
    };
    for (const auto &[a, b] : distintos)
        EXPECT_NE(NormalizarTipoColumna(a), NormalizarTipoColumna(b)) << a.toStdString();

    // Surrounding blanks, the line ending, the case of the opening words, the short form proc and
    // the words OR REPLACE do not count as differences.
    EXPECT_EQ(NormalizarModulo(QStringLiteral("  create proc dbo.p as x\r\n")), NormalizarModulo(QStringLiteral("CREATE PROCEDURE dbo.p as x")));
    EXPECT_EQ(NormalizarModulo(QStringLiteral("CREATE OR REPLACE VIEW v AS x")), NormalizarModulo(QStringLiteral("create VIEW v AS x")));
    // Past the opening words the text counts as written: brackets, which are dropped for column
    // types, and a second space inside the statement both make a module different.
    EXPECT_NE(NormalizarModulo(QStringLiteral("CREATE VIEW v AS x")), NormalizarModulo(QStringLiteral("CREATE VIEW [v] AS x")));
    EXPECT_NE(NormalizarModulo(QStringLiteral("CREATE VIEW v AS x")), NormalizarModulo(QStringLiteral("CREATE VIEW v AS  x")));
}
