// The regime-change request screens, driven through their controls: the check of the request
// objects, a new request, the searches, adding lines, and sending to a stand-in service.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "outgoing/solicitudesf4.h"
#include "tests/outgoing/pantallasprueba.h"
#include "tests/outgoing/services/datosprueba.h"
#include "tests/outgoing/services/servidorprueba.h"

#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using wexa::test::AjustesDePrueba;
using wexa::test::CertificadoPrueba;
using wexa::test::MensajesLeidos;
using wexa::test::ServidorPrueba;
using wexa::test::TestDatabase;

namespace {

// Each test builds its own fixture: a seeded test database, a data module connected to it, and a
// collector for the messages the screens raise. Tests put requests straight into the tables or
// create them through the list, drive the editor by its boxes, buttons and grid signals, and then
// compare three things: the collected messages, the editor's datasets and the rows in the
// database. Taking the messages empties the collector, so every check after a take concerns just
// the steps since then. The sending tests add a local service whose address is given through the
// settings.
class Solicitudes : public ::testing::Test {
protected:
    // The seed comes first, so the data module connects to a database that already has its company
    // data. The user set here is the one a new request is expected to record.
    void SetUp() override
    {
        wexa::test::SembrarEmpresa(t);
        dm.conectar(t.params());
        dm.usuario = QStringLiteral("ADMIN");
    }

    QString texto(const QString &sql) const { return t.scalar(sql).toString(); }
    // A null or non-numeric value reads as 0 here, so an expected 0 is weaker evidence than an
    // expected positive count.
    int cuenta(const QString &sql) const { return t.scalar(sql).toInt(); }

    // A request in the given state, under the given key.
    qint64 solicitud(qint64 skey, const QString &estado)
    {
        // Both %1 marks take the key, so the folio is the digit 9 followed by it: key 12 gives
        // folio 912, the number the sending tests look for in the envelope and in the fault text.
        t.exec(QStringLiteral("insert into solicitudes (skey, folio, estado, usuario, clavepedimento)"
                              " values (%1, '9%1', '%2', 'ADMIN', 'F4')").arg(skey).arg(estado));
        return skey;
    }

    // The editor of a request, shown as the list shows it (here without waiting).
    std::unique_ptr<TfrmNuevaSolicitud> editor(qint64 skey)
    {
        // The constructor does not receive the request's key, so it has to be set before show(),
        // as the tests read the loaded state right afterwards.
        auto e = std::make_unique<TfrmNuevaSolicitud>(wexa::EntornoPantalla::de(dm));
        e->SKEY = skey;
        e->show();
        return e;
    }

    // Column 0 is the "Enviar" button column. The row counts from 0 within the current search
    // result, so a new search changes what a given row number means.
    static void enviarFila(TfrmNuevaSolicitud &e, int fila) { emit e.GridBusqueda->buttonClicked(0, fila); }

    // Members are destroyed in reverse order, so the data module goes before the database object
    // it was connected to. Keep t declared ahead of dm.
    TestDatabase t;
    TDescargasdm dm;
    MensajesLeidos mensajes;
};

// A stand-in request service answering with `respuesta` (a SOAP body part).
void servir(ServidorPrueba &s, int estado, const QByteArray &sobre)
{
    // Sending takes two requests: the description, which names the /soap address on this same
    // server, and then the call to that address. The description is answered with 200 in every
    // case; the given status applies to the call alone.
    s.responder("/wsdl/ISolicitudes",
                {200, "text/xml", wexa::test::DescripcionPrueba(QStringLiteral("ISolicitudesservice"),
                                                                QStringLiteral("ISolicitudesPort"),
                                                                s.url(QStringLiteral("/soap/ISolicitudes")), false)});
    s.responder("/soap/ISolicitudes", {estado, "text/xml; charset=utf-8", sobre});
}

// The body goes in as it stands, without escaping, so callers pass finished XML. It may use the
// SOAP-ENV prefix, which the envelope declares; the fault test relies on that.
QByteArray sobre(const QString &cuerpo)
{
    return QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<SOAP-ENV:Body>%1</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(cuerpo)
        .toUtf8();
}

// The return element holds no data, just a reference to the element with id 1 beside it. A client
// that does not follow the reference finds neither the text nor the folio that the editor is
// expected to show.
const QByteArray kAceptada = sobre(QStringLiteral(
    "<NS1:setSolicitudResponse xmlns:NS1=\"urn:SolicitudesIntf-ISolicitudes\"><return href=\"#1\"/></NS1:setSolicitudResponse>"
    "<NS2:TRespuesta id=\"1\" xmlns:NS2=\"urn:SolicitudesIntf\"><respuesta>Solicitud registrada</respuesta>"
    "<folio>F4-2024-0042</folio></NS2:TRespuesta>"));

// A distinctive value, so that finding it in a message, a widget or a header can only mean that
// the key got there.
const QString kClave = QStringLiteral("K3y-muy-s3cr3ta");

} // namespace

