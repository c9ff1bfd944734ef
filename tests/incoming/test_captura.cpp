// The quick capture of a staged declaration: its validation's findings, and the replacement of
// the document's lines (an import's or an export's) with the clean-up of their discharges, in
// one transaction; then the dialog run from the import declarations screen.
#include "app/data/dataset.h"
#include "incoming/capturarapida.h"
#include "incoming/frmimportacion.h"
#include "tests/incoming/pantallas.h"
#include "tests/support/espera.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>

using namespace wexa;
using wexa::test::ConDialogo;

namespace {

// Checks the validation of a staged declaration and the replacement of its lines. Two tests call
// dbo.valida_i_detallenp directly and the last works through the import screen and its modal
// dialog. SetUp links an import and an export through discharges, then stages rows in i_pedimento,
// i_factura and i_detallenp. Each test changes some of that data, validates again and compares
// text snapshots of the tables or the counts in the dialog. The number below joins the import
// declaration to its staged rows, so both must carry exactly the same text.
const char *const Pedimento = "24 47 3210 4000200";

class Captura : public wexa::test::PantallaEntradas {
protected:
    // The base set-up must run first: the statements here go through its t and e, and they update
    // material rows that this method does not insert.
    void SetUp() override
    {
        PantallaEntradas::SetUp();
        // The staged detail says KG while the expected lines say KGM, so the alias is what leads
        // to the stored unit key. The PROV- prefix gives each material a supplier code that
        // differs from its own, which the PROV-MAT-1 detail row depends on.
        t.exec(QStringLiteral("insert into unidad (cve_unidad, nombre, alias) values ('KGM', 'KILOGRAMO', 'KG'),"
                              " ('PZA', 'PIEZA', 'PZ') on conflict do nothing;"
                              "update material set claveproveedor = 'PROV-' || clave"));
        // The rate of 17.5 matches the tc of the staged item, and the expected peso values are
        // built on it: 600 dollars become 10,500 pesos.
        imp = e->importacion(QString::fromLatin1(Pedimento), QStringLiteral("2024-03-01"), 17.5);
        // This MAT-2 line is the one a successful validation must remove. Its code appears nowhere
        // in the staged detail, so it cannot be mistaken for a generated line.
        vieja = e->partida(imp, QStringLiteral("MAT-2"), QStringLiteral("10"), QStringLiteral("100"));
        // The second declaration has no staged rows. It shows that replacing one declaration's
        // lines leaves the lines and discharges of another alone.
        otraImp = e->importacion(QStringLiteral("24 47 3210 4000201"), QStringLiteral("2024-02-01"));
        otra = e->partida(otraImp, QStringLiteral("MAT-1"), QStringLiteral("50"), QStringLiteral("500"));
        // E-9 is also the documento of the staged export in the second test, so changing it here
        // means changing it there.
        salida = e->salida(QStringLiteral("E-9"), QStringLiteral("2024-03-10"));
        psalida = e->psalida(salida, QStringLiteral("PT-1"), QStringLiteral("2"));
        // E-9 consumed 4 of the old line and 5 (4 + 0.5 + 0.5) of the other declaration's line.
        t.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                              " desperdicio, merma) values (%1, %2, %5, %6, 4, 0, 0), (%3, %4, %5, %6, 4, 0.5, 0.5);"
                              "update partidas set saldo = 6 where partidakey = %2;"
                              "update partidas set saldo = 45 where partidakey = %4;"
                              "insert into dirigido (dirigidokey, documento, clave, incorporado, salidakey, psalidakey)"
                              " values (1, '24 47 3210 4000201', 'MAT-1', 4, %5, %6)")
                   .arg(imp).arg(vieja).arg(otraImp).arg(otra).arg(salida).arg(psalida));
        // One item of 100 KG, two invoices' worth of detail: 60 under the supplier's code, 40 under ours.
        t.exec(QStringLiteral(
            "insert into i_pedimento (documento, partida, cantidad, unidad, tc, valor_dolares, valor_comercial,"
            " valor_aduana, cantidad_t, unidad_t, fraccion, pais_od, pais_cv, pigie, pfpigie) values"
            " ('%1', '1', 100, 'KG', 17.5, 1000, 17500, 19250, 100, 'KG', '73181599', 'USA', 'CAN', 0, '0');"
            "insert into i_factura (numero_factura, pedimento, moneda_factura, fecha_factura, valor_dolares, valor_me,"
            " id_fiscal) values ('INV-1', '%1', 'MXN', '2024-02-25', 1000, 20000, 'TX-9');"
            "insert into i_detallenp (pedimento, sec, codigo, descripcion_comercial, cantidad, unidad_medida, factura,"
            " valor_factura) values ('%1', '1', 'PROV-MAT-1', 'Tornillo', 60, 'KG', 'INV-1', 12000),"
            " ('%1', '1', 'MAT-1', 'Tornillo', 30, 'KG', 'INV-1', 8000)").arg(QLatin1String(Pedimento)));
    }

    // Findings come back as sec|error in the order they were written, so a test can compare the
    // whole list at once; no findings gives an empty string.
    QString errores() const
    {
        return e->filas(QStringLiteral("select sec, error from i_error where pedimento = '%1' order by i_error_key")
                            .arg(QLatin1String(Pedimento)));
    }
    // Ordering by partidakey makes the snapshot show the order in which keys were assigned. The
    // rtrim calls drop trailing blanks so that the expected text does not depend on column
    // padding.
    QString lineas() const
    {
        return e->filas(QStringLiteral(
            "select clave, descripcion, cantidad, saldo, unidad, val_dolares, val_comercial, val_aduanal, facinc,"
            " valorme, partida, rtrim(factura), rtrim(categoria), origen, paisvendedor from partidas where importacionlink = %1"
            " order by partidakey").arg(imp));
    }

    // Keys of the seeded rows, filled in by SetUp. GoogleTest builds a new fixture object for each
    // test, so they never carry over from one test to the next.
    qint64 imp = 0, vieja = 0, otraImp = 0, otra = 0, salida = 0, psalida = 0;
};

} // namespace

