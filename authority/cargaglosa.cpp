/*
 * Turns glosa files into a load script, and loads such a script into two tables. Creating it reads
 * each accepted file twice: once to check and count its rows, so that a block of keys can be
 * reserved, and once to write the statements. Running it never sends the script's text to the
 * server: each line is parsed back into key and values, the whole is checked in a first pass, and
 * the values then go in with COPY inside one transaction. Writing, parsing and copying all follow
 * the heads, columns and types in clases().
 */
#include "authority/cargaglosa.h"

#include "app/data/archivoseguro.h"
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
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <optional>
#include <vector>

namespace wexa::autoridad {

namespace {

constexpr qint64 kCadaAviso = 500;

// A kind of glosa file and the fixed statement the script writes for each of its rows.
struct Clase {
    const char *sufijo;
    // Written to the script and matched against it byte for byte, so after a change here scripts
    // written before it are refused. nombreValor() also takes the column names for its messages
    // from this text.
    const char *cabeza;
    const char *tabla;
    const char *tablaGenerador;
    const char *campoGenerador;
    std::vector<const char *> columnas;   // the key first
    std::vector<TipoValorAsc> tipos;      // per value (the key not included)
};

constexpr TipoValorAsc T = TipoValorAsc::Texto, E = TipoValorAsc::Entero, N = TipoValorAsc::Numero,
                       F = TipoValorAsc::Fecha;

// A static inside a function, built at the first call, because Textos below already calls it while
// the program's statics are being set up. There is one array for the whole run, so pointers into
// it can be kept and compared. The order counts: Textos takes entry 0 for the Contribuciones copy
// and entry 1 for the Partidas copy.
const std::array<Clase, 2> &clases()
{
    static const std::array<Clase, 2> c{{
        {"Contribuciones",
         "Insert into Contribuciones ( contribucionkey,Patente,Pedimento,SAdu,Fraccion,Sec,Contribucion,FormadePago,Importe) Values ",
         "dbo.contribuciones", "Contribuciones", "contribucionkey",
         {"contribucionkey", "patente", "pedimento", "sadu", "fraccion", "sec", "contribucion", "formadepago", "importe"},
         {T, T, T, T, E, E, E, N}},
        {"Partida",
         "Insert into PartidasGlosa ( partidasGlosakey,Patente,Pedimento,SAdu,toper,CveDocto,RFC,Contribuyente,FecPagoReal,"
         "TipoPed,Fraccion,Sec,Descripcion,PaisOD,PaisCV,ValorenAduana,ValorComercial,CantidadEnUMT ) Values ",
         "dbo.partidasglosa", "PartidasGlosa", "partidasGlosakey",
         {"partidasglosakey", "patente", "pedimento", "sadu", "toper", "cvedocto", "rfc", "contribuyente", "fecpagoreal",
          "tipoped", "fraccion", "sec", "descripcion", "paisod", "paiscv", "valorenaduana", "valorcomercial", "cantidadenumt"},
         {T, T, T, E, T, T, T, F, E, T, E, T, T, T, N, N, N}},
    }};
    return c;
}

// Null means that the name is of neither kind; the callers leave such a file out and do not treat
// it as an error.
const Clase *claseDe(const QString &nombreArchivo)
{
    const QString sufijo = SufijoTablaDeNombre(nombreArchivo);
    for (const Clase &c : clases())
        if (sufijo == QLatin1String(c.sufijo))   // the kind's case counts
            return &c;
    return nullptr;
}

// The name of value i as the kind's statement head writes it ("ValorenAduana").
QString nombreValor(const Clase &c, size_t i)
{
    // Takes the list between the first "(" and the first ")" of the head and skips the key at
    // position 0. For Contribuciones, value 0 is name 1, "Patente", and value 7 is name 8,
    // "Importe". The trim removes the blanks that stand next to the parentheses.
    const QByteArray cabeza(c.cabeza);
    const qsizetype desde = cabeza.indexOf('(') + 1;
    const QList<QByteArray> nombres = cabeza.mid(desde, cabeza.indexOf(')') - desde).split(',');
    return QString::fromLatin1(nombres.value(qsizetype(i) + 1).trimmed());
}

// Value i of a row as the database takes it into `legible`, or the reason, naming its column,
// why it cannot be read as the column's type.
std::optional<QString> leerValor(const Clase &c, size_t i, QByteArrayView valor, QByteArray &legible)
{
    // The empty optional is the good case, with the readable form left in `legible`; a filled one
    // is the reason for an error message.
    if (LeerValorAsc(c.tipos[i], valor, legible))
        return std::nullopt;
    return ValorIlegibleAsc(c.tipos[i], nombreValor(c, i), valor);
}

// The script's opening lines, compared as text and not run from there: EjecutarScriptGlosa empties
// the tables with its own statements from Textos. They are matched one after the other, so their
// order is part of the format.
const char *const kCabezaScript[] = {"Delete from contribuciones", "Delete from partidasglosa", "SET DATEFORMAT ymd"};

QStringList columnasDe(const Clase &c)
{
    QStringList columnas;
    for (const char *col : c.columnas)
        columnas << QString::fromLatin1(col);
    return columnas;
}

// The copy of each kind into its table, as CopiaAsc sends it: declared so that the build checks
// its columns.
QString textoCopia(const Clase &c)
{
    return QStringLiteral("copy %1 (%2) from stdin").arg(QString::fromLatin1(c.tabla), columnasDe(c).join(QStringLiteral(", ")));
}

const TextosModulo Textos{{.unidad = QStringLiteral("ScriptGlosa"),
                           .archivo = QStringLiteral(__FILE__),
                           .textos = {
                               {QStringLiteral("reserva"), QStringLiteral("select dbo.generador_bloque(:tabla, :campo, :cuantos)")},
                               {QStringLiteral("candado"), QStringLiteral("select dbo.carga_candado('partidasglosa')")},
                               {QStringLiteral("vaciarContribuciones"), QStringLiteral("delete from dbo.contribuciones")},
                               {QStringLiteral("vaciarPartidas"), QStringLiteral("delete from dbo.partidasglosa")},
                               {QStringLiteral("copiaContribuciones"), textoCopia(clases()[0])},
                               {QStringLiteral("copiaPartidas"), textoCopia(clases()[1])},
                           }}};

// Reads a glosa file's data rows (after its header line), checking each; answers their number.
template<typename Hacer>
qint64 recorrer(const QString &ruta, const QString &nombre, const Clase &clase, const std::function<void()> &comprobar,
                Hacer &&hacer)
{
    // CrearScriptGlosa calls this twice per file, first with a `hacer` that does nothing, for the
    // checks and the count, then with the one that writes. Rows are numbered from 1 after the
    // header line. The first bad row throws, and `hacer` receives a row only after its closing
    // mark, its number of fields and its values have passed.
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(nombre, f.errorString()));
    LectorAsc lector(f, nombre, comprobar);
    QByteArray linea;
    lector.siguiente(linea);   // the header line is read and not used
    RenglonAsc r;
    QByteArray legible;
    qint64 n = 0;
    while (lector.siguiente(linea)) {
        ++n;
        PartirRenglonAsc(linea, r);
        // Comes before the count, so that a row cut short is reported as unclosed and not as
        // lacking fields.
        if (!r.cerrado)
            throw Error(QStringLiteral("Archivo %1, registro %2: el renglón no termina con \"|\"; no se creó el script.")
                            .arg(nombre)
                            .arg(n));
        // The key is not in the file, so a row must have as many fields as there are types: 8 for
        // Contribuciones, 17 for Partida.
        if (r.cuantos() != qsizetype(clase.tipos.size()))
            throw Error(QStringLiteral("Archivo %1, registro %2: el renglón tiene %3 campos y los de %4 tienen %5; no se creó el script.")
                            .arg(nombre)
                            .arg(n)
                            .arg(r.cuantos())
                            .arg(QLatin1String(clase.sufijo))
                            .arg(clase.tipos.size()));
        for (qsizetype i = 0; i < r.cuantos(); ++i)
            if (const std::optional<QString> motivo = leerValor(clase, size_t(i), r.valor(i), legible))
                throw Error(QStringLiteral("Archivo %1, registro %2: %3; no se creó el script.").arg(nombre).arg(n).arg(*motivo));
        hacer(r, n);
    }
    return n;
}

// One statement of the script, taken apart by the grammar CrearScriptGlosa writes:
// head "(" key " ," "'" values joined by "','" "'" ")", where no value holds an apostrophe.
bool analizar(const QByteArray &linea, const Clase *&clase, QByteArray &llave, std::vector<QByteArray> &valores)
{
    // The results count only when the answer is true; after a false, `llave` and `valores` may
    // hold parts of the refused line. Once a head matches, a mismatch further on refuses the line
    // without trying the other kind.
    for (const Clase &c : clases()) {
        const QByteArray cabeza(c.cabeza);
        if (!linea.startsWith(cabeza + '('))
            continue;
        qsizetype i = cabeza.size() + 1;
        const qsizetype desde = i;
        while (i < linea.size() && linea.at(i) >= '0' && linea.at(i) <= '9')
            ++i;
        // The key has 1 to 18 digits, which fits a signed 64-bit integer whatever the digits are;
        // 19 digits might not. The blank before the comma and the final "')" must stand exactly
        // there, with nothing after them.
        if (i == desde || i - desde > 18 || linea.mid(i, 3) != " ,'" || !linea.endsWith("')"))
            return false;
        llave = linea.mid(desde, i - desde);
        // What lies between the first and the last apostrophe. From "(7 ,'A','')" the body is A','
        // and the separator is found at 1, which gives A; the search from 4 finds no more, so the
        // empty rest becomes the second value. An empty last value is therefore counted, not lost.
        const QByteArray cuerpo = linea.mid(i + 3, linea.size() - (i + 3) - 2);
        valores.clear();
        qsizetype inicio = 0;
        for (;;) {
            const qsizetype sep = cuerpo.indexOf("','", inicio);
            valores.push_back(cuerpo.mid(inicio, sep < 0 ? -1 : sep - inicio));
            if (sep < 0)
                break;
            inicio = sep + 3;
        }
        // With an apostrophe inside a value the separators could not be told from the text, so
        // such a line is refused.
        for (const QByteArray &v : valores)
            if (v.contains('\''))
                return false;
        if (valores.size() != c.tipos.size())
            return false;
        clase = &c;
        return true;
    }
    return false;
}

QString errorScript(const QString &script, qint64 linea, const QString &motivo)
{
    return QStringLiteral("%1, renglón %2: %3").arg(script).arg(linea).arg(motivo);
}

// Every line of the script checked against its grammar; `hacer` receives each statement with
// its line number.
template<typename Hacer>
void leerScript(const QString &ruta, const std::function<void()> &comprobar, Hacer &&hacer)
{
    // `hacer` gets each statement while the lines after it are still unread. A caller that may act
    // only on a wholly valid script needs a checking pass first, as EjecutarScriptGlosa makes.
    const QString nombre = QFileInfo(ruta).fileName();
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(QDir::toNativeSeparators(ruta), f.errorString()));
    LectorAsc lector(f, nombre, comprobar);
    QByteArray linea;
    const QString alterado = QStringLiteral("la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada.");
    for (const char *cabeza : kCabezaScript) {
        if (!lector.siguiente(linea) || linea.trimmed() != cabeza)
            throw Error(errorScript(nombre, lector.numeroLinea() + (lector.numeroLinea() == 0), alterado));
    }
    const Clase *clase = nullptr;
    QByteArray llave;
    std::vector<QByteArray> valores;
    while (lector.siguiente(linea)) {
        if (linea.trimmed() == "GO")
            continue;
        if (!analizar(linea, clase, llave, valores))
            throw Error(errorScript(nombre, lector.numeroLinea(), alterado));
        hacer(*clase, llave, valores, lector.numeroLinea());
    }
}