TEST_F(Solicitudes, WithoutTheRequestObjectsTheListShowsItsNoticeAndStaysDisabled)
{
    // An empty result means that nothing is missing; otherwise the name comes back in capitals,
    // whatever case the SQL used.
    EXPECT_EQ(ObjetosFaltantesSolicitud(dm.MSConnection1), QString());
    // The six tables exist, the procedure does not.
    t.exec(QStringLiteral("drop procedure wservicef4"));
    EXPECT_EQ(ObjetosFaltantesSolicitud(dm.MSConnection1), QStringLiteral("WSERVICEF4"));

    TfrmSolicitudesF4 lista(wexa::EntornoPantalla::de(dm));
    lista.show();
    // The notice label is created on demand: it stays null on a list whose objects are all
    // present, as the next test checks. The assertion must stop the test here, since the following
    // lines use the pointer.
    ASSERT_NE(lista.EstadoModuloSolicitud, nullptr);
    EXPECT_TRUE(lista.EstadoModuloSolicitud->isVisible());
    EXPECT_EQ(lista.EstadoModuloSolicitud->text(),
              QStringLiteral("Solicitud de Cambios de Regimen no esta instalada en esta base de datos.\n"
                             "Se requiere instalar la actualizacion del modulo para consultar o generar solicitudes."));
    // The height is 92 pixels at 96 dpi and grows with the screen: at 120 dpi it is 92 * 120 / 96
    // = 115.
    EXPECT_EQ(lista.EstadoModuloSolicitud->height(), 92 * lista.logicalDpiY() / 96);
    EXPECT_FALSE(lista.btnGenerarSolicitud->isEnabled());
    EXPECT_FALSE(lista.Grid->isEnabled());
    // The query must stay closed as well as the controls disabled, because opening it could fail
    // on a database that lacks the objects.
    EXPECT_FALSE(lista.qSolicitudes.isActive());
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from solicitudes")), 0);

    // Installed again: the next command finds it, the notice goes, the list opens.
    t.exec(QStringLiteral("create procedure wservicef4(pakey bigint, pkey bigint, skey bigint) language plpgsql as $$ begin end $$"));
    // The procedure is back but a table is now gone, so the check has a different object to name
    // and the module still counts as not installed.
    t.exec(QStringLiteral("drop table detalle"));
    EXPECT_EQ(ObjetosFaltantesSolicitud(dm.MSConnection1), QStringLiteral("DETALLE"));
    EXPECT_FALSE(lista.ModuloSolicitudInstalado());
    // Checking again must reuse the existing label; a second one would lie over the first.
    EXPECT_EQ(lista.findChildren<QLabel *>(QStringLiteral("EstadoModuloSolicitud")).size(), 1);
    EXPECT_TRUE(mensajes.tomar().isEmpty());
}

