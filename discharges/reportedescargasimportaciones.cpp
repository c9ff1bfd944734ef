#include "discharges/reportedescargasimportaciones.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/export/exportargrid.h"
#include "app/widgets/datagrid.h"
#include "schema/textossql.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace wexa {

const TextosPantalla TReporteDescargasImportaciones::Sql{{
    .unidad = QStringLiteral("ReporteDescargasImportaciones"),
    .clase = QStringLiteral("TReporteDescargasImportaciones"),
    .titulo = QStringLiteral("Reporte Descargas Importaciones"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("HISTORIADESCARGASP"), QStringLiteral("call dbo.historiadescargasp(:documento)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select * from historiadescarga where sesion = pg_backend_pid() order by historiadescargakey")},
    }}};

TReporteDescargasImportaciones::TReporteDescargasImportaciones(const EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("ReporteDescargasImportaciones"));
    setWindowTitle(QStringLiteral("Reporte Descargas Importaciones"));
    resize(1100, 600);
    auto *marco = new QVBoxLayout(contenido());
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Pedimento:"), contenido()));
    Edit1 = new QLineEdit(contenido());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(200);
    barra->addWidget(Edit1);
    btnVerInforme = new QPushButton(QStringLiteral("Ver Informe"), contenido());
    btnExportar = new QPushButton(QStringLiteral("Exportar"), contenido());
    barra->addWidget(btnVerInforme);
    barra->addWidget(btnExportar);
    barra->addStretch();
    marco->addLayout(barra);

    qInforme = new Dataset(&conexion(), this);
    qInforme->setObjectName(QStringLiteral("qInforme"));
    qInforme->setSql(Sql[QStringLiteral("qInforme")]);
    dsInforme_ = new DataSource(qInforme, this);
    cxGrid1 = new DataGrid(contenido());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(dsInforme_);
    cxGrid1->setReadOnly(true);
    cxGrid1->setFilterRowVisible(true);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setEmptyText(QStringLiteral("<No hay datos que mostrar>"));
    QList<GridColumn> columnas;
    auto col = [&](const char *campo, const char *titulo = nullptr, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), titulo ? QString::fromUtf8(titulo) : QString::fromLatin1(campo)};
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        columnas << c;
    };
    col("TipoColumna");
    columnas.last().width = 190;
    col("PedimentoEntrada");
    col("FechaEntrada", nullptr, "dd/mm/yyyy");
    col("ClavePedimentoEntrada");
    col("Partida");
    col("fraccion");
    col("NoParte");
    col("PaisOrigenImportacion");
    col("ValorComercialImportacion");
    col("ValorAduanalImportacion");
    col("Descripcion");
    col("Cantidad");
    col("Unidad");
    col("saldo");
    col("origen");
    col("Incorporado");
    col("INCORPORADOT", "Incorporado en UMT");
    col("UMT");
    col("Desperdiciado");
    col("Mermado");
    col("NumeroPedimento");
    col("FechaSalida", nullptr, "dd/mm/yyyy");
    col("TipoOperacion");
    col("ClavePedimentoExpo", "ClavePedimentoExportación");
    col("PartidaExportacion");
    col("FraccionExportacion");
    col("CodigoSalida");
    col("descripcionsalida", "Descripcion Salida");
    col("CantidadExportada");
    col("ValorComercialExportacion");
    col("PaisDestinoExportacion");
    col("Factura");
    col("FechaFactura", nullptr, "dd/mm/yyyy");
    col("PedimentoES");
    col("ClavePedimentoES");
    col("NumeroParteES");
    col("componente", "Componente");
    col("mes", "Mes");
    col("anio", "Año");
    col("lote", "Lote");
    col("fechaES", "Fecha ES");
    cxGrid1->setColumns(columnas);
    // Its many columns scroll; they do not widen the dialog.
    cxGrid1->setMinimumSize(400, 200);
    cxGrid1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    marco->addWidget(cxGrid1, 1);

    alPulsar(btnVerInforme, [this] { verInforme(); });
    alPulsar(btnExportar, [this] {
        QString archivo = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar"), QString(),
                                                       QStringLiteral("Libro de Excel (*.xlsx)"));
        if (archivo.isEmpty())
            return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(exportar(archivo)));
    });
}

void TReporteDescargasImportaciones::verInforme()
{
    execParams(conexion().db(), parseSql(Sql[QStringLiteral("HISTORIADESCARGASP")]).dollarText, {Edit1->text()});
    qInforme->close();
    qInforme->open();
}

QString TReporteDescargasImportaciones::exportar(const QString &archivo)
{
    return ExportarGridExcel(archivo, cxGrid1, true, true, false, QStringLiteral("xlsx"));
}

} // namespace wexa
