/*
 * Lets the user type a document number, run a history procedure for it and see or export the
 * resulting rows. The derived dialog supplies the SQL texts and the columns, while the constructor
 * here builds the controls and connects query, data source and grid. Opening the dialog runs
 * nothing: rows arrive only through verInforme(), and exportar() writes what the grid then holds.
 */
#include "discharges/dialogohistoria.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"
#include "app/widgets/rejillas.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace wexa {

// Field names are read as Latin-1 but captions as UTF-8, so a caption may carry accents. Without a
// format the column keeps its default display.
GridColumn DialogoHistoria::columna(const char *campo, const char *titulo, const char *formato)
{
    GridColumn c{QString::fromLatin1(campo), titulo ? QString::fromUtf8(titulo) : QString::fromLatin1(campo)};
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

// The texts are kept by reference and read again at each run, so `sql` must outlive the dialog; a
// static object does.
DialogoHistoria::DialogoHistoria(const EntornoPantalla &entorno, const TextosPantalla &sql, const QString &nombre,
                                 const QString &titulo, const QList<GridColumn> &columnas, QWidget *owner)
    : Pantalla(entorno, owner), sql_(sql)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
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
    qInforme->setSql(sql_[QStringLiteral("qInforme")]);
    dsInforme_ = new DataSource(qInforme, this);
    cxGrid1 = Rejilla(contenido(), QStringLiteral("cxGrid1"), dsInforme_, columnas, {.pie = true, .filtros = true});
    // Its many columns scroll; they do not widen the dialog.
    cxGrid1->setMinimumSize(400, 200);
    // Ignored makes the layout disregard the grid's preferred width, leaving the 400 pixels above
    // as its lower limit.
    cxGrid1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    marco->addWidget(cxGrid1, 1);

    alPulsar(btnVerInforme, [this] { verInforme(); });
    alPulsar(btnExportar, [this] {
        QString archivo = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar"), QString(),
                                                       QStringLiteral("Libro de Excel (*.xlsx)"));
        // A cancelled file dialog returns an empty name, and then nothing is written or opened.
        if (archivo.isEmpty())
            return;
        // Opens the name exportar() answers, which need not be the one typed.
        QDesktopServices::openUrl(QUrl::fromLocalFile(exportar(archivo)));
    });
}

void DialogoHistoria::verInforme()
{
    // The named parameter becomes a numbered one, so the values go by position: the edit's text is
    // the first and only one. The procedure runs before the query is reopened, so that the grid
    // shows the rows of this run.
    execParams(conexion().db(), parseSql(sql_[QStringLiteral("historia")]).dollarText, {Edit1->text()});
    qInforme->close();
    qInforme->open();
}

QString DialogoHistoria::exportar(const QString &archivo)
{
    return ExportarGridExcel(archivo, cxGrid1, true, true, false, QStringLiteral("xlsx"));
}

} // namespace wexa