TEST_F(Captura, TheValidationListsWhatIsWrongAndReplacesTheLinesOnlyWhenNothingIs)
{
    // The snapshot is taken before the first validation, because both failing runs below must
    // leave the lines exactly like this.
    const QString antes = lineas();
    e->call(QStringLiteral("call dbo.valida_i_detallenp('%1', 1)").arg(QLatin1String(Pedimento)));
    // 90 of 100, and the invoice's 20,000 at 0.05 make 1,000 dollars only with the full detail.
    EXPECT_EQ(errores(), QStringLiteral("1|CANTIDAD ERRONEA"));
    EXPECT_EQ(lineas(), antes);

    // The quantity now adds up, 60 + 40 = 100, but the invoice does not: 12,000 + 7,000 = 19,000
    // against its 20,000. That leaves the foreign value as the only finding, and the quantity
    // finding of the first run must be gone.
    t.exec(QStringLiteral("update i_detallenp set cantidad = 40, valor_factura = 7000 where cantidad = 30"));
    e->call(QStringLiteral("call dbo.valida_i_detallenp('%1', 1)").arg(QLatin1String(Pedimento)));
    EXPECT_EQ(errores(), QStringLiteral("1|ERROR EN VALOR MONEDA EXTRANJERA"));
    EXPECT_EQ(lineas(), antes);

    t.exec(QStringLiteral("update i_detallenp set valor_factura = 8000 where valor_factura = 7000"));
    // Read before the call, because the old line's key still counts towards the maximum here. The
    // generated lines are expected to continue from this number.
    const qint64 siguiente = t.scalar(QStringLiteral("select max(partidakey) from partidas")).toLongLong() + 1;
    e->call(QStringLiteral("call dbo.valida_i_detallenp('%1', 1)").arg(QLatin1String(Pedimento)));
    EXPECT_EQ(errores(), QString());
    // The supplier's code became ours; dollars at the invoice's factor, pesos at the declaration's
    // rate, customs value by the item's factor 19,250 / 17,500.
    EXPECT_EQ(lineas(), QStringLiteral("MAT-1|Tornillo|60.0000|60.0000|KGM|600.0000|10500|11550.0000|1.1|12000.0000|1|"
                                       "INV-1|I|USA|CAN\n"
                                       "MAT-1|Tornillo|40.0000|40.0000|KGM|400.0000|7000|7700.0000|1.1|8000.0000|1|"
                                       "INV-1|I|USA|CAN"));
    // The replaced line's discharge went with it; the other declaration's line keeps its own.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from descarga d where not exists"
                                      " (select 1 from partidas p where p.partidakey = d.pentradalink)")).toInt(), 0);
    // Only the discharge of the other declaration is left, still with its own 4 used; the
    // comparison with its line key prints as true.
    EXPECT_EQ(e->filas(QStringLiteral("select pentradalink = %1, cantutil from descarga").arg(otra)),
              QStringLiteral("true|4.0000"));
    // The lowest key left in the declaration is the first new one, so the old line is gone and its
    // key was not reused.
    EXPECT_EQ(e->valor(QStringLiteral("select min(partidakey) from partidas where importacionlink = %1").arg(imp))
                  .toLongLong(), siguiente);
    // Two lines were generated with keys siguiente and siguiente + 1, so the counter must hand out
    // siguiente + 2. A counter left behind would give the next screen a key already in use.
    EXPECT_EQ(t.scalar(QStringLiteral("select dbo.generador('partidas', 'partidakey')")).toLongLong(), siguiente + 2);
}

