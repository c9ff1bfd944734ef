// The import wizard's window: open a workbook, link, load, and the two error lists.
#include "app/wizard/asistentecargadlg.h"
#include "tests/export/lectores.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

using wexa::test::TestDatabase;

namespace {

// Reads the text of the next modal dialog and closes it with `boton`, if it opens while
// `contexto` lives.
void alAbrir(QObject *contexto, QString *texto, const char *boton)
{
    // Call this before the click that opens the dialog: the click blocks until the dialog closes,
    // and the timer fires inside the dialog's own event loop. The text comes from the label of a
    // message or the memo of an error list, whichever the dialog has, and must be read before the
    // button closes it.
    QTimer::singleShot(0, contexto, [texto, boton] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (auto *m = d->findChild<QLabel *>(QStringLiteral("Message")))
            *texto = m->text();
        if (auto *m = d->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")))
            *texto = m->toPlainText();
        auto *b = d->findChild<QPushButton *>(QString::fromLatin1(boton));
        ASSERT_NE(b, nullptr) << boton;
        b->click();
    });
}

// When the click opens a modal dialog, this returns only after that dialog has closed, so the
// caller can check the collected text on the next line.
void pulsar(QWidget *w, const char *nombre)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(nombre));
    ASSERT_NE(b, nullptr) << nombre;
    b->click();
}

// Runs `accion` once a modal dialog of class T is up.
template <class T>
void cuandoAparezca(std::function<void(T *)> accion)
{
    // The function has to schedule itself again, so it lives on the heap and captures its own
    // pointer. Each timer keeps a copy of it.
    auto *intento = new std::function<void()>;
    *intento = [accion, intento] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // What runs now is the timer's copy, so freeing the original leaves accion and d
            // usable. It is freed first because accion may stay a long time in dialogs of its own.
            delete intento;
            accion(d);
        } else {
            // The dialog may not be up on the first turn of the event loop, so it looks again
            // every 10 ms.
            QTimer::singleShot(10, *intento);
        }
    };
    QTimer::singleShot(0, *intento);
}

} // namespace

TEST(AsistenteDialogo, AWorkbookBeyondTheSheetIsRefusedWithItsReason)
{
    TestDatabase t;
    t.exec(QStringLiteral("create table dbo.tmpprodprueba (claveprod varchar(20) collate ci)"));
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("columna.xlsx"));
    {
        // Writes a minimal workbook by hand: the relationships lead to the workbook and from there
        // to its one sheet.
        int e = 0;
        zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
        ASSERT_NE(z, nullptr);
        // Counted in base 26, the letters MWLQKWY make 4294967299, which is 3 more than 2 to the
        // 32nd. A 32-bit column number would wrap round to column C and look valid, so the limit
        // has to be checked while the letters are being read.
        const std::pair<const char *, const char *> partes[] = {
            {"_rels/.rels", R"(<Relationships><Relationship Id="r" Type="x/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
            {"xl/workbook.xml", R"(<workbook><sheets><sheet name="Hoja" r:id="h" xmlns:r="r"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="h" Type="x/worksheet" Target="hoja.xml"/></Relationships>)"},
            {"xl/hoja.xml", R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>claveprod</t></is></c></row>)"
                            R"(<row r="2"><c r="A2" t="inlineStr"><is><t>A-1</t></is></c><c r="MWLQKWY2"><v>9</v></c></row></sheetData></worksheet>)"},
        };
        // The final 0 of zip_source_buffer leaves the data with the caller, and libzip reads it
        // only on closing. The texts must live until zip_close, which string literals do.
        for (const auto &[nombre, datos] : partes)
            ASSERT_GE(zip_file_add(z, nombre, zip_source_buffer(z, datos, strlen(datos), 0), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    TAsistenteCarga w(nullptr, t.db());
    w.TableItems1.TableName = QStringLiteral("dbo.tmpprodprueba");
    w.tabla = QStringLiteral("tmpprodprueba");
    w.show();

    // Chosen in the open dialog, the workbook is refused with the reason, in the wizard's message.
    QString texto;
    // The watchers are nested in the order the dialogs appear: first the file dialog, then the
    // message that refuses the workbook. The inner one is set before accept() so that it is
    // already waiting when the message opens.
    cuandoAparezca<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(archivo);
        cuandoAparezca<QDialog>([&](QDialog *m) {
            if (auto *l = m->findChild<QLabel *>(QStringLiteral("Message")))
                texto = l->text();
            m->findChild<QPushButton *>(QStringLiteral("OK"))->click();
        });
        // QFileDialog declares accept() as protected. Through the base class it is public, and the
        // virtual call still runs the file dialog's version.
        static_cast<QDialog *>(d)->accept();
    });
    pulsar(&w, "cxButton1");
    EXPECT_EQ(texto, QStringLiteral("No se pudo leer el libro %1: la celda MWLQKWY2 está fuera de la hoja (la última columna es XFD)")
                         .arg(archivo));
    // A refused workbook leaves the title alone; a loaded one replaces it with the sheet's name,
    // as the next test shows.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Asistente de Importacion"));
}

