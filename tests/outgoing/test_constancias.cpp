// The transfer certificates driven as a user would: a certificate captured from the side bar
// with its presets, refused with the screen's texts, its lines entered through the line dialog,
// renumbered with its lines, searched with the invoicing module's 'T' and 'R' documents, blocked
// by a line, and deleted with its lines.
#include "app/data/dataset.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/altarapida.h"
#include "catalogs/registro.h"
#include "discharges/informedescargos1.h"
#include "outgoing/detailexportct.h"
#include "outgoing/frmmodconstanciastransferencia.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;

namespace {

// Takes one certificate through its whole life on the screen, from capture to delete, in a single
// long test. Each stage starts from what the one before it left, so the stages cannot be
// reordered. The fixture supplies a client, a product and documents of other types, which show
// what the screen must list and what it must leave out. After each step the test compares the
// messages shown, the controls, or the rows stored in salidas and psalidas, and it clears mensajes
// whenever a refusal was expected.
class Constancias : public wexa::test::PantallaEntradas {
protected:
    // The update gives the product the name, unit and fraction that the line dialog must later
    // fill in by itself, such as ARNES PT-1 for the key PT-1.
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        RegistrarPantallasCatalogos();
        t.exec(QStringLiteral("insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE')"));
        e->producto(QStringLiteral("PT-1"));
        t.exec(QStringLiteral("update productos set nombre = 'ARNES ' || cve_producto, unidad = 'PZA', fraccion = '85443001'"));
    }

    // A document of another screen: its type, number and date.
    qint64 documento(const char *tipo, const char *numero, const char *fecha)
    {
        // The row is created first and its type set afterwards. The returned key lets a caller
        // alter the document further, as is done for T-1.
        const qint64 k = e->salida(QString::fromLatin1(numero), QString::fromLatin1(fecha));
        e->exec(QStringLiteral("update salidas set tipo_operacion = ?, cve_cliente = 'CLI-1', aduana = '-', agente = '-'"
                               " where salidakey = ?"),
                {QString::fromLatin1(tipo), k});
        return k;
    }

    // Matches the beginning of an entry, so a key is enough even when the list shows more text
    // after it. The activated signal is emitted by hand because setCurrentIndex does not send it.
    // A failed ASSERT leaves only this helper, not the test that called it.
    static void elegir(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    // Ordering by key keeps the lines in the order they were captured, so the expected text can
    // list them one after another.
    QString lineas(qint64 salida) const
    {
        return e->filas(QStringLiteral(
            "select rtrim(factura), fecha::date, clave, descripcion, rtrim(unidad), rtrim(fraccion), cantidad,"
            " rtrim(anexo), pedimentoexportacionctm, fechaexpctm::date, corte, rtrim(observaciones), bloqueado,"
            " val_pesos, val_dolares, valmanoobra, valmatprima, valoragregado, valorcomercial, valormou, almacenkey"
            " from psalidas where salidalink = %1 order by psalidakey").arg(salida));
    }
};

} // namespace

