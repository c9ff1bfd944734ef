// The change-of-regime and regularisation screens driven as a user would: a document captured
// with the family's checks and messages, its lines through the line dialog, searched, and
// deleted with its complements; the regularisations' block commands and the blocked rule of the
// lines' navigator.
#include "app/data/dataset.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmextras.h"
#include "outgoing/frmmodcambioregimen.h"
#include "outgoing/frmmodregularizacion.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Drives the two screens against a test database and judges them by three things: the texts
// gathered in mensajes, the state of the datasets and the rows left in the tables. SetUp leaves
// one client and one import line of 100 units, which descarga draws on, so a balance can be
// followed through a test. Two of the tests also seed documents of other operation types, to show
// that a screen leaves them out of its list and its commands. Since mensajes accumulates, it has
// to be cleared between an expected message and the next check.
class PedimentosSalida : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        t.exec(QStringLiteral("insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE')"));
        ped = e->importacion(QStringLiteral("240-3456-4001"), QStringLiteral("2024-03-05"));
        mat1 = e->partida(ped, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
    }

    // Picks an entry by the beginning of its text, so "240" is enough for a longer caption.
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand to run the screen's reaction to a choice. ASSERT_GE returns
    // from this helper alone: the calling test goes on, with the choice unchanged and the failure
    // recorded.
    static void elegir(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // Looks a control up by its object name, as a DBEdit unless another class is given. A missing
    // control, or one of another class, is reported by name, but the null pointer still goes back
    // to the caller.
    template <class C = DBEdit> static C *control(QWidget *f, const char *nombre)
    {
        auto *c = f->findChild<C *>(QString::fromLatin1(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }

    // A document of a family with its header complete, and a discharge of its line.
    qint64 documento(const char *tipo, const QString &numero, const QString &fecha, const QString &clave = QStringLiteral("A3"))
    {
        const qint64 k = e->salida(numero, fecha, QStringLiteral("SI"), {}, clave);
        // Fills in what the screens ask for when a document is saved, so that a seeded one can be
        // edited and saved later without messages. The default key A3 needs its A31 key as well,
        // hence cve_a31.
        e->exec(QStringLiteral("update salidas set tipo_operacion = ?, aduana = '240', agente = '3456', cve_cliente = 'CLI-1',"
                               " pais = 'USA', cve_a31 = 'A3-A' where salidakey = ?"),
                {QString::fromLatin1(tipo), k});
        return k;
    }
    // Ties units of the import line to an outgoing line and lowers the import balance by the same
    // amount in a second statement. Both halves are needed for a later delete to be checked: it
    // has to remove the row and give the units back.
    void descarga(qint64 s, qint64 ps, const QString &util)
    {
        e->exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, merma,"
                               " desperdicio) values (?, ?, ?, ?, ?::numeric, 0, 0)"),
                {ped, mat1, s, ps, util});
        e->exec(QStringLiteral("update partidas set saldo = saldo - ?::numeric where partidakey = ?"), {util, mat1});
    }

    // The outer spaces belong to the message, because the tests compare the whole text.
    QString bloqueado() const { return QStringLiteral(" El pedimento esta bloqueado "); }
    // Keys of the import document and its line, set in SetUp and used by descarga for its links.
    qint64 ped = 0, mat1 = 0;
};

} // namespace

