/*
 * Defines the import variant of a line-editing dialog whose common fields and behaviour come from
 * DialogoImportacion. The constructor prepares the permit query, hands the field groups to the
 * base class to build, and then follows changes in the tariff item. Fields are described as data;
 * the few that need a special widget carry a function that creates it. The permit list is read
 * again from the line's unit and tariff item whenever one of the watched boxes changes.
 */
#include "incoming/detailimport.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QLabel>
#include <QPushButton>

namespace wexa {

using partidas::Campo;
using partidas::Control;
using partidas::guardar;

// With :fraccion equal to '98020011' the second condition is true for every row, so the list
// offers all permits of the unit; with any other value the permit's own tariff item must match.
// distinct keeps a permit number that occurs in several rows from being listed twice.
const TextosPantalla TDetailImport::Sql{{
    .unidad = QStringLiteral("DetailImport"),
    .clase = QStringLiteral("TDetailImport"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoImportacion"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qPermisos"),
         QStringLiteral("select distinct numerodepermiso from v_permisos where unidad = :unidad"
                        " and (fraccion = :fraccion or :fraccion = '98020011') order by numerodepermiso")},
    }}};

// qPermisos must exist before construir, because the permit field's creation function builds its
// list on it. The signals are connected after construir, so filling the form does not set off
// permit queries through them; the call at the end reads the list once for the line on which the
// dialog opens.
TDetailImport::TDetailImport(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoImportacion(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImport"));
    qPermisos = new Dataset(&conexion(), this);
    qPermisos->setObjectName(QStringLiteral("qPermisos"));
    qPermisos->setSql(Sql[QStringLiteral("qPermisos")]);

    construir(grupos());
    requerirMarcados();

    connect(cbFraccion, &QComboBox::editTextChanged, this, [this] { accion([this] { leerPermisos(); }); });
    connect(edNico, &QLineEdit::textChanged, this, [this] { accion([this] { leerPermisos(); }); });

    accion([this] { leerPermisos(); });
}

// The groups of the line, column by column.
QList<partidas::Grupo> TDetailImport::grupos()
{
    // In a group, columna is the position across the form; in a field, it is the name of the
    // dataset column. Groups may share a position: "Partidas " and "Datos de FACTURA" are both in
    // column 0. The names must match the dataset's columns, as the controls are bound by them.
    QList<Campo> partidas0 = camposClave() + camposCantidades(QStringLiteral("Cantidad Tarifa"), QStringLiteral("Unidad"));
    partidas0 << campoCantidadPedimento()
              << Campo{.columna = QStringLiteral("unidadPedimento"), .titulo = QStringLiteral("Unidad Comercial Pedimento"),
                       .control = Control::Lista, .valores = Unidades};
    QList<Campo> partidas1 = camposValores();
    partidas1 << campoPais(QStringLiteral("Origen"), QStringLiteral("Pais de Origen"))
              << campoPais(QStringLiteral("paisvendedor"), QStringLiteral("Vendedor"));
    // The two IEPS fields are added here, after the contributions that the base class supplies.
    QList<Campo> partidas2 = camposContribuciones(false);
    partidas2 << Campo{.columna = QStringLiteral("MontoIEPS"), .titulo = QStringLiteral("Monto IEPS"), .control = Control::Numero}
              << Campo{.columna = QStringLiteral("fpIEPS"), .titulo = QStringLiteral("Fp IEPS"), .control = Control::Numero};
    // The groups with an empty title continue the line's data in further columns. FechaFactura has
    // orden 10 and Factura 11, although Factura stands first in the group, so orden is independent
    // of the position on the form.
    return {
        {.titulo = QStringLiteral("Partidas "), .columna = 0, .campos = partidas0},
        {.titulo = {}, .columna = 1, .campos = partidas1},
        {.titulo = {}, .columna = 2, .campos = partidas2},
        {.titulo = {}, .columna = 3,
         .campos = {campoCategoria(),
                    campoTipoTasa(QStringLiteral("Tipo de Tasa del IGI:")),
                    campoPermiso(),
                    {.columna = QStringLiteral("FRACCIONPERMISO"), .titulo = QStringLiteral("Fraccion permiso")},
                    campoMarca(),
                    {.columna = QStringLiteral("modelo"), .titulo = QStringLiteral("Modelo")},
                    {.columna = QStringLiteral("serie"), .titulo = QStringLiteral("Serie")},
                    {.columna = QStringLiteral("EsActivo"), .titulo = QStringLiteral("Ident. AF"), .control = Control::Lista,
                     .valores = {QStringLiteral("S"), QStringLiteral("N")}},
                    {.columna = QStringLiteral("partida"), .titulo = QStringLiteral("Partida"), .control = Control::Numero},
                    {.columna = QStringLiteral("APLICAA"), .control = Control::Casilla, .texto = QStringLiteral("Aplica 303")},
                    campoTipoMaterial()}},
        {.titulo = QStringLiteral("Ayuda para el Calculo"), .columna = 1, .campos = {campoFactorValor()}},
        {.titulo = QStringLiteral("Observaciones"), .columna = 2,
         .campos = {{.columna = QStringLiteral("Observaciones"), .titulo = QStringLiteral("Observaciones"), .control = Control::Memo},
                    {.columna = QStringLiteral("complemento1"), .titulo = QStringLiteral("Complemento 1:")},
                    {.columna = QStringLiteral("complemento2"), .titulo = QStringLiteral("Complemento 2:")},
                    {.columna = QStringLiteral("complemento3"), .titulo = QStringLiteral("Complemento 3:")}}},
        {.titulo = QStringLiteral("Datos de FACTURA"), .columna = 0,
         .campos = {{.columna = QStringLiteral("lote"), .titulo = QStringLiteral("Lote:")},
                    {.columna = QStringLiteral("Factura"), .titulo = QStringLiteral("Factura:"),
                     .requerido = QStringLiteral(" Factura, "), .orden = 11},
                    {.columna = QStringLiteral("pident"), .titulo = QStringLiteral("Identificador:")},
                    campoAlmacen(),
                    {.columna = QStringLiteral("FechaFactura"), .titulo = QStringLiteral("Fecha Factura:"),
                     .control = Control::Fecha, .requerido = QStringLiteral("FechaFactura, "), .orden = 10},
                    {.columna = QStringLiteral("INCOTERM"), .titulo = QStringLiteral("Incoterm:")},
                    {.columna = QStringLiteral("COVE"), .titulo = QStringLiteral("COVE:")},
                    campoProveedor()}},
        {.titulo = QStringLiteral("Acciones"), .columna = 1, .campos = {campoAccionesArticulo(true)}},
    };
}

// The declaration's commercial quantity; leaving it copies it to the tariff quantity.
Campo TDetailImport::campoCantidadPedimento()
{
    // The field is of kind Propio because its box comes from cajaCantidad. The copying hangs on
    // leaving the box, not on each keystroke, so a half-typed quantity is not carried over.
    Campo cantidad{.columna = QStringLiteral("CantidadPedimento"), .titulo = QStringLiteral("C. Comercial Pedimento"),
                   .control = Control::Propio, .alSalir = [this] { copiarCantidadTarifa(); },
                   .tomar = guardar(edCantidadPedimento)};
    // The function captures only this and receives the field as an argument: the local cantidad is
    // gone once the method returns, so a reference to it would dangle.
    cantidad.crear = [this](const Campo &c, QWidget *&) { return cajaCantidad(c.columna, true); };
    return cantidad;
}

// The permits of the line's tariff item and unit.
Campo TDetailImport::campoPermiso()
{
    Campo permiso{.columna = QStringLiteral("permiso"), .titulo = QStringLiteral("Permiso:"), .control = Control::Propio};
    permiso.crear = [this](const Campo &c, QWidget *&) {
        auto *p = enlazar(new DBLookupComboBox, c.columna);
        // The permit number is both the stored value and the text shown. The list source sits on
        // the shared qPermisos, so leerPermisos changes the choices by reopening that dataset,
        // without touching the combo box.
        p->setListSource(new DataSource(qPermisos, this), QStringLiteral("numerodepermiso"), QStringLiteral("numerodepermiso"));
        return p;
    };
    return permiso;
}

// The material's kind, shown only.
Campo TDetailImport::campoTipoMaterial()
{
    Campo tipoMaterial{.columna = QStringLiteral("Tipomaterial"), .control = Control::Propio,
                       .tomar = guardar(lblTipomaterial), .nombre = QStringLiteral("lblTipomaterial")};
    // A DBText displays the column without offering any input, so the user cannot change the kind
    // here.
    tipoMaterial.crear = [this](const Campo &c, QWidget *&) { return enlazar(new DBText, c.columna); };
    return tipoMaterial;
}

// Refills the permit list for the current line. It leaves the list as it is when there is no open
// dataset or the tariff box is blank, which also covers the call from the constructor. The box's
// text only decides whether to read; both parameters are taken from the line's fields.
void TDetailImport::leerPermisos()
{
    Dataset *l = DataSource1->dataset();
    if (!l || !l->isActive() || cbFraccion->currentText().trimmed().isEmpty())
        return;
    // Closed before the parameters change, so that open runs the query again with the new unit and
    // tariff item. Both are trimmed, since the query compares them for equality.
    qPermisos->close();
    qPermisos->setParam(QStringLiteral("unidad"), l->field(QStringLiteral("unidad")).asString().trimmed());
    qPermisos->setParam(QStringLiteral("fraccion"), l->field(QStringLiteral("fraccion")).asString().trimmed());
    qPermisos->open();
}

} // namespace wexa