TEST_F(Solicitudes, ANewRequestTakesItsFolioFromTheKeyGeneratorAndOpensInTheEditor)
{
    // The counter holds the last number used, so the new request gets 500 + 1 = 501 as its folio.
    t.exec(QStringLiteral("insert into generadores (tabla, consecutivo) values ('Solicitudes', 500)"));
    TfrmSolicitudesF4 lista(wexa::EntornoPantalla::de(dm));
    lista.show();
    ASSERT_TRUE(lista.qSolicitudes.isActive());
    EXPECT_EQ(lista.EstadoModuloSolicitud, nullptr);

    qint64 abierta = 0;
    QString estado;
    // Registered before the click, because the editor opens while click() is still running. The
    // callback copies out the key and the status, as the editor is not available to the checks
    // below.
    wexa::test::AlAbrirModal<TfrmNuevaSolicitud>(&lista, [&](TfrmNuevaSolicitud &e) {
        abierta = e.SKEY;
        estado = e.lblStatus->text();
    });
    lista.btnGenerarSolicitud->click();
    EXPECT_TRUE(mensajes.tomar().isEmpty());

    const qint64 skey = t.scalar(QStringLiteral("select skey from solicitudes")).toLongLong();
    EXPECT_EQ(abierta, skey);
    EXPECT_EQ(estado, QStringLiteral("NUEVO"));
    EXPECT_EQ(texto(QStringLiteral("select folio || ' ' || estado || ' ' || usuario from solicitudes")),
              QStringLiteral("501 NUEVO ADMIN"));
    // The folio and the row's key are separate numbers; code that opens a request must pass the
    // key.
    EXPECT_NE(QString::number(skey), QStringLiteral("501"));
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from solicitudes where fecha is not null")), 1);
    // The list shows it, and "Ver" opens the same request.
    ASSERT_EQ(lista.qSolicitudes.recordCount(), 1);
    EXPECT_EQ(lista.Grid->cellText(0, 1), QStringLiteral("501"));
    // Reset so that the value left by the first opening cannot satisfy the check on the second.
    abierta = 0;
    wexa::test::AlAbrirModal<TfrmNuevaSolicitud>(&lista, [&](TfrmNuevaSolicitud &e) { abierta = e.SKEY; });
    // Column 2 carries the "Ver" button, and row 0 is the one request in the list.
    emit lista.Grid->buttonClicked(2, 0);
    EXPECT_EQ(abierta, skey);
}

TEST_F(Solicitudes, SearchesByDeclarationAndByTransferDocumentFillTheSameGrid)
{
    auto e = editor(solicitud(12, QStringLiteral("NUEVO")));
    struct Caso {
        QLineEdit *caja;
        QPushButton *boton;
        QString texto;
        QStringList mensajes;
        QStringList codigos;   // "Codigo" of each row found
    };
    // The cases share one editor and run in order. The two refused searches come first, while no
    // result is open; blanks count as no input. As a pattern, the underscore in 4000_00 would
    // match the 1 of 4000100, so finding nothing shows that it is taken literally. The text 3210
    // 4000 is common to two declarations and brings the three rows of one and the two of the
    // other.
    const Caso casos[] = {
        {e->edPedimento, e->btnBuscarPedimento, QString(), {QStringLiteral("Falta el numero de pedimento")}, {}},
        {e->edCTMA, e->btnBuscarCTMA, QStringLiteral("  "), {QStringLiteral("Indique numero de CTM")}, {}},
        {e->edPedimento, e->btnBuscarPedimento, QStringLiteral("4000100"), {}, {"CAB-18", "CAB-20", "TERM-250"}},
        // The typed text is a text, not a pattern.
        {e->edPedimento, e->btnBuscarPedimento, QStringLiteral("4000_00"), {}, {}},
        {e->edPedimento, e->btnBuscarPedimento, QStringLiteral("3210 4000"), {}, {"CAB-18", "CAB-20", "TERM-250", "CONN-6P", "CAJA-40"}},
        // Only what annex A lines of the document consumed.
        {e->edCTMA, e->btnBuscarCTMA, QStringLiteral("CTM-0001"), {}, {"CAB-18"}},
        {e->edCTMA, e->btnBuscarCTMA, QStringLiteral("NO-HAY-TAL"), {}, {}},
    };
    for (const Caso &c : casos) {
        c.caja->setText(c.texto);
        c.boton->click();
        EXPECT_EQ(mensajes.tomar(), c.mensajes) << c.texto.toStdString();
        QStringList codigos;
        // A refused search before any successful one leaves the query closed, and there are no
        // rows to read.
        if (e->qBusqueda.isActive()) {
            for (int f = 0; f < e->GridBusqueda->model()->rowCount(); ++f)
                codigos << e->GridBusqueda->cellText(f, 4);
        }
        // Rows are compared only when no message was expected, since a refusal says nothing about
        // what the grid holds. The comparison includes the order of the rows.
        if (c.mensajes.isEmpty()) {
            EXPECT_EQ(codigos, c.codigos) << c.texto.toStdString();
        }
    }

    // The transfer document's line is valued at what all discharges of it consumed (60 + 10).
    e->edCTMA->setText(QStringLiteral("CTM-0001"));
    e->btnBuscarCTMA->click();
    ASSERT_EQ(e->qBusqueda.recordCount(), 1);
    // The titles are compared as a whole list because the tests address columns by number:
    // "Enviar" has to stay at 0 and "Codigo" at 4.
    const QStringList titulos = [&] {
        QStringList r;
        for (int c = 0; c < e->GridBusqueda->model()->columnCount(); ++c)
            r << e->GridBusqueda->model()->headerData(c, Qt::Horizontal).toString();
        return r;
    }();
    EXPECT_EQ(titulos, (QStringList{"Enviar", "Documento", "SEC", "Fraccion", "Codigo", "Descripcion mercancia",
                                    "Cantidad UMC", "Saldo UMC", "UMC", "UMT", "Cantidad UMT", "Valor Comercial",
                                    "Valor Aduana", "Valor Dolares", "Factura", "Monto IVA", "FP IVA"}));
    // Reads the query's fields, whose names differ from the grid titles, and drops trailing zeros
    // so that the stored scale does not matter.
    auto campo = [&](const char *n) { return e->qBusqueda[QString::fromUtf8(n)].asDecimal().trimmed().toString(); };
    // The figures hang together: 70 units at a PU of 8.5 make 595, the tariff quantity is twice
    // the commercial one, and 1640.8 is 16 percent of 10255.
    EXPECT_EQ(campo("Cantidad importada comercial"), QStringLiteral("70"));
    EXPECT_EQ(campo("Cantidad en Unidad Tarifa"), QStringLiteral("140"));
    EXPECT_EQ(campo("Valor comercial"), QStringLiteral("595"));
    EXPECT_EQ(campo("Valor en aduana"), QStringLiteral("10255"));
    EXPECT_EQ(campo("Monto IVA"), QStringLiteral("1640.8"));
    EXPECT_EQ(campo("PU"), QStringLiteral("8.5"));
}