TEST_F(PedimentosSalida, AChangeOfRegimeCapturedSearchedAndDeletedWithItsComplements)
{
    // An export that already holds number 7001. It serves three checks: the number is refused to
    // the new document, the export never shows in this screen's list, and it survives the delete
    // at the end.
    const qint64 exportacion = documento("Exportacion Directa", QStringLiteral("240-3456-7001"), QStringLiteral("2024-02-01"));
    auto *f = abrirDesdeMenu<TfrmModCambioRegimen>(QStringLiteral("Cambio de Regimen"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->objectName(), QStringLiteral("frmModCambioRegimen"));
    f->navEncabezado->click(DBNavigator::Insert);
    Dataset *h = f->Table1;
    EXPECT_EQ(h->field(QStringLiteral("Tipo_operacion")).asString().trimmed(), QStringLiteral("Cambio de Regimen"));
    EXPECT_EQ(h->field(QStringLiteral("FactorME")).asDecimal(), Decimal(1));
    EXPECT_EQ(h->field(QStringLiteral("bloqueado")).asInt(), 0);
    QStringList claves;
    for (int i = 0; i < f->cbClavePedimento->count(); ++i)
        claves << f->cbClavePedimento->itemText(i);
    EXPECT_EQ(claves, (QStringList{QStringLiteral("F4"), QStringLiteral("F5")}));
    // isVisibleTo asks whether the control would show if the form did, so the answer does not
    // depend on which page is in front.
    EXPECT_FALSE(f->cbTransfiere->isVisibleTo(f));
    // The customs list differs between the two screens: 99 entries here, with 051 among them and
    // 840 absent, against 98 on the regularisation screen.
    EXPECT_EQ(control<QComboBox>(f, "Aduana")->count(), 99);
    EXPECT_GE(control<QComboBox>(f, "Aduana")->findText(QStringLiteral("051")), 0);
    EXPECT_LT(control<QComboBox>(f, "Aduana")->findText(QStringLiteral("840")), 0);

    elegir(control<QComboBox>(f, "Aduana"), QStringLiteral("240"));
    elegir(f->lcAgente, QStringLiteral("3456"));
    // Leaving the fields is what a user does between choices. Once customs office 240 and agent
    // 3456 are chosen and left, the number starts as "240-3456-" and only its last part remains to
    // be typed.
    Salir(f->lcAgente);
    Salir(control(f, "tc"));
    EXPECT_EQ(control(f, "Documento")->text(), QStringLiteral("240-3456-"));
    Escribir(control(f, "Documento"), QStringLiteral("240-3456-7001"));
    control<DBDateEdit>(f, "Fecha")->setDate(QDate(2024, 6, 10));
    // The client here is PROV-1, whereas the regularisation test picks CLI-1 from the same
    // control. The code chosen ends up in cve_cliente, as the saved row shows.
    elegir(f->lcCliente, QStringLiteral("PROV-1"));
    h->field(QStringLiteral("Descarga")).setValue(QStringLiteral("SI"));
    elegir(control<QComboBox>(f, "TipoDescarga"), QStringLiteral("DESP"));

    // Every failure in one message; the number of another family's document is refused too,
    // and the document sent to waste is not discharged whatever "Descarga:" said.
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Clave de Pedimento "
                                                   " Falta Pais Destino  Falta Tipo de Cambio El pedimento ya existe ")});
    EXPECT_EQ(h->state(), DatasetState::Insert);
    EXPECT_EQ(h->field(QStringLiteral("Descarga")).asString(), QStringLiteral("NO"));
    mensajes.clear();
    elegir(f->cbClavePedimento, QStringLiteral("F4"));
    elegir(control<QComboBox>(f, "Pais"), QStringLiteral("USA"));
    Escribir(control(f, "tc"), QStringLiteral("18.5"));
    Escribir(control(f, "Documento"), QStringLiteral("240-3456-7002"));
    // Set to SI once more, because the refused attempt had already turned it to NO. The row read
    // below has NO, so the rule also holds on the save that succeeds.
    h->field(QStringLiteral("Descarga")).setValue(QStringLiteral("SI"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Read from the table and not from the dataset, so that it proves what was stored. The last
    // column is true only if both the user and the modification date stayed null.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(tipo_operacion), rtrim(cve_pedimento), rtrim(cve_cliente), descarga,"
                                      " tipodescarga, tc, usuario is null and fechamodificacion is null from salidas"
                                      " where documento = '240-3456-7002'")),
              QStringLiteral("Cambio de Regimen|F4|PROV-1|NO|DESP|18.5|true"));
    // The key is read after the save, when the dataset holds the one of the stored row; the later
    // queries and the complements dialog are checked against it.
    const qint64 k = h->field(QStringLiteral("SalidaKey")).asLargeInt();

    // A material line through the dialog: no block mark, no user stamp.
    ConDialogo<TDetailExport2>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExport2 *d) {
        Escribir(d->edClave, QStringLiteral("MAT-1"));
        d->btnF2->click();
        Escribir(d->edCantidad, QStringLiteral("4"));
        Escribir(d->edPesos, QStringLiteral("370"));
        d->btnPesos->click();
        wexa::test::Capturar(d, QStringLiteral("cambioregimen-dialogo"));
        d->Aceptar->click();
    });
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The dollars come from btnPesos: 370 pesos at the document's rate of 18.5 give 20. coalesce
    // turns a null mark into 'vacio', which tells "never marked" from a mark of 0.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, descripcion, trim(fraccion), cantidad, val_pesos, val_dolares,"
                                      " coalesce(bloqueado::text, 'vacio'), usuario is null, valormou, almacenkey"
                                      " from psalidas where salidalink = %1").arg(k)),
              QStringLiteral("MAT-1|MAT-1|73181599|4.0000|370.0000|20.0000|vacio|true|0.0000|0"));
    EXPECT_EQ(f->findChild<DBEdit *>(QStringLiteral("tot_totpesos"))->text(), QStringLiteral("370.00"));
    wexa::test::Capturar(f, QStringLiteral("cambioregimen-datos"));

    // The search: "*" leaves the list; a part of the number finds it in any month.
    f->cargarPeriodo(QDate(2024, 2, 1));
    // February holds only the export, and the new document is dated in June, so the list is empty.
    // That makes the next searches meaningful: a row that appears must come from the search.
    ASSERT_EQ(f->Table1->recordCount(), 0);
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 0);
    // "-70" is part of both 240-3456-7001 and 240-3456-7002. A single row comes back because the
    // export is of another operation type.
    f->Edit971->setText(QStringLiteral("-70"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->Table1->field(QStringLiteral("SalidaKey")).asLargeInt(), k);
    EXPECT_EQ(f->gridBuscar->cellText(0, f->gridBuscar->columnOf(QStringLiteral("NombreAlmacen"))).trimmed(),
              QStringLiteral("GENERAL"));
    wexa::test::Capturar(f, QStringLiteral("cambioregimen-buscar"));

    // Its complements from "Complementos usuario"; deleted with the document, another's stay.
    e->exec(QStringLiteral("insert into extras_salidas (skey, extras) values (?, 'AJENA')"), {exportacion});
    f->verDocumento(0);
    ConDialogo<TFrmExtras>([f] { f->btnComplementos->click(); }, [&](TFrmExtras *x) {
        EXPECT_EQ(qint64(x->Skey), k);
        x->qextras->append();
        x->qextras->field(QStringLiteral("Extras")).setValue(QStringLiteral("PERMISO 77"));
        x->qextras->post();
        // The dialog is closed by rejecting it, yet the complement stays, since it was posted
        // before.
        x->reject();
    });
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from extras_salidas where skey = %1").arg(k)).toInt(), 1);
    f->navEncabezado->click(DBNavigator::Delete);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // One row sums up the three tables after the delete: the export remains, no line is left, and
    // of the two complements only the export's survives.
    EXPECT_EQ(e->filas(QStringLiteral("select (select string_agg(rtrim(documento), ',') from salidas),"
                                      " (select count(*) from psalidas), (select string_agg(extras, ',') from extras_salidas)")),
              QStringLiteral("240-3456-7001|0|AJENA"));
}

