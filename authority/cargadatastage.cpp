/*
 * Loads Data Stage text files into dbo.t501 and dbo.t551 with COPY and then merges them, all in
 * one transaction. CargarDataStage first passes every file through revisar, which maps its header
 * to table columns without writing; only then are the tables emptied and does cargar read each
 * file again, row by row. Each accepted row goes both to the server and to a statement copy on
 * disk. The copy lies outside the transaction, so it is also closed when the load fails, cut back
 * to the rows before a refused one. TrabajoDataStage runs the same load as a cancellable job.
 */
#include "authority/cargadatastage.h"

#include "app/data/archivoseguro.h"
#include "app/data/codificacion.h"
#include "app/data/error.h"
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/textossql.h"
#include "app/data/transaction.h"
#include "app/jobs/trabajo.h"
#include "authority/lectorasc.h"
#include "authority/valoresasc.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <vector>

namespace wexa::autoridad {

namespace {

constexpr qint64 kRenglonesPorGo = 10000;
// Rows between two progress texts; `comprobar` is called at the same beat.
constexpr qint64 kCadaAviso = 500;

// One file of the load, as checked before anything is written.
struct ArchivoDataStage {
    QString nombre;
    QString ruta;
    QString sufijo;          // "501" or "551"
    QString tabla;           // "t501" or "t551"
    QStringList columnas;    // the header's names, as the file writes them
    // Where the composed declaration number comes from when the file has no such column.
    int seccion = -1, patente = -1, pedimento = -1;
    // True when the load must compose pedimentoarmado itself from the three places above.
    bool conArmado = false;
    // The columns the program reads as numbers or dates, by their place in the header.
    std::vector<std::pair<qsizetype, TipoValorAsc>> leidas;
};

// What the merge, the declaration views and the reconciliation read of t501 and t551 as other
// than text; every other column is kept and read as the text the file gives.
TipoValorAsc tipoColumna(const QString &tabla, const QString &columna)
{
    // Names are compared in lowercase, as revisar passes them. A column missing from these lists
    // is not checked by the program, and the server alone judges its text.
    static const QStringList numeros501{
        QStringLiteral("tipooperacion"), QStringLiteral("tipopedimento"), QStringLiteral("tipocambio"),
        QStringLiteral("totalfletes"), QStringLiteral("totalseguros"), QStringLiteral("totalembalajes"),
        QStringLiteral("totalincrementables"), QStringLiteral("totaldeducibles"), QStringLiteral("pesobrutomercancia")};
    static const QStringList numeros551{
        QStringLiteral("secuenciafraccion"), QStringLiteral("valordolares"), QStringLiteral("valorcomercial"),
        QStringLiteral("valoraduana"), QStringLiteral("cantidadumcomercial"), QStringLiteral("cantidadumtarifa")};
    if (tabla == QLatin1String("t501")) {
        if (columna == QLatin1String("fechapagoreal"))
            return TipoValorAsc::Fecha;
        if (numeros501.contains(columna))
            return TipoValorAsc::Numero;
    } else if (numeros551.contains(columna)) {
        return TipoValorAsc::Numero;
    }
    return TipoValorAsc::Texto;
}

// "columnas" leaves out system, dropped and identity columns, so a header that names an identity
// column is refused as unknown. An unknown table makes to_regclass null and gives no columns
// rather than an error. "copia" has no fixed SQL because its column list comes from each file's
// header.
const TextosModulo Textos{
    {.unidad = QStringLiteral("ArchivosDataStage"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("columnas"),
          QStringLiteral("select a.attname::text from pg_attribute a"
                         " where a.attrelid = to_regclass(:tabla) and a.attnum > 0 and not a.attisdropped"
                         "   and a.attidentity = ''")},
         {QStringLiteral("candado"), QStringLiteral("select dbo.carga_candado('t501')")},
         {QStringLiteral("vaciar"), QStringLiteral("truncate table dbo.t501, dbo.t551 restart identity")},
         TextoSql::dinamico(QStringLiteral("copia"),
                            QStringLiteral("la copia a t501 o t551 lleva las columnas que nombra el encabezado de cada archivo")),
         {QStringLiteral("glosa"), QStringLiteral("call dbo.glosa_agregar_datastage()")},
     }}};

QStringList columnasDe(const QSqlDatabase &db, const QString &tabla)
{
    QSqlQuery q(db);
    q.prepare(Textos[QStringLiteral("columnas")]);
    q.bindValue(QStringLiteral(":tabla"), QStringLiteral("dbo.") + tabla);
    if (!q.exec())
        throw Error::deSql(q.lastError());
    QStringList columnas;
    while (q.next())
        columnas << q.value(0).toString();
    return columnas;
}

// For the texts without parameters; a server error is thrown, which keeps CargarDataStage from
// reaching its commit.
void ejecutar(const QSqlDatabase &db, const char *texto)
{
    QSqlQuery q(db);
    if (!q.exec(Textos[QString::fromLatin1(texto)]))
        throw Error::deSql(q.lastError());
}

ArchivoDataStage revisar(const QSqlDatabase &db, const QString &carpeta, const QString &nombre,
                         const std::function<void()> &comprobar)
{
    ArchivoDataStage a;
    a.nombre = nombre;
    a.ruta = QDir(carpeta).filePath(nombre);
    a.sufijo = SufijoTablaDeNombre(nombre);
    if (a.sufijo != QLatin1String("501") && a.sufijo != QLatin1String("551"))
        throw Error(QStringLiteral("El archivo %1 corresponde a la tabla T%2, que no es T501 ni T551; no se cargó nada.")
                        .arg(nombre, a.sufijo));
    a.tabla = QStringLiteral("t") + a.sufijo;
    QFile f(a.ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(nombre, f.errorString()));
    // A header may be as long as any line: the user may stop it as a row.
    LectorAsc lector(f, nombre, comprobar);
    QByteArray linea;
    // An empty file yields no line, so the column list stays empty and the file is refused just
    // below.
    if (lector.siguiente(linea))
        a.columnas = NombresEncabezadoAsc(linea);
    if (a.columnas.isEmpty())
        throw Error(QStringLiteral("El archivo %1 no tiene encabezado; no se cargó nada.").arg(nombre));
    if (comprobar)
        comprobar();
    // The list is held in a variable so that begin() and end() belong to the same query result.
    const QSet<QString> existentes = [&] {
        const QStringList c = columnasDe(db, a.tabla);
        return QSet<QString>(c.begin(), c.end());
    }();
    QSet<QString> vistas;
    for (int i = 0; i < a.columnas.size(); ++i) {
        // Lowercase matches the catalog's names and makes "Patente" and "PATENTE" count as the
        // same column twice. The messages keep the file's own spelling.
        const QString c = a.columnas.at(i).toLower();
        if (!existentes.contains(c))
            throw Error(QStringLiteral("El archivo %1 nombra la columna %2, que la tabla T%3 no tiene; no se cargó nada.")
                            .arg(nombre, a.columnas.at(i), a.sufijo));
        if (vistas.contains(c))
            throw Error(QStringLiteral("El archivo %1 nombra dos veces la columna %2; no se cargó nada.")
                            .arg(nombre, a.columnas.at(i)));
        vistas.insert(c);
        // Only number and date columns are remembered, so the row loop needn't visit the text
        // ones.
        if (const TipoValorAsc tipo = tipoColumna(a.tabla, c); tipo != TipoValorAsc::Texto)
            a.leidas.emplace_back(i, tipo);
        if (c == QLatin1String("seccionaduanera"))
            a.seccion = i;
        else if (c == QLatin1String("patente"))
            a.patente = i;
        else if (c == QLatin1String("pedimento"))
            a.pedimento = i;
    }
    // A pedimentoarmado column in the file wins over the composed one. If one of the three parts
    // is missing, nothing is composed and the column is left out of the copy.
    a.conArmado = !vistas.contains(QLatin1String("pedimentoarmado")) && a.seccion >= 0 && a.patente >= 0 && a.pedimento >= 0;
    return a;
}

// The statement copy of one file, written as it is read; `marcas` keeps where each row's
// statement begins, so that a copy stopped by a refused row ends before it.
class CopiaSentencias {
public:
    // Never through a link planted where it goes.
    CopiaSentencias(const QString &ruta, const ArchivoDataStage &a) : archivo_(ruta)
    {
        QStringList nombres;
        for (const QString &c : a.columnas)
            nombres << c;
        cabeza_ = "Insert into T" + AWindows1252(a.sufijo) + " (" + AWindows1252(nombres.join(QStringLiteral(" , ")))
                  + ") values ('";
        bufer_.reserve(1 << 20);
    }