TEST_F(Constancias, ACertificateCapturedWithItsLinesRenumberedSearchedBlockedAndDeleted)
{
    // The four documents cover the listing rules: a certificate and a 'T' in May, an 'R' in
    // February, and an export in May that this screen must not show.
    documento("Const Transferencia", "CTM-0", "2024-05-01");
    const qint64 t1 = documento("T", "T-1", "2024-05-03");
    // Saving must repair these two values, so they are spoiled here directly in the database.
    e->exec(QStringLiteral("update salidas set tc = 0, pais = null where salidakey = ?"), {t1});
    documento("R", "R-1", "2024-02-10");
    documento("Retorno", "EXP-1", "2024-05-02");

    auto *f = abrirDesdeMenu<TfrmModConstanciasTransferencia>(QStringLiteral("Constancias de Transferencia"));
    ASSERT_NE(f, nullptr);
    // Only the certificates' months are listed; their month shows the 'T' document too.
    EXPECT_EQ(f->qFiltros->recordCount(), 1);
    EXPECT_EQ(f->desde(), QDate(2024, 5, 1));
    // The two rows are CTM-0 and T-1. EXP-1 falls in the same month but is an export.
    EXPECT_EQ(f->Table1->recordCount(), 2);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);

    // A 'T' document saved here keeps its type; its rate of 0 and its empty country are completed.
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), t1));
    f->verDocumento(f->Table1->recNo());
    f->Table1->edit();
    f->findChild<DBMemo *>(QStringLiteral("Observaciones"))->setPlainText(QStringLiteral("COMPLETADA"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The rate went from 0 to 1 and the country from null to "-", while the type is still T.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(tipo_operacion), tc, rtrim(pais), bloqueado, rtrim(observaciones)"
                                      " from salidas where documento = 'T-1'")),
              QStringLiteral("T|1|-|0|COMPLETADA"));

    // A new certificate: its presets, the focus on its type, the checks in the screen's words.
    f->navEncabezado->click(DBNavigator::Insert);
    // With the focus on the type, a user can start at the top of the form; the usual type is
    // already chosen.
    EXPECT_TRUE(f->cbTipoOperacion->hasFocus());
    EXPECT_EQ(f->cbTipoOperacion->currentText(), QStringLiteral("Const Transferencia"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Folio CTM "
                                                   " Falta Fecha de la factura Falta Clave de Cliente ")});
    mensajes.clear();
    // EXP-1 belongs to an export, so its refusal shows that the number is checked against other
    // types of document too.
    Escribir(f->edDocumento, QStringLiteral("EXP-1"));
    f->edFecha->setDate(QDate(2024, 6, 4));
    elegir(f->lcCliente, QStringLiteral("CLI-1"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  El documento ya existe ")});
    mensajes.clear();
    EXPECT_EQ(f->Table1->state(), DatasetState::Insert);
    Escribir(f->edDocumento, QStringLiteral("CTM-100"));
    f->edFechaDescarga->setDate(QDate(2024, 6, 30));
    f->findChild<DBMemo *>(QStringLiteral("pedimentos"))->setPlainText(QStringLiteral("240-3456-4001\n240-3456-4002"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The line break inside pedimentos is turned into a blank so that the memo fits in one row of
    // the expected text.
    EXPECT_EQ(e->filas(QStringLiteral(
                  "select rtrim(tipo_operacion), rtrim(aduana), rtrim(agente), rtrim(cve_pedimento), rtrim(pais),"
                  " rtrim(origen), tc, bloqueado, factorme, almacenkey, rtrim(cve_cliente), usuario is null,"
                  " fechadescarga::date, translate(pedimentos::text collate \"C\", chr(10), ' ')"
                  " from salidas where documento = 'CTM-100'")),
              QStringLiteral("Const Transferencia|-|-|CT|-|-|1|0|1|0|CLI-1|true|2024-06-30|240-3456-4001 240-3456-4002"));
    EXPECT_EQ(f->qFiltros->recordCount(), 2);
    // The key is kept because the number changes later; the queries on the lines use it to find
    // the certificate under either number.
    const qint64 ct = f->Table1->field(QStringLiteral("SalidaKey")).asLargeInt();
    // With distinct, a single row in the result means that all the lines carry the same number and
    // date.
    const QString numeros =
        QStringLiteral("select distinct rtrim(factura) || ' ' || fecha::date from psalidas where salidalink = %1").arg(ct);

    // A line through the dialog: its required fields, the product looked up as its key is
    // typed, the yards of its quantity.
    ConDialogo<TDetailExportCT>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExportCT *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalle de la Constancia"));
        // The unit comes from the product only.
        EXPECT_FALSE(d->findChild<DBComboBox *>(QStringLiteral("Unidad"))->isEnabled());
        EXPECT_TRUE(d->cbAnexo->isEnabled());
        d->Aceptar->click();
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(mensajes, QStringList{QStringLiteral("Los siguientes campos estan vacios : Clave, Descripcion, Cantidad, ")});
        mensajes.clear();
        Escribir(d->edClave, QStringLiteral("PT-1"));
        EXPECT_EQ(f->lineas->field(QStringLiteral("Descripcion")).asString(), QStringLiteral("ARNES PT-1"));
        // An unknown key must clear the description and the fraction, or the line would keep the
        // data of PT-1 under another product. Typing PT-1 again brings them back.
        Escribir(d->edClave, QStringLiteral("PT-9"));
        EXPECT_TRUE(f->lineas->field(QStringLiteral("Descripcion")).asString().isEmpty());
        EXPECT_TRUE(f->lineas->field(QStringLiteral("Fraccion")).asString().trimmed().isEmpty());
        Escribir(d->edClave, QStringLiteral("PT-1"));
        Escribir(d->edCantidad, QStringLiteral("100"));
        // The letter is taken as a command and not as text: 100 yards become 100 × 0.9144 = 91.44.
        QTest::keyClick(d->edCantidad, Qt::Key_Y);
        elegir(d->cbAnexo, QStringLiteral("C1"));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("pedimentoexportacionctm")), QStringLiteral("240-3456-4001"));
        d->findChild<DBDateEdit *>(QStringLiteral("FECHAEXPCTM"))->setDate(QDate(2024, 5, 30));
        Escribir(d->findChild<DBEdit *>(QStringLiteral("corte")), QStringLiteral("L-7"));
        wexa::test::Capturar(d, QStringLiteral("constancia-partida"));
        d->Aceptar->click();
    });
    // Another from the lines' navigator, with a product added on the spot and its pounds.
    ConDialogo<TDetailExportCT>([f] { f->DBNavigator1->click(DBNavigator::Insert); }, [&](TDetailExportCT *d) {
        // The dialog for a new product opens on top of the line's dialog. No key is typed into the
        // line afterwards, so PT-5 and its data must arrive from there.
        ConDialogo<TAltaProducto>([d] { d->btnNuevoProducto->click(); }, [](TAltaProducto *a) {
            a->cxDBTextEdit1->setText(QStringLiteral("PT-5"));
            a->cxDBTextEdit2->setPlainText(QStringLiteral("CABLE PT-5"));
            a->cxDBTextEdit3->setText(QStringLiteral("85444999"));
            a->RxDBComboBox2->setCurrentText(QStringLiteral("KG"));
            a->Aceptar->click();
        });
        Escribir(d->edCantidad, QStringLiteral("10"));
        // The letter L multiplies by 2.20462, so 10 becomes 22.0462.
        QTest::keyClick(d->edCantidad, Qt::Key_L);
        // Two clicks leave the box unchecked but touched, so this line stores 0 where the first
        // one, never clicked, stores null.
        d->chkBloqueado->click();
        d->chkBloqueado->click();
        d->Aceptar->click();
    });
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The money columns come out as 0 and not null, although the dialog was never given an amount.
    EXPECT_EQ(lineas(ct), QStringLiteral(
                            "CTM-100|2024-06-04|PT-1|ARNES PT-1|PZA|85443001|91.4400|C1|240-3456-4001|2024-05-30|L-7|null|null"
                            "|0.0000|0.0000|0.0000|0.0000|0|0|0.0000|0\n"
                            "CTM-100|2024-06-04|PT-5|CABLE PT-5|KG|85444999|22.0462|null|null|null|null|null|0"
                            "|0.0000|0.0000|0.0000|0.0000|0|0|0.0000|0"));
    EXPECT_EQ(f->lineas->recordCount(), 2);

    // Renumbered: every line takes the new number and date. A save that fails changes neither.
    t.exec(QStringLiteral("create function dbo.prueba_falla() returns trigger language plpgsql as $$"
                          " begin raise exception 'falla de prueba'; end $$;"
                          "create trigger prueba_falla before update on salidas for each row execute function dbo.prueba_falla()"));
    // The trigger makes the update of the header fail, so the lines must not have moved to the new
    // number either.
    f->Table1->edit();
    Escribir(f->edDocumento, QStringLiteral("CTM-101"));
    f->edFecha->setDate(QDate(2024, 6, 5));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("falla de prueba")});
    mensajes.clear();
    EXPECT_EQ(e->filas(numeros),
              QStringLiteral("CTM-100 2024-06-04"));
    t.exec(QStringLiteral("drop trigger prueba_falla on salidas"));
    // The same click now succeeds without typing anything again: the failed save kept the number
    // and the date in the form.
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->filas(numeros),
              QStringLiteral("CTM-101 2024-06-05"));
    f->PageControl1->setCurrentWidget(f->tabDatos);
    wexa::test::Capturar(f->window(), QStringLiteral("constancias-datos"));
    // The discharge report must open already filled with the new number, not the one the
    // certificate was captured under.
    ConDialogo<TfrmInformeDescargos1>([f] { f->btnDescargos->click(); }, [](TfrmInformeDescargos1 *r) {
        EXPECT_EQ(r->Edit1->text(), QStringLiteral("CTM-101"));
        r->reject();
    });

    // The search: "*" changes nothing; otherwise the three types of any month, not the export.
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 3);
    // "-1" occurs in CTM-101, T-1, R-1 and EXP-1 but not in CTM-0. The export is dropped for its
    // type, and the other three come back from the latest date to the earliest.
    f->Edit971->setText(QStringLiteral("-1"));
    f->ToolbarButton971->click();
    QStringList vistos;
    for (int i = 0; i < f->Table1->recordCount(); ++i) {
        f->Table1->setRecNo(i);
        vistos << f->Table1->field(QStringLiteral("Documento")).asString().trimmed();
    }
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("CTM-101"), QStringLiteral("T-1"), QStringLiteral("R-1")}));
    wexa::test::Capturar(f->window(), QStringLiteral("constancias-buscar"));
    // Row 0 is CTM-101, which becomes the current document again for the stages that follow.
    f->verDocumento(0);

    // A line deleted after its question, with its audit copy.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("Clave"), QStringLiteral("PT-5")));
    f->mnuBorrar->trigger();
    // takeLast also removes the question from the list, so it is not left over for a later check.
    EXPECT_EQ(preguntas.takeLast(), QStringLiteral("Desea borrar el registro ?"));
    EXPECT_EQ(e->filas(QStringLiteral("select clave, tipoeliminacion from psalidasborradas")), QStringLiteral("PT-5|PARTIDA"));
    EXPECT_EQ(f->lineas->recordCount(), 1);

    // A line blocked from its dialog blocks the whole certificate.
    ConDialogo<TDetailExportCT>([f] { f->mnuModificar->trigger(); }, [](TDetailExportCT *d) {
        // The flag is set on the line alone, yet the stages below show that it stops changes to
        // the header as well.
        d->chkBloqueado->click();
        d->Aceptar->click();
    });
    EXPECT_EQ(e->valor(QStringLiteral("select bloqueado from psalidas where clave = 'PT-1'")).toInt(), 1);
    const QString bloqueado = QStringLiteral(" El pedimento esta bloqueado ");
    f->Table1->edit();
    f->findChild<DBMemo *>(QStringLiteral("Observaciones"))->setPlainText(QStringLiteral("NO"));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos: ") + bloqueado});
    // The refused edit is dropped so that the actions below start from a record that is not being
    // edited.
    f->Table1->cancel();
    // std::function gives the three lambdas one type, so one loop can run them. Each must answer
    // with the bare text, without the list heading that the save puts before it.
    for (auto accion : {std::function<void()>([f] { f->mnuAgregar->trigger(); }),
                        std::function<void()>([f] { f->DBNavigator1->click(DBNavigator::Delete); }),
                        std::function<void()>([f] { f->navEncabezado->click(DBNavigator::Delete); })}) {
        mensajes.clear();
        accion();
        EXPECT_EQ(mensajes, QStringList{bloqueado});
    }
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas")).toInt(), 1);

    // Unblocked, deleted with its lines and its audit copy; the other documents stay.
    mensajes.clear();
    // The flag is cleared in the table, behind the open screen, so the delete has to go by the
    // stored value.
    e->exec(QStringLiteral("update psalidas set bloqueado = 0"));
    f->navEncabezado->click(DBNavigator::Delete);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Only the certificate has disappeared, and the count of 0 shows that no line outlived it.
    EXPECT_EQ(e->filas(QStringLiteral("select string_agg(rtrim(documento), ',' order by documento),"
                                      " (select count(*) from psalidas) from salidas")),
              QStringLiteral("CTM-0,EXP-1,R-1,T-1|0"));
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(documento) from salidasborradas")), QStringLiteral("CTM-101"));
}
