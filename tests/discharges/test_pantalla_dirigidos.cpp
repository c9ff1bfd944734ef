// The directed discharges screen driven through its controls: capturing a line's directed rows
// with their checks, deleting one with its copy, applying the directed discharge and blocking
// the lines it left without shortfall, and the bulk insertion of staged rows.
#include "app/export/hojacalculo.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/wizard/asistentecargadlg.h"
#include "discharges/frmdirigidos.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::DBNavigator;
using wexa::test::clicFila;
using wexa::test::elegir;
using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

const QString kNoExiste = QStringLiteral(" el numero de parte no existe en el pedimento señalado ");

class PantallaDirigidos : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        dm.usuario = QStringLiteral("ANA");
        wexa::setConfirmHandler([this](const QString &texto) {
            preguntas << texto;
            return true;
        });
        e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
                  QStringLiteral("100"), QStringLiteral("100"));
        e.partida(e.importacion(QStringLiteral("P-2"), QStringLiteral("2024-01-02")), QStringLiteral("MAT-2"),
                  QStringLiteral("100"), QStringLiteral("100"));
    }

    // An outgoing document with one line of `cantidad` pieces, sequence 1.
    qint64 linea(const QString &documento, const QString &cantidad, const QVariant &descarga = QStringLiteral("SI"))
    {
        const qint64 s = e.salida(documento, QStringLiteral("2024-03-01"), descarga);
        const qint64 l = e.psalida(s, QStringLiteral("PT-1"), cantidad);
        e.exec(QStringLiteral("update psalidas set partida = 1 where psalidakey = ?"), {l});
        return l;
    }

    // Types a value into a cell of the directed rows' grid.
    static void celda(TfrmDirigidos &f, int columna, const QVariant &valor)
    {
        QAbstractItemModel *m = f.GridDirigidos->tableView()->model();
        ASSERT_TRUE(m->setData(m->index(f.qDirigidos.recNo(), columna), valor, Qt::EditRole));
    }

    void TearDown() override { wexa::setConfirmHandler({}); }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
    QStringList preguntas;
};

} // namespace

