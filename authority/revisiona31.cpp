/*
 * Reads and checks the two kinds of file of the review and writes them to the database, and starts
 * the stored procedures that work on the result. A file goes from bytes (LeerArchivoRevision) to
 * parsed records, then through a Revisar function that returns its findings as texts, and last to
 * a Cargar function that replaces the earlier rows in one transaction. The Cargar functions do not
 * repeat those checks, so the caller has to run them first and stop on findings. The functions
 * share no state beyond the table of SQL texts.
 */
#include "authority/revisiona31.h"

#include "app/data/codificacion.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/textossql.h"
#include "app/data/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace wexa::a31 {

namespace {

// The SQL of this unit by name; ejecutar looks the texts up with the same keys, so a key changed
// here must change in its callers. The unit name is also the one the review screen lists in its
// modulos. insertarEntrada binds :valor twice, which makes a new entry start with a balance equal
// to its full value.
const TextosModulo Textos{
    {.unidad = QStringLiteral("CargasRevisionA31"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("candado"), QStringLiteral("select dbo.a31_candado()")},
         {QStringLiteral("borrarDescargasf"), QStringLiteral("delete from dbo.a31_descargasf where archivo = rtrim(:archivo)")},
         {QStringLiteral("borrarPedimentoss"), QStringLiteral("delete from dbo.a31_pedimentoss where archivo = rtrim(:archivo)")},
         {QStringLiteral("insertarFraccion"),
          QStringLiteral("insert into dbo.a31_descargasf (tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo)"
                         " values (:tipo, :clave, :ejercicio, :periodo, :fraccion, :valor, :af, :archivo)")},
         {QStringLiteral("insertarPedimento"),
          QStringLiteral("insert into dbo.a31_pedimentoss (tipo, clavepedimento, ejercicio, periodo, aduan, patente, pedimento,"
                         " archivo) values (:tipo, :clave, :ejercicio, :periodo, :aduan, :patente, :pedimento, :archivo)")},
         {QStringLiteral("borrarInventario"), QStringLiteral("delete from dbo.a31_entradas where tipooperacion in ('01', '09')")},
         {QStringLiteral("insertarEntrada"),
          QStringLiteral("insert into dbo.a31_entradas (descarga, tipooperacion, pedimentoarmado, fecha, fracccion, valocomercial,"
                         " saldo, esaf) values ('SI', :tipo, :pedimento, :fecha, :fraccion, :valor, :valor, :af)")},
         // The period by its code, as the catalogue shows it and the run looks it up (its dates and
         // its place in the list of periods).
         {QStringLiteral("existePeriodo"),
          QStringLiteral("select exists (select 1 from dbo.periodo p where p.clave = rtrim(:periodo))"
                         " and exists (select 1 from dbo.listadoperiodo l where l.clave = rtrim(:periodo))")},
         {QStringLiteral("descargar"), QStringLiteral("call dbo.descargas_a31()")},
         {QStringLiteral("historia"), QStringLiteral("call dbo.descagara31()")},
         {QStringLiteral("importarDS"), QStringLiteral("call dbo.insertafaltantesa31()")},
     }}};

PgResult ejecutar(const QSqlDatabase &db, const char *texto, const QVariantHash &valores = {})
{
    // The key is a plain char text, so a wrong one shows up when the statement runs and not when
    // the program is built. Values are bound by name, without the colon.
    return execNamed(db, Textos[QString::fromLatin1(texto)], valores);
}
// The widths of what a discharge file's header and documents are stored into.
constexpr qsizetype kAnchoClave = 5;
// Limits the free document text of the "05" and "07" lines. The key built for an "04" line has 3 +
// 4 + 7 digits and two hyphens, 16 characters, and so stays below it.
constexpr qsizetype kAnchoDocumento = 30;

bool NumeroDe(const QString &texto, qsizetype largo)
{
    return texto.size() == largo && EsNumerico(texto);
}

bool FraccionValida(const QString &texto)
{
    return (texto.size() == 7 || texto.size() == 8) && EsNumerico(texto);
}

