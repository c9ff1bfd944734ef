// The clerk's guide (docs/guia.md) walked as it is written, on the demo company as wexa-db
// --demo makes it, on a 1366 x 768 screen, through clicks and keys on what the screen shows:
// each step below carries the guide's number, opens the screen the guide names from the side
// bar and presses the buttons and tabs by the captions the guide gives them. The walk ends with
// the Annex 31 discharge file of the return's month, which holds the return.
//
// With WEXA_CAPTURAS naming a folder the walk leaves there the pictures the guide shows
// (scripts/capturas makes them into docs/img).
#include "tests/discharges/camino.h"

#include "authority/frmtextoa31.h"
#include "authority/informesa31.h"
#include "authority/registro.h"
#include "discharges/informedescargos1.h"
#include "reports/registro.h"
#include "reports/saldos.h"
#include "tests/support/demo.h"

#include <QCheckBox>
#include <QGroupBox>

using namespace camino;

namespace {

// The button of that caption among the visible ones of a window.
QAbstractButton *boton(QWidget *raiz, const QString &texto)
{
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>())
        if (b->text() == texto && b->isVisible())
            return b;
    ADD_FAILURE() << "sin boton " << texto.toStdString() << " en " << raiz->objectName().toStdString();
    return nullptr;
}

// The first visible tab control of a window that has a tab of that caption.
QTabWidget *conPestana(QWidget *raiz, const QString &titulo)
{
    for (QTabWidget *t : raiz->findChildren<QTabWidget *>())
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i) == titulo && t->isVisible())
                return t;
    ADD_FAILURE() << "sin pestaña " << titulo.toStdString();
    return nullptr;
}

// A box of a dialog or screen by the column it shows.
template <class T>
T *caja(QWidget *raiz, const char *columna)
{
    T *c = raiz->findChild<T *>(QString::fromLatin1(columna));
    EXPECT_NE(c, nullptr) << "sin caja " << columna;
    return c;
}

// The broker's list of a header: the box clicked, its patent typed, Tab.
void patente(QComboBox *lista, const QString &patente)
{
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    clic(lista);
    QWidget *destino = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(lista);
    QTest::keyClicks(destino, patente);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : destino, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(lista->currentText(), patente);
}

// Digits typed at the end of a box that holds the start of a number.
void completar(QLineEdit *numero, const QString &resto)
{
    clic(numero);
    QTest::keyClick(numero, Qt::Key_End);
    QTest::keyClicks(numero, resto);
    QTest::keyClick(numero, Qt::Key_Tab);
    QApplication::processEvents();
}

QStringList celdasDeLibro(const QString &libro)
{
    QStringList celdas;
    for (const QJsonValue &f : wexa::test::LeerConOpenpyxl(libro, 400).value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                   .value(QStringLiteral("primeras")).toArray())
        for (const QJsonValue &c : f.toArray())
            celdas << c.toVariant().toString().trimmed();
    return celdas;
}

class GuiaDelCapturista : public CaminoPrincipal {
protected:
    // The pictures show the database that scripts/run opens in the status bar.
    GuiaDelCapturista() : CaminoPrincipal(qEnvironmentVariableIsEmpty("WEXA_CAPTURAS") ? QString() : QStringLiteral("wexa_demo")) {}

    // The company that scripts/run opens: the demo, discharged up to today.
    void empresaInicial() override { wexa::test::InstalarEmpresaDemo(t); }

    void SetUp() override
    {
        CaminoPrincipal::SetUp();
        RegistrarPantallasInformes();
        RegistrarPantallasAutoridad();
    }

    // A step of the guide: its number in the failures' trace, its picture when asked for.
    void foto(QWidget *w, const char *nombre) { capturar(w, QStringLiteral("guia-") + QString::fromLatin1(nombre)); }
};

} // namespace

