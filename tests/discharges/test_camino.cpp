// The main road on a fresh company on a 1366 x 768 screen, only through key presses and clicks
// on controls first seen visible and inside the screen, each screen opened from its side-bar
// entry: a material of the catalogue, an import declaration with two lines (one of a material
// added from the line dialog, one of the catalogue's picked from its list and read again with
// F2), a product with its bill of materials, an export of the product with its line, the batch
// discharge from its dialog, then what the discharge left: the export's discharges naming the
// import line, printed to PDF through the preview and the print dialog, the lines' balances, the
// analysis and its workbook, and the start screen's count of declarations about to expire.
// Dates are typed with and without separators; an impossible one is refused with its message.
#include "tests/discharges/camino.h"

using namespace camino;

TEST_F(CaminoPrincipal, FromTheFirstMaterialToTheDischargeOfItsExport)
{
    // Dated from today: the goods entered 17 months ago stay 18, so they expire within two months.
    const QDate hoy = QDate::currentDate();
    const QDate importada = hoy.addMonths(-17);
    const QDate exportada = hoy.addMonths(-1);
    const QString numero = QStringLiteral("240-3456-4000001");
    const QString documento = QStringLiteral("240-3456-5000001");
    const auto dma = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };

    // A material of the catalogue, before any declaration names it.
    material(QStringLiteral("SOLERA-6MM"), QStringLiteral("SOLERA DE ACERO 6MM"), QStringLiteral("72085101"),
             QStringLiteral("KG"));

    // The import declaration from the side bar: its header ...
    TfrmImportacion *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    pulsar(imp->navEncabezado, wexa::DBNavigator::Insert);
    elegirDeLista(imp->lcPatente, QStringLiteral("3456"));
    elegirDeLista(imp->cbAduana, QStringLiteral("240"));
    elegirDeLista(imp->lcProveedor, QStringLiteral("PROV-1"));
    elegirDeLista(imp->cbClavePedimento, QStringLiteral("IN"));
    teclear(imp->edNumero, numero);
    teclear(imp->edTC, QStringLiteral("18.25"));
    // An impossible date is refused with its message; the right one is then taken.
    auto *fecha = imp->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"));
    teclear(fecha, QStringLiteral("31/02/2026"));
    const QStringList refusal = usuario.tomar();
    ASSERT_EQ(refusal.size(), 1) << refusal.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(refusal.first(), QStringLiteral("'31/02/2026' no es un valor valido para el campo Fecha de pago"));
    teclear(fecha, dma(importada));
    EXPECT_EQ(fecha->date(), importada);
    pulsar(imp->BitBtn1);
    ASSERT_TRUE(usuario.tomar().isEmpty());

    // ... and its two lines through the line dialog: the first of a material added from it, the
    // second of the catalogue's, picked from its list.
    const auto boton = [](QWidget *d, const QString &texto) {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        ADD_FAILURE() << "sin boton " << texto.toStdString();
        return static_cast<QPushButton *>(nullptr);
    };
    const auto linea = [&](const std::function<void(TDetailImport *)> &articulo, const QString &cantidad,
                           const QString &dolares, const QString &fechaFactura, const QString &factura) {
        ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
            articulo(d);
            teclear(d->edCantidad, cantidad);
            teclear(d->edDolares, dolares);
            pulsar(d->btnDolares);
            teclear(d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura")), fechaFactura);
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), factura);
            capturar(d, QStringLiteral("camino-partida-") + factura);
            pulsar(d->Aceptar);
            if (d->isVisible()) {
                ADD_FAILURE() << "la partida no se acepto: " << usuario.textos().join(QLatin1Char('|')).toStdString();
                pulsar(d->Cancelar);
            }
        });
        ASSERT_TRUE(usuario.tomar().isEmpty());
    };
    const auto nuevoArticulo = [&](const QString &clave, const QString &nombre) {
        return [&, clave, nombre](TDetailImport *d) {
            ConDialogo<TAltaArticulo>([&] { pulsar(boton(d, QStringLiteral("Nuevo Articulo"))); }, [&](TAltaArticulo *alta) {
                teclear(alta->cxDBTextEdit1, clave);
                teclear(alta->cxDBTextEdit2, nombre);
                teclear(alta->cxDBTextEdit3, QStringLiteral("72085101"));
                elegirDeLista(alta->RxDBComboBox2, QStringLiteral("KG"));
                elegirDeLista(alta->BFC_DBComboBox2, QStringLiteral("KG"));
                pulsar(alta->Aceptar);
            });
        };
    };
    // The catalogue's material: its code typed into the list's "Localizar:", its row clicked,
    // Enter. Typing its code again empties the description; F2 reads it back.
    const auto delCatalogo = [&](const QString &clave, const QString &nombre) {
        return [&, clave, nombre](TDetailImport *d) {
            auto *descripcion = d->findChild<wexa::DBEdit *>(QStringLiteral("Descripcion"));
            ASSERT_NE(descripcion, nullptr);
            ConDialogo<TRawMaterials>([&] { pulsar(boton(d, QStringLiteral("Buscar Articulo"))); }, [&](TRawMaterials *m) {
                clic(m->Localizar->lineEdit());
                QTest::keyClicks(m->Localizar->lineEdit(), clave.left(4));
                QTest::keyClick(m->Localizar->lineEdit(), Qt::Key_Return);
                ASSERT_TRUE(m->isVisible()) << "Enter en Localizar: cerro la lista";
                const int renglon = fila(m->cxGrid1, QStringLiteral("Clave"), clave);
                ASSERT_EQ(m->Query1.recNo(), renglon);
                capturar(m, QStringLiteral("camino-materiales-lista"));
                clicFila(m->cxGrid1, renglon);
                QTest::keyClick(m->cxGrid1->tableView(), Qt::Key_Return);
                if (m->isVisible()) {
                    ADD_FAILURE() << "Enter no eligio el material";
                    pulsar(m->Aceptar);
                }
            });
            EXPECT_EQ(d->edClave->text(), clave);
            EXPECT_EQ(descripcion->text(), nombre);
            clic(d->edClave);
            QTest::keyClick(d->edClave, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->edClave, clave);
            EXPECT_EQ(descripcion->text(), QString());
            QTest::keyClick(d->edClave, Qt::Key_F2);
            EXPECT_EQ(descripcion->text(), nombre);
        };
    };
    // Invoice dates typed without separators and with them.
    linea(nuevoArticulo(QStringLiteral("LAMINA-3MM"), QStringLiteral("LAMINA DE ACERO 3MM")), QStringLiteral("100"),
          QStringLiteral("250"), QStringLiteral("15112026"), QStringLiteral("INV-2201"));
    linea(delCatalogo(QStringLiteral("SOLERA-6MM"), QStringLiteral("SOLERA DE ACERO 6MM")), QStringLiteral("50"),
          QStringLiteral("125"), QStringLiteral("15/11/2026"), QStringLiteral("INV-2202"));
    capturar(imp, QStringLiteral("camino-importacion"));
    ASSERT_EQ(e.filas(QStringLiteral("select trim(i.numero_ped), i.fecha::date, p.clave, p.cantidad, p.saldo, p.fechafactura::date"
                                     " from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                                     " order by p.factura")),
              QStringLiteral("%1|%2|LAMINA-3MM|100.0000|100.0000|2026-11-15\n%1|%2|SOLERA-6MM|50.0000|50.0000|2026-11-15")
                  .arg(numero, importada.toString(Qt::ISODate)));
    const QStringList partidas = e.filas(QStringLiteral("select partidakey from partidas order by factura")).split(QLatin1Char('\n'));
    ASSERT_EQ(partidas.size(), 2);

    // Its goods expire within two months: the start screen counts the declaration.
    EXPECT_EQ(porVencer(), 1);

    // The product with its bill of materials (per piece 2 kg incorporated, 0.1 shrinkage, 0.4
    // waste) from the day of the import, and an export of 40 pieces: 100 kg, the whole first line.
    producto(QStringLiteral("ESTRUCTURA-100"), QStringLiteral("ESTRUCTURA METALICA"), QStringLiteral("73089099"), importada,
             QStringLiteral("LAMINA-3MM"), QStringLiteral("2"), QStringLiteral("0.1"), QStringLiteral("0.4"));
    ASSERT_TRUE(usuario.tomar().isEmpty());
    exportacion(documento, exportada, QStringLiteral("ESTRUCTURA-100"), QStringLiteral("40"), QStringLiteral("20000"));
    ASSERT_EQ(e.filas(QStringLiteral("select trim(s.documento), s.descarga, s.fecha::date, ps.clave, ps.cantidad,"
                                     " ps.val_dolares from salidas s join psalidas ps on ps.salidalink = s.salidakey")),
              QStringLiteral("%1|SI|%2|ESTRUCTURA-100|40.0000|1000.0000").arg(documento, exportada.toString(Qt::ISODate)));

    // The batch discharge from its dialog, opened on the manual discharge screen.
    TfrmDescargas *descargas = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
    ASSERT_NE(descargas, nullptr);
    QString final;
    usuario.otraVentana = [&](QDialog *d) {
        auto *lote = qobject_cast<TfrmDescargaTodos *>(d);
        if (!lote || !lote->IniciarDescarga->isEnabled() || !final.isEmpty())
            return false;
        teclear(lote->cxFechaDescarga, dma(hoy));
        pulsar(lote->IniciarDescarga);
        esperar([&] { return !lote->enCurso(); });
        pestana(lote->Paginas, QStringLiteral("Status"));
        pulsar(lote->VerStatus);
        for (int r = 0; r < lote->GridStatus->model()->rowCount(); ++r)
            if (lote->GridStatus->cellText(r, 0) == QStringLiteral("ESTADO_DESCARGA_"))
                final = lote->GridStatus->cellText(r, 1);
        capturar(lote, QStringLiteral("camino-lote"));
        pestana(lote->Paginas, QStringLiteral("Errores"));
        pulsar(lote->VerErrores);
        EXPECT_EQ(lote->GridErrores->model()->rowCount(), 0);
        lote->close();
        return true;
    };
    // Its button is on the tab "Por Estructura.", clicked first.
    pestana(descargas->Paginas, QStringLiteral("Por Estructura."));
    pulsar(descargas->DescargaTodo);
    usuario.otraVentana = {};
    EXPECT_EQ(final, QStringLiteral("PROCESO FINALIZADO"));
    EXPECT_TRUE(usuario.tomar().isEmpty());

    // The export's discharges name the import line of its material with what each part took.
    elegirDeLista(descargas->cbSalidas, documento);
    pulsar(descargas->Buscar);
    clicFila(descargas->GridPsalidas, 0);
    ASSERT_EQ(descargas->GridDescargas->model()->rowCount(), 1);
    capturar(descargas, QStringLiteral("camino-descargas"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Doc. Importacion")), numero);
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Clave Art. Importacion")), QStringLiteral("LAMINA-3MM"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Cantidad utilizada")), QStringLiteral("80.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select pentradalink, cantutil, merma, desperdicio from descarga")),
              QStringLiteral("%1|80.0000|4.0000|16.0000").arg(partidas.at(0)));

    // The discharge of the document printed from "Imprimir descarga" as the user prints it to a
    // PDF file: its preview's print button, in the print dialog the printer "Print to File (PDF)"
    // and the file's name, then its print button.
    QTemporaryDir pdfs;
    const QString pdf = QDir(pdfs.path()).filePath(QStringLiteral("descarga.pdf"));
    bool vista = false;
    bool dialogo = false;
    usuario.otraVentana = [&](QDialog *d) {
        if (auto *previa = qobject_cast<QPrintPreviewDialog *>(d); previa && !vista) {
            vista = true;
            capturar(previa, QStringLiteral("camino-vista-previa"));
            // Large enough to read, inside the screen.
            const QRect area = QApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(area.contains(previa->frameGeometry()));
            EXPECT_GE(previa->height(), area.height() * 3 / 4);
            QAbstractButton *imprimir = nullptr;
            for (QToolButton *b : previa->findChildren<QToolButton *>())
                if (b->defaultAction() && b->defaultAction()->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                    imprimir = b;
            EXPECT_NE(imprimir, nullptr);
            // Clicked from a timer of its own: the print dialog it opens is answered meanwhile.
            if (imprimir)
                QTimer::singleShot(0, previa, [imprimir] { clic(imprimir); });
            else
                previa->reject();
            return true;
        }
        if (auto *impresion = qobject_cast<QPrintDialog *>(d); impresion && !dialogo) {
            dialogo = true;
            auto *impresoras = impresion->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *archivo = impresion->findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *botones = impresion->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
            EXPECT_TRUE(impresoras && archivo && botones);
            if (!impresoras || !archivo || !botones) {
                impresion->reject();
                return true;
            }
            elegirDeLista(impresoras, QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
            teclear(archivo, pdf);
            capturar(impresion, QStringLiteral("camino-impresion"));
            pulsar(botones->button(QDialogButtonBox::Ok));
            return true;
        }
        return false;
    };
    pulsar(descargas->ImprimirDescarga);
    usuario.otraVentana = {};
    EXPECT_TRUE(vista && dialogo);
    QFile archivoPdf(pdf);
    ASSERT_TRUE(archivoPdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivoPdf.read(5), QByteArray("%PDF-"));
    QProcess lector;
    lector.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(lector.waitForFinished(30000));
    const QString impreso = QString::fromUtf8(lector.readAllStandardOutput());
    EXPECT_TRUE(impreso.contains(documento) && impreso.contains(numero) && impreso.contains(QStringLiteral("LAMINA-3MM")))
        << impreso.toStdString();
    EXPECT_TRUE(usuario.tomar().isEmpty());

    // The analysis of the last discharge finds nothing missing.
    auto *analisis = abrir<TfrmTrazoCompleto>(QStringLiteral("Analisis Descarga"));
    ASSERT_NE(analisis, nullptr);
    pulsar(analisis->botonGenerar);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
    capturar(analisis, QStringLiteral("camino-analisis"));
    ASSERT_EQ(analisis->qInforme.recordCount(), 1);
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("Clave_Descargado")).asString(), QStringLiteral("LAMINA-3MM"));
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("descargo")).asFloat(), 100.0);
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("falto")).asFloat(), 0.0);
    // ... and goes to a workbook from its "Exportar", named in the save dialog.
    QTemporaryDir carpeta;
    const QString libro = carpeta.filePath(QStringLiteral("analisis.xlsx"));
    usuario.guardarComo(libro);
    pulsar(analisis->Exportar);
    EXPECT_TRUE(esperar([&] { return QFileInfo(libro).size() > 0; }));
    // The workbook as another program reads it: the company's name above the analysed material.
    QStringList celdas;
    for (const QJsonValue &f : wexa::test::LeerConOpenpyxl(libro, 40).value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                   .value(QStringLiteral("primeras")).toArray())
        for (const QJsonValue &c : f.toArray())
            celdas << c.toVariant().toString().trimmed();
    const qsizetype empresa = celdas.indexOf(QStringLiteral("MAQUILADORA DEL NORTE"));
    EXPECT_GE(empresa, 0) << celdas.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(celdas.indexOf(QStringLiteral("LAMINA-3MM")), empresa) << celdas.join(QLatin1Char('|')).toStdString();
    usuario.tomar();

    // The first line's balance is lower by exactly that; the second still expires.
    EXPECT_EQ(e.filas(QStringLiteral("select saldo from partidas order by factura")), QStringLiteral("0.0000\n50.0000"));
    EXPECT_EQ(porVencer(), 1);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}