void correr(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
}

void ejecutar(const QSqlDatabase &db, const char *texto)
{
    correr(db, Textos[QString::fromLatin1(texto)]);
}

} // namespace

QStringList MascarasGlosa()
{
    // These masks are wider than claseDe(): a file can match one and still be of no known kind,
    // and CrearScriptGlosa then leaves it out.
    return {QStringLiteral("*Contribuciones.ASC"), QStringLiteral("*Partida.ASC")};
}

QString NombreScriptGlosa()
{
    return QStringLiteral("Carga.sql");
}

QStringList ArchivosGlosaOmitidos(const QStringList &archivos)
{
    QStringList omitidos;
    for (const QString &nombre : archivos)
        if (!claseDe(nombre))
            omitidos << nombre;
    return omitidos;
}

qint64 CrearScriptGlosa(const QSqlDatabase &db, const QString &carpeta, const QStringList &archivos,
                        const QString &rutaScript, const AvisoCarga &aviso, const std::function<void()> &comprobar)
{
    struct Archivo {
        QString nombre;
        QString ruta;
        const Clase *clase;
        qint64 renglones = 0;
        qint64 primera = 0;
    };
    std::vector<Archivo> lista;
    for (const QString &nombre : archivos) {
        Archivo a{nombre, QDir(carpeta).filePath(nombre), claseDe(nombre)};
        if (!a.clase) {
            if (aviso)
                aviso(QStringLiteral("El archivo %1 no es de Contribuciones ni de Partida; se omite.").arg(nombre));
            continue;
        }
        // Every file passes its checks before a key is reserved or the script is opened, so a bad
        // row in the last file uses up no keys.
        a.renglones = recorrer(a.ruta, nombre, *a.clase, comprobar, [](const RenglonAsc &, qint64) {});
        lista.push_back(a);
    }
    // Every row's key, reserved before the script names it.
    for (Archivo &a : lista) {
        // A file without data rows needs no keys, but its GO line is still written below.
        if (a.renglones == 0)
            continue;
        QSqlQuery q(db);
        q.prepare(Textos[QStringLiteral("reserva")]);
        q.bindValue(QStringLiteral(":tabla"), QString::fromLatin1(a.clase->tablaGenerador));
        q.bindValue(QStringLiteral(":campo"), QString::fromLatin1(a.clase->campoGenerador));
        q.bindValue(QStringLiteral(":cuantos"), int(a.renglones));
        if (!q.exec() || !q.next())
            throw Error::deSql(q.lastError());
        // The first key of this file's block; its rows take the keys in file order. With 3 rows
        // and a first key of 101 they get 101, 102 and 103.
        a.primera = q.value(0).toLongLong();
    }

    // Whole or not at all, and never through a link planted where it goes.
    ArchivoSeguro script(rutaScript);
    QByteArray bufer;
    for (const char *cabeza : kCabezaScript)
        bufer += QByteArray(cabeza) + "\r\n";
    bufer += "\r\n";
    qint64 escritas = 0;
    for (const Archivo &a : lista) {
        const QByteArray cabeza = QByteArray(a.clase->cabeza) + '(';
        qint64 llave = a.primera;
        const auto avisar = [&](qint64 n) {
            if (aviso)
                aviso(QStringLiteral("GENERANDO SCRIPT: %1 Registro (%2)").arg(a.nombre).arg(n));
        };
        recorrer(a.ruta, a.nombre, *a.clase, comprobar, [&](const RenglonAsc &r, qint64 n) {
            bufer += cabeza + QByteArray::number(llave++) + " ,'";
            for (qsizetype i = 0; i < r.cuantos(); ++i) {
                if (i > 0)
                    bufer += "','";
                bufer += r.valor(i);
            }
            bufer += "')\r\n \r\n";
            ++escritas;
            // For 1200 rows the status shows 500 and 1000 here, and 1200 from the call after the
            // reading.
            if (n % kCadaAviso == 0)
                avisar(n);
            // Written out once it reaches 1,048,576 bytes, so that memory does not grow with the
            // size of the files.
            if (bufer.size() >= (1 << 20)) {
                script.escribir(bufer);
                bufer.clear();
            }
        });
        avisar(a.renglones);
        bufer += " GO \r\n";
    }
    // The rest of the buffer has to go out before confirmar(), or the script would lack its last
    // statements.
    script.escribir(bufer);
    script.confirmar();
    return escritas;
}

