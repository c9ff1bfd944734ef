// The special operations screen, its two dialogs and the three goods sources, driven through
// their controls against a real database and a stand-in web service.
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "outgoing/mercanciasoe.h"
#include "outgoing/operacionesespeciales.h"
#include "outgoing/services/solicitudoe.h"
#include "tests/outgoing/pantallasprueba.h"
#include "tests/outgoing/services/datosprueba.h"
#include "tests/outgoing/services/servidorprueba.h"

#include <QComboBox>
#include "app/widgets/dbcontrols.h"
#include <QDomDocument>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using wexa::test::MensajesLeidos;
using wexa::test::ServidorPrueba;
using wexa::test::TestDatabase;

namespace {

// Gives each test a seeded database and a data module connected to it. The screens are built on
// the module, while the helpers below go to the database directly, so what a screen stored is
// checked without trusting the screen.
class Operaciones : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The company's data is in place before the module connects.
        wexa::test::SembrarEmpresa(t);
        dm.conectar(t.params());
        // The user name that a new operation stores as its creator and that the request to the
        // service carries.
        dm.usuario = QStringLiteral("ADMIN");
    }

    // Reads the first value of a query; a null comes back as an empty text here and as 0 in
    // cuenta().
    QString texto(const QString &sql) const { return t.scalar(sql).toString(); }
    int cuenta(const QString &sql) const { return t.scalar(sql).toInt(); }

    // Inserts an operation without going through the screen, in state "Nuevo", and returns the key
    // the database gave it. The values are pasted into the statement, so they must not contain
    // quotes.
    qint64 operacion(const QString &folio, const QString &creada, const QString &tipo)
    {
        return t.scalar(QStringLiteral("insert into operaciones (foliooperacion, fechacreacion, codigousuariocreo, tipooperacion,"
                                       " estado) values ('%1', '%2', 'ADMIN', '%3', 'Nuevo') returning operacionkey")
                            .arg(folio, creada, tipo))
            .toLongLong();
    }

    // Builds any of the goods sources for one operation. The key is set before the dialog is
    // shown, and show() does not block, so the test keeps control and owns the dialog.
    template <class T> std::unique_ptr<T> fuente(qint64 operacionkey)
    {
        auto f = std::make_unique<T>(wexa::EntornoPantalla::de(dm));
        f->operacionkey = operacionkey;
        f->show();
        return f;
    }

    // The candidates listed: "ItemCode cantidad" of each.
    static QStringList candidatos(TfrmMercanciasOE &f)
    {
        QStringList r;
        // Reads by row number, which leaves the current record alone. Trimming drops the trailing
        // zeros of the quantity, so tests compare "60" or "1.5" whatever the scale of the column.
        for (int i = 0; i < f.Candidatos.recordCount(); ++i)
            r << f.Candidatos.valueAt(i, f.Candidatos[QStringLiteral("ItemCode")].index()).toString() + QLatin1Char(' ')
                     + f.Candidatos.valueAt(i, f.Candidatos[QStringLiteral("Cantidad")].index()).value<wexa::Decimal>().trimmed().toString();
        return r;
    }

    static void buscar(TfrmMercanciasOE &f, const QString &texto)
    {
        f.edTexto->setText(texto);
        f.btnBuscar->click();
    }

    // Ticks or unticks one candidate, counted from zero, through the dataset. Without the post()
    // the change would still be pending when the goods are sent.
    static void marcar(TfrmMercanciasOE &f, int fila, bool marca)
    {
        f.Candidatos.setRecNo(fila);
        f.Candidatos.edit();
        f.Candidatos[QStringLiteral("Select")].setValue(marca);
        f.Candidatos.post();
    }

    // Declared before the module so that it is destroyed after it, once nothing uses the
    // connection any more.
    TestDatabase t;
    TDescargasdm dm;
    TSolicitudOE modulo;
    // Collects the messages the screens show. Taking them also removes them, so each check sees
    // those shown since the one before.
    MensajesLeidos mensajes;
};

// The service's successful answer: a SOAP 1.2 envelope whose result element holds the identifier
// given to the operation.
QByteArray respuesta(const QString &id)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                          "<soap:Body><CrearOperacionesResponse xmlns=\"http://tempuri.org/\"><CrearOperacionesResult>%1"
                          "</CrearOperacionesResult></CrearOperacionesResponse></soap:Body></soap:Envelope>")
        .arg(id)
        .toUtf8();
}