TEST_F(PantallaDirigidos, CapturesADirectedRowWithItsChecksAndKeepsACopyOfADeletedOne)
{
    const qint64 ps = linea(QStringLiteral("E-1"), QStringLiteral("5"));
    TfrmDirigidos f(wexa::EntornoPantalla::de(dm));
    f.show();
    ASSERT_TRUE(elegir(f.cbSalidas, QStringLiteral("E-1")));
    f.VerPartidas->click();
    clicFila(f.GridPsalidas, 0);

    // A new row takes a key from the counter and the line's part number and quantity.
    f.Navegador->click(DBNavigator::Insert);
    EXPECT_GT(f.qDirigidos.field(QStringLiteral("dirigidokey")).value().toLongLong(), 0);
    EXPECT_EQ(f.qDirigidos.field(QStringLiteral("clave")).asString(), QStringLiteral("PT-1"));
    EXPECT_EQ(f.qDirigidos.field(QStringLiteral("incorporado")).asFloat(), 5.0);
    EXPECT_EQ(f.qDirigidos.field(QStringLiteral("psalidakey")).value().toLongLong(), ps);

    // Every failed check in one message; the row stays in edit.
    celda(f, 4, 0);
    f.Navegador->click(DBNavigator::Post);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral(" Falta la cantidad  Falta el numero de documento ") + kNoExiste});
    EXPECT_EQ(f.qDirigidos.state(), wexa::DatasetState::Insert);
    // A declaration without that part number.
    celda(f, 1, QStringLiteral("P-2"));
    // The part numbers offered are those of the declaration the row names.
    ASSERT_EQ(f.GridDirigidos->column(2).pickList.size(), 1);
    EXPECT_EQ(f.GridDirigidos->column(2).pickList.front().first.toString(), QStringLiteral("MAT-2"));
    celda(f, 2, QStringLiteral("MAT-1"));
    celda(f, 4, 3);
    celda(f, 5, 0.5);
    f.Navegador->click(DBNavigator::Post);
    EXPECT_EQ(usuario.tomar(), QStringList{kNoExiste});
    EXPECT_EQ(f.qDirigidos.state(), wexa::DatasetState::Insert);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from dirigido")).toInt(), 0);

    celda(f, 1, QStringLiteral("P-1"));
    f.Navegador->click(DBNavigator::Post);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(f.qDirigidos.state(), wexa::DatasetState::Browse);
    EXPECT_EQ(f.qDirigidos.field(QStringLiteral("EXISTE")).asString(), QStringLiteral("SI"));
    wexa::test::capturar(&f, QStringLiteral("dirigidos-captura"));
    EXPECT_EQ(e.filas(QStringLiteral("select documento, clave, incorporado, desperdicio, merma, psalidakey from dirigido")),
              QStringLiteral("P-1|MAT-1|3|0.5|0|%1").arg(ps));

    // "Exportar": the directed rows to a workbook, whatever extension the name was typed with,
    // then opened; a cancelled dialog writes nothing.
    {
        e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA', 'EMP010101AAA')"));
        QTemporaryDir dir;
        f.Exportar->click();
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
        EXPECT_TRUE(usuario.abiertos().isEmpty());
        usuario.guardarComo(dir.filePath(QStringLiteral("dirigidos.xls")));
        f.Exportar->click();
        const QStringList avisos = usuario.tomar();
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('/')).toStdString();
        const QString libro = dir.filePath(QStringLiteral("dirigidos.xlsx"));
        ASSERT_TRUE(QFileInfo::exists(libro)) << QDir(dir.path()).entryList().join(QLatin1Char(',')).toStdString();
        ASSERT_EQ(usuario.abiertos().size(), 1);
        EXPECT_EQ(usuario.abiertos().front().toLocalFile(), libro);
        const wexa::LibroCalculo leido = wexa::LeerLibroCalculo(libro);
        const wexa::HojaCalculo &hoja = *leido.hojaActiva();
        bool encontrada = false;
        for (int r = 0; r <= hoja.ultimaFila() && !encontrada; ++r)
            for (int c = 0; c < 8 && !encontrada; ++c)
                encontrada = hoja.celda(c, r).toString() == QStringLiteral("P-1")
                             && hoja.celda(c + 1, r).toString() == QStringLiteral("MAT-1");
        EXPECT_TRUE(encontrada);
    }

    // A delete whose last step fails keeps the row and writes no copy.
    e.call(QStringLiteral("create function dbo.prueba_falla() returns trigger language plpgsql as"
                          " $$ begin raise exception 'fallo de prueba'; end $$"));
    e.call(QStringLiteral("create trigger prueba_falla before delete on dbo.dirigido"
                          " for each row execute function dbo.prueba_falla()"));
    f.Navegador->click(DBNavigator::Delete);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("fallo de prueba")});
    EXPECT_EQ(preguntas.size(), 1);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from dirigidoborrados")).toInt(), 0);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from dirigido")).toInt(), 1);

    // Deleted: its copy with the user, the moment and the outgoing document.
    e.call(QStringLiteral("drop trigger prueba_falla on dbo.dirigido"));
    f.qDirigidos.refresh();
    f.Navegador->click(DBNavigator::Delete);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from dirigido")).toInt(), 0);
    EXPECT_EQ(e.filas(QStringLiteral("select documento, clave, incorporado, usuario, pedimentoexpo, claveexpo,"
                                     " fechaeliminacion > localtimestamp - interval '1 minute' from dirigidoborrados")),
              QStringLiteral("P-1|MAT-1|3|ANA|E-1|PT-1|true"));
}

// The directed discharge of the unblocked lines; only a line whose directed trace left nothing
// missing is blocked, not one that was never discharged.
TEST_F(PantallaDirigidos, BlocksOnlyTheLinesWithoutShortfall)
{
    const qint64 completa = linea(QStringLiteral("E-1"), QStringLiteral("5"));
    const qint64 corta = linea(QStringLiteral("E-2"), QStringLiteral("500"));
    const qint64 nunca = linea(QStringLiteral("E-3"), QStringLiteral("5"), QStringLiteral("NO"));
    for (const auto &[l, n] : {std::pair{completa, 5}, std::pair{corta, 500}, std::pair{nunca, 5}})
        e.dirigido(e.valor(QStringLiteral("select salidalink from psalidas where psalidakey = %1").arg(l)).toLongLong(),
                   l, QStringLiteral("P-1"), QStringLiteral("MAT-1"), n);
    TfrmDirigidos f(wexa::EntornoPantalla::de(dm));
    f.show();
    f.Paginas->setCurrentIndex(1);
    f.DescargarNoBloqueados->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    QStringList vistas;
    for (int r = 0; r < f.GridLineas->model()->rowCount(); ++r)
        vistas << f.GridLineas->cellText(r, 2) + QLatin1Char('|') + f.GridLineas->cellText(r, 0) + QLatin1Char('|')
                      + f.GridLineas->cellText(r, 1);
    vistas.sort();
    wexa::test::capturar(&f, QStringLiteral("dirigidos-aplicar"));
    EXPECT_EQ(vistas, (QStringList{QStringLiteral("E-1|0|0"), QStringLiteral("E-2|0|405"), QStringLiteral("E-3|0|-1")}));

    f.BloquearSinFaltante->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    EXPECT_EQ(e.filas(QStringLiteral("select psalidakey from psalidas where bloqueado = 1")), QString::number(completa));

    // The status of every outgoing line.
    f.Paginas->setCurrentIndex(2);
    f.ActivarInforme->click();
    ASSERT_EQ(f.GridStatus->model()->rowCount(), 3);
    wexa::test::capturar(&f, QStringLiteral("dirigidos-status"));
    EXPECT_EQ(f.GridStatus->cellText(0, 7) + f.GridStatus->cellText(0, 8), QStringLiteral("SISI"));
}