// A value that discharges or is discharged: a number without sign that its column holds. A
// signed value would grow the entries it is to consume, so the check refuses it.
bool ValorValido(const QString &texto)
{
    // EsNumerico lets leading blanks and a sign through, so the sign is looked for after trimming:
    // " -5" is a number, but is refused below. Zero passes.
    if (!EsNumerico(texto))
        return false;
    const QString t = texto.trimmed();
    return !t.startsWith(u'-') && !t.startsWith(u'+') && CabeEnValor(t);
}

QString Hallazgo(qsizetype linea, const QString &palabra)
{
    return QStringLiteral(" Linea(%1) %2").arg(linea).arg(palabra);
}

// A year the period dates can be built from.
bool EjercicioValido(const QString &texto)
{
    // The text is trimmed first, so " 2024" passes, while "24" and "20245" do not.
    static const QRegularExpression re(QStringLiteral("^[0-9]{4}$"));
    return re.match(texto.trimmed()).hasMatch();
}

QString FechaIso(const QString &texto)
{
    // A text in another order, such as "31/01/2024", or a day that does not exist gives an invalid
    // date and throws. RevisarInventario does not look at the date, so this is where a bad one
    // stops a load, before its commit.
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw Error(QStringLiteral("'%1' no es una fecha válida").arg(texto));
    return d.toString(Qt::ISODate);
}

} // namespace

// Tests the size after rounding, because rounding can add a digit: 99999999999999.9999 fits, but
// 99999999999999.99996 becomes 100000000000000.0000, which has fifteen integer digits. The sign is
// ignored here; ValorValido deals with it.
bool CabeEnValor(QStringView texto)
{
    const std::optional<Decimal> d = Decimal::parse(texto);
    if (!d)
        return false;
    // The column rounds to its decimals first, as the server does.
    static const Decimal tope = [] {
        // Multiplies 1 by ten kEnterosValor times, giving 10^14, the first value that no longer
        // fits. It is built once, in Decimal, so the limit is exact and follows the constant.
        Decimal t(1);
        for (int i = 0; i < kEnterosValor; ++i)
            t *= 10;
        return t;
    }();
    return d->rounded(kDecimalesValor).abs() < tope;
}

bool EsNumerico(QStringView texto)
{
    // Digits may stand on either side of the point, but one is required: "12.", ".5" and "1e3"
    // match, while "." and "1,000" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return !texto.isEmpty() && re.match(texto.toString()).hasMatch();
}

QStringList SeparaCampos(QStringView linea, QChar separador, bool conservarVacios)
{
    QStringList out;
    if (linea.isEmpty())
        return out;
    qsizetype inicio = 0;
    // With '|' as separator, "a||b|" gives "a" and "b", or "a", "" and "b" when empty pieces are
    // kept. After the last separator inicio equals the size, 5, and the loop ends, which is why a
    // closing separator adds no piece. Dropping empty pieces moves the later ones to lower
    // positions, so a caller that reads fields by position must choose the flag with care.
    while (inicio < linea.size()) {
        qsizetype fin = linea.indexOf(separador, inicio);
        if (fin < 0)
            fin = linea.size();
        const QStringView pieza = linea.mid(inicio, fin - inicio);
        if (conservarVacios || !pieza.isEmpty())
            out << pieza.toString();
        inicio = fin + 1;
    }
    return out;
}