qint64 EjecutarScriptGlosa(const QSqlDatabase &db, const QString &rutaScript, const AvisoCarga &aviso,
                           const std::function<void()> &comprobar)
{
    if (aviso)
        aviso(QStringLiteral("Ejecutando Script"));
    const QString nombre = QFileInfo(rutaScript).fileName();
    // Each statement's values as the columns take them; a value that cannot be read names its line.
    QByteArray legible;
    // Leaves the converted value in the shared `legible`, which the copy below reads straight
    // after the call; a second call in between would overwrite it.
    const auto leer = [&](const Clase &clase, size_t i, const QByteArray &valor, qint64 linea) {
        if (const std::optional<QString> motivo = leerValor(clase, i, valor, legible))
            throw Error(errorScript(nombre, linea, *motivo + QStringLiteral("; no se ejecutó nada.")));
    };
    // The whole script is checked before anything is deleted.
    leerScript(rutaScript, comprobar, [&](const Clase &clase, const QByteArray &, const std::vector<QByteArray> &valores,
                                          qint64 linea) {
        for (size_t i = 0; i < valores.size(); ++i)
            leer(clase, i, valores[i], linea);
    });

    // Begins only after the checking pass, so a refused script has opened no transaction.
    Transaction t(db);
    ejecutar(db, "candado");
    ejecutar(db, "vaciarContribuciones");
    ejecutar(db, "vaciarPartidas");
    // Has to run before the copies, so that dates are read as year, month, day. "set local" lasts
    // until the transaction ends and leaves the connection's own setting alone.
    correr(db, QStringLiteral("set local datestyle = 'ISO, YMD'"));
    qint64 total = 0;
    // One COPY fills one table, so the script is read again for each kind, and the statements of
    // the other kind are passed over. With the checking pass that makes three readings.
    for (const Clase &c : clases()) {
        // The script line of each row sent, declared outside the try so that the handler can still
        // use it.
        std::vector<qint64> lineas;
        try {
            CopyIn copia(db, QString::fromLatin1(c.tabla), columnasDe(c));
            leerScript(rutaScript, comprobar, [&](const Clase &clase, const QByteArray &llave, const std::vector<QByteArray> &valores,
                                       qint64 linea) {
                // Both references point into the single array of clases(), so their addresses tell
                // the kinds apart.
                if (&clase != &c)
                    return;
                copia.addWindows1252(llave);
                for (size_t i = 0; i < valores.size(); ++i) {
                    leer(c, i, valores[i], linea);
                    // An empty value of a number or date column is no value.
                    if (legible.isEmpty() && c.tipos[i] != TipoValorAsc::Texto)
                        copia.addNull();
                    else
                        copia.addWindows1252(legible);
                }
                copia.endRow();
                lineas.push_back(linea);
            });
            copia.finish();
            total += copia.rows();
        } catch (const CopyError &e) {
            // Rows are counted from 1 within this copy: row 3 is lineas[2], the line of the third
            // statement of this kind. Without a usable row number the message names only the
            // script.
            if (e.row() > 0 && e.row() <= qint64(lineas.size()))
                throw Error(errorScript(nombre, lineas[size_t(e.row() - 1)], e.serverText()), e.codigo());
            throw Error(QStringLiteral("%1: %2").arg(nombre, e.serverText()), e.codigo());
        }
    }
    // One commit after both copies, so the two tables change together.
    t.commit();
    return total;
}

