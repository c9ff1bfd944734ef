#include "app/export/exportargrid.h"

#include "app/data/dataset.h"
#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/export/exportarconsulta.h"
#include "app/export/formularios.h"
#include "app/export/libroexcel.h"
#include "app/widgets/datagrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QUrl>

#include <algorithm>

namespace wexa {

namespace {

constexpr qint64 MaxFilasVista = 1000000;

// What values a grid's export takes: the cells' texts (booleans as values), numbers and dates
// as values under the sheet's number format that shows them as the cells do and the rest as
// the cells' texts, or every value as it is.
enum class ValoresGrid { Textos, Hoja, Propios };

// The rows of a grid as an export source: its columns over the records of its dataset, or of
// the grid's own selection.
class FuenteGrid : public FuenteFilas {
public:
    struct Columna {
        QString titulo;
        Field *campo;        // of the grid's dataset: type and formats
        int indice;          // in the source's dataset
        QString formato;     // the column's own display format
    };

    FuenteGrid(FuenteDataset &filas, QList<Columna> columnas, ValoresGrid valores, const std::function<void(qint64)> &manejador)
        : filas_(filas), columnas_(std::move(columnas)), valores_(valores), manejador_(manejador)
    {
    }

    bool activa() const override { return true; }

    QList<ColumnaExportacion> columnas() const override
    {
        QList<ColumnaExportacion> r;
        for (const Columna &c : columnas_) {
            ColumnaExportacion e;
            e.titulo = c.titulo;
            if (c.campo->type() == FieldType::LargeInt)
                e.tipo = TipoColumnaExportacion::Entero64;
            else if (c.campo->type() == FieldType::Blob)
                e.tipo = TipoColumnaExportacion::Blob;
            e.formato = FormatoDeCampo(c.campo->type(), c.formato.isEmpty() ? c.campo->displayFormat() : c.formato,
                                       c.campo->scale());
            r << e;
        }
        return r;
    }

    bool siguiente() override
    {
        const bool hay = filas_.siguiente();
        if (hay)
            ++leidas_;
        if (manejador_ && (!hay || leidas_ % 10000 == 0))
            manejador_(leidas_);
        return hay;
    }

    QVariant valor(int k) const override
    {
        const Columna &c = columnas_.at(k);
        QVariant v = filas_.valor(c.indice);
        if (propio(c) || v.isNull())
            return v;
        // What the cell shows, through the column's format when it has one.
        if (c.formato.isEmpty())
            return c.campo->format(v);
        const QString propio = c.campo->displayFormat();
        c.campo->setDisplayFormat(c.formato);
        const QString texto = c.campo->format(v);
        c.campo->setDisplayFormat(propio);
        return texto;
    }

    bool textoServidor(int k, ServerText &texto) const override
    {
        const Columna &c = columnas_.at(k);
        return propio(c) && filas_.textoServidor(c.indice, texto);
    }

private:
    bool propio(const Columna &c) const
    {
        return valores_ == ValoresGrid::Propios || c.campo->type() == FieldType::Boolean
               || (valores_ == ValoresGrid::Hoja && (c.campo->isNumber() || c.campo->isDateTime()));
    }

    FuenteDataset &filas_;
    QList<Columna> columnas_;
    ValoresGrid valores_;
    const std::function<void(qint64)> &manejador_;
    qint64 leidas_ = 0;
};

// The rows of what the grid shows, handed to `escribir` with the company header: the body of
// both grid exports.
void exportarVista(DataGrid *grid, bool todosLosRegistros, ValoresGrid valores, const std::function<void(qint64)> &manejador,
                   const std::function<void(FuenteFilas &, const QStringList &)> &escribir)
{
    if (!grid)
        throw Error(QStringLiteral("No hay una tabla para exportar."));
    Dataset *ds = grid->dataset();
    if (!ds || !ds->isActive())
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));

    // The header, the count, and only then the stream, which holds the connection.
    const QStringList encabezado = EncabezadoReporte(grid);
    FuenteDataset filas(*ds);
    const qint64 registros = filas.cuenta();
    if (registros > MaxFilasVista) {
        if (ds->fetchBlock() > 0 || !todosLosRegistros || manejador)
            throw Error(QStringLiteral("Para esta vista utilice Exportar consulta completa."));
        if (!grid->groupField().isEmpty())
            throw Error(QStringLiteral("Quite la agrupacion o utilice Exportar consulta completa para dividir por hojas."));
    }
    if (!todosLosRegistros && !ds->isForwardOnly()) {
        QList<int> elegidas;
        if (QItemSelectionModel *sm = grid->tableView()->selectionModel()) {
            for (const QModelIndex &i : sm->selectedRows())
                elegidas << i.row();
            if (elegidas.isEmpty())
                for (const QModelIndex &i : sm->selectedIndexes())
                    if (!elegidas.contains(i.row()))
                        elegidas << i.row();
        }
        if (elegidas.isEmpty() && ds->recNo() >= 0)
            elegidas << ds->recNo();
        std::sort(elegidas.begin(), elegidas.end());
        filas.soloFilas(elegidas);
    }