// Staged rows become directed rows keyed by the counter, in the order of document and part
// number; a document number held by two documents leaves its rows without outgoing keys and is
// named to the user.
TEST_F(PantallaDirigidos, InsertsTheStagedRowsAndNamesAmbiguousDocuments)
{
    const qint64 l1 = linea(QStringLiteral("E-1"), QStringLiteral("5"));
    linea(QStringLiteral("E-DOBLE"), QStringLiteral("5"));
    linea(QStringLiteral("E-DOBLE"), QStringLiteral("5"));
    const qint64 previo = e.dirigido(e.valor(QStringLiteral("select salidalink from psalidas where psalidakey = %1")
                                                 .arg(l1)).toLongLong(),
                                     l1, QStringLiteral("P-2"), QStringLiteral("MAT-2"), 1);
    TfrmDirigidos f(wexa::EntornoPantalla::de(dm));
    f.show();
    // "Nueva carga" empties the staging rows before the wizard opens; cancelled, nothing is staged.
    e.exec(QStringLiteral("insert into cdescargadirigida (documentosalida) values ('CARGA-VIEJA')"));
    QString tabla;
    usuario.otraVentana = [&](QDialog *d) {
        auto *asistente = qobject_cast<TAsistenteCarga *>(d);
        if (!asistente)
            return false;
        tabla = asistente->TableItems1.TableName + QLatin1Char('|')
                + QString::number(e.valor(QStringLiteral("select count(*) from cdescargadirigida")).toInt());
        asistente->reject();
        return true;
    };
    f.Paginas->setCurrentIndex(3);
    f.NuevaCarga->click();
    usuario.otraVentana = {};
    EXPECT_EQ(tabla, QStringLiteral("dbo.cDescargaDirigida|0"));
    EXPECT_EQ(f.GridCarga->model()->rowCount(), 0);
    EXPECT_TRUE(usuario.tomar().isEmpty());

    e.exec(QStringLiteral("insert into cdescargadirigida (documentosalida, sec, clavesalida, documentoentrada, claveentrada,"
                          " incorporado, desperdico, merma) values"
                          " ('E-DOBLE', '1', 'PT-1', 'P-1', 'MAT-1', 2, 0, 0),"
                          " ('E-1', '1', 'PT-1', 'P-1', 'MAT-1', 4, 0.5, 0.5),"
                          " ('E-1', '9', 'PT-1', 'P-1', 'MAT-1', 1, 0, 0)"));
    f.Paginas->setCurrentIndex(3);
    f.InsertarSistema->click();
    EXPECT_EQ(usuario.tomar(),
              (QStringList{QStringLiteral("Estos documentos de salida estan repetidos; sus renglones quedaron sin documento "
                                          "de salida: E-DOBLE"),
                           QStringLiteral("Proceso Terminado")}));
    EXPECT_EQ(e.filas(QStringLiteral("select dirigidokey > %1, documento, clave, incorporado, desperdicio, salidakey is null,"
                                     " psalidakey from dirigido order by dirigidokey").arg(previo)),
              QStringLiteral("false|P-2|MAT-2|1|0|false|%1\n"
                             "true|P-1|MAT-1|4|0.5|false|%1\n"
                             "true|P-1|MAT-1|1|0|false|null\n"
                             "true|P-1|MAT-1|2|0|true|null").arg(l1));
}