// Sets up both halves of the service: the description under one path, which names the other path
// as the address for calls, and the answer to the call itself. The status applies to the call
// alone, so a 500 reaches the client only after it has read the description.
void servir(ServidorPrueba &s, int estado, const QByteArray &sobre)
{
    s.responder("/WebSOperaciones.asmx",
                {200, "text/xml", wexa::test::DescripcionPrueba(QStringLiteral("WebSOperaciones"),
                                                                QStringLiteral("WebSOperacionesSoap12"),
                                                                s.url(QStringLiteral("/ws/WebSOperaciones.asmx")), true)});
    s.responder("/ws/WebSOperaciones.asmx", {estado, "application/soap+xml; charset=utf-8", sobre});
}

} // namespace

TEST_F(Operaciones, TheListShowsTheDaysOfItsRangeOnlyAfterActivar)
{
    // Taken once, so the rows and the expected dates are reckoned from the same day.
    const QDate hoy = QDate::currentDate();
    // The three rows sit at the edges of the default range, from 15 days ago to today. The last
    // second of day -16 is out, the first minute of day -15 is in, and so is 23:59:30 today, which
    // shows that the final day counts whole.
    operacion(QStringLiteral("OE-ANTES"), hoy.addDays(-16).toString(Qt::ISODate) + QStringLiteral(" 23:59:59"), QStringLiteral("1"));
    operacion(QStringLiteral("OE-DESDE"), hoy.addDays(-15).toString(Qt::ISODate) + QStringLiteral(" 00:00"), QStringLiteral("2"));
    operacion(QStringLiteral("OE-HOY"), hoy.toString(Qt::ISODate) + QStringLiteral(" 23:59:30"), QStringLiteral("3"));
    TfrmOperacionesEspeciales f(wexa::EntornoPantalla::de(dm));
    f.show();
    EXPECT_EQ(f.Desde->date(), hoy.addDays(-15));
    EXPECT_EQ(f.Hasta->date(), hoy);
    // Showing the screen sets the dates but runs no query; the list is read when the button is
    // pressed.
    EXPECT_FALSE(f.qOperaciones.isActive());
    f.btnActivar->click();
    ASSERT_TRUE(f.qOperaciones.isActive());
    QStringList folios;
    for (int i = 0; i < f.Grid->model()->rowCount(); ++i)
        folios << f.Grid->cellText(i, 3);
    EXPECT_EQ(folios, (QStringList{QStringLiteral("OE-DESDE"), QStringLiteral("OE-HOY")}));
    // The type is chosen by key and shown by its description.
    EXPECT_EQ(f.Grid->columns().at(2).pickList.size(), 3);
    // The pairs are key and description. Type 3 is the third of them, at index 2.
    EXPECT_EQ(f.Grid->columns().at(2).pickList.at(2).second, QStringLiteral("SALDOS DE IMPORTACION"));
    EXPECT_TRUE(mensajes.tomar().isEmpty());
}