TEST_F(Solicitudes, EnviarAddsTheLineWithItsDeclarationDataOnceAndOnlyWhileTheRequestIsOpen)
{
    const qint64 skey = solicitud(12, QStringLiteral("NUEVO"));
    auto e = editor(skey);
    e->edPedimento->setText(QStringLiteral("4000100"));
    e->btnBuscarPedimento->click();
    ASSERT_EQ(e->qBusqueda.recordCount(), 3);
    enviarFila(*e, 0);
    enviarFila(*e, 1);
    EXPECT_EQ(mensajes.tomar(), (QStringList{QStringLiteral("Operaciones agregadas para la solicitud 12"),
                                             QStringLiteral("Operaciones agregadas para la solicitud 12")}));
    // Both lines come from declaration 100 and share one row in qPedimentos and one in qT505,
    // whereas qFacturas gets a row for each line although both name invoice INV-1.
    EXPECT_EQ(e->qDetalle.recordCount(), 2);
    EXPECT_EQ(e->qPedimentos.recordCount(), 1);
    EXPECT_EQ(e->qFacturas.recordCount(), 2);
    EXPECT_EQ(e->qT505.recordCount(), 1);
    // Ordering by detallekey makes the text follow the order in which the lines were added, row 0
    // and then row 1.
    EXPECT_EQ(texto(QStringLiteral("select string_agg(numparte || '/' || pkey || '/' || partkey || '/' || sec || '/' || cantidadumc"
                                   " || '/' || pu || '/' || factura, ' ' order by detallekey) from detalle")),
              QStringLiteral("CAB-18/100/1001/1/100.0000/8.500000/INV-1 CAB-20/100/1002/1/50.0000/8.000000/INV-1"));
    EXPECT_EQ(e->GridT505->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("PEDIMENTO"));

    // A step that fails takes the whole line back: nothing of it stays.
    t.exec(QStringLiteral("create function falla_t505() returns trigger language plpgsql as"
                          " $$ begin raise exception 'sin lugar para la partida 551'; end $$;"
                          "create trigger falla before insert on t505 for each row execute function falla_t505()"));
    // The trigger raises its error on the insert into t505, and its text must reach the user
    // unchanged. The counts in detalle and facturass then show that whatever the line had written
    // to them was undone.
    enviarFila(*e, 2);
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("sin lugar para la partida 551")});
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from detalle")), 2);
    EXPECT_EQ(e->qDetalle.recordCount(), 2);
    // Besides the tables, the dataset must have left its insert state, or the next line would
    // start on top of a half-entered record.
    EXPECT_EQ(e->qDetalle.state(), wexa::DatasetState::Browse);
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from facturass")), 2);

    // A request sent meanwhile from another workstation takes no more lines.
    t.exec(QStringLiteral("drop trigger falla on t505; update solicitudes set estado = 'ENVIADO'"));
    // The state was changed directly in the table while this editor stayed open, so the refusal
    // has to come from reading the request again, not from what was loaded at the start. The
    // trigger was dropped first so that it cannot be what stops the line.
    enviarFila(*e, 2);
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("La solicitud 12 se encuentra cerrada")});
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from detalle")), 2);
}