TEST(AsistenteDialogo, LoadsTheWorkbookAndListsTheErrors)
{
    TestDatabase t;
    t.exec(QStringLiteral("create table dbo.tmpprodprueba (tmpproductokey bigint, claveprod varchar(20) collate ci,"
                          " descripcion varchar(10) collate ci, cantidad numeric(12,3), unidad varchar(5) collate ci)"));
    // The existing key 40 makes the loaded rows start at 41.
    t.exec(QStringLiteral("insert into dbo.tmpprodprueba (tmpproductokey) values (40)"));
    TAsistenteCarga w(nullptr, t.db());
    w.TableItems1.TableName = QStringLiteral("dbo.tmpprodprueba");
    w.NoObligatorios->clear();
    // The spelling differs from the table's column in case only, as does campokey below, and both
    // still have to match.
    w.NoObligatorios->addItem(QStringLiteral("tmpProductoKey"));
    w.tabla = QStringLiteral("tmpprodprueba");
    w.campokey = QStringLiteral("tmpPRODUCTOKEY");
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Asistente de Importacion"));

    w.LoadFile(QStringLiteral(WEXA_EXPORT_DATOS "/carga.xls"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Carga"));
    EXPECT_EQ(w.registros()->value(), 3);
    // One row per table column, the key included, so row 2 is descripcion and row 4 is unidad.
    ASSERT_EQ(w.guias()->model()->rowCount(), 5);

    // "unidad" has no sheet column: the load is refused.
    QString texto;
    alAbrir(&w, &texto, "OK");
    pulsar(&w, "cxButton2");
    EXPECT_EQ(texto, QStringLiteral("Error de carga:  Campo sin vinculacion: unidad"));

    // Linked by hand with the picker, then marked "NO" after all; a length limit lowered in the
    // link grid refuses the descriptions.
    alAbrir(&w, &texto, "elegir3");
    // This opens the picker for unidad, and the prepared click on elegir3 chooses the sheet's
    // column "Fecha".
    pulsar(w.guias(), "elegir4");
    EXPECT_EQ(w.nucleo().campos().at(4).xlsCampo, QStringLiteral("Fecha"));
    // Column 6 of the grid is the required mark, accepted in small letters too, and column 4 is
    // the length limit. Both edits go straight to the links the load uses.
    w.guias()->model()->setData(w.guias()->model()->index(4, 6), QStringLiteral("no"));
    w.guias()->model()->setData(w.guias()->model()->index(2, 4), 5);
    alAbrir(&w, &texto, "cxButton1");
    pulsar(&w, "cxButton2");
    // Carriage returns are removed so that the comparison does not depend on how the memo keeps
    // line ends. "Tuerca ñ" counts as 8, so length is measured in characters: in UTF-8 it would be
    // 9 bytes.
    EXPECT_EQ(texto.remove(QLatin1Char('\r')), QStringLiteral("Error de Validacion: \n"
                                    " Error al convertir columna:1 renglon:1 Tamaño superior al permitido(5) - (8)\n"
                                    " Error al convertir columna:1 renglon:2 Tamaño superior al permitido(5) - (8)\n"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from dbo.tmpprodprueba")).toInt(), 1);

    // Back to the column's own length, two rows of three.
    w.guias()->model()->setData(w.guias()->model()->index(2, 4), 10);
    w.registros()->setValue(2);
    alAbrir(&w, &texto, "OK");
    pulsar(&w, "cxButton2");
    EXPECT_EQ(texto, QStringLiteral("Proceso Terminado"));
    // After an ordinary load the window stays open for another one.
    EXPECT_TRUE(w.isVisible());
    // The filter drops the seeded row, which has no claveprod. The "-" shows that unidad stayed
    // null: marked NO, it is not loaded although it is still linked to "Fecha".
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(tmpproductokey || ':' || claveprod || ':' || descripcion || ':'"
                                      " || cantidad || ':' || coalesce(unidad, '-'), ',' order by tmpproductokey)"
                                      " from dbo.tmpprodprueba where claveprod is not null")).toString(),
              QStringLiteral("41:A-001:Tornillo:1234.500:-,42:A-002:Tuerca ñ:2.000:-"));
}