TEST_F(Operaciones, ANewOperationNeedsAFolioAndATypeAndAnOpenList)
{
    TfrmOperacionesEspeciales f(wexa::EntornoPantalla::de(dm));
    f.show();
    f.btnActivar->click();
    // The steps are noted inside the dialog and compared after it closes.
    QStringList pasos;
    // The handler is set before the click, because the click itself opens the modal dialog and
    // does not return until that is closed.
    wexa::test::AlAbrirModal<TfrmAltaOperacionDlg>(&f, [&](TfrmAltaOperacionDlg &d) {
        d.btnCrear->click();   // nothing typed: it stays
        pasos << (d.isVisible() ? QStringLiteral("abierto") : QStringLiteral("cerrado"));
        d.edFolio->setText(QStringLiteral("OE-0042"));
        d.btnCrear->click();   // no type: it stays
        pasos << (d.isVisible() ? QStringLiteral("abierto") : QStringLiteral("cerrado"));
        // Chosen by its key, 3, and not by its position in the list.
        d.cbTipo->setCurrentIndex(d.cbTipo->findData(3));
        pasos << d.cbTipo->currentText();
        d.btnCrear->click();
        pasos << (d.isVisible() ? QStringLiteral("abierto") : QStringLiteral("cerrado"));
    });
    f.btnCrearNuevaSolicitud->click();
    EXPECT_EQ(pasos, (QStringList{"abierto", "abierto", "3 - SALDOS DE IMPORTACION", "cerrado"}));
    // Packs the row into one text. The coalesce is needed because joining a null would make the
    // whole result null; the "-" it gives shows that the operation has no server identifier yet.
    EXPECT_EQ(texto(QStringLiteral("select foliooperacion || ' ' || tipooperacion || ' ' || estado || ' ' || codigousuariocreo"
                                   " || ' ' || (fechacreacion::date = current_date) || ' ' || coalesce(serverid, '-')"
                                   " from operaciones")),
              QStringLiteral("OE-0042 3 Nuevo ADMIN true -"));
    // The new row is in the open list as well, without pressing the button again.
    EXPECT_EQ(f.qOperaciones.recordCount(), 1);

    // "Cancelar" creates nothing; with the list closed the data layer refuses the new row.
    wexa::test::AlAbrirModal<TfrmAltaOperacionDlg>(&f, [](TfrmAltaOperacionDlg &d) { d.btnCancelar->click(); });
    f.btnCrearNuevaSolicitud->click();
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from operaciones")), 1);
    EXPECT_TRUE(mensajes.tomar().isEmpty());
    // This second screen is never activated, so its list is closed when the dialog is accepted.
    TfrmOperacionesEspeciales cerrada(wexa::EntornoPantalla::de(dm));
    cerrada.show();
    wexa::test::AlAbrirModal<TfrmAltaOperacionDlg>(&cerrada, [](TfrmAltaOperacionDlg &d) {
        d.edFolio->setText(QStringLiteral("OE-0043"));
        d.cbTipo->setCurrentIndex(0);
        d.btnCrear->click();
    });
    cerrada.btnCrearNuevaSolicitud->click();
    // One message tells the user, and the count stays at the one operation created before.
    EXPECT_EQ(mensajes.tomar().size(), 1);
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from operaciones")), 1);
}

TEST_F(Operaciones, EachGoodsSourceListsItsCandidatesAndAnEmptySearchEmptiesTheList)
{
    // This test only searches and never sends, so nothing is stored under key 1.
    auto ctma = fuente<TfrmBuscarCTMA>(1);
    EXPECT_EQ(ctma->windowTitle(), QStringLiteral("CTM A"));
    EXPECT_EQ(ctma->btnBuscar->text(), QStringLiteral("Buscar Descargas"));
    // A search text, the messages it must cause and the candidates it must leave.
    struct Caso {
        QString texto;
        QStringList mensajes;
        QStringList candidatos;
    };
    // The order matters: the last case finds nothing after one that found a line, so it also
    // proves that an old result is cleared. This source refuses an empty text, unlike the other
    // two.
    const Caso deCtma[] = {
        {QString(), {QStringLiteral("Ingrese folio de CTM")}, {}},
        {QStringLiteral("CTM-0001"), {}, {"CAB-18 60"}},     // the annex B line stays out
        {QStringLiteral("EXP-0600"), {}, {"CAB-18 10"}},
        {QStringLiteral("CTM-0700"), {}, {}},                // not a CT document
    };
    for (const Caso &c : deCtma) {
        buscar(*ctma, c.texto);
        EXPECT_EQ(mensajes.tomar(), c.mensajes) << c.texto.toStdString();
        EXPECT_EQ(candidatos(*ctma), c.candidatos) << c.texto.toStdString();
    }
    // Searched again because the last case left the list empty. The fields are those of the first
    // candidate, which starts unticked.
    buscar(*ctma, QStringLiteral("CTM-0001"));
    EXPECT_EQ(ctma->Candidatos[QStringLiteral("FolioSalida")].asString(), QStringLiteral("CTM-0001"));
    EXPECT_EQ(ctma->Candidatos[QStringLiteral("psalidakey")].asLargeInt(), 5001);
    EXPECT_FALSE(ctma->Candidatos[QStringLiteral("Select")].asBoolean());

    auto saldos = fuente<TfrmSaldosOe>(1);
    EXPECT_EQ(saldos->windowTitle(), QStringLiteral("Saldos "));
    // An empty text lists all balances on offer, and part of a declaration number is enough:
    // "3210" is common to the three candidates, "4000300" belongs to one.
    const Caso deSaldos[] = {
        // Every declaration marked for discharge; a balance of exactly 0.001 is not offered.
        {QString(), {}, {"CAB-18 40", "CAB-20 50", "CAJA-40 7"}},
        {QStringLiteral("4000300"), {}, {"CAJA-40 7"}},
        {QStringLiteral("4000200"), {}, {}},   // its declaration is not discharged
        {QStringLiteral("3210"), {}, {"CAB-18 40", "CAB-20 50", "CAJA-40 7"}},
        {QStringLiteral("9999"), {}, {}},
    };
    for (const Caso &c : deSaldos) {
        buscar(*saldos, c.texto);
        EXPECT_EQ(mensajes.tomar(), c.mensajes);
        EXPECT_EQ(candidatos(*saldos), c.candidatos) << c.texto.toStdString();
    }

    auto desperdicio = fuente<TFrmDesperdicio>(1);
    buscar(*desperdicio, QString());
    EXPECT_EQ(candidatos(*desperdicio), (QStringList{"CAB-18 2", "CAJA-40 1.5"}));
    // Part of a text narrows the two waste lines to one. The total of 200 is a separate figure
    // from the 2 offered as waste.
    buscar(*desperdicio, QStringLiteral("0100"));
    EXPECT_EQ(candidatos(*desperdicio), QStringList{"CAB-18 2"});
    EXPECT_EQ(desperdicio->Candidatos[QStringLiteral("CantidadT")].asDecimal(), wexa::Decimal(200));
    buscar(*desperdicio, QStringLiteral("no hay"));
    EXPECT_TRUE(candidatos(*desperdicio).isEmpty());
}

