#include "incoming/detailimport.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace wexa {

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

TDetailImport::TDetailImport(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoImportacion(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImport"));
    qPermisos = new Dataset(&conexion(), this);
    qPermisos->setObjectName(QStringLiteral("qPermisos"));
    qPermisos->setSql(Sql[QStringLiteral("qPermisos")]);

    const auto [g0, g1, g2, g3] = columnasPartidas();
    connect(cbFraccion, &QComboBox::editTextChanged, this, [this] { accion([this] { leerPermisos(); }); });
    connect(edNico, &QLineEdit::textChanged, this, [this] { accion([this] { leerPermisos(); }); });
    filasCantidades(g0, QStringLiteral("Cantidad Tarifa"), QStringLiteral("Unidad"));
    edCantidadPedimento = cajaCantidad(QStringLiteral("CantidadPedimento"), true);
    alSalir(edCantidadPedimento, [this] { copiarCantidadTarifa(); });
    fila(g0, QStringLiteral("C. Comercial Pedimento"), edCantidadPedimento);
    fila(g0, QStringLiteral("Unidad Comercial Pedimento"), enlazar(listaFija(Unidades), QStringLiteral("unidadPedimento")));

    filasValores(g1);
    fila(g1, QStringLiteral("Pais de Origen"), listaPaises(QStringLiteral("Origen")));
    fila(g1, QStringLiteral("Vendedor"), listaPaises(QStringLiteral("paisvendedor")));

    filasContribuciones(g2, false);
    fila(g2, QStringLiteral("Monto IEPS"), numero(QStringLiteral("MontoIEPS")));
    fila(g2, QStringLiteral("Fp IEPS"), numero(QStringLiteral("fpIEPS")));

    fila(g3, QStringLiteral("Categoria"), cajaCategoria());
    fila(g3, QStringLiteral("Tipo de Tasa del IGI:"), listaTipoTasa());
    auto *permiso = enlazar(new DBLookupComboBox, QStringLiteral("permiso"));
    permiso->setListSource(new DataSource(qPermisos, this), QStringLiteral("numerodepermiso"),
                           QStringLiteral("numerodepermiso"));
    fila(g3, QStringLiteral("Permiso:"), permiso);
    fila(g3, QStringLiteral("Fraccion permiso"), caja(QStringLiteral("FRACCIONPERMISO")));
    fila(g3, QStringLiteral("Marca"), cajaMarca());
    fila(g3, QStringLiteral("Modelo"), caja(QStringLiteral("modelo")));
    fila(g3, QStringLiteral("Serie"), caja(QStringLiteral("serie")));
    fila(g3, QStringLiteral("Ident. AF"), enlazar(listaFija({QStringLiteral("S"), QStringLiteral("N")}), QStringLiteral("EsActivo")));
    fila(g3, QStringLiteral("Partida"), numero(QStringLiteral("partida")));
    auto *aplica = enlazar(new DBCheckBox, QStringLiteral("APLICAA"));
    aplica->setText(QStringLiteral("Aplica 303"));
    aplica->setValues(1, 0);
    fila(g3, QString(), aplica);
    lblTipomaterial = new QLabel;
    lblTipomaterial->setObjectName(QStringLiteral("lblTipomaterial"));
    fila(g3, QString(), lblTipomaterial);
    auto mostrarTipo = [this] {
        const Field *f = linea().findField(QStringLiteral("Tipomaterial"));
        lblTipomaterial->setText(f ? f->asString() : QString());
    };
    DataSource1->dataChanged.add([mostrarTipo](Field *) { mostrarTipo(); });

    filaFactorValor(grupo(QStringLiteral("Ayuda para el Calculo"), 4));
    // "Observaciones".
    QGridLayout *g5 = grupo(QStringLiteral("Observaciones"), 4);
    fila(g5, QStringLiteral("Observaciones"), enlazar(new DBMemo, QStringLiteral("Observaciones")));
    fila(g5, QStringLiteral("Complemento 1:"), caja(QStringLiteral("complemento1")));
    fila(g5, QStringLiteral("Complemento 2:"), caja(QStringLiteral("complemento2")));
    fila(g5, QStringLiteral("Complemento 3:"), caja(QStringLiteral("complemento3")));
    // "Datos de FACTURA".
    QGridLayout *g6 = grupo(QStringLiteral("Datos de FACTURA"), 4);
    fila(g6, QStringLiteral("Lote:"), caja(QStringLiteral("lote")));
    fila(g6, QStringLiteral("Factura:"), caja(QStringLiteral("Factura")));
    fila(g6, QStringLiteral("Identificador:"), caja(QStringLiteral("pident")));
    fila(g6, QStringLiteral("Almacen:"), cajaAlmacen());
    fila(g6, QStringLiteral("Fecha Factura:"), enlazar(new DBDateEdit, QStringLiteral("FechaFactura")));
    fila(g6, QStringLiteral("Incoterm:"), caja(QStringLiteral("INCOTERM")));
    fila(g6, QStringLiteral("COVE:"), caja(QStringLiteral("COVE")));
    filaProveedor(g6);
    // "Acciones".
    accionesArticulo(grupo(QStringLiteral("Acciones"), 4), true, edCantidad);

    // The required columns, in order.
    requerirValoresEntrada();
    requerirFecha(QStringLiteral("FechaFactura"), QStringLiteral("FechaFactura, "));
    requerir(QStringLiteral("Factura"), QStringLiteral(" Factura, "));

    accion([this] { leerPermisos(); });
}

void TDetailImport::alMostrar()
{
    DialogoImportacion::alMostrar();
    const Field *f = linea().findField(QStringLiteral("Tipomaterial"));
    lblTipomaterial->setText(f ? f->asString() : QString());
}

void TDetailImport::leerPermisos()
{
    Dataset *l = DataSource1->dataset();
    if (!l || !l->isActive() || cbFraccion->currentText().trimmed().isEmpty())
        return;
    qPermisos->close();
    qPermisos->setParam(QStringLiteral("unidad"), l->field(QStringLiteral("unidad")).asString().trimmed());
    qPermisos->setParam(QStringLiteral("fraccion"), l->field(QStringLiteral("fraccion")).asString().trimmed());
    qPermisos->open();
}

} // namespace wexa