std::unique_ptr<Trabajo> TrabajoCrearScriptGlosa(const ConnectionParams &conexion, const QString &carpeta,
                                                 const QStringList &archivos, const QString &rutaScript, QObject *parent)
{
    // The folder, the list and the path are copied into the job, which may run after the caller's
    // own are gone; `ctx` is taken by reference because the inner callbacks are used only during
    // this call.
    return std::make_unique<Trabajo>(
        conexion,
        [carpeta, archivos, rutaScript](ContextoTrabajo &ctx) {
            return QVariant(CrearScriptGlosa(
                ctx.db(), carpeta, archivos, rutaScript, [&ctx](const QString &texto) { ctx.avance(0, 0, texto); },
                [&ctx] { ctx.comprobarCancelacion(); }));
        },
        Trabajo::Cancelacion::Permitida, parent);
}

std::unique_ptr<Trabajo> TrabajoEjecutarScriptGlosa(const ConnectionParams &conexion, const QString &rutaScript,
                                                    QObject *parent)
{
    return std::make_unique<Trabajo>(
        conexion,
        [rutaScript](ContextoTrabajo &ctx) {
            return QVariant(EjecutarScriptGlosa(
                ctx.db(), rutaScript, [&ctx](const QString &texto) { ctx.avance(0, 0, texto); },
                [&ctx] { ctx.comprobarCancelacion(); }));
        },
        Trabajo::Cancelacion::Permitida, parent);
}

} // namespace wexa::autoridad