TEST_F(Operaciones, EnviarSeleccionadosAddsTheTickedGoodsAndCompletesThemInOneTransaction)
{
    const qint64 op = operacion(QStringLiteral("OE-1"), QStringLiteral("2024-03-05 09:00"), QStringLiteral("1"));
    auto ctma = fuente<TfrmBuscarCTMA>(op);
    buscar(*ctma, QStringLiteral("CTM-0001"));
    ctma->btnSeleccionarTodos->click();
    ctma->btnEnviarSeleccionados->click();
    EXPECT_TRUE(mensajes.tomar().isEmpty());
    // concat_ws leaves nulls out, so a column that was not completed shortens the text and the
    // comparison fails. The casts to float8 drop trailing zeros, so 60 is written as "60".
    const QString linea = texto(QStringLiteral(
                  "select string_agg(concat_ws('|', secuencia, pedimento_impo, fecha_impo, no_factura, fecha_factura, insumo,"
                  " uom, pedimento_expo, clave_expo, cant_utilizada::float8, cant_incorporado::float8, cant_desperdicio::float8,"
                  " fraccion_impo, partidakey, psalidakey, aduana_impo, clave_impo, importado::float8, producto, anexo,"
                  " document_id is not null), ' ') from temp_mercancia where operacion_link = %1").arg(op));
    // In the middle stand the quantities: 60 used, 60 incorporated and 0 wasted. The 100 near the
    // end is what was imported, and the last "t" says that a document was linked.
    EXPECT_EQ(linea, QStringLiteral("1|24 47 3210 4000100|2024-03-05|INV-1|2024-03-01|CAB-18|KG|CTM-0001|CT|60|60|0|85444999|1001"
                                    "|5001|470|IN|100|PROD-1|A|t"))
        << linea.toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from temp_mercancia where descargakey is not null")), 1);

    // The dialog stays open: a second press adds the ticked ones again; nothing ticked adds
    // nothing but still completes what is there.
    auto saldos = fuente<TfrmSaldosOe>(op);
    buscar(*saldos, QString());
    // Rows 0 and 2 of the unfiltered list are CAB-18 with 40 and CAJA-40 with 7; CAB-20 stays
    // unticked and must not appear below.
    marcar(*saldos, 0, true);
    marcar(*saldos, 2, true);
    saldos->btnEnviarSeleccionados->click();
    saldos->btnEnviarSeleccionados->click();
    // Balances have no outgoing line, so a null psalidakey tells them from the line added before.
    // Two presses with two ticks give four rows.
    EXPECT_EQ(texto(QStringLiteral("select string_agg(insumo || ' ' || cant_utilizada::float8 || ' ' || coalesce(pedimento_expo, '-'),"
                                   " ', ' order by id_key) from temp_mercancia where psalidakey is null")),
              QStringLiteral("CAB-18 40 -, CAJA-40 7 -, CAB-18 40 -, CAJA-40 7 -"));
    // A line typed by hand with nothing but its import line, to see that sending fills in the
    // rest.
    t.exec(QStringLiteral("insert into temp_mercancia (operacion_link, partidakey, insumo) values (%1, 1002, 'A MANO')").arg(op));
    saldos->btnQuitarTodos->click();
    saldos->btnEnviarSeleccionados->click();
    // One line from the first source, four from the two presses and the one typed by hand make 6;
    // the press with nothing ticked added none.
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from temp_mercancia")), 6);
    EXPECT_EQ(texto(QStringLiteral("select aduana_impo || ' ' || uom from temp_mercancia where insumo = 'A MANO'")),
              QStringLiteral("470 KG"));

    // A failure half-way keeps none of the ticked lines.
    t.exec(QStringLiteral("create function falla_mercancia() returns trigger language plpgsql as"
                          " $$ begin if new.insumo = 'CAJA-40' then raise exception 'mercancia rechazada'; end if;"
                          " return new; end $$;"
                          "create trigger falla before insert on temp_mercancia for each row execute function falla_mercancia()"));
    // All three candidates are ticked and the trigger rejects CAJA-40, the last listed, so lines
    // accepted before it would remain if each were stored on its own. The count must still be 6.
    saldos->btnSeleccionarTodos->click();
    saldos->btnEnviarSeleccionados->click();
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("mercancia rechazada")});
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from temp_mercancia")), 6);
}

