#include "app/export/exportarconsulta.h"

#include "app/data/dataset.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/rowreader.h"
#include "app/export/libroexcel.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <vector>

namespace wexa {

FuenteConsulta::FuenteConsulta(QSqlQuery &consulta, QStringList titulos)
    : consulta_(consulta), titulos_(std::move(titulos))
{
}

bool FuenteConsulta::activa() const
{
    return consulta_.isActive() && consulta_.isSelect();
}

QList<ColumnaExportacion> FuenteConsulta::columnas() const
{
    const QSqlRecord r = consulta_.record();
    QList<ColumnaExportacion> cols;
    for (int i = 0; i < r.count(); ++i) {
        ColumnaExportacion c;
        c.titulo = i < titulos_.size() && !titulos_.at(i).isEmpty() ? titulos_.at(i) : r.fieldName(i);
        switch (r.field(i).metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            c.tipo = TipoColumnaExportacion::Entero64;
            break;
        case QMetaType::QByteArray:
            c.tipo = TipoColumnaExportacion::Blob;
            break;
        default:
            break;
        }
        cols << c;
    }
    return cols;
}

bool FuenteConsulta::siguiente()
{
    if (consulta_.next())
        return true;
    // A result that breaks off must not pass for a complete one.
    if (consulta_.lastError().isValid())
        throw Error::deSql(consulta_.lastError());
    return false;
}

QVariant FuenteConsulta::valor(int columna) const
{
    return consulta_.value(columna);
}

FuenteDataset::FuenteDataset(Dataset &dataset) : registros_(std::make_unique<RecordStream>(dataset)) {}

FuenteDataset::~FuenteDataset() = default;

bool FuenteDataset::activa() const
{
    return true;
}

Dataset &FuenteDataset::campos() const
{
    return registros_->fields();
}

QList<ColumnaExportacion> FuenteDataset::columnas() const
{
    const Dataset &ds = campos();
    QList<ColumnaExportacion> cols;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field &f = ds.field(i);
        ColumnaExportacion c;
        c.titulo = f.displayLabel();
        c.visible = f.isVisible();
        switch (f.type()) {
        case FieldType::Blob:
            c.tipo = TipoColumnaExportacion::Blob;
            break;
        case FieldType::LargeInt:
            c.tipo = TipoColumnaExportacion::Entero64;
            break;
        case FieldType::Memo:
            c.tipo = TipoColumnaExportacion::Memo;
            break;
        default:
            break;
        }
        cols << c;
    }
    return cols;
}

bool FuenteDataset::siguiente()
{
    return registros_->next();
}

QVariant FuenteDataset::valor(int columna) const
{
    return registros_->value(columna);
}

bool FuenteDataset::textoServidor(int columna, ServerText &texto) const
{
    return registros_->serverText(columna, texto);
}

qint64 FuenteDataset::cuenta()
{
    return registros_->count();
}

void FuenteDataset::soloFilas(QList<int> filas)
{
    registros_->restrictTo(std::move(filas));
}

qint64 ExportarConsultaExcel(Dataset *dataset, const QString &archivo, const QStringList &encabezadoEmpresa)
{
    if (!dataset)
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    FuenteDataset fuente(*dataset);
    return ExportarConsultaExcel(fuente, archivo, encabezadoEmpresa);
}

qint64 ExportarConsultaExcel(FuenteFilas &fuente, const QString &archivo, const QStringList &encabezadoEmpresa)
{
    if (!fuente.activa())
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    const QList<ColumnaExportacion> todas = fuente.columnas();
    std::vector<int> indices;
    std::vector<TipoColumnaExportacion> tipos;
    QStringList titulos;
    for (int i = 0; i < todas.size(); ++i) {
        const ColumnaExportacion &c = todas.at(i);
        if (!c.visible || c.tipo == TipoColumnaExportacion::Blob)
            continue;
        indices.push_back(i);
        tipos.push_back(c.tipo);
        titulos << c.titulo;
    }
    TWexaLibroExcel libro(archivo, titulos, encabezadoEmpresa);
    const size_t columnas = indices.size();

    // This thread reads (the connection belongs to it); the workbook turns the rows into XML
    // and compresses them on threads of its own. Values the server wrote in a form the sheet
    // takes go as that text; the rest as values.
    using Clase = TWexaLibroExcel::Clase;
    const auto tomaTexto = [](TipoColumnaExportacion tipo, Clase clase) {
        switch (tipo) {
        case TipoColumnaExportacion::Memo: return clase == Clase::Texto;
        case TipoColumnaExportacion::Entero64: return clase == Clase::Entero;
        default: return clase != Clase::Otra;
        }
    };
    qint64 filas = 0;
    ServerText texto;
    while (fuente.siguiente()) {
        libro.AbrirFila();
        for (size_t k = 0; k < columnas; ++k) {
            if (fuente.textoServidor(indices[k], texto) && tomaTexto(tipos[k], TWexaLibroExcel::ClaseTexto(texto.type))) {
                libro.Poner(texto);
                continue;
            }
            QVariant v = fuente.valor(indices[k]);
            if (!v.isNull()) {
                if (tipos[k] == TipoColumnaExportacion::Memo && v.typeId() != QMetaType::QString)
                    v = v.toString();
                else if (tipos[k] == TipoColumnaExportacion::Entero64 && v.typeId() != QMetaType::LongLong)
                    v = v.toLongLong();
            }
            libro.Poner(v);
        }
        libro.CerrarFila();
        ++filas;
    }
    libro.Guardar();
    return filas;
}

} // namespace wexa