    void renglon(const RenglonAsc &r, qint64 numero)
    {
        // The row's offset in the finished file: bytes already written plus those still waiting in
        // the buffer. Row n has its mark at index n - 1, which cerrar relies on.
        marcas_.push_back(escritos_ + bufer_.size());
        bufer_ += cabeza_;
        for (qsizetype i = 0; i < r.cuantos(); ++i) {
            if (i > 0)
                bufer_ += "','";
            bufer_ += r.valor(i);
        }
        bufer_ += "');\r\n";
        // This comes after the row's mark and before the next one's, so cutting at row 10001 keeps
        // the " GO " that follows row 10000.
        if (numero % kRenglonesPorGo == 0)
            bufer_ += " GO \r\n";
        if (bufer_.size() >= (1 << 20))
            vaciar();
    }

    // Ends the copy with its " GO "; after a refused row (from 1), only the rows before it.
    void cerrar(qint64 rechazado = 0)
    {
        // The buffer must be written out first, since the marks are offsets in the file. If row 3
        // is refused after 700 were written, marcas_[2] is where row 3 begins, and the file is cut
        // there. With 0, or a row that never got a mark, nothing is cut.
        vaciar();
        if (rechazado > 0 && rechazado <= qint64(marcas_.size())) {
            escritos_ = marcas_[size_t(rechazado - 1)];
            archivo_.recortar(escritos_);
        }
        bufer_ += " GO \r\n";
        vaciar();
        archivo_.confirmar();
    }

private:
    void vaciar()
    {
        if (bufer_.isEmpty())
            return;
        archivo_.escribir(bufer_);
        // Must grow with every write, or the marks of later rows would point too early in the
        // file.
        escritos_ += bufer_.size();
        bufer_.clear();
    }

