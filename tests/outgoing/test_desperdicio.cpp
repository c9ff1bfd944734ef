// The destruction certificates' screen driven as a user would: a certificate captured with its
// presets and refused with the family's texts, its lines through the line dialog and through the
// navigator beside the header, the blocked rule, searched and deleted; a sheet of certificates
// loaded twice through the import wizard.
#include "app/data/dataset.h"
#include "app/export/libroexcel.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/wizard/asistentecargadlg.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmmoddesperdicio.h"
#include "outgoing/registro.h"
#include "tests/incoming/pantallas.h"
#include "tests/outgoing/pantallasprueba.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace wexa;
using wexa::test::ConDialogo;
using wexa::test::Escribir;
using wexa::test::Salir;

namespace {

// Fixture of both certificate tests. It starts from the base screen fixture, and its helpers act
// on that fixture's lists of messages and questions, which a test clears between steps so that an
// exact comparison sees the latest texts alone.
class ActasDestruccion : public wexa::test::PantallaEntradas {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the update of material below needs the database it
        // prepares.
        PantallaEntradas::SetUp();
        RegistrarPantallasSalidas();
        // Gives each material a description built from its key, so MAT-1 becomes ACERO MAT-1. The
        // expected rows rely on that to show that descriptions come from the catalogue and not
        // from typing.
        t.exec(QStringLiteral("update material set descripcion = 'ACERO ' || clave, unidad = 'KG'"));
    }

    TfrmModDesperdicio *abrir()
    {
        // A helper that returns a value cannot use a fatal gtest assertion, so a failed opening is
        // recorded here and the caller still has to stop on a null pointer.
        auto *f = abrirDesdeMenu<TfrmModDesperdicio>(QStringLiteral("Actas Destruccion"));
        EXPECT_NE(f, nullptr);
        return f;
    }

    // A line through the dialog that `abrirDialogo` opens.
    void linea(const std::function<void()> &abrirDialogo, const QString &clave, const QString &cantidad,
               const QString &numero, bool bloquear = false)
    {
        // The first callable opens the dialog and the second drives it while it is open. Four
        // boxes are typed; description, tariff code and unit are left to the lookup.
        ConDialogo<TDetailExport4>(abrirDialogo, [&](TDetailExport4 *d) {
            Escribir(d->edClave, clave);
            // The lookup reads the key, so the key has to be typed before this click.
            d->btnF2->click();
            Escribir(d->edCantidad, cantidad);
            Escribir(d->edLinea, numero);
            Escribir(d->edValor, QStringLiteral("250.5"));
            // The key box is left once more after the other boxes are filled. The rows compared
            // later show that the typed quantity, number and value survive it.
            Salir(d->edClave);
            // Without the click the mark is stored as null, with it as 1. Both cases appear in the
            // expected lines.
            if (bloquear)
                d->chkBloqueado->click();
            wexa::test::Capturar(d, QStringLiteral("desperdicio-partida"));
            d->Aceptar->click();
        });
    }

    QString filas(const QString &sql) const { return e->filas(sql); }
};

} // namespace