TEST_F(PedimentosSalida, ARegularisationCapturedWithItsA31KeyAndItsLineDialog)
{
    auto *f = abrirDesdeMenu<TfrmModRegularizacion>(QStringLiteral("Regularizaciones"));
    ASSERT_NE(f, nullptr);
    // No regularisation is stored yet, and the period then starts on 1 January 2000.
    EXPECT_EQ(f->desde(), QDate(2000, 1, 1));
    EXPECT_EQ(control<QComboBox>(f, "Aduana")->count(), 98);
    f->navEncabezado->click(DBNavigator::Insert);
    Dataset *h = f->Table1;
    EXPECT_EQ(h->field(QStringLiteral("Tipo_operacion")).asString().trimmed(), QStringLiteral("Regularizacion"));
    elegir(control<QComboBox>(f, "Aduana"), QStringLiteral("271"));
    elegir(f->lcAgente, QStringLiteral("3456"));
    Escribir(control(f, "Documento"), QStringLiteral("271-3456-8001"));
    control<DBDateEdit>(f, "Fecha")->setDate(QDate(2024, 7, 2));
    elegir(f->lcCliente, QStringLiteral("CLI-1"));
    elegir(control<QComboBox>(f, "Pais"), QStringLiteral("USA"));
    elegir(f->cbClavePedimento, QStringLiteral("A3"));

    // A3 asks for its A31 key, right after the exchange rate; K1 does not.
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Tipo de Cambio Falta clave A31")});
    mensajes.clear();
    Escribir(control(f, "tc"), QStringLiteral("20"));
    elegir(f->cbClavePedimento, QStringLiteral("K1"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(tipo_operacion), rtrim(aduana), rtrim(documento), rtrim(cve_cliente),"
                                      " coalesce(descarga, 'vacio'), coalesce(tipodescarga, 'vacio'), coalesce(cve_a31, 'vacio'),"
                                      " bloqueado, usuario is null from salidas")),
              QStringLiteral("Regularizacion|271|271-3456-8001|CLI-1|vacio|vacio|vacio|0|true"));
    // Without lines its totals are empty.
    EXPECT_TRUE(f->findChild<DBEdit *>(QStringLiteral("tot_totpesos"))->text().isEmpty());

    // The line dialog: the regularisation's fields, the yard key, the VAT left alone with a
    // payment form of 5, the required fields.
    ConDialogo<TDetailExportR>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExportR *d) {
        // These two controls must not exist in this dialog at all; a hidden one would still be
        // found by findChild and fail the check.
        EXPECT_EQ(d->findChild<DBEdit *>(QStringLiteral("SEGUROS")), nullptr);
        EXPECT_EQ(d->findChild<DBEdit *>(QStringLiteral("PERMISO")), nullptr);
        // Accepting the untouched line must be refused with the dialog left open. The message is
        // not cleared here: it is compared after the dialog closes, and being the only one there
        // it also proves that the second Aceptar raised none.
        d->Aceptar->click();
        ASSERT_TRUE(d->isVisible());
        Escribir(d->edClave, QStringLiteral("MAT-1"));
        d->btnF2->click();
        Escribir(d->edCantidad, QStringLiteral("10"));
        // The Y key converts the quantity typed from yards to metres: 10 × 0.9144 = 9.144.
        QTest::keyClick(d->edCantidad, Qt::Key_Y, Qt::NoModifier);
        EXPECT_EQ(f->lineas->field(QStringLiteral("Cantidad")).asDecimal(), Decimal::fromString(u"9.144"));
        Escribir(control(d, "partida"), QStringLiteral("3"));
        // With payment form 5 the button must not recalculate the tax, so the 12 typed by hand is
        // still there after the click.
        Escribir(control(d, "fpiva"), QStringLiteral("5"));
        Escribir(control(d, "montoiva"), QStringLiteral("12"));
        d->btnCalcularIva->click();
        EXPECT_EQ(f->lineas->field(QStringLiteral("montoiva")).asDecimal(), Decimal(12));
        Escribir(d->edDolares, QStringLiteral("50"));
        d->btnDolares->click();
        Escribir(control(d, "ObDesc"), QStringLiteral("240-3456-4001"));
        wexa::test::Capturar(d, QStringLiteral("regularizacion-dialogo"));
        d->Aceptar->click();
    });
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, "
                                                   "Cantidad, Valor pesos, Valor dolares, ")});
    // The pesos come from btnDolares: 50 dollars at the rate of 20 saved in the header give 1000.
    // The quantity is the converted one, and the tax is still 12.
    EXPECT_EQ(e->filas(QStringLiteral("select clave, cantidad, partida, val_pesos, val_dolares, montoiva, rtrim(obdesc)"
                                      " from psalidas")),
              QStringLiteral("MAT-1|9.1440|3|1000.0000|50.0000|12|240-3456-4001"));
    wexa::test::Capturar(f, QStringLiteral("regularizacion-datos"));
}

