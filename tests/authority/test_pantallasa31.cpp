// The Annex 31 screens opened from the side bar on the demo company, run as a user runs them:
// the discharge file made through the report screen and its writer, byte for byte what the
// generation writes for the same period; a generation that fails leaves no file to write; the
// catalogues list their seeded rows.
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "authority/archivosa31.h"
#include "authority/catalogosa31.h"
#include "authority/ctmaf4.h"
#include "authority/descargosa31.h"
#include "authority/frmtextoa31.h"
#include "authority/informesa31.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/usuario.h"
#include "tests/support/demo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QAction>
#include <QFileDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

QByteArray leer(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

// Picks the entry whose stored value is `valor`, as the user picks it from the list.
bool elegirValor(QComboBox *lista, const QString &valor)
{
    const int i = lista->findData(valor);
    return i >= 0 && wexa::test::elegir(lista, lista->itemText(i));
}

bool alcanzable(QWidget *ventana, QWidget *c)
{
    return c->isVisible() && ventana->rect().contains(c->mapTo(ventana, c->rect().bottomRight()));
}

class PantallasA31 : public ::testing::Test {
protected:
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        RegistrarPantallasAutoridad();
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        sesion->principal().resize(1366, 768);
        // The latest month with discharges that count for the file, and its year.
        anio = t.scalar(QStringLiteral("select to_char(max(fecha), 'YYYY') from v_g6 where cve_pedimento = 'RT'")).toString();
        mes = t.scalar(QStringLiteral("select to_char(max(fecha), 'MM') from v_g6 where cve_pedimento = 'RT'")).toString();
        // The writer: its text kept, "Guardar" into the folder, then closed.
        usuario.otraVentana = [this](QDialog *d) {
            auto *w = qobject_cast<TfrmTXTDescargosA31 *>(d);
            if (!w || w->property("atendido").toBool())
                return w != nullptr;
            w->setProperty("atendido", true);
            textoEscritor = w->Memo1->toPlainText();
            wexa::test::capturar(w, QStringLiteral("TfrmTXTDescargosA31_demo"));
            usuario.guardarComo(carpeta.filePath(QStringLiteral("descargos")));
            // Clicked from the writer's own loop, so that its save dialog is answered in turn.
            QTimer::singleShot(0, w, [w] {
                QTest::mouseClick(w->btnGuardar, Qt::LeftButton);
                w->reject();
            });
            return true;
        };
    }
    QWidget *abrir(const char *entrada)
    {
        sesion->principal().AbrirPantalla(QString::fromUtf8(entrada));
        return sesion->principal().frmClient.data();
    }
    // What the generation writes for the same period on a connection of its own.
    QByteArray archivoDelNucleo(const QString &destino)
    {
        QSqlDatabase otra = t.openConnection(QStringLiteral("nucleo"));
        const wexa::a31::ResultadoDescargos r = wexa::a31::GenerarDescargosA31(otra, {anio, mes, {}}, destino, false);
        EXPECT_TRUE(r.generado) << r.error.toStdString();
        return wexa::a31::ArchivoDeTexto(
            wexa::a31::LineasDescargo(wexa::a31::LeerG6(otra)).join(QLatin1Char('\n')));
    }
    void generar(wexa::a31::InformeDescargos *f, const QString &a)
    {
        f->edAnio->clear();
        QTest::keyClicks(f->edAnio, a);
        QTest::mouseClick(f->botonGenerar, Qt::LeftButton);
    }

    TestDatabase t;
    Usuario usuario;
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    QTemporaryDir carpeta;
    QString anio, mes, textoEscritor;
};

} // namespace

