/*
 * Builds the screen for transfer certificates on top of EditorFacturacion. The constructor makes
 * the header, the extra pages and the grid columns, and only then opens the data with abrir().
 * Controls are tied to columns through enlazar(), so what the user types reaches the current
 * record under those column names. The overrides for new headers, new lines and saving run the
 * base version first and then write the fixed values of a certificate over it.
 */
#include "outgoing/frmmodconstanciastransferencia.h"

#include "app/widgets/dbcontrols.h"
#include "outgoing/detailexportct.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace wexa {

// The type text given to Textos() is written again as .tipo in the constructor and as the entry of
// the type box; a change in one place needs the same change in the others.
const TextosPantalla TfrmModConstanciasTransferencia::Sql{{
    .unidad = QStringLiteral("frmModConstanciasTransferencia"),
    .clase = QStringLiteral("TfrmModConstanciasTransferencia"),
    .titulo = QStringLiteral("Constancias de Transferencia"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = EditorFacturacion::Textos("Const Transferencia"),
}};

// The exchange rate is not demanded here because the screen supplies it: valoresEncabezado()
// starts tc at 1, and antesDeGuardarEncabezado() puts 1 back if it was cleared.
TfrmModConstanciasTransferencia::TfrmModConstanciasTransferencia(const EntornoPantalla &entorno, QWidget *owner)
    : EditorFacturacion(entorno, Sql,
                        {.tipo = QStringLiteral("Const Transferencia"), .faltaNumero = QStringLiteral(" Falta Folio CTM "),
                         .exigeTipoCambio = false},
                        owner)
{
    setObjectName(QStringLiteral("frmModConstanciasTransferencia"));
    setWindowTitle(QStringLiteral("Constancias de Transferencia"));
    lblPeriodos->setText(QStringLiteral("CONSTANCIAS"));
    ponerTitulos(QStringLiteral("CONSTANCIAS DE TRANSFERENCIA"));

    construirEncabezado();
    construirPaginas();

    FlatComboBox1->addItem(QStringLiteral("Const Transferencia:"));
    FlatComboBox1->setCurrentIndex(0);

    declararColumnas();
    abrir();
}

void TfrmModConstanciasTransferencia::construirEncabezado()
{
    // 'T' and 'R' documents show their own type.
    cbTipoOperacion = enlazar(new DBComboBox, QStringLiteral("Tipo_operacion"));
    // The list offers a single entry, so the box has to be editable to hold any type outside it.
    cbTipoOperacion->setEditable(true);
    cbTipoOperacion->addItem(QStringLiteral("Const Transferencia"));
    campo(0, QStringLiteral("Tipo de Operacion:"), cbTipoOperacion);
    edDocumento = enlazar(new DBEdit, QStringLiteral("Documento"));
    edDocumento->setMaxLength(20);
    campo(0, QStringLiteral("Const Transferencia:"), edDocumento);
    edFecha = enlazar(new DBDateEdit, QStringLiteral("Fecha"));
    campo(0, QStringLiteral("Fecha Constancia:"), edFecha);
    edFechaDescarga = enlazar(new DBDateEdit, QStringLiteral("FECHADESCARGA"));
    campo(0, QStringLiteral("Fecha Descarga"), edFechaDescarga);
    lcCliente = cliente(0);
    lcAlmacen = almacen(1);
    auto *observaciones = enlazar(new DBMemo, QStringLiteral("Observaciones"));
    observaciones->setMaximumHeight(110);
    campo(1, QStringLiteral("Observaciones:"), observaciones, nullptr, 4);
    auto *botones = new QHBoxLayout;
    botones->addWidget(btnDescargos);
    botones->addStretch();
    // The button row is added after the fields because filaLibre() is asked at this point; it
    // starts at column 0 and spans six columns.
    rejillaEncabezado()->addLayout(botones, filaLibre(), 0, 1, 6);
}

// "Descarga" and the export declarations of annexes B and C.
void TfrmModConstanciasTransferencia::construirPaginas()
{
    auto *descarga = enlazar(new DBComboBox, QStringLiteral("Descarga"));
    descarga->addItems({QStringLiteral("SI"), QStringLiteral("NO")});
    descarga->setMinimumWidth(80);
    enPagina(pagina(QStringLiteral("Descarga")), 0, QStringLiteral("Descarga:"), descarga);
    // The two pages differ only in title and bound column: "Exportaciones B" edits pedimentos and
    // "Exportaciones C" edits PEDIMENTOSC.
    for (const auto &[titulo, columna] : {std::pair{"Exportaciones B", "pedimentos"}, std::pair{"Exportaciones C", "PEDIMENTOSC"}}) {
        QGridLayout *g = pagina(QString::fromLatin1(titulo));
        // Room for a few declaration numbers; the lines keep the rest of the page.
        auto *memo = enlazar(new DBMemo, QString::fromLatin1(columna));
        memo->setMaximumHeight(90);
        g->addWidget(memo, 0, 0, 1, 3);
    }
}

// The columns of the search grid and of the lines.
void TfrmModConstanciasTransferencia::declararColumnas()
{
    columnasBuscar({columna(QStringLiteral("Documento"), "Const Transferencia"), columna(QStringLiteral("Fecha"), "Fecha", "dd/mm/yyyy"),
                    columna(QStringLiteral("Cve_cliente"), "Cliente"), columna(QStringLiteral("Descarga"), "Descarga"),
                    columna(columnaAlmacen(), "Division / Almacen")});
    columnasPartidas({columna(QStringLiteral("Clave"), "Clave"), columna(QStringLiteral("Descripcion"), "Descripcion"),
                      columna(QStringLiteral("Fraccion"), "Fraccion"), columna(QStringLiteral("Cantidad"), "Cantidad"),
                      columna(QStringLiteral("Unidad"), "Unidad"), columna(QStringLiteral("Anexo"), "Anexo"),
                      columna(QStringLiteral("corte"), "Lote")});
}

// The base defaults are set first so that these win: a dash in the four customs columns, key CT
// and a rate of 1.
void TfrmModConstanciasTransferencia::valoresEncabezado(Dataset &ds)
{
    EditorFacturacion::valoresEncabezado(ds);
    for (const char *c : {"Aduana", "Agente", "Pais", "Origen"})
        ds.field(QString::fromLatin1(c)).setValue(QStringLiteral("-"));
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("CT"));
    ds.field(QStringLiteral("tc")).setValue(1);
}

