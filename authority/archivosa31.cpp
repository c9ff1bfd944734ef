/*
 * Turns inventory and discharge records into "|"-joined lines and reads such lines back from a
 * file's bytes. On the way out, LeerG5 and LeerG6 fetch the rows of the connection's own session,
 * the line functions join their fields, and ArchivoDeTexto encodes the text. On the way in,
 * LeerInventario and LeerDescargo split the decoded bytes into lines and fields and cut fields to
 * their widths. SELECT lists and record structs are matched by position, so their orders must
 * change together.
 */
#include "authority/archivosa31.h"

#include "app/data/codificacion.h"
#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace wexa::a31 {

namespace {

// Each row holds exactly `columnas` strings, a null as an empty one, so callers may index up to
// columnas - 1 without checking.
QList<QStringList> consulta(const QSqlDatabase &db, const QString &sql, int columnas)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
    QList<QStringList> filas;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < columnas; ++i)
            f << q.value(i).toString();
        filas << f;
    }
    return filas;
}

// A place past the end of a short line reads as empty instead of failing. A negative `ancho` means
// no cut.
QString campo(const QStringList &campos, qsizetype i, qsizetype ancho = -1)
{
    const QString v = i < campos.size() ? campos.at(i) : QString();
    return ancho < 0 ? v : v.left(ancho);
}

} // namespace

QStringList LineasDeTexto(QStringView texto)
{
    QStringList lineas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lineas << texto.mid(inicio, i - inicio).toString();
        // CR LF counts as one terminator: in "a\r\nb" the LF is skipped here and the next line
        // starts at 3. Without this step an empty line would appear between "a" and "b".
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    // Only a last line without terminator is left to add; after "a\r\n" `inicio` equals the size
    // and nothing is.
    if (inicio < texto.size())
        lineas << texto.mid(inicio).toString();
    return lineas;
}

QByteArray ArchivoDeTexto(const QString &texto)
{
    QByteArray out;
    for (const QString &l : LineasDeTexto(texto)) {
        out += AWindows1252(l);
        out += "\r\n";
    }
    return out;
}

QStringList CamposDeLinea(QStringView linea)
{
    QStringList campos;
    // "01|A||B" gives three fields, with B at index 2.
    for (const QStringView c : linea.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        campos << c.toString();
    return campos;
}

QString LineaInventario(const RegistroInventario &r, const QString &sustituye)
{
    // Empty fields keep their place between bars here, so the line has eight fields, or nine with
    // the substitution text.
    QStringList c{sustituye.isEmpty() ? r.tipo : QStringLiteral("09"), r.patente, r.pedimento, r.aduana, r.fecha,
                  r.fraccion, r.valor, r.activoFijo};
    if (!sustituye.isEmpty())
        c << sustituye;
    return c.join(QLatin1Char('|'));
}

QStringList LineasInventario(const QList<RegistroInventario> &registros, const QString &sustituye)
{
    QStringList out;
    for (const RegistroInventario &r : registros)
        out << LineaInventario(r, sustituye);
    return out;
}

QString LineaDescargo(const RegistroDescargo &r)
{
    // These types are written with two fields whatever else the record holds. The others have
    // four, empty or not, and a fifth only when campo4 has text: "02|A|B|C" or "02|A|B|C|X".
    if (r.tipo == QLatin1String("05") || r.tipo == QLatin1String("07"))
        return r.tipo + QLatin1Char('|') + r.campo1;
    QString l = QStringList{r.tipo, r.campo1, r.campo2, r.campo3}.join(QLatin1Char('|'));
    if (!r.campo4.isEmpty())
        l += QLatin1Char('|') + r.campo4;
    return l;
}

QStringList LineasDescargo(const QList<RegistroDescargo> &registros)
{
    QStringList out;
    for (const RegistroDescargo &r : registros)
        out << LineaDescargo(r);
    return out;
}

QString SqlG5()
{
    // The rows belong to the server process of this connection, so another connection reads none
    // of them. The "C" collation sorts yyyy-mm-dd text by date whatever the database's locale, and
    // g5key settles equal dates.
    return QStringLiteral(
        "select rtrim(tipo), rtrim(patente), rtrim(pedimento), rtrim(aduana), rtrim(fecha), rtrim(fraccion),"
        "       rtrim(valorcomercial), rtrim(identificadoractivofijo)"
        "  from dbo.g5 where sesion = pg_backend_pid() order by fecha collate \"C\", g5key");
}

QString SqlG6()
{
    return QStringLiteral(
        "select rtrim(tipo), coalesce(rtrim(campo1), ''), coalesce(rtrim(campo2), ''), coalesce(rtrim(campo3), ''),"
        "       coalesce(rtrim(campo4), '')"
        "  from dbo.g6 where sesion = pg_backend_pid() order by g6key");
}

QList<RegistroInventario> LeerG5(const QSqlDatabase &db)
{
    QList<RegistroInventario> out;
    for (const QStringList &f : consulta(db, SqlG5(), 8))
        out << RegistroInventario{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    return out;
}

QList<RegistroDescargo> LeerG6(const QSqlDatabase &db)
{
    QList<RegistroDescargo> out;
    for (const QStringList &f : consulta(db, SqlG6(), 5))
        out << RegistroDescargo{f[0], f[1], f[2], f[3], f[4]};
    return out;
}

QList<InventarioLeido> LeerInventario(const QByteArray &archivo)
{
    QList<InventarioLeido> out;
    for (const QString &l : LineasDeTexto(TextoDeArchivo(archivo))) {
        const QStringList c = CamposDeLinea(l);
        // No type is checked and no line skipped: a blank line gives a record of empty fields.
        out << InventarioLeido{campo(c, 0, 2), campo(c, 1, 4), campo(c, 2, 10), campo(c, 3, 5),
                               campo(c, 4, 10), campo(c, 5, 10), campo(c, 6), campo(c, 7, 2)};
    }
    return out;
}

DescargoLeido LeerDescargo(const QByteArray &archivo)
{
    DescargoLeido out;
    const QStringList lineas = LineasDeTexto(TextoDeArchivo(archivo));
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QStringList c = CamposDeLinea(lineas.at(i));
        LineaDescargoLeida r{campo(c, 0, 2), campo(c, 1, 50), campo(c, 2, 20), campo(c, 3, 10)};
        if (i == 0) {
            out.encabezado = r;
            continue;
        }
        if (r.tipo == QLatin1String("03") || r.tipo == QLatin1String("04")) {
            out.lineas << r;
        } else if (r.tipo == QLatin1String("05") || r.tipo == QLatin1String("07")) {
            // Further fields on a 05 or 07 line are dropped, since these types carry only one
            // after the type.
            r.campo2.clear();
            r.campo3.clear();
            out.lineas << r;
        }
    }
    return out;
}

} // namespace wexa::a31
