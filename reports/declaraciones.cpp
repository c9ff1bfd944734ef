/*
 * Builds three report screens that share one pattern: a static table holds the named SQL texts, a
 * static function turns them into a report description, and the constructor hands that description
 * to the base form. The function has to be static because it is called in the base initialiser,
 * before the object itself exists. Text names such as qInforme link the table to the function, so
 * a rename has to be made in both. The rectifications screen adds a hook that queries the form's
 * own connection and aborts by throwing.
 */
#include "reports/declaraciones.h"

#include "app/data/connection.h"
#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>

using wexa::DescripcionInforme;

// qTotal lists the declarations whose "Total" exceeds 1, so a total of 1 passes and a total of 2
// is reported. The quotes matter: PostgreSQL folds unquoted names to lower case and would look for
// total instead.
const wexa::TextosPantalla TfrmInformeA24Rectificaciones::Sql{{
    .unidad = QStringLiteral("InformeA24Rectificaciones"),
    .clase = QStringLiteral("TfrmInformeA24Rectificaciones"),
    .titulo = QStringLiteral("Reporte de rectificaciones"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qTotal"),
         QStringLiteral("select pedimento from v_total_rectificaciones where \"Total\" > 1 order by pedimento")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select * from v_rectificaciones order by \"Pedimento Original\", \"Pedimento\"")},
    }}};

DescripcionInforme TfrmInformeA24Rectificaciones::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME");
    d.consulta = Sql[QStringLiteral("qInforme")];
    return d;
}

TfrmInformeA24Rectificaciones::TfrmInformeA24Rectificaciones(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Rectificaciones"));
    // The hook signals refusal by exception: a failed query and a non-empty list both throw, and a
    // normal return means nothing was found.
    setAntesDeEjecutar([this] {
        QSqlQuery q(conexion().db());
        // The rows are read once from start to end, so the driver need not keep them for scrolling
        // back.
        q.setForwardOnly(true);
        // Without this test a failed query would look like an empty result, because next() returns
        // false in both cases, and the check would pass.
        if (!q.exec(Sql[QStringLiteral("qTotal")]))
            throw wexa::Error::deSql(q.lastError());
        // The separator follows each value, so A and B give "A , B , ". Even a blank declaration
        // number makes the list non-empty, which ties the test below to the number of rows and not
        // to their content.
        QString lista;
        while (q.next())
            lista += q.value(0).toString().trimmed() + QStringLiteral(" , ");
        if (!lista.isEmpty())
            throw wexa::Error(QStringLiteral("Pedimentos con mas de una rectificacion: ") + lista);
    });
}

// The expiry date is the import date plus the category's months; a null counts as 0 and gives the
// import date itself. PostgreSQL keeps the result inside the target month, so 31 January 2024 plus
// one month is 29 February. Nothing compares the expiry with today, so lines already expired are
// listed too. The inner join drops lines whose category is missing from categorias, and a balance
// of exactly 0.01 is left out.
const wexa::TextosPantalla TfrmInformeA24Vencimientos::Sql{{
    .unidad = QStringLiteral("InformeA24Vencimientos"),
    .clase = QStringLiteral("TfrmInformeA24Vencimientos"),
    .titulo = QStringLiteral("Reporte de vencimientos"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral(
                    "select c.categoria as \"Categoria\", i.fecha + make_interval(months => coalesce(c.meses, 0))"
                    " as \"FechaVencimiento\", i.numero_ped as \"NumeroPedimento\", i.fecha as \"FechaImportacion\","
                    " i.cve_pedimento as \"ClavePedimento\", p.fraccion as \"Fraccion\", p.clave as \"Material\","
                    " p.descripcion as \"Descripcion\", p.cantidad as \"CantidadImportada\", p.unidad as \"Unidad\","
                    " p.arancel::numeric as \"Arancel\", p.origen, p.val_comercial::numeric as \"ValorComercial\","
                    " p.val_dolares as \"ValorDolares\", p.val_aduanal as \"ValorAduanal\", p.saldo, p.partida"
                    " from partidas p"
                    " join importaciones i on i.ipedimentokey = p.importacionlink"
                    " join categorias c on c.categoria = p.categoria"
                    " where i.descarga = 'SI' and p.saldo > 0.01 and i.cve_pedimento not in ('AF', 'A6', 'A1')"
                    " order by i.fecha desc, i.numero_ped, p.partida")}},
}};

DescripcionInforme TfrmInformeA24Vencimientos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME");
    d.consulta = Sql[QStringLiteral("qInforme")];
    // These names repeat the column names of the query. saldo has no quoted alias there, so it
    // stays in lower case.
    wexa::DarFormato(d, wexa::FormatoCantidad, {"CantidadImportada", "saldo"});
    wexa::DarFormato(d, wexa::FormatoImporte, {"ValorComercial", "ValorDolares", "ValorAduanal"});
    return d;
}

TfrmInformeA24Vencimientos::TfrmInformeA24Vencimientos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Vencimientos"));
}

// Both texts use :sesion: the procedure receives it and the select reads back the historiar8 rows
// stored under it. The two have to get the same value, or the report would show another session's
// rows or none.
const wexa::TextosPantalla TfrmInformeA24Permisos::Sql{{
    .unidad = QStringLiteral("InformeA24Permisos"),
    .clase = QStringLiteral("TfrmInformeA24Permisos"),
    .titulo = QStringLiteral("INFORME PERMISOS "),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("spHistoria"), QStringLiteral("call phistoriar8(:sesion)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select historiar8key as \"HistoriaR8key\", permiso as \"Permiso\", fraccion as \"Fraccion\","
                        " cantidad as \"Cantidad\", unidad as \"Unidad\", pu as \"PU\", importacion as \"Importacion\","
                        " fecha as \"Fecha\", cantidadimportada as \"CantidadImportada\", saldo as \"Saldo\","
                        " permisodesde as \"PermisoDesde\", permisohasta as \"PermisoHasta\""
                        " from historiar8 where sesion = :sesion order by historiar8key")},
    }}};

DescripcionInforme TfrmInformeA24Permisos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME PERMISOS ");
    // The procedure call travels in pasos, apart from the select in consulta, because it returns
    // no rows for the grid.
    d.pasos = {Sql[QStringLiteral("spHistoria")]};
    d.consulta = Sql[QStringLiteral("qInforme")];
    wexa::DarFormato(d, wexa::FormatoCantidad, {"Cantidad", "CantidadImportada", "Saldo"});
    wexa::DarFormato(d, wexa::FormatoUnitario, {"PU"});
    return d;
}

TfrmInformeA24Permisos::TfrmInformeA24Permisos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Permisos"));
}