TEST_F(ActasDestruccion, ACertificateCapturedWithItsLinesSearchedAndDeleted)
{
    // A document that is not a certificate. Its number serves for the duplicate check, and it must
    // still be there after the certificate is deleted.
    e->salida(QStringLiteral("EXP-1"), QStringLiteral("2024-05-02"));
    TfrmModDesperdicio *f = abrir();
    ASSERT_NE(f, nullptr);
    // The navigator hides its Post button, so saving goes through BitBtn1 and the checks behind
    // it.
    EXPECT_FALSE(f->navEncabezado->button(DBNavigator::Post)->isVisibleTo(f->navEncabezado));

    f->navEncabezado->click(DBNavigator::Insert);
    EXPECT_EQ(f->focusWidget(), f->cbTipoOperacion);
    // Lines need a stored header to hang from, so their navigator stays hidden while the
    // certificate is new.
    EXPECT_FALSE(f->navPartidas->isVisibleTo(f->navPartidas->parentWidget()));
    // Saving with nothing typed reports both failures in one message. Each text brings its own
    // leading space, hence the double spaces in the expected string.
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  Falta Pedimento "
                                                   " Falta Fecha de Pedimento")});
    mensajes.clear();
    // A number that a document of another family holds.
    Escribir(f->edDocumento, QStringLiteral("EXP-1"));
    // With a date given, the repeated number is the one failure left. The same date later gives
    // the month in the filter and the date of the lines.
    f->edFecha->setDate(QDate(2024, 6, 3));
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos:  El Acta ya existe ")});
    // A refused save keeps the record in insert, so correcting the number and pressing the button
    // again is enough.
    EXPECT_EQ(f->Table1->state(), DatasetState::Insert);
    mensajes.clear();
    Escribir(f->edDocumento, QStringLiteral("ACTA-7"));
    f->BitBtn1->click();
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // Nothing but number and date was typed, so these values are the presets of a new certificate.
    // rtrim removes trailing blanks that would otherwise spoil the comparison.
    EXPECT_EQ(filas(QStringLiteral(
                  "select rtrim(tipo_operacion), rtrim(aduana), rtrim(agente), rtrim(cve_cliente), rtrim(cve_pedimento),"
                  " rtrim(pais), rtrim(origen), tc, descarga, factorme, almacenkey, bloqueado, usuario is null"
                  " from salidas where documento = 'ACTA-7'")),
              QStringLiteral("Desperdicios|--|--|--|DESP|MEX|MEX|1|SI|1|0|0|true"));
    // Its month is listed; chosen, the certificate is shown with its lines' navigator.
    ASSERT_EQ(f->qFiltros->field(QStringLiteral("mm")).asInt(), 6);
    // Picks the first month and then the first certificate in it. EXP-1 is dated in May, so the
    // June entry leads to ACTA-7.
    f->elegirPeriodo(0);
    f->verDocumento(0);
    EXPECT_EQ(f->edDocumento->text(), QStringLiteral("ACTA-7"));
    EXPECT_TRUE(f->navPartidas->isVisibleTo(f->navPartidas->parentWidget()));

    // Lines: from the pop-up command, refused while empty; from the navigator beside the header.
    ConDialogo<TDetailExport4>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExport4 *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalle"));
        // Accepting the empty dialog must leave it open. It is then cancelled, since otherwise the
        // modal dialog would keep the test waiting.
        d->Aceptar->click();
        EXPECT_TRUE(d->isVisible());
        d->Cancelar->click();
    });
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Los siguientes campos estan vacios : Fraccion, Clave, Descripcion, "
                                                   "Cantidad, Linea, ")});
    mensajes.clear();
    // The suffix y makes the box convert yards to metres: 100 x 0.9144 = 91.44, which is the
    // quantity expected below.
    linea([f] { f->mnuAgregar->trigger(); }, QStringLiteral("MAT-1"), QStringLiteral("100y"), QStringLiteral("1"));
    linea([f] { f->navPartidas->click(DBNavigator::Insert); }, QStringLiteral("MAT-2"), QStringLiteral("4"),
          QStringLiteral("2"), true);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    // The date of both lines is the header's 2024-06-03, and 250.5 was typed in the dialog. The
    // first line keeps a null mark and the second carries 1.
    EXPECT_EQ(filas(QStringLiteral(
                  "select partida, clave, descripcion, rtrim(fraccion), nico, rtrim(unidad), cantidad, val_pesos,"
                  " fecha::date, bloqueado, valormou from psalidas order by partida")),
              QStringLiteral("1|MAT-1|ACERO MAT-1|73181599|00|KG|91.4400|250.5000|2024-06-03|null|0.0000\n"
                             "2|MAT-2|ACERO MAT-2|73181599|00|KG|4.0000|250.5000|2024-06-03|1|0.0000"));
    wexa::test::Capturar(f, QStringLiteral("desperdicio-datos"));

    // The blocked line freezes the certificate, also for the navigator beside the header.
    const QString bloqueado = QStringLiteral(" El pedimento esta bloqueado ");
    f->navPartidas->click(DBNavigator::Insert);
    EXPECT_EQ(mensajes, QStringList{bloqueado});
    mensajes.clear();
    f->navPartidas->click(DBNavigator::Delete);
    EXPECT_EQ(mensajes, QStringList{bloqueado});
    mensajes.clear();
    f->Table1->edit();
    f->BitBtn1->click();
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("Error en los siguientes campos: ") + bloqueado});
    mensajes.clear();
    // The refused save leaves the header in edit; the change is dropped before going on.
    f->Table1->cancel();
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas")).toInt(), 2);

    // Unblocked, the navigator deletes a line after its own question and keeps its copy.
    e->exec(QStringLiteral("update psalidas set bloqueado = 0"));
    // The navigator deletes the current line, so the cursor is first placed on MAT-2.
    ASSERT_TRUE(f->lineas->locate(QStringLiteral("partida"), 2));
    f->navPartidas->click(DBNavigator::Delete);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(preguntas.last(), QStringLiteral("Desea Borrar el registro ?"));
    EXPECT_EQ(filas(QStringLiteral("select clave from psalidas")), QStringLiteral("MAT-1"));
    // PARTIDA marks a line deleted on its own, as opposed to one that goes with its document.
    EXPECT_EQ(filas(QStringLiteral("select clave, tipoeliminacion from psalidasborradas")), QStringLiteral("MAT-2|PARTIDA"));
    EXPECT_EQ(f->lineas->recordCount(), 1);

    // The search: the certificate families by part of the number; "*" changes nothing.
    const qint64 viejo = e->salida(QStringLiteral("ACTA-1"), QStringLiteral("2019-01-10"));
    // The type is written as 'desp' here and was stored as 'Desperdicios' for ACTA-7. The search
    // has to take both as certificates.
    e->exec(QStringLiteral("update salidas set tipo_operacion = 'desp' where salidakey = ?"), {viejo});
    // The list keeps the single certificate of the chosen month, although two now exist.
    f->Edit971->setText(QStringLiteral("*"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 1);
    // Lower-case text finds both ACTA-1 and ACTA-7, so case is ignored, and the 2019 date shows
    // that the chosen month no longer limits the list.
    f->Edit971->setText(QStringLiteral("cta-"));
    f->ToolbarButton971->click();
    EXPECT_EQ(f->Table1->recordCount(), 2);
    f->Edit971->setText(QStringLiteral("CTA-7"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    EXPECT_EQ(f->Table1->field(QStringLiteral("Documento")).asString().trimmed(), QStringLiteral("ACTA-7"));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->tabBuscar);
    wexa::test::Capturar(f, QStringLiteral("desperdicio-buscar"));

    // Deleted with its line; the other documents stay.
    f->navEncabezado->click(DBNavigator::Delete);
    ASSERT_TRUE(mensajes.isEmpty()) << mensajes.join('\n').toStdString();
    EXPECT_EQ(filas(QStringLiteral("select rtrim(documento) from salidas order by documento")),
              QStringLiteral("ACTA-1\nEXP-1"));
    // MAT-2 was deleted before, so this proves that MAT-1 went together with its certificate.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from psalidas")).toInt(), 0);
    EXPECT_EQ(filas(QStringLiteral("select rtrim(documento) from salidasborradas")), QStringLiteral("ACTA-7"));
}

TEST_F(ActasDestruccion, ASheetWithTwoFoliosLoadedTwiceCreatesItsCertificatesOnce)
{
    // The directory is removed when this object goes out of scope, so it has to outlive both
    // loads.
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("actas.xlsx"));
    {
        // The inner block ends the writer before the wizard opens the same path. The sheet has no
        // description column, so descriptions must come from the catalogue.
        TWexaLibroExcel libro(archivo, {QStringLiteral("Folio"), QStringLiteral("fecha"), QStringLiteral("clave"),
                                        QStringLiteral("linea"), QStringLiteral("cantidad"), QStringLiteral("umc"),
                                        QStringLiteral("descargadirigida"), QStringLiteral("VALORCOMERCIAL")});
        // A valid date with a null time gives midnight.
        const QDateTime marzo(QDate(2024, 3, 1), QTime());
        // The value is given as text with six decimals and is stored with four: 12.123456 becomes
        // 12.1235. The directed import on this row is the single one in the sheet.
        libro.Agregar({QStringLiteral("A-1"), marzo, QStringLiteral("MAT-1"), 1, 5.5, QStringLiteral("KG"),
                       QStringLiteral("240-3456-4001"), QStringLiteral("12.123456")});
        // An empty cell and a value of 0 must load as no directed import and 0.0000, not stop the
        // row.
        libro.Agregar({QStringLiteral("A-1"), marzo, QStringLiteral("MAT-2"), 2, 3, QStringLiteral("KG"), QVariant(),
                       0});
        libro.Agregar({QStringLiteral("A-2"), marzo.addDays(1), QStringLiteral("MAT-1"), 1, 7, QStringLiteral("KG"),
                       QVariant(), 100});
        libro.Guardar();
    }
    TfrmModDesperdicio *f = abrir();
    ASSERT_NE(f, nullptr);
    // The wizard's messages are the system's message dialog: read and accepted.
    wexa::test::MensajesLeidos leidos;

    // Both loads run exactly the same steps, so a difference in the tables afterwards can come
    // just from loading twice.
    auto cargar = [&] {
        ConDialogo<TAsistenteCarga>([f] { f->btnImportarActas->click(); }, [&](TAsistenteCarga *w) {
            w->LoadFile(archivo);
            // The optional columns are marked to be loaded in the link grid, as the user does.
            QAbstractItemModel *m = w->guias()->model();
            // Column 0 of the link grid holds the field name and column 6 the mark that says
            // whether to load it. The names are compared without regard to case because the
            // sheet's headings mix both.
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString campo = m->index(r, 0).data().toString();
                if (campo.compare(QLatin1String("descargadirigida"), Qt::CaseInsensitive) == 0
                    || campo.compare(QLatin1String("valorcomercial"), Qt::CaseInsensitive) == 0) {
                    ASSERT_TRUE(m->setData(m->index(r, 6), QStringLiteral("SI"), Qt::EditRole));
                }
            }
            w->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
            w->accept();
        });
        // Taking the texts also empties the collector, so the second load is again compared with a
        // single message.
        EXPECT_EQ(leidos.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    };
    const QString certificados = QStringLiteral(
        "select rtrim(s.documento), s.fecha::date, rtrim(s.cve_pedimento), s.tc, l.partida, l.clave, l.descripcion,"
        " l.cantidad, l.val_pesos, l.descargadirigida"
        " from salidas s join psalidas l on l.salidalink = s.salidakey order by s.documento, l.partida");
    // Three sheet rows give two certificates: folio A-1 repeats and gathers two lines. The rate is
    // stored as 0, since the sheet brings none.
    const QString esperado = QStringLiteral(
        "A-1|2024-03-01|DESP|0|1|MAT-1|ACERO MAT-1|5.5000|12.1235|240-3456-4001\n"
        "A-1|2024-03-01|DESP|0|2|MAT-2|ACERO MAT-2|3.0000|0.0000|\n"
        "A-2|2024-03-02|DESP|0|1|MAT-1|ACERO MAT-1|7.0000|100.0000|");
    const QString dirigidos = QStringLiteral("select documento, clave, incorporado, desperdicio, merma from dirigido");
    cargar();
    EXPECT_EQ(filas(certificados), esperado);
    // Just the row with a directed import writes here, with its quantity of 5.5 as incorporated
    // and nothing as waste or loss.
    EXPECT_EQ(filas(dirigidos), QStringLiteral("240-3456-4001|MAT-1|5.5|0|0"));
    // The same sheet again must leave the same three lines and one directed row, not six and two.
    cargar();
    EXPECT_EQ(filas(certificados), esperado);
    EXPECT_EQ(filas(dirigidos), QStringLiteral("240-3456-4001|MAT-1|5.5|0|0"));
    // The staging table holds one sheet's rows, so the second load replaced the first one's
    // instead of adding to them.
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from acta")).toInt(), 3);

    // Left without a load, the staging table is emptied and nothing else changes.
    ConDialogo<TAsistenteCarga>([f] { f->btnImportarActas->click(); }, [](TAsistenteCarga *w) { w->reject(); });
    EXPECT_EQ(leidos.tomar(), QStringList());
    EXPECT_EQ(e->valor(QStringLiteral("select count(*) from acta")).toInt(), 0);
    EXPECT_EQ(filas(certificados), esperado);

    // Listed under the family; saved once here, the rate of 0 becomes 1 without a message.
    f->Edit971->setText(QStringLiteral("A-2"));
    f->ToolbarButton971->click();
    ASSERT_EQ(f->Table1->recordCount(), 1);
    f->verDocumento(0);
    EXPECT_EQ(f->lineas->recordCount(), 1);
    // The remark gives the save something to store; the rate is not touched by the test.
    f->Table1->edit();
    f->Table1->field(QStringLiteral("Observaciones")).setValue(QStringLiteral("DESTRUCCION EN PLANTA"));
    f->BitBtn1->click();
    ASSERT_EQ(leidos.tomar(), QStringList());
    EXPECT_EQ(filas(QStringLiteral("select tc, rtrim(observaciones) from salidas where documento = 'A-2'")),
              QStringLiteral("1|DESTRUCCION EN PLANTA"));
    wexa::test::Capturar(f, QStringLiteral("desperdicio-cargadas"));
}