    // Model column k is the k-th visible grid column (every visible field without columns).
    QList<const GridColumn *> deModelo;
    for (const GridColumn &c : grid->columns())
        if (c.visible)
            deModelo << &c;
    DatasetModel *modelo = grid->model();
    QHeaderView *cabecera = grid->tableView()->horizontalHeader();
    QList<FuenteGrid::Columna> columnas;
    for (int visual = 0; visual < modelo->columnCount(); ++visual) {
        const int k = cabecera->logicalIndex(visual);
        if (k < 0 || cabecera->isSectionHidden(k))
            continue;
        const GridColumn *gc = k < deModelo.size() ? deModelo.at(k) : nullptr;
        if (gc && gc->kind == GridColumn::Kind::Button)
            continue;
        Field *f = modelo->fieldAt(k);
        if (!f)
            continue;
        // The records' own field of that name: calculated and lookup ones are there too.
        const Field &enFilas = filas.campos().field(f->name());
        columnas << FuenteGrid::Columna{modelo->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString(), f,
                                        enFilas.index(), gc ? gc->displayFormat : QString()};
    }
    FuenteGrid fuente(filas, columnas, valores, manejador);
    escribir(fuente, encabezado);
}

// A value of the text export: between double quotes, an inner quote doubled.
QByteArray entreComillas(const QVariant &v)
{
    QString t = v.isNull() ? QString() : v.toString();
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + t.toUtf8() + '"';
}

std::function<void(const QString &)> &abridor()
{
    static std::function<void(const QString &)> a;
    return a;
}

} // namespace

QString ExportarGridExcel(const QString &archivo, DataGrid *grid, bool /*expandir*/, bool todosLosRegistros,
                          bool formatoNativo, const QString & /*extension*/, const std::function<void(qint64)> &manejador)
{
    const QString destino = TWexaLibroExcel::ConExtensionXlsx(archivo);
    exportarVista(grid, todosLosRegistros, formatoNativo ? ValoresGrid::Propios : ValoresGrid::Hoja, manejador,
                  [&](FuenteFilas &fuente, const QStringList &encabezado) { ExportarConsultaExcel(fuente, destino, encabezado); });
    return destino;
}

QString ExportarGridTexto(const QString &archivo, DataGrid *grid)
{
    const QFileInfo elegido(archivo);
    const QString destino = elegido.dir().filePath(elegido.completeBaseName() + QStringLiteral(".txt"));
    exportarVista(grid, true, ValoresGrid::Textos, {}, [&](FuenteFilas &fuente, const QStringList &) {
        // Written beside the target and put in its place once complete.
        ArchivoSeguro f(destino);
        const QList<ColumnaExportacion> columnas = fuente.columnas();
        QByteArray linea;
        for (int c = 0; c < columnas.size(); ++c)
            linea += (c ? "," : "") + entreComillas(columnas.at(c).titulo);
        f.escribir(linea + "\r\n");
        while (fuente.siguiente()) {
            linea.clear();
            for (int c = 0; c < columnas.size(); ++c)
                linea += (c ? "," : "") + entreComillas(fuente.valor(c));
            f.escribir(linea + "\r\n");
        }
        f.confirmar();
    });
    return destino;
}

void AbrirConShell(const QString &archivo)
{
    if (abridor())
        abridor()(archivo);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
}

void setAbrirConShell(std::function<void(const QString &)> abrir)
{
    abridor() = std::move(abrir);
}

bool ExportarGridConDialogo(QFileDialog *dialogo, DataGrid *grid, bool texto)
{
    if (!dialogo || dialogo->exec() != QDialog::Accepted || dialogo->selectedFiles().isEmpty())
        return false;
    QString archivo = dialogo->selectedFiles().constFirst();
    if (!texto) {
        archivo = TWexaLibroExcel::ConExtensionXlsx(archivo);
        dialogo->selectFile(archivo);
    }
    const QString escrito = texto ? ExportarGridTexto(archivo, grid) : ExportarGridExcel(archivo, grid);
    AbrirConShell(escrito);
    return true;
}

QString ExportarGridConDialogo(DataGrid *grid, QWidget *parent)
{
    const QString elegido = QFileDialog::getSaveFileName(parent, QStringLiteral("Guardar como"), QString(),
                                                         QStringLiteral("Libro de Excel (*.xlsx)"));
    if (elegido.isEmpty())
        return {};
    const QString archivo = ExportarGridExcel(elegido, grid);
    AbrirConShell(archivo);
    return archivo;
}

bool ExportarVistaConsulta(QFileDialog *dialogo, DataGrid *grid)
{
    if (!grid)
        throw Error(QStringLiteral("No hay una vista para exportar."));
    Dataset *ds = grid->dataset();
    if (!ds)
        throw Error(QStringLiteral("No hay una consulta asociada a esta vista."));
    return ExportarConsultaCompleta(dialogo, ds->objectName());
}

} // namespace wexa