TEST_F(PedimentosSalida, TheBlockCommandsMarkOnlyRegularisationsWithDischargesAndTheNavigatorKeepsTheBlockedRule)
{
    // Four documents in all: a regularisation with 5 units discharged, one with a line but no
    // discharge, and the two discharged documents of other types below. Only the first meets both
    // conditions for the block.
    const qint64 descargada = documento("Regularizacion", QStringLiteral("240-3456-8101"), QStringLiteral("2024-07-03"));
    descarga(descargada, e->psalida(descargada, QStringLiteral("MAT-1"), QStringLiteral("5")), QStringLiteral("5"));
    const qint64 limpia = documento("Regularizacion", QStringLiteral("240-3456-8102"), QStringLiteral("2024-07-04"));
    e->psalida(limpia, QStringLiteral("MAT-1"), QStringLiteral("1"));
    for (const char *tipo : {"Exportacion Directa", "Cambio de Regimen"}) {
        // The first three letters of the type complete the number, giving 240-3456-Exp and
        // 240-3456-Cam, so that the two are told apart in the query of marks.
        const qint64 otra = documento(tipo, QStringLiteral("240-3456-") + QString::fromLatin1(tipo).left(3),
                                      QStringLiteral("2024-07-05"));
        descarga(otra, e->psalida(otra, QStringLiteral("MAT-1"), QStringLiteral("2")), QStringLiteral("2"));
    }
    e->exec(QStringLiteral("insert into extras_salidas (skey, extras) values (?, 'NOTA')"), {descargada});
    // Ordered by key, which is the order in which the documents were created, so the joined text
    // can be compared as a whole.
    const QString marcas = QStringLiteral("select string_agg(rtrim(documento) || ':' || bloqueado, ',' order by salidakey) from salidas");

    auto *f = abrirDesdeMenu<TfrmModRegularizacion>(QStringLiteral("Regularizaciones"));
    ASSERT_NE(f, nullptr);
    // Two of the four documents, because the list shows regularisations alone.
    ASSERT_EQ(f->Table1->recordCount(), 2);
    f->btnBloquear->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(e->valor(marcas).toString(),
              QStringLiteral("240-3456-8101:1,240-3456-8102:0,240-3456-Exp:0,240-3456-Cam:0"));
    // The list shows the marks as they are now.
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), descargada));
    EXPECT_EQ(f->Table1->field(QStringLiteral("bloqueado")).asInt(), 1);
    wexa::test::Capturar(f, QStringLiteral("regularizacion-buscar"));

    // The document's mark does not block its editing here: its lines' marks do.
    f->verDocumento(f->Table1->recNo());
    f->Table1->edit();
    Escribir(control(f, "tc"), QStringLiteral("19"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The opposite case: the header's mark is 0 and its line's mark is 1. The line is marked with
    // SQL, then the document is opened again so that the navigator works on the new value.
    e->exec(QStringLiteral("update psalidas set bloqueado = 1 where salidalink = ?"), {limpia});
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), limpia));
    f->verDocumento(f->Table1->recNo());
    // Both ways of adding a line have to obey the rule. They are wrapped in std::function because
    // two lambdas have different types and a braced list needs a single one.
    for (auto intento : {std::function<void()>([f] { f->DBNavigator1->click(DBNavigator::Insert); }),
                         std::function<void()>([f] { f->mnuAgregar->trigger(); })}) {
        mensajes.clear();
        intento();
        EXPECT_EQ(mensajes, QStringList{bloqueado()});
        // The refusal has to come before the dataset enters Insert; otherwise an empty line would
        // be left pending after the message.
        EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
        EXPECT_EQ(f->lineas->recordCount(), 1);
    }
    mensajes.clear();
    f->DBNavigator1->click(DBNavigator::Delete);
    EXPECT_EQ(mensajes, QStringList{bloqueado()});
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas where salidalink = %1").arg(limpia)).toInt(), 1);

    mensajes.clear();
    f->btnDesbloquear->click();
    // The two documents of other types were at 0 before and stay there; what changes is the mark
    // of 8101, from 1 to 0.
    EXPECT_EQ(e->valor(marcas).toString(),
              QStringLiteral("240-3456-8101:0,240-3456-8102:0,240-3456-Exp:0,240-3456-Cam:0"));

    // An unblocked document's navigator opens the line dialog, which keeps an empty line out;
    // the discharged one goes with its lines, discharges and complements, and the import balance
    // comes back.
    e->exec(QStringLiteral("update psalidas set bloqueado = 0 where salidalink = ?"), {limpia});
    ConDialogo<TDetailExportR>([f] { f->DBNavigator1->click(DBNavigator::Insert); }, [&](TDetailExportR *d) {
        EXPECT_EQ(f->lineas->state(), DatasetState::Insert);
        d->Aceptar->click();
        EXPECT_TRUE(d->isVisible());
        d->Cancelar->click();
    });
    // One message for the one Aceptar. Only its beginning is compared, since the previous test
    // already checks the list of fields.
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.first().startsWith(QStringLiteral("Los siguientes campos estan vacios : "))) << mensajes.first().toStdString();
    mensajes.clear();
    EXPECT_EQ(f->lineas->state(), DatasetState::Browse);
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas where salidalink = %1").arg(limpia)).toInt(), 1);
    ASSERT_TRUE(f->Table1->locate(QStringLiteral("SalidaKey"), descargada));
    f->navEncabezado->click(DBNavigator::Delete);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // arg replaces every %1, so the one key serves the three counts. The complements are counted
    // over the whole table, where NOTA was the only row. The balance began at 100 and lost 5 + 2 +
    // 2, leaving 91; the delete returns the 5, which gives 96. partidas must hold a single row for
    // that last subquery to be valid.
    EXPECT_EQ(e->filas(QStringLiteral("select (select count(*) from salidas where salidakey = %1),"
                                      " (select count(*) from psalidas where salidalink = %1),"
                                      " (select count(*) from descarga where salidalink = %1),"
                                      " (select count(*) from extras_salidas), (select saldo from partidas)")
                           .arg(descargada)),
              QStringLiteral("0|0|0|0|96.0000"));
}