TEST_F(Operaciones, TheGoodsDialogOfAnOperationOffersTheSourceOfItsType)
{
    const qint64 op = operacion(QStringLiteral("OE-3"), QStringLiteral("2024-03-05 09:00"), QStringLiteral("3"));
    // The second line hangs from the next key and must not show among this operation's goods.
    t.exec(QStringLiteral("insert into temp_mercancia (operacion_link, insumo) values (%1, 'YA'), (%1 + 1, 'OTRA')").arg(op));
    TfrmOperacionesEspeciales f(wexa::EntornoPantalla::de(dm));
    // The operation dates from March 2024, outside the default range of 15 days, so the start is
    // moved back.
    f.Desde->setDate(QDate(2024, 3, 1));
    f.show();
    f.btnActivar->click();
    QStringList visto;
    wexa::test::AlAbrirModal<TfrmDetalleOE>(&f, [&](TfrmDetalleOE &d) {
        visto << QString::number(d.OperacionKey) << QString::number(d.TIPO);
        // Notes the buttons the user can see; for type 3 that must be the balances one alone.
        for (QPushButton *b : {d.btnImportarCTMA, d.btnImportarDesperdicio, d.btnImportarSaldos})
            if (b->isVisible())
                visto << b->text();
        visto << QString::number(d.qMercancia.recordCount());
        // A line typed in the grid belongs to the operation.
        d.qMercancia.append();
        d.qMercancia[QStringLiteral("insumo")].setValue(QStringLiteral("NUEVA"));
        d.qMercancia.post();
        // The balances source adds to this operation, and the lines are read again after it.
        wexa::test::AlAbrirModal<TfrmSaldosOe>(&d, [&](TfrmSaldosOe &s) {
            visto << QString::number(s.operacionkey);
            s.edTexto->setText(QStringLiteral("4000300"));
            s.btnBuscar->click();
            s.btnSeleccionarTodos->click();
            s.btnEnviarSeleccionados->click();
        });
        d.btnImportarSaldos->click();
        // Three lines now: YA from the start, NUEVA typed in the grid and CAJA-40 from the
        // balances.
        visto << QString::number(d.qMercancia.recordCount());
    });
    // The arguments are the button's column and the row. Column 0 opens the goods and column 1,
    // used in the tests below, sends the operation.
    emit f.Grid->buttonClicked(0, 0);
    EXPECT_EQ(visto, (QStringList{QString::number(op), "3", "Importar SALDOS", "1", QString::number(op), "3"}));
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from temp_mercancia where operacion_link = %1").arg(op)), 3);
    // The list's own count of lines was read again once the dialog closed.
    EXPECT_EQ(f.qOperaciones[QStringLiteral("existe")].asInt(), 3);
    EXPECT_TRUE(mensajes.tomar().isEmpty());
}