// An export's lines replaced: what they consumed goes back to the import balances, their
// discharge and directed rows go; a blocked document is refused and nothing changes.
TEST_F(Captura, AnExportsLinesReplacedGiveTheirConsumptionsBack)
{
    const qint64 pt = e->producto(QStringLiteral("PT-1"));
    // The staged export holds 3 pieces where the existing line has 2, so the replacement shows in
    // the quantity. Item, invoice and detail agree on 3 pieces and 90 dollars, and 90 x 17.5 =
    // 1,575 pesos, so nothing in them gives rise to a finding.
    t.exec(QStringLiteral("update productos set unidad = 'PZA' where productokey = %1;"
                          "insert into i_pedimento (documento, partida, cantidad, unidad, tc, valor_dolares,"
                          " valor_comercial, valor_aduana, cantidad_t, fraccion) values"
                          " ('E-9', '1', 3, 'PZA', 17.5, 90, 1575, 1575, 3, '85443001');"
                          "insert into i_factura (numero_factura, pedimento, valor_dolares, valor_me)"
                          " values ('FX-1', 'E-9', 90, 90);"
                          "insert into i_detallenp (pedimento, sec, codigo, descripcion_comercial, cantidad,"
                          " unidad_medida, factura, valor_factura) values ('E-9', '1', 'PT-1', 'Arnes', 3, 'PZA',"
                          " 'FX-1', 90)").arg(pt));
    // Puts four facts into one row: the lines of this export, the import balances, the number of
    // discharges and the number of directed rows. Only the first is limited to the export; the
    // others cover their whole tables, so a change to any other document would show too.
    const QString estado = QStringLiteral(
        "select (select string_agg(clave || ':' || cantidad, ',' order by psalidakey) from psalidas where salidalink = %1),"
        " (select string_agg(saldo::text, ',' order by partidakey) from partidas),"
        " (select count(*) from descarga), (select count(*) from dirigido)").arg(salida);
    EXPECT_EQ(e->filas(estado), QStringLiteral("PT-1:2.0000|6.0000,45.0000|2|1"));

    // The block sits on the export's line, not on its header, and that is enough to refuse the
    // whole document.
    t.exec(QStringLiteral("update psalidas set bloqueado = 1 where psalidakey = %1").arg(psalida));
    // The refusal is an expected result here, so the call goes through a plain QSqlQuery, whose
    // lastError keeps the database's text for the check.
    QSqlQuery q(t.db());
    EXPECT_FALSE(q.exec(QStringLiteral("call dbo.valida_i_detallenp('E-9', 2)")));
    EXPECT_TRUE(q.lastError().databaseText().contains(QStringLiteral(" El pedimento esta bloqueado ")))
        << q.lastError().databaseText().toStdString();
    EXPECT_EQ(e->filas(estado), QStringLiteral("PT-1:2.0000|6.0000,45.0000|2|1"));

    t.exec(QStringLiteral("update psalidas set bloqueado = 0"));
    e->call(QStringLiteral("call dbo.valida_i_detallenp('E-9', 2)"));
    EXPECT_EQ(errores(), QString());
    // 4 back to the old line (6 + 4), 5 back to the other (45 + 5); no discharge or directed row left.
    EXPECT_EQ(e->filas(estado), QStringLiteral("PT-1:3.0000|10.0000,50.0000|0|0"));
    // Reads the whole table, so one row also means the old line is gone. The new line is not
    // blocked and has 90 x 17.5 = 1,575 pesos.
    EXPECT_EQ(e->filas(QStringLiteral("select rtrim(unidad), val_dolares, val_pesos, partida, bloqueado from psalidas")),
              QStringLiteral("PZA|90.0000|1575.0000|1|0"));
}