TEST_F(PantallasA31, TheDischargeFileMadeThroughTheScreenIsWhatTheGenerationWrites)
{
    ASSERT_FALSE(mes.isEmpty());
    auto *f = qobject_cast<TfrmInformeDescargosA31 *>(abrir("Informe de descargos"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1014);
    // F4 has a screen of its own: it is not offered here.
    EXPECT_EQ(f->cbDestino->findData(QStringLiteral("15")), -1);
    EXPECT_EQ(f->cbDestino->findText(QStringLiteral("RT")), f->cbDestino->findData(QStringLiteral("23")));
    EXPECT_FALSE(f->btnTexto->isEnabled());

    ASSERT_TRUE(elegirValor(f->cbPeriodo, mes));
    ASSERT_TRUE(elegirValor(f->cbDestino, QStringLiteral("23")));
    generar(f, anio);
    // The demo's returns agree with its VUCEM data: no VUCEM message.
    const QStringList textos = usuario.tomar();
    EXPECT_FALSE(textos.contains(wexa::a31::kSinValidacionVu)) << textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(textos.contains(wexa::a31::kErroresVu)) << textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from validacionvu")).toInt(), 0);
    EXPECT_GT(f->qInforme.recordCount(), 2);
    EXPECT_GT(f->qHoja.recordCount(), 0);
    EXPECT_GT(f->qTotales.recordCount(), 0);
    ASSERT_TRUE(f->btnTexto->isEnabled());
    wexa::test::capturar(f, QStringLiteral("TfrmInformeDescargosA31"));
    for (QWidget *c : {static_cast<QWidget *>(f->edAnio), static_cast<QWidget *>(f->cbPeriodo),
                       static_cast<QWidget *>(f->edSustituye), static_cast<QWidget *>(f->cbDestino),
                       static_cast<QWidget *>(f->chkHoja), static_cast<QWidget *>(f->botonGenerar),
                       static_cast<QWidget *>(f->btnTexto), static_cast<QWidget *>(f->cxButton1)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();

    QTest::mouseClick(f->btnTexto, Qt::LeftButton);
    const QByteArray esperado = archivoDelNucleo(QStringLiteral("23"));
    EXPECT_TRUE(esperado.startsWith("02|RT|" + anio.toLatin1() + "|" + mes.toLatin1() + "\r\n")) << esperado.constData();
    EXPECT_EQ(leer(carpeta.filePath(QStringLiteral("descargos.txt"))), esperado);
    EXPECT_EQ(wexa::a31::ArchivoDeTexto(textoEscritor), esperado);

    // Every tab's grid goes to a workbook.
    for (wexa::a31::HojaInforme *h : {&f->hojaTrabajo, &f->totalizado, &f->faltantes}) {
        f->Paginas->setCurrentWidget(h->pagina);
        const QString libro = carpeta.filePath(h->grid->objectName());
        usuario.guardarComo(libro);
        QTest::mouseClick(h->exportar, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(libro + QStringLiteral(".xlsx"))) << libro.toStdString();
    }
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
}

// A generation that fails is told, leaves an empty list and no file to write, until a run goes
// through again.
TEST_F(PantallasA31, AFailedGenerationLeavesNothingToWrite)
{
    auto *f = qobject_cast<TfrmInformeDescargosA31 *>(abrir("Informe de descargos"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(elegirValor(f->cbPeriodo, mes));
    ASSERT_TRUE(elegirValor(f->cbDestino, QStringLiteral("23")));
    generar(f, anio);
    ASSERT_TRUE(f->btnTexto->isEnabled());
    ASSERT_GT(f->qInforme.recordCount(), 0);
    usuario.tomar();

    // The server refuses the file's records (as a full disk or a too long number would).
    t.exec(QStringLiteral("create function dbo.falla_g6() returns trigger language plpgsql as"
                          " $$ begin raise exception 'sin espacio para g6'; end $$;"
                          " create trigger falla_g6 before insert on dbo.g6 for each row execute function dbo.falla_g6()"));
    generar(f, anio);
    const QStringList textos = usuario.tomar();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_NE(textos.first().indexOf(QStringLiteral("sin espacio para g6")), -1) << textos.first().toStdString();
    EXPECT_EQ(f->qInforme.recordCount(), 0);
    EXPECT_FALSE(f->btnTexto->isEnabled());
    // The work sheet and totals still come, as they do after a failed generation.
    EXPECT_GT(f->qHoja.recordCount(), 0);
    wexa::test::capturar(f, QStringLiteral("TfrmInformeDescargosA31_fallido"));

    // A year that is no year is refused before anything runs.
    generar(f, QStringLiteral("20x4"));
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Capture el año (cuatro dígitos) y elija la clave del periodo")});
    EXPECT_FALSE(f->btnTexto->isEnabled());

    t.exec(QStringLiteral("drop trigger falla_g6 on dbo.g6"));
    generar(f, anio);
    EXPECT_TRUE(f->btnTexto->isEnabled());
    EXPECT_GT(f->qInforme.recordCount(), 0);
}

// The operations of the period that contribute nothing to the file are listed with the reason
// beside each: a return whose import line's VAT was not paid by certification names that
// declaration, a return never discharged says so.
TEST_F(PantallasA31, TheMissingOperationsOfThePeriodSayWhy)
{
    ASSERT_FALSE(mes.isEmpty());
    const QString dia = anio + QLatin1Char('-') + mes + QStringLiteral("-05");
    t.exec(QStringLiteral(
               "insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
               " values (dbo.generador('importaciones', 'ipedimentokey'), '240-3456-7000001', '%1', 'Importacion', 'IN', 20, 'SI');"
               "insert into partidas (partidakey, importacionlink, clave, cantidad, saldo, val_comercial, categoria)"
               " select dbo.generador('partidas', 'partidakey'), ipedimentokey, 'MAT-SIN-IVA', 10, 10, 100, 'I'"
               " from importaciones where numero_ped = '240-3456-7000001';"
               "insert into salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, tc, descarga, bloqueado)"
               " select dbo.generador('salidas', 'salidakey'), d, '%1', 'Retorno', 'RT', 20, 'SI', 0"
               " from unnest(array['240-3456-7000010', '240-3456-7000011']) d;"
               "insert into psalidas (psalidakey, salidalink, clave, cantidad, bloqueado)"
               " select dbo.generador('psalidas', 'psalidakey'), salidakey, 'PT-1', 1, 0 from salidas"
               " where documento in ('240-3456-7000010', '240-3456-7000011');"
               "insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, merma, desperdicio)"
               " select p.importacionlink, p.partidakey, s.salidakey, ps.psalidakey, 4, 0, 0"
               " from partidas p, salidas s join psalidas ps on ps.salidalink = s.salidakey"
               " where p.clave = 'MAT-SIN-IVA' and s.documento = '240-3456-7000010'")
               .arg(dia));

    auto *f = qobject_cast<TfrmInformeDescargosA31 *>(abrir("Informe de descargos"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(elegirValor(f->cbPeriodo, mes));
    ASSERT_TRUE(elegirValor(f->cbDestino, QStringLiteral("23")));
    generar(f, anio);
    EXPECT_TRUE(usuario.tomar().contains(wexa::a31::kFaltantes));
    // Its tab, clicked (the VUCEM errors of the new returns may be shown first).
    QTabBar *barra = f->Paginas->tabBar();
    const int pestana = f->Paginas->indexOf(f->faltantes.pagina);
    ASSERT_TRUE(barra->isVisible());
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(pestana).center());
    ASSERT_EQ(f->Paginas->currentWidget(), f->faltantes.pagina);
    wexa::DataGrid *g = f->faltantes.grid;
    EXPECT_FALSE(g->tableView()->isColumnHidden(g->columnOf(QStringLiteral("motivo"))));
    const QStringList documentos = wexa::test::celdasBajo(g, QStringLiteral("Documento"));
    const QStringList textos = wexa::test::celdasBajo(g, QStringLiteral("Motivo"));
    ASSERT_EQ(documentos.size(), textos.size());
    QMap<QString, QString> motivos;
    for (int r = 0; r < documentos.size(); ++r)
        motivos.insert(documentos.at(r), textos.at(r));
    EXPECT_EQ(motivos.value(QStringLiteral("240-3456-7000010")),
              QStringLiteral("Las partidas de importación que descarga no tienen \"Fp iva\" 21 o 22 (240-3456-7000001)"));
    EXPECT_EQ(motivos.value(QStringLiteral("240-3456-7000011")), QStringLiteral("No tiene descargas"));
    wexa::test::capturar(f, QStringLiteral("TfrmInformeDescargosA31_faltantes"));
}

// The F4 report and the initial inventory open from the side bar and run over the demo company.
TEST_F(PantallasA31, TheF4ReportAndTheInitialInventoryRunOverTheDemoCompany)
{
    auto *f4 = qobject_cast<TfrmInformeDescargosA31F4 *>(abrir("Informe descargos F4"));
    ASSERT_NE(f4, nullptr);
    EXPECT_FALSE(f4->cbDestino->isVisible());
    ASSERT_TRUE(elegirValor(f4->cbPeriodo, mes));
    generar(f4, anio);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_TRUE(f4->resultado().generado);
    EXPECT_TRUE(f4->btnTexto->isEnabled());
    EXPECT_TRUE(f4->qHojaCtma.isActive());
    EXPECT_TRUE(f4->qErrores.isActive());
    wexa::test::capturar(f4, QStringLiteral("TfrmInformeDescargosA31F4"));
    for (QWidget *c : {static_cast<QWidget *>(f4->edAnio), static_cast<QWidget *>(f4->cbPeriodo),
                       static_cast<QWidget *>(f4->botonGenerar), static_cast<QWidget *>(f4->btnTexto)})
        EXPECT_TRUE(alcanzable(&sesion->principal(), c)) << c->objectName().toStdString();

    // An F4 regularisation of waste whose directed line names an import that does not exist
    // blocks the file: the error is listed, the writer stays closed.
    const QString dia = anio + mes + QStringLiteral("15");
    t.exec(QStringLiteral(
               "insert into salidas (salidakey, documento, fecha, cve_pedimento, tipodescarga, descarga)"
               " values (dbo.generador('salidas', 'salidakey'), '470-3210-6109999', to_date('%1', 'YYYYMMDD'), 'F4',"
               " 'DESP', 'SI');"
               " insert into psalidas (psalidakey, salidalink, partida, clave, cantidad)"
               " select dbo.generador('psalidas', 'psalidakey'), salidakey, 1, 'ARN-LAV-220', 1 from salidas"
               " where documento = '470-3210-6109999';"
               " insert into dirigido (dirigidokey, documento, clave, incorporado, salidakey, psalidakey)"
               " select dbo.generador('dirigido', 'dirigidokey'), '470-3210-9999999', 'MAT-X', 1, s.salidakey,"
               " p.psalidakey from salidas s join psalidas p on p.salidalink = s.salidakey"
               " where s.documento = '470-3210-6109999'")
               .arg(dia));
    generar(f4, anio);
    EXPECT_EQ(usuario.tomar(), QStringList{wexa::a31::kErroresF4});
    EXPECT_FALSE(f4->btnTexto->isEnabled());
    EXPECT_EQ(f4->qInforme.recordCount(), 0);
    EXPECT_EQ(f4->Paginas->currentWidget(), f4->errores.pagina);
    EXPECT_GT(f4->qErrores.recordCount(), 0);
    wexa::test::capturar(f4, QStringLiteral("TfrmInformeDescargosA31F4_errores"));

    auto *inv = qobject_cast<TfrmInformeInventarioInicial2 *>(abrir("Inventario inicial"));
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1013);
    QTest::mouseClick(inv->botonGenerar, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Fechas Erroneas")});
    EXPECT_FALSE(inv->btnTexto->isEnabled());
    static_cast<wexa::DBDateEdit *>(inv->filtro(QStringLiteral("cxDateEdit1")))->setDate(QDate::currentDate());
    QTest::mouseClick(inv->botonGenerar, Qt::LeftButton);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_GT(inv->qInforme.recordCount(), 0);
    EXPECT_GE(inv->qHoja.recordCount(), inv->qInforme.recordCount());
    ASSERT_TRUE(inv->btnTexto->isEnabled());
    wexa::test::capturar(inv, QStringLiteral("TfrmInformeInventarioInicial2"));
    QString inventario;
    usuario.otraVentana = [&inventario](QDialog *d) {
        auto *w = qobject_cast<TFrmInventarioTXT *>(d);
        if (!w)
            return false;
        inventario = w->Memo1->toPlainText();
        w->reject();
        return true;
    };
    QTest::mouseClick(inv->btnTexto, Qt::LeftButton);
    EXPECT_EQ(inventario.count(QLatin1Char('\n')) + 1, inv->qInforme.recordCount());
    EXPECT_TRUE(inventario.startsWith(QStringLiteral("01|"))) << inventario.toStdString();
    usuario.guardarComo(carpeta.filePath(QStringLiteral("hoja")));
    QTest::mouseClick(inv->hojaTrabajo.exportar, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(carpeta.filePath(QStringLiteral("hoja.xlsx"))));

    // The CTM A regularisations share the F4 report's code; they open by their own entry.
    auto *ctma = qobject_cast<TfrmDESCCTMAF4 *>(abrir("Informe F4/CTMA"));
    ASSERT_NE(ctma, nullptr);
    QTest::mouseClick(ctma->btnAplicar, Qt::LeftButton);
    QTest::mouseClick(ctma->btnVerInformes, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), (QStringList{QStringLiteral("Proceso Terminado"), QStringLiteral("Reporte generado")}));
    EXPECT_TRUE(ctma->qHistoria.isActive());
    wexa::test::capturar(ctma, QStringLiteral("TfrmDESCCTMAF4_demo"));
}

// The work sheets list each exit's own row before the rows of its discharges (the exit's row
// has no entry date): the discharge history of the returns and, on the F4 report, the directed
// discharges of a waste regularisation.
TEST_F(PantallasA31, TheWorkSheetsListEachExitBeforeItsDischarges)
{
    // Per exit line, in the listed order, the kind of its first row; and how many of each kind.
    const auto primeras = [](wexa::Dataset &hoja, int &salidas, int &descargas) {
        QStringList orden;
        QString linea;
        salidas = descargas = 0;
        for (hoja.first(); !hoja.eof(); hoja.next()) {
            const QString esta = hoja.field(QStringLiteral("salida")).asString() + u'/'
                                 + hoja.field(QStringLiteral("partidasalida")).asString();
            const bool salida = hoja.field(QStringLiteral("tipocolumna")).asString() == QLatin1String("SALIDA");
            (salida ? salidas : descargas)++;
            if (esta != linea) {
                linea = esta;
                orden << (salida ? QStringLiteral("SALIDA") : QStringLiteral("DESCARGA ") + esta);
            }
        }
        return orden.filter(QStringLiteral("DESCARGA"));
    };
    int salidas = 0, descargas = 0;

    auto *f = qobject_cast<TfrmInformeDescargosA31 *>(abrir("Informe de descargos"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(elegirValor(f->cbPeriodo, mes));
    ASSERT_TRUE(elegirValor(f->cbDestino, QStringLiteral("23")));
    generar(f, anio);
    usuario.tomar();
    EXPECT_EQ(primeras(f->qHoja, salidas, descargas), QStringList()) << "a discharge heads its exit's rows";
    EXPECT_GT(salidas, 0);
    EXPECT_GT(descargas, 0);

    // A waste regularisation of the period, directed to two lines of a real import.
    const QString dia = anio + mes + QStringLiteral("15");
    t.exec(QStringLiteral(
               "insert into salidas (salidakey, documento, fecha, cve_pedimento, tipodescarga, descarga)"
               " values (dbo.generador('salidas', 'salidakey'), '470-3210-6109998', to_date('%1', 'YYYYMMDD'), 'F4',"
               " 'DESP', 'SI');"
               " insert into psalidas (psalidakey, salidalink, partida, clave, cantidad)"
               " select dbo.generador('psalidas', 'psalidakey'), salidakey, 1, 'ARN-LAV-220', 2 from salidas"
               " where documento = '470-3210-6109998';"
               " insert into dirigido (dirigidokey, documento, clave, incorporado, salidakey, psalidakey)"
               " select dbo.generador('dirigido', 'dirigidokey'), x.numero_ped, x.clave, 1, s.salidakey, ps.psalidakey"
               "   from salidas s join psalidas ps on ps.salidalink = s.salidakey,"
               "        (select rtrim(i.numero_ped) as numero_ped, p.clave from importaciones i"
               "           join partidas p on p.importacionlink = i.ipedimentokey"
               "          where p.cantidad > 0 order by i.ipedimentokey, p.partidakey limit 2) x"
               "  where s.documento = '470-3210-6109998'")
               .arg(dia));
    auto *f4 = qobject_cast<TfrmInformeDescargosA31F4 *>(abrir("Informe descargos F4"));
    ASSERT_NE(f4, nullptr);
    ASSERT_TRUE(elegirValor(f4->cbPeriodo, mes));
    generar(f4, anio);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(primeras(f4->qHojaCtma, salidas, descargas), QStringList()) << "a discharge heads its exit's rows";
    EXPECT_EQ(salidas, 1);
    EXPECT_EQ(descargas, 2);
    f4->Paginas->setCurrentWidget(f4->hojaCtma.pagina);
    wexa::test::capturar(f4, QStringLiteral("TfrmInformeDescargosA31F4_ctma"));
}

TEST_F(PantallasA31, TheCataloguesListTheirSeededRows)
{
    auto *d = qobject_cast<TfrmCatalogoDestinatariosA31 *>(abrir("Catálogo destinatarios A31"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1016);
    EXPECT_EQ(d->qMaster.recordCount(), 32);
    d->qMaster.first();
    EXPECT_EQ(d->qMaster.field(QStringLiteral("clave")).asString(), QStringLiteral("01"));
    EXPECT_EQ(d->qMaster.field(QStringLiteral("descripcion")).asString(),
              QStringLiteral("A1 - Retorno de envases y empaques, etiquetas y folletos importados temporalmente"));
    wexa::test::capturar(d, QStringLiteral("TfrmCatalogoDestinatariosA31"));
    // Without the navigator: a destination is added in the grid (Insert), saved (Ctrl+S) and
    // deleted (Ctrl+Delete, after its question). It takes the next key and files no document key.
    EXPECT_FALSE(d->cxDBNavigator1->isVisible());
    QTableView *vista = d->cxGrid1->tableView();
    // The keys reach the grid of the window the user works in.
    QApplication::setActiveWindow(vista->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista->window()));
    vista->setFocus();
    QTest::keyClick(vista, Qt::Key_Insert);
    ASSERT_TRUE(d->qMaster.isEditing());
    prueba::teclear(d->cxGrid1, d->qMaster.recNo(), 0, QStringLiteral("33"), false);
    prueba::teclear(d->cxGrid1, d->qMaster.recNo(), 1, QStringLiteral("Destino nuevo"), false);
    QTest::keyClick(vista, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(d->qMaster.isEditing());
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.scalar(QStringLiteral("select destinatariokey::text || '|' || descripcion || '|'"
                                      " || coalesce(clave_pedimento, 'null') from destinatario where clave = '33'"))
                  .toString(),
              QStringLiteral("33|Destino nuevo|null"));
    QStringList preguntas;
    wexa::setConfirmHandler([&preguntas](const QString &texto) {
        preguntas << texto;
        return true;
    });
    ASSERT_TRUE(d->qMaster.locate(QStringLiteral("clave"), QVariantList{QStringLiteral("33")}));
    QTest::keyClick(vista, Qt::Key_Delete, Qt::ControlModifier);
    wexa::setConfirmHandler({});
    EXPECT_EQ(preguntas, QStringList{d->cxDBNavigator1->deleteQuestion()});
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from destinatario where clave = '33'")).toInt(), 0);
    // The same commands in the grid's context menu.
    QStringList menu;
    for (const QAction *a : vista->actions())
        menu << a->text();
    EXPECT_EQ(vista->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(menu, (QStringList{"Agregar registro", "Guardar registro", "Cancelar cambios", "Borrar registro"}));

    // "Exportar TXT" offers a text file and writes one, each value in double quotes.
    QStringList filtros;
    struct AlMostrar : QObject {
        QStringList *filtros;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                *filtros = static_cast<QFileDialog *>(o)->nameFilters();
            return false;
        }
    } alMostrar;
    alMostrar.filtros = &filtros;
    d->SaveDialog1->installEventFilter(&alMostrar);
    usuario.guardarComo(carpeta.filePath(QStringLiteral("destinos")));
    ASSERT_TRUE(alcanzable(&sesion->principal(), d->CSV));
    QTest::mouseClick(d->CSV, Qt::LeftButton);
    d->SaveDialog1->removeEventFilter(&alMostrar);
    EXPECT_EQ(filtros, QStringList{QStringLiteral("Archivo de texto (*.txt)")});
    EXPECT_TRUE(leer(carpeta.filePath(QStringLiteral("destinos.txt"))).contains("\"01\",\"A1 - Retorno de envases"));
    // ...and "Exportar" still a workbook.
    EXPECT_EQ(d->SaveDialog1->nameFilters(), QStringList{QStringLiteral("Libro de Excel (*.xlsx)")});

    auto *p = qobject_cast<TfrmCatalogoPeriodosA31 *>(abrir("Catálogo periodos A31"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sesion->principal().ActiveFrm, 1017);
    EXPECT_EQ(p->qMaster.recordCount(), 42);
    p->qMaster.first();
    p->qMaster.next();
    EXPECT_EQ(p->qMaster.field(QStringLiteral("descripcion")).asString(), QStringLiteral("FEB"));
    EXPECT_EQ(p->qMaster.field(QStringLiteral("hasta")).asString(), QStringLiteral("2802"));
    wexa::test::capturar(p, QStringLiteral("TfrmCatalogoPeriodosA31"));
    EXPECT_FALSE(p->cxDBNavigator1->isVisible());
    EXPECT_TRUE(alcanzable(&sesion->principal(), p->CSV));
}