// The dash is written after the base defaults, so it replaces any tariff code they may have put
// in.
void TfrmModConstanciasTransferencia::valoresPartida(Dataset &l)
{
    EditorFacturacion::valoresPartida(l);
    l.field(QStringLiteral("Fraccion")).setValue(QStringLiteral("-"));
}

void TfrmModConstanciasTransferencia::antesDeGuardarEncabezado(Dataset &ds)
{
    EditorFacturacion::antesDeGuardarEncabezado(ds);
    // Quietly completed: a certificate crosses no border and has no rate of its own.
    if (ds.field(QStringLiteral("Pais")).asString().trimmed().isEmpty())
        ds.field(QStringLiteral("Pais")).setValue(QStringLiteral("-"));
    // Null is tested before the decimal value is asked for, so a missing rate and a zero rate end
    // the same way.
    const Field &tc = ds.field(QStringLiteral("tc"));
    if (tc.isNull() || tc.asDecimal().isZero())
        ds.field(QStringLiteral("tc")).setValue(1);
}

QWidget *TfrmModConstanciasTransferencia::primerControl()
{
    return cbTipoOperacion;
}

// The dialog works on DataSource2, the source of the lines, instead of a copy of its own.
DialogoPartida *TfrmModConstanciasTransferencia::crearDialogoPartida()
{
    return new TDetailExportCT(entorno(), DataSource2, this);
}

} // namespace wexa