TEST_F(Operaciones, EnviarSendsTheOperationOnceAndKeepsTheWholeIdentifier)
{
    ServidorPrueba s;
    // 3 + 120 = 123 characters, long enough to show a column or a message that cuts the
    // identifier.
    const QString id = QStringLiteral("OE-") + QString(120, QLatin1Char('7'));
    servir(s, 200, respuesta(id));
    t.exec(QStringLiteral("update datosgenerales set urlws = '%1'").arg(s.url(QStringLiteral("/WebSOperaciones.asmx")).toString()));
    // Created a day earlier, so it is row 0 of the list, and left without goods. The other, at
    // 23:59 on the last day of the range, is row 1.
    const qint64 vacia = operacion(QStringLiteral("OE-VACIA"), QStringLiteral("2024-03-04 10:00"), QStringLiteral("3"));
    const qint64 op = operacion(QStringLiteral("OE-7"), QStringLiteral("2024-03-05 23:59"), QStringLiteral("3"));
    // The second line has no import date, to see how a null travels in the request.
    t.exec(QStringLiteral("insert into temp_mercancia (operacion_link, secuencia, insumo, fecha_impo, cant_utilizada)"
                          " values (%1, 1, 'CAB-18', '2024-03-05', 40), (%1, 2, 'CAJA-40', null, 7)").arg(op));
    TfrmOperacionesEspeciales f(wexa::EntornoPantalla::de(dm));
    f.Desde->setDate(QDate(2024, 3, 1));
    f.Hasta->setDate(QDate(2024, 3, 5));
    f.show();
    f.btnActivar->click();
    ASSERT_EQ(f.qOperaciones.recordCount(), 2);

    emit f.Grid->buttonClicked(1, 0);
    // An operation without goods is refused before the service is contacted: not even its
    // description is asked for.
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("La operacion no tiene partidas")});
    EXPECT_TRUE(s.peticiones().isEmpty());

    emit f.Grid->buttonClicked(1, 1);
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("Solicitud enviada ") + id});
    EXPECT_EQ(texto(QStringLiteral("select serverid || ' ' || estado from operaciones where operacionkey = %1").arg(op)),
              id + QStringLiteral(" Enviado"));
    EXPECT_EQ(f.qOperaciones[QStringLiteral("serverid")].asString(), id);
    // Only the operation that was sent receives the identifier.
    EXPECT_TRUE(texto(QStringLiteral("select coalesce(serverid, '') from operaciones where operacionkey = %1").arg(vacia)).isEmpty());

    // The description was read, then the call posted with the operation's own data.
    ASSERT_EQ(s.peticionesA("/WebSOperaciones.asmx").size(), 1);
    const auto llamadas = s.peticionesA("/ws/WebSOperaciones.asmx");
    ASSERT_EQ(llamadas.size(), 1);
    QDomDocument d;
    // Parsed with namespaces, which localName() needs in order to give the name without its
    // prefix.
    ASSERT_TRUE(d.setContent(llamadas.first().cuerpo, true));
    // Steps from the envelope to its body and from there to the call.
    const QDomElement llamado = d.documentElement().firstChildElement().firstChildElement();
    EXPECT_EQ(llamado.localName(), QStringLiteral("CrearOperaciones"));
    auto valor = [&](const char *n) { return llamado.firstChildElement(QLatin1String(n)).text(); };
    EXPECT_EQ(valor("FolioOperacion"), QStringLiteral("OE-7"));
    // The creation date travels as eight digits without its time, so 23:59 on 5 March stays on
    // that day. The import dates of the lines keep their hyphens.
    EXPECT_EQ(valor("FechaCreacion"), QStringLiteral("20240305"));
    EXPECT_EQ(valor("Ususario"), QStringLiteral("ADMIN"));
    EXPECT_EQ(valor("TipoOperacion"), QStringLiteral("3"));
    EXPECT_EQ(valor("Estado"), QStringLiteral("Nuevo"));
    QStringList lineas;
    for (QDomElement m = llamado.firstChildElement(QStringLiteral("lstMercancias")).firstChildElement(); !m.isNull();
         m = m.nextSiblingElement())
        lineas << m.firstChildElement(QStringLiteral("INSUMO")).text() + QLatin1Char(' ')
                      + m.firstChildElement(QStringLiteral("FECHA_IMPO")).text() + QLatin1Char(' ')
                      + m.firstChildElement(QStringLiteral("CANT_UTILIZADA")).text();
    // Sorted so that the test does not depend on the order of the lines in the request.
    lineas.sort();
    // The null date arrives as an empty text, which leaves two blanks between CAJA-40 and its
    // quantity.
    EXPECT_EQ(lineas, (QStringList{QStringLiteral("CAB-18 2024-03-05 40"), QStringLiteral("CAJA-40  7")}));

    // Once sent, it is not sent again.
    emit f.Grid->buttonClicked(1, 1);
    // The identifier stored by the first sending is what stops the second; the count of calls
    // below stays at 1.
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("El folio ya tiene una solicitud")});
    EXPECT_EQ(s.peticionesA("/ws/WebSOperaciones.asmx").size(), 1);
    // Not even when the list was read before it was sent elsewhere: the database refuses it.
    EXPECT_THROW(t.exec(QStringLiteral("call op_update_operacion(%1, 'OTRO')").arg(op)), wexa::Error);
}