QByteArray LeerArchivoRevision(const QString &ruta, const std::function<void()> &comprobar)
{
    const QString nombre = QFileInfo(ruta).fileName();
    // Built in one place because the limit is tested twice, before the reading and after it. The
    // shift turns the bytes back into megabytes, 32.
    const auto grande = [&] {
        return Error(QStringLiteral("El archivo %1 pasa de %2 MB; ningún archivo del anexo 31 llega a tanto.")
                         .arg(nombre)
                         .arg(kBytesMaximosRevision >> 20));
    };
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el archivo %1: %2").arg(nombre, f.errorString()));
    if (f.size() > kBytesMaximosRevision)
        throw grande();
    QByteArray bytes;
    bytes.reserve(f.size());
    // Reads blocks of up to 1 MB and stops as soon as the limit is passed, so a file that keeps
    // growing costs at most one block more than the limit. comprobar runs before each block; if it
    // throws, the bytes read so far are simply dropped.
    while (!f.atEnd() && bytes.size() <= kBytesMaximosRevision) {
        if (comprobar)
            comprobar();
        const QByteArray bloque = f.read(qint64(1) << 20);
        // An empty block alone is not a failure; it counts as one when the file also reports an
        // error.
        if (bloque.isEmpty() && f.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("No se pudo leer el archivo %1: %2").arg(nombre, f.errorString()));
        bytes += bloque;
    }
    if (bytes.size() > kBytesMaximosRevision)   // it grew while it was read
        throw grande();
    const Codificacion c = CodificacionDeTexto(bytes);
    // Refuses a file for which an encoding was recognised without its mark. When no encoding is
    // named the bytes go on as they are. Nothing is converted here: the caller gets the bytes as
    // read, with their mark if they had one.
    if (!c.nombre.isEmpty() && !c.conMarca)
        throw Error(QStringLiteral("El archivo %1 está en %2; se espera Windows-1252 (ANSI), o UTF-8 o UTF-16 con su "
                                   "marca de orden de bytes.")
                        .arg(nombre, c.descripcion()));
    return bytes;
}

InventarioRevision LeerInventarioRevision(const QByteArray &archivo)
{
    InventarioRevision out;
    out.filas = LeerInventario(archivo);
    for (qsizetype i = 0; i < out.filas.size(); ++i) {
        const QString &valor = out.filas.at(i).valor;
        // An empty value does not stop the reading, so the row can be shown and corrected in the
        // grid. RevisarInventario still reports it as "Valor Pesos", since an empty text is not
        // numeric.
        if (valor.isEmpty())
            continue;
        // A value of a megabyte is shown by its start.
        const QString visto = valor.size() > 40 ? valor.left(40) + QStringLiteral("...") : valor;
        if (!EsNumerico(valor))
            out.error = QStringLiteral("Línea %1 del archivo: '%2' no es un número.").arg(i + 1).arg(visto);
        else if (!CabeEnValor(valor))
            out.error = QStringLiteral("Línea %1 del archivo: el valor %2 pasa de los %3 enteros que guarda "
                                       "ValorComercialPesos.")
                            .arg(i + 1)
                            .arg(visto)
                            .arg(kEnterosValor);
        if (!out.error.isEmpty()) {
            out.filas.resize(i);
            break;
        }
    }
    return out;
}

QStringList RevisarInventario(const QList<InventarioLeido> &filas)
{
    QStringList out;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        // The checks do not exclude one another, so one row can add up to seven findings. Row
        // numbers start at 1, as the user counts them. An empty result means that these fields
        // passed; the date is not among them.
        const InventarioLeido &f = filas.at(i);
        const qsizetype n = i + 1;
        if (f.tipo != QLatin1String("01") && f.tipo != QLatin1String("09"))
            out << Hallazgo(n, QStringLiteral("Tipo"));
        if (!NumeroDe(f.aduana, 3))
            out << Hallazgo(n, QStringLiteral("Clave Seccion"));
        if (!NumeroDe(f.patente, 4))
            out << Hallazgo(n, QStringLiteral("Patente"));
        if (!NumeroDe(f.pedimento, 7))
            out << Hallazgo(n, QStringLiteral("Pedimento"));
        if (!FraccionValida(f.fraccion))
            out << Hallazgo(n, QStringLiteral("Fraccion"));
        if (!ValorValido(f.valor))
            out << Hallazgo(n, QStringLiteral("Valor Pesos"));
        if (f.activoFijo != QLatin1String("S") && f.activoFijo != QLatin1String("N"))
            out << Hallazgo(n, QStringLiteral("AF"));
    }
    return out;
}