    ArchivoSeguro archivo_;
    QByteArray cabeza_;
    QByteArray bufer_;
    qint64 escritos_ = 0;
    std::vector<qint64> marcas_;
};

QString errorRenglon(const QString &archivo, qint64 renglon, const QString &motivo)
{
    return QStringLiteral("Archivo %1, registro %2: %3").arg(archivo).arg(renglon).arg(motivo);
}

qint64 cargar(const QSqlDatabase &db, const QString &carpeta, const ArchivoDataStage &a, const AvisoCarga &aviso,
              const std::function<void()> &comprobar)
{
    QFile f(a.ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(a.nombre, f.errorString()));
    LectorAsc lector(f, a.nombre, comprobar);
    QByteArray linea;
    // Skipping it makes the first data line number 1, the count used in messages and marks.
    lector.siguiente(linea);   // the header, read when the file was checked

    // The order here is the order in which the row loop adds values: the header's columns first,
    // then the composed number last.
    QStringList columnas;
    for (const QString &c : a.columnas)
        columnas << c.toLower();
    if (a.conArmado)
        columnas << QStringLiteral("pedimentoarmado");
    CopiaSentencias sentencias(QDir(carpeta).filePath(a.sufijo + QStringLiteral(".sql")), a);
    CopyIn copia(db, QStringLiteral("dbo.") + a.tabla, columnas);
    const qsizetype campos = a.columnas.size();
    RenglonAsc r;
    QByteArray armado;
    QByteArray legible;
    qint64 numero = 0;
    const auto avisar = [&] {
        if (aviso)
            aviso(QStringLiteral("GENERANDO SCRIPT: %1 Registro (%2)").arg(a.nombre).arg(numero));
    };
    const auto terminarArchivo = [&](qint64 rechazado) {
        sentencias.cerrar(rechazado);
        if (aviso)
            aviso(QStringLiteral("EJECUTANDO SCRIPT: %1 INICIO:%2").arg(a.nombre, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    };
    try {
        while (lector.siguiente(linea)) {
            ++numero;
            PartirRenglonAsc(linea, r);
            // Refusals are thrown as QString rather than Error, so that the handler below can
            // close the statement copy before turning them into an Error.
            if (!r.cerrado)
                throw errorRenglon(a.nombre, numero, QStringLiteral("el renglón no termina con \"|\"."));
            // This check must precede the value checks, which index the row by the header's
            // places.
            if (r.cuantos() != campos)
                throw errorRenglon(a.nombre, numero,
                                   QStringLiteral("el renglón tiene %1 campos y el encabezado nombra %2.")
                                       .arg(r.cuantos())
                                       .arg(campos));
            // The parse only decides whether the value is acceptable; `legible` is not used
            // afterwards, and the table receives the file's own text.
            for (const auto &[i, tipo] : a.leidas)
                if (!LeerValorAsc(tipo, r.valor(i), legible))
                    throw errorRenglon(a.nombre, numero, ValorIlegibleAsc(tipo, a.columnas.at(i), r.valor(i)) + u'.');
            // Written only after all checks, so a row refused by them has no mark: at row 5 there
            // are four marks, and cerrar(5) cuts nothing.
            sentencias.renglon(r, numero);
            for (qsizetype i = 0; i < campos; ++i)
                copia.addWindows1252(r.valor(i));
            if (a.conArmado) {
                // Emptied without giving up its memory, as it is refilled for each row. Parts 24,
                // 3621 and 8001234 give "24-3621-8001234".
                armado.resize(0);
                armado += r.valor(a.seccion);
                armado += '-';
                armado += r.valor(a.patente);
                armado += '-';
                armado += r.valor(a.pedimento);
                copia.addWindows1252(armado);
            }
            copia.endRow();
            if (numero % kCadaAviso == 0) {
                avisar();
                if (comprobar)
                    comprobar();
            }
        }
        // Reports the total, which is seldom a multiple of 500: 1200 rows are announced at 500,
        // 1000 and 1200.
        avisar();
        // Kept inside the try so that a refusal reported only at the end of the copy is also tied
        // to its row.
        copia.finish();
    } catch (const QString &motivo) {
        terminarArchivo(numero);
        throw Error(motivo);
    } catch (const CopyError &e) {
        // The server may refuse a row after later ones have gone into the statement copy, so here
        // the cut does remove text.
        terminarArchivo(e.row());
        // Without a row number the message names only the file, and the statement copy is left
        // whole.
        if (e.row() > 0)
            throw Error(errorRenglon(a.nombre, e.row(), e.serverText()), e.codigo());
        throw Error(QStringLiteral("Archivo %1: %2").arg(a.nombre, e.serverText()), e.codigo());
    } catch (...) {
        // A stop by the user passes here: the copy is closed with the rows written so far and the
        // exception goes on unchanged.
        terminarArchivo(0);
        throw;
    }
    terminarArchivo(0);
    return numero;
}

} // namespace

QStringList MascarasDataStage()
{
    return {QStringLiteral("*_501.ASC"), QStringLiteral("*_551.ASC")};
}

ResultadoDataStage CargarDataStage(const QSqlDatabase &db, const QString &carpeta, const QStringList &archivos,
                                   const AvisoCarga &aviso, const std::function<void()> &comprobar)
{
    // All files are checked before the transaction starts, so a bad second file is found before
    // the tables are emptied or the first is loaded.
    std::vector<ArchivoDataStage> revisados;
    for (const QString &nombre : archivos)
        revisados.push_back(revisar(db, carpeta, nombre, comprobar));

    ResultadoDataStage resultado;
    Transaction t(db);
    ejecutar(db, "candado");
    // TRUNCATE is transactional in PostgreSQL: the old rows come back if a later step throws
    // before the commit. It runs once, ahead of the loop, so several files of the same suffix add
    // up in one table.
    ejecutar(db, "vaciar");
    for (const ArchivoDataStage &a : revisados) {
        const qint64 n = cargar(db, carpeta, a, aviso, comprobar);
        (a.sufijo == QLatin1String("501") ? resultado.renglones501 : resultado.renglones551) += n;
    }
    // Runs once after every file is in, so the merge sees headers and item lines together.
    ejecutar(db, "glosa");
    t.commit();
    return resultado;
}

std::unique_ptr<Trabajo> TrabajoDataStage(const ConnectionParams &conexion, const QString &carpeta,
                                          const QStringList &archivos, QObject *parent)
{
    // The folder and file list are captured by value because the job may outlive the caller's
    // variables. `ctx` is captured by reference, as the two inner callbacks are used only during
    // the call.
    return std::make_unique<Trabajo>(
        conexion,
        [carpeta, archivos](ContextoTrabajo &ctx) {
            const ResultadoDataStage r = CargarDataStage(
                ctx.db(), carpeta, archivos, [&ctx](const QString &texto) { ctx.avance(0, 0, texto); },
                [&ctx] { ctx.comprobarCancelacion(); });
            // Header and item rows are added together; the split between the two tables is not
            // passed on.
            return QVariant(r.renglones501 + r.renglones551);
        },
        Trabajo::Cancelacion::Permitida, parent);
}

} // namespace wexa::autoridad
