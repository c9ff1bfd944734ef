#include "app/export/exportarconsulta.h"

#include "app/data/dataset.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/export/libroexcel.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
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

    // Reading the rows and writing the workbook overlap: this thread reads (the connection
    // belongs to it), a second one writes blocks of rows as they come.
    constexpr size_t FilasPorBloque = 2048;
    constexpr size_t BloquesEnEspera = 8;
    struct Cola {
        std::mutex m;
        std::condition_variable cambio;
        std::deque<std::vector<QVariant>> bloques;
        bool fin = false;
        bool parar = false;
        std::exception_ptr error;
    } cola;

    std::thread escritor([&] {
        try {
            for (;;) {
                std::vector<QVariant> bloque;
                {
                    std::unique_lock l(cola.m);
                    cola.cambio.wait(l, [&] { return !cola.bloques.empty() || cola.fin || cola.parar; });
                    if (cola.parar || cola.bloques.empty())
                        return;
                    bloque = std::move(cola.bloques.front());
                    cola.bloques.pop_front();
                }
                cola.cambio.notify_all();
                for (size_t k = 0; k + columnas <= bloque.size(); k += columnas)
                    libro.Agregar(std::span<const QVariant>(bloque.data() + k, columnas));
            }
        } catch (...) {
            std::lock_guard l(cola.m);
            cola.error = std::current_exception();
            cola.parar = true;
            cola.cambio.notify_all();
        }
    });
    const auto entregar = [&](std::vector<QVariant> &&bloque, bool ultimo) {
        std::unique_lock l(cola.m);
        cola.cambio.wait(l, [&] { return cola.bloques.size() < BloquesEnEspera || cola.parar; });
        if (!bloque.empty())
            cola.bloques.push_back(std::move(bloque));
        cola.fin = ultimo;
        cola.cambio.notify_all();
        return !cola.parar;
    };

    qint64 filas = 0;
    std::exception_ptr errorLectura;
    try {
        std::vector<QVariant> bloque;
        bloque.reserve(FilasPorBloque * columnas);
        bool seguir = true;
        while (seguir && fuente.siguiente()) {
            for (size_t k = 0; k < columnas; ++k) {
                QVariant v = fuente.valor(indices[k]);
                if (!v.isNull()) {
                    if (tipos[k] == TipoColumnaExportacion::Memo && v.typeId() != QMetaType::QString)
                        v = v.toString();
                    else if (tipos[k] == TipoColumnaExportacion::Entero64 && v.typeId() != QMetaType::LongLong)
                        v = v.toLongLong();
                }
                bloque.push_back(std::move(v));
            }
            ++filas;
            if (bloque.size() >= FilasPorBloque * columnas) {
                seguir = entregar(std::move(bloque), false);
                bloque = {};
                bloque.reserve(FilasPorBloque * columnas);
            }
        }
        if (seguir)
            entregar(std::move(bloque), true);
    } catch (...) {
        errorLectura = std::current_exception();
        std::lock_guard l(cola.m);
        cola.parar = true;
        cola.cambio.notify_all();
    }
    escritor.join();
    if (errorLectura)
        std::rethrow_exception(errorLectura);
    if (cola.error)
        std::rethrow_exception(cola.error);
    libro.Guardar();
    return filas;
}

} // namespace wexa