void CargarInventario(const QSqlDatabase &db, const QList<InventarioLeido> &filas)
{
    Transaction t(db);
    // The lock comes before the delete, so two workstations cannot replace the inventory at the
    // same time. With an empty list the delete still runs and commits, which leaves no "01" or
    // "09" entries.
    ejecutar(db, "candado");
    ejecutar(db, "borrarInventario");
    for (const InventarioLeido &f : filas) {
        // The three parts become one key: customs section "240", patent "3456" and number
        // "7001234" give "240-3456-7001234". The value is trimmed because the check allows leading
        // blanks.
        ejecutar(db, "insertarEntrada",
                  {{QStringLiteral("tipo"), f.tipo},
                   {QStringLiteral("pedimento"), f.aduana + u'-' + f.patente + u'-' + f.pedimento},
                   {QStringLiteral("fecha"), FechaIso(f.fecha)},
                   {QStringLiteral("fraccion"), f.fraccion},
                   {QStringLiteral("valor"), numericValue(Decimal::fromString(f.valor.trimmed()).toString())},
                   {QStringLiteral("af"), f.activoFijo}});
    }
    t.commit();
}

QString ClaveArchivo(const DescargoLeido &archivo)
{
    const LineaDescargoLeida &e = archivo.encabezado;
    // A header "02", "V1", "2024", "05" gives "02-V1-2024-05". CargarDescargo stores this text in
    // each row and deletes by it on the next load, so another way of joining the parts would leave
    // the rows already stored out of its reach.
    return e.tipo + u'-' + e.campo1 + u'-' + e.campo2 + u'-' + e.campo3;
}

QStringList RevisarDescargo(const QSqlDatabase &db, const DescargoLeido &archivo)
{
    QStringList out;
    QList<LineaDescargoLeida> filas;
    filas << archivo.encabezado << archivo.lineas;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const LineaDescargoLeida &f = filas.at(i);
        const qsizetype n = i + 1;
        static const QStringList tipos = {QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                                          QStringLiteral("07"), QStringLiteral("05")};
        if (!tipos.contains(f.tipo))
            out << Hallazgo(n, QStringLiteral("Tipo"));
        if (n == 1) {
            if (f.campo1.isEmpty() || f.campo1.size() > kAnchoClave)
                out << Hallazgo(n, QStringLiteral("Clave"));
            // A year or a period the run could not date would stop every run after this load.
            if (!EjercicioValido(f.campo2))
                out << Hallazgo(n, QStringLiteral("Ejercicio"));
            // The empty test comes first and saves the query. This is the one check that needs the
            // database, and it runs once per file, for the header.
            if (f.campo3.isEmpty()
                || !ejecutar(db, "existePeriodo", {{QStringLiteral("periodo"), f.campo3}}).scalar().toBool())
                out << Hallazgo(n, QStringLiteral("Periodo"));
        }
        // The line after the header has to be a tariff record, type "03"; the documents follow
        // later.
        if (n == 2 && f.tipo != QLatin1String("03"))
            out << QStringLiteral("Linea(%1) Descargas").arg(n);
        // The meaning of the three fields changes with the type. In "04" they are patent, document
        // number and customs section, in that order; in "03" they are tariff code, value and the
        // S/N mark. CargarDescargo reads them by the same layout, so the two must change together.
        if (f.tipo == QLatin1String("04")) {
            if (!NumeroDe(f.campo3, 3))
                out << Hallazgo(n, QStringLiteral("Clave Seccion"));
            if (!NumeroDe(f.campo1, 4))
                out << Hallazgo(n, QStringLiteral("Patente"));
            if (!NumeroDe(f.campo2, 7))
                out << Hallazgo(n, QStringLiteral("Pedimento"));
        } else if (f.tipo == QLatin1String("05") || f.tipo == QLatin1String("07")) {
            if (f.campo1.size() > kAnchoDocumento)
                out << Hallazgo(n, QStringLiteral("Pedimento"));
        } else if (f.tipo == QLatin1String("03")) {
            if (!FraccionValida(f.campo1))
                out << Hallazgo(n, QStringLiteral("Fraccion"));
            if (!ValorValido(f.campo2))
                out << Hallazgo(n, QStringLiteral("Valor Pesos"));
            if (f.campo3 != QLatin1String("S") && f.campo3 != QLatin1String("N"))
                out << Hallazgo(n, QStringLiteral("AF"));
        }
    }
    // The file has to end with a document line. One that holds just a "02" header, or stops after
    // its "03" lines, gets this finding.
    const QString ultimo = filas.last().tipo;
    if (ultimo != QLatin1String("04") && ultimo != QLatin1String("07") && ultimo != QLatin1String("05"))
        out << kSinPedimentos;
    return out;
}