// Run from the import screen: the findings first, then the generated lines the screen shows.
TEST_F(Captura, FromTheImportScreenWithItsMessages)
{
    TfrmImportacion *f = abrirDesdeMenu<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(f, nullptr);
    QPushButton *carga = nullptr;
    // The button is found by its caption, so renaming it on the screen breaks this test at the
    // assertion below, before the click.
    for (QPushButton *b : f->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Carga Archivos M"))
            carga = b;
    ASSERT_NE(carga, nullptr);
    // The screen asks first (its own message dialog, answered Yes), then shows the capture.
    QStringList preguntasPantalla;
    // Proves that the capture dialog was reached; the expectations inside capturar run only if it
    // was.
    bool vista = false;
    // Declared before it is assigned so that the lambda can name itself when it schedules its next
    // look.
    std::function<void()> mirar;
    // Looked for until it shows, given up only when something is stuck, never after the click.
    QObject mientras;
    // Context object of the timers: once it is destroyed, a pending shot is dropped. It is
    // declared after mirar and the lists, so it goes before them and no late shot can touch dead
    // locals.
    QElapsedTimer desde;
    desde.start();
    const auto capturar = [&](TfrmCapturaRapida *d) {
        EXPECT_EQ(d->pedimento, QString::fromLatin1(Pedimento));
        EXPECT_EQ(d->qPartidas->recordCount(), 1);
        EXPECT_EQ(d->qNumerosParte->recordCount(), 2);
        EXPECT_EQ(d->QFacturas->recordCount(), 1);
        EXPECT_FALSE(d->gridNumerosParte->column(d->gridNumerosParte->columnOf(QStringLiteral("MATERIAL"))).field.isEmpty());
        // There is only one item, so the detail shows 2 rows both when it follows the item and
        // when it shows everything. What the two clicks check is the caption, which switches and
        // then returns.
        d->btnVerTodos->click();
        EXPECT_EQ(d->btnVerTodos->text(), QStringLiteral("Sincronizar partidas"));
        EXPECT_EQ(d->qNumerosParte->recordCount(), 2);
        d->btnVerTodos->click();
        EXPECT_EQ(d->btnVerTodos->text(), QStringLiteral("Ver Todos"));
        // The detail still adds up to 90 of 100, so this run must end on the findings page with
        // one row.
        d->btnValidar->click();
        EXPECT_EQ(d->paginasAbajo->currentIndex(), 1);
        EXPECT_EQ(d->qError->recordCount(), 1);
        // The missing 10 typed into the detail grid's second row.
        d->qNumerosParte->last();
        // Only the quantity needs correcting, since 12,000 + 8,000 already match the invoice. The
        // post must come before the second validation so that the edited row is no longer pending.
        d->qNumerosParte->edit();
        d->qNumerosParte->field(QStringLiteral("cantidad")).setValue(40);
        d->qNumerosParte->post();
        wexa::test::Capturar(d, QStringLiteral("capturarapida"));
        d->btnValidar->click();
        EXPECT_EQ(d->qError->recordCount(), 0);
        d->close();
    };
    // Looks at the active modal window. The capture dialog is handled once and ends the search; a
    // question is recorded and answered, and the search goes on because the capture opens after
    // it. With no modal window yet, it simply looks again in 5 ms.
    mirar = [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<TfrmCapturaRapida *>(m)) {
            vista = true;
            capturar(d);
            return;
        }
        if (auto *texto = m ? m->findChild<QLabel *>(QStringLiteral("Message")) : nullptr) {
            preguntasPantalla << texto->text();
            m->findChild<QPushButton *>(QStringLiteral("Yes"))->click();
        }
        if (desde.elapsed() < wexa::test::kAtascado)
            QTimer::singleShot(5, &mientras, mirar);
    };
    // Must be armed before the click: the click does not return while a modal dialog is open, so
    // only a timer running in the dialog's event loop can operate it.
    QTimer::singleShot(0, &mientras, mirar);
    carga->click();
    EXPECT_TRUE(vista);
    EXPECT_EQ(preguntasPantalla, QStringList{"Desea validar el pedimento ? Todas las partidas se eliminaran!"});
    // One message for each press of the validate button, in order: first the refusal, then the 2
    // generated lines.
    EXPECT_EQ(mensajes, (QStringList{"No se cambiaron las partidas: revise los errores de validacion",
                                     "Validacion correcta: se generaron 2 partidas"}));
    // The declaration had a single line before, so 2 records show that the screen reloaded its
    // lines after the dialog closed.
    EXPECT_EQ(f->lineas->recordCount(), 2);
}