TEST_F(GuiaDelCapturista, TheFirstDayFromTheMaterialToTheAnnex31File)
{
    const QDate hoy = QDate::currentDate();
    // The return a day ago, its goods imported five days before it; the structure from then.
    const QDate retorno = hoy.addDays(-1);
    const QDate importada = retorno.addDays(-5);
    const auto dma = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const QString pedimento = QStringLiteral("470-3210-6004001");
    const QString documento = QStringLiteral("470-3210-6104001");
    QTemporaryDir carpeta;

    // 1. WEXA opens on its start screen.
    {
        SCOPED_TRACE("Paso 1");
        auto *inicio = abrir<TfrmInicio>(QStringLiteral("Inicio"));
        ASSERT_NE(inicio, nullptr);
        foto(inicio, "01-inicio");
    }

    // 2. The material: "A. Catálogos" > "Materiales", "+", its row typed, the check mark, "Yes".
    {
        SCOPED_TRACE("Paso 2");
        material(QStringLiteral("TUBO-ACERO-1"), QStringLiteral("TUBO DE ACERO 1 PULGADA"), QStringLiteral("73063099"),
                 QStringLiteral("KG"));
        auto *catalogo = qobject_cast<TfrmCatalogoDACMateriales *>(sesion->principal().frmClient.data());
        ASSERT_NE(catalogo, nullptr);
        foto(catalogo, "02-materiales");
        ASSERT_EQ(e.filas(QStringLiteral("select trim(descripcion), trim(fraccion), trim(unidad) from material where clave = 'TUBO-ACERO-1'")),
                  QStringLiteral("TUBO DE ACERO 1 PULGADA|73063099|KG"));
    }

    // 3. The product and its bill of materials: "Productos", "+", its row, the check mark;
    // "Ver Estructura" under "Lista de Materiales"; in "Estructuras" a period from the import's
    // day ("+", "Inicio de Vigencia", the check mark) and a line ("+" of "Lista de Materiales":
    // "Material:", the three quantities, "Aceptar"); Esc closes it.
    {
        SCOPED_TRACE("Paso 3");
        auto *catalogo = abrir<TfrmCatProductos>(QStringLiteral("Productos"));
        ASSERT_NE(catalogo, nullptr);
        wexa::DataGrid *grid = catalogo->cxGrid1;
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Insert);
        const int nuevo = catalogo->qCatalogo.recNo();
        for (const auto &[titulo, texto] : {std::pair{"Fraccion arancelaria", "94032099"},
                                            std::pair{"Descripcion del producto", "RACK METALICO"},
                                            std::pair{"Clave de Identificacion", "RACK-100"},
                                            std::pair{"Unidad de Medida", "PZA"}})
            enCelda(grid, nuevo, columna(grid, QString::fromLatin1(titulo)), QString::fromLatin1(texto));
        usuario.responder(QStringLiteral("Yes"));
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Post);
        ASSERT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
        const int renglon = fila(grid, QStringLiteral("Clave de Identificacion"), QStringLiteral("RACK-100"));
        ASSERT_GE(renglon, 0);
        ConDialogo<Tfrmstruct>([&] { clicCelda(grid, renglon, columna(grid, QStringLiteral("Lista de Materiales"))); },
                               [&](Tfrmstruct *s) {
            EXPECT_EQ(s->windowTitle(), QStringLiteral("Estructuras"));
            pulsar(s->NavegadorPeriodos, DBNavigator::Insert);
            enCelda(s->GridPeriodos, s->qStruct.recNo(), columna(s->GridPeriodos, QStringLiteral("Inicio de Vigencia")),
                    dma(importada));
            pulsar(s->NavegadorPeriodos, DBNavigator::Post);
            ConDialogo<TfrmListaMaterial>([s] { pulsar(s->NavegadorLineas, DBNavigator::Insert); }, [&](TfrmListaMaterial *d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Material"));
                elegirDeLista(d->Material, QStringLiteral("TUBO-ACERO-1"));
                teclear(d->CantidadUtilizada, QStringLiteral("2.5"));
                teclear(d->CantidadMermada, QStringLiteral("0.1"));
                teclear(d->CantidadDesperdiciada, QStringLiteral("0.4"));
                pulsar(d->Aceptar);
            });
            EXPECT_EQ(s->GridLineas->model()->rowCount(), 1);
            foto(s, "03-estructura");
            QTest::keyClick(s, Qt::Key_Escape);
            if (s->isVisible()) {
                ADD_FAILURE() << "Esc no cerro Estructuras";
                s->close();
            }
        });
        EXPECT_EQ(grid->cellText(fila(grid, QStringLiteral("Clave de Identificacion"), QStringLiteral("RACK-100")),
                                 columna(grid, QStringLiteral("Tiene Boom?"))).trimmed(),
                  QStringLiteral("SI"));
        ASSERT_TRUE(usuario.tomar().isEmpty());
    }

    // 4. The import: "B. Módulos de aduanas" > "Importacion", "+", its header, "Salvar los Cambios".
    TfrmImportacion *imp = nullptr;
    {
        SCOPED_TRACE("Paso 4");
        imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
        ASSERT_NE(imp, nullptr);
        pulsar(imp->navEncabezado, DBNavigator::Insert);
        elegirDeLista(imp->cbAduana, QStringLiteral("470"));
        elegirDeLista(imp->cbClavePedimento, QStringLiteral("IN"));
        // The broker's patent, then Tab: the number starts with the office and the patent.
        patente(imp->lcPatente, QStringLiteral("3210"));
        EXPECT_EQ(imp->edNumero->text(), QStringLiteral("470-3210-"));
        completar(imp->edNumero, QStringLiteral("6004001"));
        EXPECT_EQ(imp->edNumero->text(), pedimento);
        teclear(imp->edTC, QStringLiteral("18.50"));
        teclear(caja<wexa::DBDateEdit>(imp, "Fecha"), dma(importada));
        elegirDeLista(imp->lcProveedor, QStringLiteral("PROV-001"));
        pulsar(boton(imp, QStringLiteral("Salvar los Cambios")));
        ASSERT_TRUE(usuario.tomar().isEmpty());
    }

    // 5. Its two lines: "+" of the lines' bar; in "Partidas" the material's code and "(F2)", the
    // quantity, "Valor Dolares" and its "=", "Fp iva" 21, the invoice, "Aceptar".
    {
        SCOPED_TRACE("Paso 5");
        const auto linea = [&](const QString &cantidad, const QString &dolares, const QString &factura, const char *partida) {
            ConDialogo<TDetailImport>([imp] { pulsar(imp->DBNavigator1, DBNavigator::Insert); }, [&](TDetailImport *d) {
                EXPECT_EQ(caja<wexa::DBEdit>(d, "partida")->text(), QString::fromLatin1(partida));
                clic(d->edClave);
                QTest::keyClicks(d->edClave, QStringLiteral("TUBO-ACERO-1"));
                pulsar(boton(d, QStringLiteral("(F2)")));
                EXPECT_EQ(caja<wexa::DBEdit>(d, "Descripcion")->text(), QStringLiteral("TUBO DE ACERO 1 PULGADA"));
                // The header's warehouse, which the company has.
                EXPECT_EQ(caja<wexa::DBLookupComboBox>(d, "ALMACENKEY")->currentText().trimmed(), QStringLiteral("GENERAL"));
                teclear(d->edCantidad, cantidad);
                teclear(d->edDolares, dolares);
                pulsar(d->btnDolares);
                teclear(caja<wexa::DBEdit>(d, "Fpiva"), QStringLiteral("21"));
                teclear(caja<wexa::DBEdit>(d, "Factura"), factura);
                teclear(caja<wexa::DBDateEdit>(d, "FechaFactura"), dma(importada));
                if (QString::fromLatin1(partida) == QLatin1String("1"))
                    foto(d, "05-partida");
                pulsar(d->Aceptar);
                if (d->isVisible()) {
                    ADD_FAILURE() << "la partida no se acepto: " << usuario.tomar().join(QLatin1Char('|')).toStdString();
                    pulsar(d->Cancelar);
                }
            });
            ASSERT_TRUE(usuario.tomar().isEmpty());
        };
        linea(QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("INV-A"), "1");
        linea(QStringLiteral("60"), QStringLiteral("300"), QStringLiteral("INV-B"), "2");
        foto(imp, "04-importacion");
        ASSERT_EQ(e.filas(QStringLiteral("select p.partida, p.cantidad, p.val_comercial, p.fpiva from partidas p"
                                         " join importaciones i on i.ipedimentokey = p.importacionlink"
                                         " where i.numero_ped = '470-3210-6004001' order by p.partida")),
                  QStringLiteral("1|100.0000|9250|21\n2|60.0000|5550|21"));
    }

    // 6. The return: "Exportacion, Retorno o Transferencias", "+", its header; on the tab
    // "Rectificaciones" "Descarga:" SI; "Salvar los Cambios"; its line through "+" of the lines.
    {
        SCOPED_TRACE("Paso 6");
        auto *f = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
        ASSERT_NE(f, nullptr);
        pulsar(f->navEncabezado, DBNavigator::Insert);
        EXPECT_EQ(f->pestanas->tabText(f->pestanas->currentIndex()), QStringLiteral("Montos"));
        elegirDeLista(f->cbTipoOperacion, QStringLiteral("Retorno"));
        elegirDeLista(f->cbAduana, QStringLiteral("470"));
        patente(f->lcAgente, QStringLiteral("3210"));
        EXPECT_EQ(QApplication::focusWidget(), f->cbClavePedimento);
        elegirDeLista(f->cbClavePedimento, QStringLiteral("RT"));
        EXPECT_EQ(f->edDocumento->text(), QStringLiteral("470-3210-"));
        completar(f->edDocumento, QStringLiteral("6104001"));
        teclear(f->edFecha, dma(retorno));
        elegirDeLista(f->lcCliente, QStringLiteral("CLI-001"));
        teclear(f->edTC, QStringLiteral("18.50"));
        // "Pais comprador" is the country the check names "Pais Destino".
        elegirDeLista(f->cbPais, QStringLiteral("USA"));
        pestana(f->pestanas, QStringLiteral("Rectificaciones"));
        elegirDeLista(caja<wexa::DBComboBox>(f, "Descarga"), QStringLiteral("SI"));
        foto(f, "06-retorno");
        pulsar(boton(f, QStringLiteral("Salvar los Cambios")));
        ASSERT_EQ(usuario.tomar(), QStringList());
        pestana(f->pestanas, QStringLiteral("Partidas"));
        ConDialogo<TDetailExport1>([f] { pulsar(f->DBNavigator1, DBNavigator::Insert); }, [&](TDetailExport1 *d) {
            EXPECT_EQ(caja<wexa::DBEdit>(d, "partida")->text(), QStringLiteral("1"));
            clic(d->edClave);
            QTest::keyClicks(d->edClave, QStringLiteral("RACK-100"));
            pulsar(boton(d, QStringLiteral("(F2)")));
            teclear(d->edCantidad, QStringLiteral("40"));
            teclear(d->edPesos, QStringLiteral("74000"));
            pulsar(d->btnPesos);
            teclear(caja<wexa::DBEdit>(d, "Factura"), QStringLiteral("F-2001"));
            pulsar(d->Aceptar);
            if (d->isVisible()) {
                ADD_FAILURE() << "la partida no se acepto: " << usuario.tomar().join(QLatin1Char('|')).toStdString();
                pulsar(d->Cancelar);
            }
        });
        ASSERT_TRUE(usuario.tomar().isEmpty());
        ASSERT_EQ(e.filas(QStringLiteral("select trim(s.tipo_operacion), trim(s.cve_pedimento), s.descarga, s.fecha::date, ps.partida,"
                                         " ps.clave, ps.cantidad from salidas s join psalidas ps on ps.salidalink = s.salidakey"
                                         " where s.documento = '470-3210-6104001'")),
                  QStringLiteral("Retorno|RT|SI|%1|1|RACK-100|40.0000").arg(retorno.toString(Qt::ISODate)));
    }

    // 7. The batch discharge: "Descargos", the tab "Por Estructura.", "Descarga todo lo no
    // bloqueado"; in "Descarga" "Hasta:" today, "Iniciar Descarga Todos"; "Status" and "Ver
    // Status" say "PROCESO FINALIZADO"; "Errores" and "Ver errores" list nothing.
    {
        SCOPED_TRACE("Paso 7");
        auto *descargas = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
        ASSERT_NE(descargas, nullptr);
        QString final;
        int errores = -1;
        usuario.otraVentana = [&](QDialog *d) {
            auto *lote = qobject_cast<TfrmDescargaTodos *>(d);
            if (!lote || !final.isEmpty())
                return false;
            EXPECT_EQ(lote->windowTitle(), QStringLiteral("Descarga"));
            teclear(lote->cxFechaDescarga, dma(hoy));
            pulsar(boton(lote, QStringLiteral("Iniciar Descarga Todos")));
            esperar([&] { return !lote->enCurso(); }, 120000);
            pestana(conPestana(lote, QStringLiteral("Status")), QStringLiteral("Status"));
            pulsar(boton(lote, QStringLiteral("Ver Status")));
            for (int r = 0; r < lote->GridStatus->model()->rowCount(); ++r)
                if (lote->GridStatus->cellText(r, 0) == QStringLiteral("ESTADO_DESCARGA_"))
                    final = lote->GridStatus->cellText(r, 1);
            foto(lote, "08-lote");
            pestana(conPestana(lote, QStringLiteral("Errores")), QStringLiteral("Errores"));
            pulsar(boton(lote, QStringLiteral("Ver errores")));
            errores = lote->GridErrores->model()->rowCount();
            QTest::keyClick(lote, Qt::Key_Escape);
            if (lote->isVisible())
                lote->close();
            return true;
        };
        pestana(conPestana(descargas, QStringLiteral("Por Estructura.")), QStringLiteral("Por Estructura."));
        foto(descargas, "07-descargos");
        pulsar(boton(descargas, QStringLiteral("Descarga todo lo no  bloqueado")));
        usuario.otraVentana = {};
        EXPECT_EQ(final, QStringLiteral("PROCESO FINALIZADO"));
        EXPECT_EQ(errores, 0);
        EXPECT_TRUE(usuario.tomar().isEmpty());
        // 120 kg of tube for 40 racks: the first line whole, 20 kg of the second.
        EXPECT_EQ(e.filas(QStringLiteral("select p.partida, p.saldo from partidas p join importaciones i"
                                         " on i.ipedimentokey = p.importacionlink where i.numero_ped = '470-3210-6004001'"
                                         " order by p.partida")),
                  QStringLiteral("1|0.0000\n2|40.0000"));
    }

    // 8. The reports. The return found with the search box ("Buscar") and its "Ver": "Imprimir
    // descarga" to a PDF, "Informe de descarga" ("Ver Informe", "Exportar") to a workbook; then
    // "Informes" > "Saldos": "Generar Reporte", "Enviar a hoja de calculo", "Imprimir".
    {
        SCOPED_TRACE("Paso 8");
        auto *f = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
        ASSERT_NE(f, nullptr);
        teclear(f->Edit971, documento);
        pulsar(boton(f, QStringLiteral("Buscar")));
        const int r = fila(f->gridBuscar, QStringLiteral("Documento"), documento);
        ASSERT_GE(r, 0);
        clicCelda(f->gridBuscar, r, 0);
        ASSERT_EQ(f->Table1->field(QStringLiteral("Documento")).asString().trimmed(), documento);

        const QString pdf = carpeta.filePath(QStringLiteral("descarga.pdf"));
        usuario.otraVentana = wexa::test::imprimirEnPdf(pdf);
        pulsar(boton(f, QStringLiteral("Imprimir descarga")));
        usuario.otraVentana = {};
        const QString impreso = wexa::test::paginasPdf(pdf).join(QLatin1Char('\n'));
        EXPECT_TRUE(impreso.contains(documento) && impreso.contains(pedimento) && impreso.contains(QStringLiteral("TUBO-ACERO-1")))
            << impreso.toStdString();

        const QString libroDescarga = carpeta.filePath(QStringLiteral("descarga.xlsx"));
        bool visto = false;
        usuario.otraVentana = [&](QDialog *d) {
            auto *informe = qobject_cast<wexa::TfrmInformeDescargos1 *>(d);
            if (!informe || visto)
                return false;
            visto = true;
            EXPECT_EQ(informe->Edit1->text(), documento);
            usuario.guardarComo(libroDescarga);
            // From the window's own loop, so that its save dialog is answered in turn.
            QTimer::singleShot(0, informe, [&, informe] {
                pulsar(boton(informe, QStringLiteral("Ver Informe")));
                EXPECT_GT(informe->cxGrid1->model()->rowCount(), 0);
                pulsar(boton(informe, QStringLiteral("Exportar")));
                QTest::keyClick(informe, Qt::Key_Escape);
                if (informe->isVisible())
                    informe->reject();
            });
            return true;
        };
        pulsar(boton(f, QStringLiteral("Informe de descarga")));
        usuario.otraVentana = {};
        ASSERT_TRUE(visto);
        EXPECT_TRUE(esperar([&] { return QFileInfo(libroDescarga).size() > 0; }));
        const QStringList descarga = celdasDeLibro(libroDescarga);
        EXPECT_TRUE(descarga.contains(pedimento) && descarga.contains(QStringLiteral("TUBO-ACERO-1")))
            << descarga.join(QLatin1Char('|')).toStdString();
        usuario.tomar();

        auto *saldos = abrir<TfrmInformeSaldos>(QStringLiteral("Saldos"));
        ASSERT_NE(saldos, nullptr);
        pulsar(boton(saldos, QStringLiteral("Generar Reporte")));
        ASSERT_TRUE(usuario.tomar().isEmpty());
        const int renglon = fila(saldos->cxGrid1, QStringLiteral("Documento"), pedimento);
        ASSERT_GE(renglon, 0);
        foto(saldos, "09-saldos");
        const QString libroSaldos = carpeta.filePath(QStringLiteral("saldos.xlsx"));
        usuario.guardarComo(libroSaldos);
        pulsar(boton(saldos, QStringLiteral("Enviar a hoja de calculo")));
        EXPECT_TRUE(esperar([&] { return QFileInfo(libroSaldos).size() > 0; }));
        const QStringList balance = celdasDeLibro(libroSaldos);
        EXPECT_TRUE(balance.contains(pedimento) && balance.contains(QStringLiteral("TUBO-ACERO-1")))
            << balance.join(QLatin1Char('|')).toStdString();
        const QString pdfSaldos = carpeta.filePath(QStringLiteral("saldos.pdf"));
        usuario.otraVentana = wexa::test::imprimirEnPdf(pdfSaldos);
        pulsar(boton(saldos, QStringLiteral("Imprimir")));
        usuario.otraVentana = {};
        EXPECT_TRUE(wexa::test::paginasPdf(pdfSaldos).join(QLatin1Char('\n')).contains(pedimento));
        usuario.tomar();
    }

    // 9. The Annex 31 file: "Informes Anexo 31" > "Informe de descargos": "Año:", "Clave:" the
    // return's month, "Destino Aduanero:" RT, the report's button; "Enviar a archivo de texto",
    // "Guardar" and the file's name.
    {
        SCOPED_TRACE("Paso 9");
        auto *f = abrir<TfrmInformeDescargosA31>(QStringLiteral("Informe de descargos"));
        ASSERT_NE(f, nullptr);
        teclear(f->edAnio, retorno.toString(QStringLiteral("yyyy")));
        elegirDeLista(f->cbPeriodo, retorno.toString(QStringLiteral("MM")) + QStringLiteral(" - "));
        elegirDeLista(f->cbDestino, QStringLiteral("RT"));
        EXPECT_EQ(f->botonGenerar->text(), QStringLiteral("Generar Informe"));
        pulsar(f->botonGenerar);
        // The return is not in the company's VUCEM records, and the demo's month may hold
        // documents that the file leaves out: both are told, neither stops the file.
        const QStringList avisos = usuario.tomar();
        ASSERT_TRUE(f->btnTexto->isEnabled()) << avisos.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(wexa::test::celdasBajo(f->faltantes.grid, QStringLiteral("Documento")).contains(documento));
        foto(f, "10-anexo31");
        const QString archivo = carpeta.filePath(QStringLiteral("descargos-a31"));
        bool escrito = false;
        usuario.otraVentana = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmTXTDescargosA31 *>(d);
            if (!w || escrito)
                return w != nullptr;
            escrito = true;
            foto(w, "11-archivo-a31");
            usuario.guardarComo(archivo);
            // Clicked from the writer's own loop, so that its save dialog is answered in turn.
            QTimer::singleShot(0, w, [w] {
                clic(boton(w, QStringLiteral("Guardar")));
                QTest::keyClick(w, Qt::Key_Escape);
                if (w->isVisible())
                    w->reject();
            });
            return true;
        };
        pulsar(boton(f, QStringLiteral("Enviar a archivo de texto")));
        usuario.otraVentana = {};
        ASSERT_TRUE(escrito);
        QFile txt(archivo + QStringLiteral(".txt"));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        const QByteArray contenido = txt.readAll();
        // The month's header, the tube's fraction with what the return took of it, and the return
        // itself. The 104 kg incorporated and shrunk came 86.6666 kg from the first line and
        // 17.3334 kg from the second, at 92.50 a kg: 8,016.66 and 1,603.33, each cut to cents.
        EXPECT_TRUE(contenido.startsWith("02|RT|" + retorno.toString(QStringLiteral("yyyy|MM")).toLatin1()))
            << contenido.constData();
        EXPECT_TRUE(contenido.contains("03|73063099|9619.99|N\r\n")) << contenido.constData();
        EXPECT_TRUE(contenido.contains("04|3210|6104001|470\r\n")) << contenido.constData();
        EXPECT_TRUE(usuario.tomar().isEmpty());
    }
}
