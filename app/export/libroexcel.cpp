#include "app/export/libroexcel.h"

#include "app/data/decimal.h"
#include "app/data/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wexa {

namespace {

// Default width of a column that nothing has sized: 8.43 characters of Calibri 11.
constexpr int AnchoColumnaPredeterminadoPx = 64;
// Integers beyond 15 digits lose digits as spreadsheet numbers; they go as text.
constexpr qlonglong MaxEnteroExacto = 999999999999999LL;

QString nombreAleatorio(int n)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras) - 1)]);
    return s;
}

Error errorLibro(lxw_error e)
{
    return Error(QStringLiteral("No se pudo escribir el libro de Excel: ") + QString::fromUtf8(lxw_strerror(e)));
}

void comprobar(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw errorLibro(e);
}

lxw_format *formatoEncabezadoBase(lxw_workbook *libro)
{
    lxw_format *f = workbook_add_format(libro);
    format_set_font_name(f, "Calibri");
    format_set_font_size(f, 11);
    format_set_font_color(f, LXW_COLOR_BLACK);
    format_set_align(f, LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, LXW_COLOR_WHITE);
    return f;
}

} // namespace

QString TWexaLibroExcel::ConExtensionXlsx(const QString &archivo)
{
    const QFileInfo fi(archivo);
    const QString suffix = fi.suffix();
    QString base = archivo;
    if (!suffix.isEmpty() && !fi.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    else if (archivo.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QStringLiteral(".xlsx");
}

int TWexaLibroExcel::UltimaColumnaEncabezado(const std::function<int(int)> &anchoColumnaPx)
{
    // The header spans the first columns that together measure 900 pixels, at most 128 of them.
    for (int n = 1; n <= 127; ++n) {
        int ancho = 0;
        for (int c = 0; c <= n + 1; ++c)
            ancho += anchoColumnaPx(c);
        if (ancho >= 900)
            return n;
    }
    return 127;
}

TWexaLibroExcel::TWexaLibroExcel(const QString &archivo, const QStringList &encabezados,
                                 const QStringList &encabezadoEmpresa)
    : encabezados_(encabezados), encabezadoEmpresa_(encabezadoEmpresa)
{
    if (encabezados.isEmpty() || encabezados.size() > MaxColumnas)
        throw Error(QStringLiteral("Cantidad de columnas incompatible con Excel."));
    if (QFileInfo(archivo).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("Seleccione un archivo .xlsx."));
    archivo_ = QFileInfo(archivo).absoluteFilePath();
    const QString carpeta = QFileInfo(archivo_).absolutePath();

    // Reserving the temporary name up front proves the folder writable before any row is read.
    for (int intento = 0; intento < 20 && temporal_.isEmpty(); ++intento) {
        const QString nombre = carpeta + QLatin1Char('/') + nombreAleatorio(8) + QLatin1Char('.')
                               + nombreAleatorio(3) + QStringLiteral(".xlsx");
        const int fd = ::open(QFile::encodeName(nombre).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporal_ = nombre;
        } else if (errno != EEXIST) {
            throw Error(QStringLiteral("No se puede escribir en la carpeta %1: %2")
                            .arg(QDir::toNativeSeparators(carpeta), QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (temporal_.isEmpty())
        throw Error(QStringLiteral("No se puede escribir en la carpeta %1.").arg(QDir::toNativeSeparators(carpeta)));

    dirTemporal_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options opciones{};
    opciones.constant_memory = LXW_TRUE;
    opciones.tmpdir = dirTemporal_.data();
    opciones.use_zip64 = LXW_FALSE;
    libro_ = workbook_new_opt(QFile::encodeName(temporal_).constData(), &opciones);
    if (!libro_) {
        QFile::remove(temporal_);
        throw Error(QStringLiteral("No se pudo crear el libro de Excel."));
    }
    formatoFecha_ = workbook_add_format(libro_);
    format_set_num_format(formatoFecha_, "yyyy-mm-dd hh:mm:ss");
    formatoEncabezado_ = formatoEncabezadoBase(libro_);
    formatoEmpresa_ = formatoEncabezadoBase(libro_);
    format_set_bold(formatoEmpresa_);
    format_set_font_size(formatoEmpresa_, 13);
    formatoReporte_ = formatoEncabezadoBase(libro_);
    format_set_bold(formatoReporte_);
    format_set_text_wrap(formatoReporte_);
    try {
        NuevaHoja();
    } catch (...) {
        descartar();
        throw;
    }
}

TWexaLibroExcel::~TWexaLibroExcel()
{
    descartar();
}

void TWexaLibroExcel::descartar() noexcept
{
    if (libro_) {
        lxw_workbook_free(libro_);
        libro_ = nullptr;
    }
    if (!temporal_.isEmpty()) {
        QFile::remove(temporal_);
        temporal_.clear();
    }
}

void TWexaLibroExcel::escribirEncabezadoEmpresa()
{
    const int ultima = UltimaColumnaEncabezado([](int) { return AnchoColumnaPredeterminadoPx; });
    for (int r = 0; r < encabezadoEmpresa_.size(); ++r) {
        lxw_format *f = formatoEncabezado_;
        double alto = 24;
        if (r == 0) {
            f = formatoEmpresa_;
            alto = 28;
        } else if (r == 6) {
            f = formatoReporte_;
            alto = 44;
        }
        comprobar(worksheet_set_row(hoja_, lxw_row_t(r), alto, nullptr));
        const QByteArray texto = encabezadoEmpresa_.at(r).toUtf8();
        comprobar(worksheet_merge_range(hoja_, lxw_row_t(r), 0, lxw_row_t(r), lxw_col_t(ultima), texto.constData(), f));
    }
}

void TWexaLibroExcel::NuevaHoja()
{
    ++numeroHoja_;
    const QByteArray nombre = QStringLiteral("Datos %1").arg(numeroHoja_).toUtf8();
    hoja_ = workbook_add_worksheet(libro_, nombre.constData());
    if (!hoja_)
        throw Error(QStringLiteral("No se pudo crear la hoja ") + QString::fromUtf8(nombre));
    registro_ = 0;
    primeraFila_ = 0;
    if (!encabezadoEmpresa_.isEmpty()) {
        escribirEncabezadoEmpresa();
        // One empty row separates the header from the titles.
        primeraFila_ = int(encabezadoEmpresa_.size()) + 1;
    }
    for (int c = 0; c < encabezados_.size(); ++c) {
        const QByteArray t = encabezados_.at(c).toUtf8();
        comprobar(worksheet_write_string(hoja_, lxw_row_t(primeraFila_), lxw_col_t(c), t.constData(), nullptr));
    }
}

void TWexaLibroExcel::Agregar(std::span<const QVariant> valores)
{
    if (qsizetype(valores.size()) != encabezados_.size())
        throw Error(QStringLiteral("Cantidad de valores incorrecta."));
    if (!libro_)
        throw Error(QStringLiteral("El libro de Excel ya fue guardado."));
    if (registro_ == MaxFilasPorHoja)
        NuevaHoja();
    ++registro_;
    const auto fila = lxw_row_t(primeraFila_ + registro_);

    const auto texto = [&](lxw_col_t c, const QString &s) {
        if (s.size() > MaxCaracteresCelda)
            throw Error(QStringLiteral("Una celda excede los 32767 caracteres admitidos por Excel."));
        const QByteArray u = s.toUtf8();
        comprobar(worksheet_write_string(hoja_, fila, c, u.constData(), nullptr));
    };
    const auto numero = [&](lxw_col_t c, double d) {
        if (std::isfinite(d))
            comprobar(worksheet_write_number(hoja_, fila, c, d, nullptr));
        else
            texto(c, QString::number(d));
    };
    const auto fecha = [&](lxw_col_t c, const QDate &d, const QTime &t) {
        if (d.isValid() && d.year() < 1900) {
            // Before the spreadsheet's first day a date has no serial number.
            texto(c, QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return;
        }
        lxw_datetime dt{};
        if (d.isValid()) {
            dt.year = d.year();
            dt.month = d.month();
            dt.day = d.day();
        }
        dt.hour = t.hour();
        dt.min = t.minute();
        dt.sec = t.second() + t.msec() / 1000.0;
        comprobar(worksheet_write_datetime(hoja_, fila, c, &dt, formatoFecha_));
    };

    for (size_t i = 0; i < valores.size(); ++i) {
        const QVariant &v = valores[i];
        if (v.isNull())
            continue;
        const auto c = lxw_col_t(i);
        switch (v.typeId()) {
        case QMetaType::QString:
            texto(c, v.toString());
            break;
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            if (n >= -MaxEnteroExacto && n <= MaxEnteroExacto)
                comprobar(worksheet_write_number(hoja_, fila, c, double(n), nullptr));
            else
                texto(c, QString::number(n));
            break;
        }
        case QMetaType::ULongLong: {
            const qulonglong n = v.toULongLong();
            if (n <= qulonglong(MaxEnteroExacto))
                comprobar(worksheet_write_number(hoja_, fila, c, double(n), nullptr));
            else
                texto(c, QString::number(n));
            break;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            numero(c, v.toDouble());
            break;
        case QMetaType::Bool:
            comprobar(worksheet_write_boolean(hoja_, fila, c, v.toBool() ? 1 : 0, nullptr));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            fecha(c, dt.date(), dt.time());
            break;
        }
        case QMetaType::QDate:
            fecha(c, v.toDate(), QTime(0, 0));
            break;
        case QMetaType::QTime:
            fecha(c, QDate(), v.toTime());
            break;
        default: {
            // An exact amount is a number cell, as every number of the workbook is.
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                numero(c, v.toDouble());
                break;
            }
            const QString s = v.toString();
            if (!s.isEmpty())
                texto(c, s);
            break;
        }
        }
    }
}

void TWexaLibroExcel::Guardar()
{
    if (!libro_)
        throw Error(QStringLiteral("El libro de Excel ya fue guardado."));
    lxw_workbook *libro = libro_;
    libro_ = nullptr;
    const lxw_error e = workbook_close(libro);
    if (e != LXW_NO_ERROR) {
        descartar();
        throw Error(QStringLiteral("No se pudo guardar el libro %1: %2")
                        .arg(QDir::toNativeSeparators(archivo_), QString::fromUtf8(lxw_strerror(e))));
    }
    const QByteArray temporal = QFile::encodeName(temporal_);
    const QByteArray destino = QFile::encodeName(archivo_);
    // The new workbook reaches the disk before it takes the old one's place.
    const int fd = ::open(temporal.constData(), O_RDONLY | O_CLOEXEC);
    const bool sincronizado = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    struct stat anterior {};
    if (::stat(destino.constData(), &anterior) == 0 && S_ISREG(anterior.st_mode))
        ::chmod(temporal.constData(), anterior.st_mode & 07777);
    if (!sincronizado || ::rename(temporal.constData(), destino.constData()) != 0) {
        const QString causa = QString::fromLocal8Bit(std::strerror(errno));
        descartar();
        throw Error(QStringLiteral("No se pudo reemplazar el archivo %1: %2")
                        .arg(QDir::toNativeSeparators(archivo_), causa));
    }
    temporal_.clear();
    const QByteArray carpeta = QFile::encodeName(QFileInfo(archivo_).absolutePath());
    const int dfd = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace wexa