void CargarDescargo(const QSqlDatabase &db, const DescargoLeido &archivo)
{
    const QString clave = ClaveArchivo(archivo);
    const LineaDescargoLeida &e = archivo.encabezado;
    Transaction t(db);
    ejecutar(db, "candado");
    // Both tables are cleared by the file's key before the inserts, so loading the same file twice
    // leaves one copy of its rows. The key comes from the header and not from the file's name on
    // disk, so a renamed copy replaces the same rows.
    ejecutar(db, "borrarDescargasf", {{QStringLiteral("archivo"), clave}});
    ejecutar(db, "borrarPedimentoss", {{QStringLiteral("archivo"), clave}});
    for (const LineaDescargoLeida &f : archivo.lineas) {
        // Clave, year and period come from the header and are repeated in each row; the header
        // itself is not stored as a row.
        QVariantHash v{{QStringLiteral("tipo"), f.tipo},
                       {QStringLiteral("clave"), e.campo1},
                       {QStringLiteral("ejercicio"), e.campo2},
                       {QStringLiteral("periodo"), e.campo3},
                       {QStringLiteral("archivo"), clave}};
        if (f.tipo == QLatin1String("03")) {
            v.insert(QStringLiteral("fraccion"), f.campo1);
            v.insert(QStringLiteral("valor"), numericValue(Decimal::fromString(f.campo2.trimmed()).toString()));
            v.insert(QStringLiteral("af"), f.campo3);
            ejecutar(db, "insertarFraccion", v);
        } else if (f.tipo == QLatin1String("04")) {
            v.insert(QStringLiteral("aduan"), f.campo3);
            v.insert(QStringLiteral("patente"), f.campo1);
            v.insert(QStringLiteral("pedimento"), f.campo3 + u'-' + f.campo1 + u'-' + f.campo2);
            ejecutar(db, "insertarPedimento", v);
        } else {
            // Types other than "03" and "04" come here. Their document is free text with no
            // customs section or patent, so those columns receive a typed null instead of an empty
            // text.
            v.insert(QStringLiteral("aduan"), QVariant(QMetaType::fromType<QString>()));
            v.insert(QStringLiteral("patente"), QVariant(QMetaType::fromType<QString>()));
            v.insert(QStringLiteral("pedimento"), f.campo1);
            ejecutar(db, "insertarPedimento", v);
        }
    }
    t.commit();
}

// Takes the key that ClaveArchivo builds, not a path. Both deletes share one transaction, so the
// file's documents and tariff records go together or stay together. A key with no rows deletes
// nothing and still commits.
void BorrarArchivo(const QSqlDatabase &db, const QString &archivo)
{
    Transaction t(db);
    ejecutar(db, "candado");
    ejecutar(db, "borrarPedimentoss", {{QStringLiteral("archivo"), archivo}});
    ejecutar(db, "borrarDescargasf", {{QStringLiteral("archivo"), archivo}});
    t.commit();
}

void Descargar(const QSqlDatabase &db)
{
    // PostgreSQL does not let a procedure called inside an open transaction block commit on its
    // own, so the commit below is what keeps its work. The same holds for the history and the
    // import.
    Transaction t(db);
    ejecutar(db, "descargar");
    t.commit();
}

void HistoriaDescargas(const QSqlDatabase &db)
{
    Transaction t(db);
    ejecutar(db, "historia");
    t.commit();
}

void ImportarEntradasDS(const QSqlDatabase &db)
{
    Transaction t(db);
    ejecutar(db, "importarDS");
    t.commit();
}

} // namespace wexa::a31
