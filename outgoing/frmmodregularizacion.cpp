/*
 * Builds the regularisation screen on the shared export declaration editor. The constructor lays
 * out the header and the extra pages, registers the checks made on a header, prepares the search
 * page and opens the data last. Two buttons on the search page lock or unlock regularisations in
 * bulk: both pass the name of a query to marcar, which settles any pending header edit, runs the
 * query in the database and reads the headers again.
 */
#include "outgoing/frmmodregularizacion.h"

#include "app/data/connection.h"
#include "app/widgets/dbcontrols.h"
#include "outgoing/comun.h"
#include "outgoing/detailexport.h"
#include "app/forms/textossql.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace wexa {

// The lines are ordered by invoice, then by product code, with psalidakey last so that two lines
// with the same invoice and code keep a fixed order. qBloquear and qDesbloquear are the names that
// marcar looks up here, so renaming one means changing its caller too.
const TextosPantalla TfrmModRegularizacion::Sql{{
    .unidad = QStringLiteral("frmModRegularizacion"),
    .clase = QStringLiteral("TfrmModRegularizacion"),
    .titulo = QStringLiteral("Regularizaciones"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = EditorPedimentoSalida::TextosFamilia(
        {QStringLiteral("Regularizacion")},
        QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by factura, clave, psalidakey"),
        QStringLiteral("select clave, nombre from clientes order by clave"),
        {{QStringLiteral("qBloquear"), QStringLiteral("select dbo.bloquear_regularizaciones_descargadas()")},
         {QStringLiteral("qDesbloquear"), QStringLiteral("select dbo.desbloquear_regularizaciones()")}})}};

// The word 'Regularizacion' appears in three places that must agree: the family in Sql, tipoNuevo
// here and the list of Tipo_operacion in the header.
TfrmModRegularizacion::TfrmModRegularizacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorPedimentoSalida(entorno, Sql,
                            {.opciones = {.tipoNuevo = QStringLiteral("Regularizacion"), .estampa = false},
                             .nombre = QStringLiteral("frmModRegularizacion"),
                             .titulo = QStringLiteral("Regularizaciones"),
                             .periodos = QStringLiteral("Regularizaciones"),
                             .altaParte = QStringLiteral("TAltaRapidaClientefrm"),
                             .busquedas = BusquedasPedimento},
                            owner)
{
    construirEncabezado();
    construirPaginas();

    verificacionesComunes();
    // The condition returns true when the header lacks something, and the message belongs to that
    // case. With Cve_pedimento " a3 " and an empty CVE_A31 it is true, since spaces and case are
    // ignored; with K1 it is false whatever CVE_A31 holds.
    verificar(QStringLiteral(" Falta clave A31"), [](Dataset &ds) {
        return ds.field(QStringLiteral("Cve_pedimento")).asString().trimmed().compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0
            && ds.field(QStringLiteral("CVE_A31")).asString().trimmed().isEmpty();
    });

    construirBuscar();
    columnasPartidas({columna("partida", "Partida"), columna("Factura", "Factura"), columna("Fecha", "Fecha", "dd/mm/yyyy"),
                      columna("Clave", "Clave"), columna("Descripcion", "Descripcion"), columna("Fraccion", "Fraccion"),
                      columna("NICO", "NICO"), columna("Cantidad", "Cantidad"), columna("Unidad", "Unidad"),
                      columna("Val_pesos", "Val_pesos"), columna("Val_dolares", "Val_dolares"),
                      columna("ValorME", "ValorME"), columna("corte", "Lote"), columna("ObDesc", "Dirigido"),
                      columna("marca", "marca"), columna("modelo", "modelo"), columna("serie", "serie")});
    // Comes after the boxes, checks and columns, so the data arrives in a screen that is already
    // complete.
    abrir();
}

// The declaration's boxes in three columns.
void TfrmModRegularizacion::construirEncabezado()
{
    // Kept in primero_ because primerControl returns it later.
    primero_ = lista("Tipo_operacion", {QStringLiteral("Regularizacion")});
    poner(0, QStringLiteral("Tipo de Operacion:"), primero_);
    poner(0, QStringLiteral("Aduana"),
          lista("Aduana", OtrasAduanas({QStringLiteral("121"), QStringLiteral("303"), QStringLiteral("840")},
                                       {QStringLiteral("271")})));
    ponerAgente(0, QStringLiteral("Patente:"));
    cbClavePedimento = lista("Cve_pedimento", {QStringLiteral("A3"), QStringLiteral("K1")});
    poner(0, QStringLiteral("Clave Pedimento:"), cbClavePedimento);
    // Needed only with key A3; the check registered in the constructor enforces it, while the box
    // itself stays available for K1.
    cbClaveA31 = lista("CVE_A31", {QStringLiteral("A3-A"), QStringLiteral("A3-B")});
    poner(0, QStringLiteral("Clave A31:"), cbClaveA31);

    poner(1, QStringLiteral("Documento:"), texto("Documento", 20));
    poner(1, QStringLiteral("Fecha Pago:"), fecha("Fecha"));
    ponerParte(1, QStringLiteral("Proveedor o Comprador:"));
    poner(1, QStringLiteral("Pais Destino:"), lista("Pais", Paises()));
    poner(1, QStringLiteral("Pais comprador"), lista("Origen", Paises()));

    ponerFactor(2, QStringLiteral("F. Moneda Ext.:"));
    poner(2, QStringLiteral("T.C.:"), numero("tc"));
    poner(2, QStringLiteral("D.T.A.:"), lista("dta", {QStringLiteral("0.0000")}, true));
    ponerAlmacen(2, QStringLiteral("Division/Almacen Salida:"));
    poner(2, QStringLiteral("Observaciones:"), memo("Observaciones", 78));
    cerrarEncabezado({botonDescargos(QStringLiteral("Imprimir Descargos"))});
}

void TfrmModRegularizacion::construirPaginas()
{
    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    enPagina(montos, QStringLiteral("Prevalidacion:"), lista("prev", {QStringLiteral("0.00")}, true));
    enPagina(montos, QStringLiteral("CNT:"), lista("CNT", {QStringLiteral("0.00")}, true));
    enPagina(montos, QStringLiteral("Multas:"), numero("MULTAS"));
    enPagina(montos, QStringLiteral("Recargos:"), numero("RECARGOS"));
    enPagina(montos, QStringLiteral("IVA PRE:"), lista("IVA_PRE", {QStringLiteral("0.00")}, true));
    paginaRectificaciones();
    enPagina(pagina(QStringLiteral("Aplicar a")), QStringLiteral("Aplica a:"), lista("TipoDescarga", {QStringLiteral("DESP")}));
    QGridLayout *extras = pagina(QStringLiteral("EXTRAS"));
    // The caption and the column have different names: what is typed as "Fecha entrada" is stored
    // in FechadePresentacion.
    enPagina(extras, QStringLiteral("Fecha entrada:"), fecha("FechadePresentacion"));
    ponerComplementos(extras);
}

// Prepares the search page: the icon column of the lock mark, a legend for it, and the two bulk
// commands.
void TfrmModRegularizacion::construirBuscar()
{
    const QIcon conBloqueo = style()->standardIcon(QStyle::SP_DialogNoButton);
    const QIcon sinBloqueo = style()->standardIcon(QStyle::SP_DialogYesButton);
    // The mark is shown as an icon chosen by the column's value as text: "1" gives the blocked
    // icon and "0" the open one. A null or any other value has no entry in the map. The blank
    // title and the small width suit a column that holds just an icon.
    GridColumn marca{QStringLiteral("bloqueado"), QStringLiteral(" "), 28};
    marca.kind = GridColumn::Kind::Icon;
    marca.icons = {{QStringLiteral("1"), conBloqueo}, {QStringLiteral("0"), sinBloqueo}};
    columnasBuscarPedimento("Division/Almacen", {marca});

    auto *barra = new QHBoxLayout;
    // The legend uses the same two icon objects as the grid column, so a change of icon above
    // reaches both.
    for (const auto &[icono, texto] : {std::pair{conBloqueo, "Descarga Bloqueada"}, std::pair{sinBloqueo, "Descarga sin bloquear"}}) {
        auto *imagen = new QLabel(tabBuscar);
        imagen->setPixmap(icono.pixmap(16, 16));
        barra->addWidget(imagen);
        barra->addWidget(new QLabel(QString::fromLatin1(texto), tabBuscar));
        barra->addSpacing(12);
    }
    barra->addStretch();
    btnBloquear = new QPushButton(QStringLiteral("Bloquear las regularizaciones descargadas"), tabBuscar);
    btnBloquear->setObjectName(QStringLiteral("btnBloquear"));
    btnDesbloquear = new QPushButton(QStringLiteral("Desbloquear todas las regularizaciones"), tabBuscar);
    btnDesbloquear->setObjectName(QStringLiteral("btnDesbloquear"));
    alPulsar(btnBloquear, [this] { bloquearDescargadas(); });
    alPulsar(btnDesbloquear, [this] { desbloquearTodas(); });
    // The legend above the two commands: side by side they would widen the screen.
    auto *botones = new QHBoxLayout;
    botones->addWidget(btnBloquear);
    botones->addWidget(btnDesbloquear);
    botones->addStretch();
    agregarSobreBusqueda(barra);
    agregarSobreBusqueda(botones);
}

// Passes neither a key nor a month: which documents are locked is decided by the database
// function, not by the row or the period on the screen.
void TfrmModRegularizacion::bloquearDescargadas()
{
    marcar(QStringLiteral("qBloquear"));
}

// Works like bloquearDescargadas with the opposite function, again without regard to the selected
// row.
void TfrmModRegularizacion::desbloquearTodas()
{
    marcar(QStringLiteral("qDesbloquear"));
}

// Shared path of both commands. texto is the name of an entry in Sql, not a statement.
void TfrmModRegularizacion::marcar(const QString &texto)
{
    // A header being typed is saved first (or refused, and nothing is marked).
    Table1->checkBrowseMode();
    // The function changes rows in the database behind the open dataset, which is why Table1 has
    // to be closed and opened afterwards: until then the grid would still show the old marks.
    execNamed(conexion().db(), Sql[texto]);
    // The same headers, with their marks as they are now.
    Table1->close();
    Table1->open();
}

// Null until construirEncabezado has run, which the constructor does before it opens the data.
QWidget *TfrmModRegularizacion::primerControl()
{
    return primero_;
}

// The dialog works through DataSource2, the source of the lines, so it is tied to this screen's
// data and does not load a copy of its own.
DialogoPartida *TfrmModRegularizacion::crearDialogoPartida()
{
    return new TDetailExportR(entorno(), DataSource2, this);
}

} // namespace wexa