TEST_F(Operaciones, AFaultATlsFailureAndAnUnreachableDescriptionShowTheirTextAndChangeNothing)
{
    const qint64 op = operacion(QStringLiteral("OE-9"), QStringLiteral("2024-03-05 10:00"), QStringLiteral("2"));
    t.exec(QStringLiteral("insert into temp_mercancia (operacion_link, insumo) values (%1, 'CAB-18')").arg(op));
    ServidorPrueba falla;
    // A SOAP 1.2 fault sent with HTTP 500. The user must see the text of its reason, not the bare
    // status.
    servir(falla, 500, QByteArrayLiteral(
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code>"
        "<soap:Reason><soap:Text xml:lang=\"es\">El folio OE-9 ya existe en la agencia</soap:Text></soap:Reason>"
        "</soap:Fault></soap:Body></soap:Envelope>"));
    wexa::test::CertificadoPrueba certificado;
    // A server with the test certificate, which the client does not accept. Its answer would be a
    // success, so one that got through would show up as a stored identifier.
    ServidorPrueba seguro(&certificado);
    servir(seguro, 200, respuesta(QStringLiteral("NO-DEBE-LLEGAR")));
    // The server lives just for this block. Its address is kept and its port closes with it, so a
    // connection there is refused.
    QUrl cerrado;
    {
        ServidorPrueba efimero;
        cerrado = efimero.url(QStringLiteral("/WebSOperaciones.asmx"));
    }
    struct Caso {
        QString urlws;
        QString comienzo;
    };
    // Messages are compared by their beginning, since the network ones may go on with more detail.
    // The cases cover a fault, TLS, a closed port, an unknown path on a running server, no address
    // at all and a scheme that is not HTTP.
    const Caso casos[] = {
        {falla.url(QStringLiteral("/WebSOperaciones.asmx")).toString(), QStringLiteral("El folio OE-9 ya existe en la agencia")},
        {seguro.url(QStringLiteral("/WebSOperaciones.asmx")).toString(), QStringLiteral("SSL handshake failed")},
        {cerrado.toString(), QStringLiteral("Connection refused")},
        {falla.url(QStringLiteral("/no-hay.asmx")).toString(), QStringLiteral("El servicio respondió HTTP 404")},
        {QString(), QStringLiteral("No está configurada la dirección del servicio de operaciones especiales")},
        {QStringLiteral("file:///etc/hosts"), QStringLiteral("La dirección del servicio no es válida: file:///etc/hosts")},
    };
    TfrmOperacionesEspeciales f(wexa::EntornoPantalla::de(dm));
    f.Desde->setDate(QDate(2024, 3, 1));
    f.show();
    f.btnActivar->click();
    // Whole rows as text, so a change in any column of any operation would show.
    const QString antes = texto(QStringLiteral("select string_agg(o::text, '|') from operaciones o"));
    for (const Caso &c : casos) {
        // The same screen serves all the cases, so the address has to be read anew at each press.
        t.exec(QStringLiteral("update datosgenerales set urlws = '%1'").arg(c.urlws));
        emit f.Grid->buttonClicked(1, 0);
        const QStringList vistos = mensajes.tomar();
        // One message per failure; the assertion also guards the first() below.
        ASSERT_EQ(vistos.size(), 1) << c.urlws.toStdString();
        EXPECT_TRUE(vistos.first().startsWith(c.comienzo)) << vistos.first().toStdString();
        EXPECT_EQ(texto(QStringLiteral("select string_agg(o::text, '|') from operaciones o")), antes);
        EXPECT_TRUE(f.qOperaciones[QStringLiteral("serverid")].asString().isEmpty());
    }
    // The handshake failed before any HTTP request was made, so the operation's data never reached
    // this server.
    EXPECT_TRUE(seguro.peticiones().isEmpty());
}