TEST_F(Solicitudes, ARequestShownClosedTakesNoLineAndIsNotSent)
{
    ServidorPrueba s;
    // The service would accept the request, so the absence of calls at the end is due to the
    // editor's own check.
    servir(s, 200, kAceptada);
    AjustesDePrueba ajustes({{QStringLiteral("servicios/solicitudes"), s.url(QStringLiteral("/wsdl/ISolicitudes")).toString()}});
    auto e = editor(solicitud(12, QStringLiteral("ENVIADO")));
    EXPECT_EQ(e->lblStatus->text(), QStringLiteral("ENVIADO"));
    e->edPedimento->setText(QStringLiteral("4000100"));
    e->btnBuscarPedimento->click();
    enviarFila(*e, 0);
    e->btnGenerarF4->click();
    // One message for the line and one for the sending: each action checks the state by itself.
    EXPECT_EQ(mensajes.tomar(), (QStringList{QStringLiteral("La solicitud 12 se encuentra cerrada"),
                                             QStringLiteral("La solicitud 12 se encuentra cerrada")}));
    EXPECT_EQ(cuenta(QStringLiteral("select count(*) from detalle")), 0);
    // Not even the service description is asked for when the request is closed.
    EXPECT_TRUE(s.peticiones().isEmpty());
}

TEST_F(Solicitudes, GenerarF4SendsTheRequestOnceAndClosesIt)
{
    ServidorPrueba s;
    servir(s, 200, kAceptada);
    AjustesDePrueba ajustes({{QStringLiteral("servicios/solicitudes"), s.url(QStringLiteral("/wsdl/ISolicitudes")).toString()},
                             {QStringLiteral("servicios/solicitudes_clave"), kClave}});
    const qint64 skey = solicitud(12, QStringLiteral("NUEVO"));
    auto e = editor(skey);
    e->edPedimento->setText(QStringLiteral("3210 4000"));
    e->btnBuscarPedimento->click();
    enviarFila(*e, 0);   // CAB-18 of the first declaration
    enviarFila(*e, 3);   // CONN-6P of the second
    // Drops the two notices about added lines, so that the later check for no messages concerns
    // the sending alone.
    mensajes.tomar();

    // The description is read before the request's row is locked; the call is made under the lock.
    QMap<QByteArray, int> libre;
    // Runs while the editor waits for its answer. Skip locked leaves out a row held by another
    // session, so 1 means free and 0 means locked; a plain for update would wait for the editor,
    // which is itself waiting for this reply. The inner select is needed because PostgreSQL does
    // not allow for update together with an aggregate.
    s.alRecibir = [&](const wexa::test::PeticionRecibida &p) {
        libre[p.ruta] = cuenta(QStringLiteral("select count(*) from (select 1 from solicitudes where skey = 12"
                                              " for update skip locked) s"));
    };
    e->btnGenerarF4->click();
    s.alRecibir = nullptr;
    EXPECT_TRUE(mensajes.tomar().isEmpty());
    EXPECT_EQ(libre, (QMap<QByteArray, int>{{"/wsdl/ISolicitudes", 1}, {"/soap/ISolicitudes", 0}}));
    // The answer's text and its folio appear on separate lines. That folio belongs to the service
    // and differs from the request's own, 912.
    EXPECT_EQ(e->Digitalizados->toPlainText(), QStringLiteral("Solicitud registrada\nF4-2024-0042"));
    EXPECT_EQ(texto(QStringLiteral("select estado from solicitudes where skey = 12")), QStringLiteral("ENVIADO"));
    EXPECT_EQ(e->lblStatus->text(), QStringLiteral("ENVIADO"));

    const auto llamadas = s.peticionesA("/soap/ISolicitudes");
    ASSERT_EQ(llamadas.size(), 1);
    const QByteArray &enviado = llamadas.first().cuerpo;
    EXPECT_TRUE(enviado.contains("<folio xsi:type=\"xsd:string\">912</folio>"));
    // Each added line came from a different declaration, so the array announces two.
    EXPECT_TRUE(enviado.contains("SOAP-ENC:arrayType=\"NS2:TPedimento[2]\""));
    EXPECT_TRUE(enviado.contains("<PedimentoArmado xsi:type=\"xsd:string\">24 47 3210 4000200</PedimentoArmado>"));
    EXPECT_TRUE(enviado.contains("<ApiKey xsi:type=\"xsd:string\">" + kClave.toUtf8() + "</ApiKey>"));
    // The element name is matched letter for letter as it is sent, once for each of the two lines.
    EXPECT_EQ(enviado.count("<Drescripcion "), 2);

    // Sent once: a second press is refused before anything is called.
    e->btnGenerarF4->click();
    EXPECT_EQ(mensajes.tomar(), QStringList{QStringLiteral("La solicitud 12 se encuentra cerrada")});
    EXPECT_EQ(s.peticionesA("/soap/ISolicitudes").size(), 1);
    // The key went only into the envelope.
    for (const QString &visible : wexa::test::TextosVisibles(e.get()))
        EXPECT_FALSE(visible.contains(kClave)) << visible.toStdString();
    // Covers the description request too, and every header of each request.
    for (const auto &p : s.peticiones())
        for (const auto &[nombre, valor] : p.encabezados)
            EXPECT_FALSE(valor.contains(kClave.toUtf8())) << nombre.toStdString();
}

TEST_F(Solicitudes, AFaultATlsFailureAndAnUnreachableServiceShowTheirTextAndChangeNothing)
{
    const qint64 skey = solicitud(12, QStringLiteral("NUEVO"));
    auto e = editor(skey);
    e->edPedimento->setText(QStringLiteral("4000100"));
    e->btnBuscarPedimento->click();
    enviarFila(*e, 0);
    mensajes.tomar();
    // Casting the whole row to text makes a change in any column show, not just one in the state.
    const QString antes = texto(QStringLiteral("select string_agg(t::text, '|') from solicitudes t"));

    ServidorPrueba falla;
    // The fault arrives with status 500, so the client has to read the body for its text instead
    // of stopping at the HTTP status.
    servir(falla, 500, sobre(QStringLiteral("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                            "<faultstring>ApiKey no autorizada para el folio 912</faultstring></SOAP-ENV:Fault>")));
    CertificadoPrueba certificado;
    ServidorPrueba seguro(&certificado);
    // This server is ready to accept, so nothing but the handshake stands between the request and
    // being marked as sent.
    servir(seguro, 200, kAceptada);
    QUrl cerrado;
    {
        // The server lives only within this block. Its address outlives it and then leads to a
        // port where nobody listens, which gives the refused connection.
        ServidorPrueba efimero;
        cerrado = efimero.url(QStringLiteral("/wsdl/ISolicitudes"));
    }
    struct Caso {
        QUrl descripcion;
        // Only the start of the message is compared, which leaves room for further detail after
        // it.
        QString comienzo;
    };
    const Caso casos[] = {
        {falla.url(QStringLiteral("/wsdl/ISolicitudes")), QStringLiteral("ApiKey no autorizada para el folio 912")},
        {seguro.url(QStringLiteral("/wsdl/ISolicitudes")), QStringLiteral("SSL handshake failed")},
        {cerrado, QStringLiteral("Connection refused")},
    };
    // All cases use the same open request. A failure that closed it would make the next press
    // answer with the closed notice instead of its own error.
    for (const Caso &c : casos) {
        AjustesDePrueba ajustes({{QStringLiteral("servicios/solicitudes"), c.descripcion.toString()},
                                 {QStringLiteral("servicios/solicitudes_clave"), kClave}});
        e->btnGenerarF4->click();
        const QStringList vistos = mensajes.tomar();
        ASSERT_EQ(vistos.size(), 1) << c.descripcion.toString().toStdString();
        EXPECT_TRUE(vistos.first().startsWith(c.comienzo)) << vistos.first().toStdString();
        EXPECT_FALSE(vistos.first().contains(kClave));
        EXPECT_EQ(texto(QStringLiteral("select string_agg(t::text, '|') from solicitudes t")), antes);
        EXPECT_EQ(e->lblStatus->text(), QStringLiteral("NUEVO"));
        EXPECT_TRUE(e->Digitalizados->toPlainText().isEmpty());
    }
    // The failed handshake let no request through, so the key was not sent to a server whose
    // certificate was not accepted.
    EXPECT_TRUE(seguro.peticiones().isEmpty());
    // Without an address configured nothing is tried.
    AjustesDePrueba sinServicio({});
    e->btnGenerarF4->click();
    EXPECT_EQ(mensajes.tomar(),
              QStringList{QStringLiteral("No está configurada la dirección del servicio de solicitudes (servicios/solicitudes)")});
}
