/*
 * Loads a spreadsheet into a database table: it reads the table's columns from the catalogue,
 * links them to the sheet's headings, checks the cells and writes the rows with one COPY.
 * abrirArchivo or abrirHoja must come first, as they fill campos_, hoja_ and camposHoja_, which
 * the later steps share; vincular can then change a link, and realizarCarga checks and writes. Row
 * 0 of the sheet holds the headings and rows 1 to registros the data. Problems with links or cells
 * come back in a Resultado, while database failures are thrown as Error.
 */
#include "app/export/asistentecarga.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgcopy.h"
#include "app/data/pgexec.h"
#include "app/data/textossql.h"
#include "app/data/transaction.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>


namespace wexa {

namespace {

// iniciaMT reads the result of "columnas" by position, 0 to 4, so the select list must keep its
// order. The table name appears as two parameters, :t1 and :t2, which both need binding.
const TextosModulo Textos{
    {.unidad = QStringLiteral("AsistenteCarga"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         // The first schema of the search path that holds the table, as an unqualified name finds it.
         {QStringLiteral("columnas"),
          QStringLiteral("select c.column_name, c.data_type, coalesce(c.character_maximum_length, 0),"
                         "       coalesce(c.numeric_precision, 0), coalesce(c.numeric_scale, 0)"
                         "  from information_schema.columns c"
                         " where c.table_name = :t1"
                         "   and c.table_schema = (select u.s from unnest(current_schemas(false)) with ordinality u(s, n)"
                         "                          where exists (select 1 from information_schema.tables t"
                         "                                         where t.table_schema = u.s and t.table_name = :t2)"
                         "                          order by u.n limit 1)"
                         " order by c.ordinal_position")},
         {QStringLiteral("reserva"), QStringLiteral("select dbo.generador_carga(:tabla, :campo, :cuantos)")},
         TextoSql::dinamico(QStringLiteral("destino"),
                            QStringLiteral("la tabla de paso, su columna clave y las columnas que se copian las da la pantalla"
                                           " que abre el asistente")),
     }}};

// Names that come from the calling screen are written as PostgreSQL reads them unquoted.
QString nombreSql(const QString &nombre)
{
    // Quoted names are matched with regard to case, so each part is lowered first. The parts are
    // quoted one by one: dbo.Material becomes "dbo"."material", whereas quoting the whole would
    // make a single name with a point in it.
    QStringList partes;
    for (const QString &p : nombre.split(QLatin1Char('.')))
        partes << quoteIdentifier(p.trimmed().toLower());
    return partes.join(QLatin1Char('.'));
}

QString sinDbo(const QString &nombre)
{
    // Takes off the dbo prefix in any case and leaves the rest as written: "DBO.Material" gives
    // "Material". Another schema's prefix stays.
    QString n = nombre.trimmed();
    if (n.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        n = n.mid(4);
    return n;
}

// The text up to a first NUL, as the database would receive it.
QString hastaNul(const QString &s)
{
    const qsizetype i = s.indexOf(QChar(u'\0'));
    return i < 0 ? s : s.left(i);
}

qsizetype caracteres(const QString &s)
{
    // PostgreSQL measures a column's length in characters, while QString counts UTF-16 units.
    // Skipping low surrogates counts a pair once, so an emoji stored as two units adds 1.
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s.at(i).isLowSurrogate())
            ++n;
    return n;
}

// A cell's number as its column stores it: a number cell by its value, a text cell read as
// every box reads it (the point marks the decimals, a comma only groups thousands); nothing
// for NaN, an infinity or a value the column would not keep exactly.
std::optional<QVariant> numero(const QVariant &v, const QString &texto, const ColumnaNumerica &columna)
{
    if (v.typeId() == QMetaType::Double) {
        const std::optional<Decimal> d = Decimal::fromDouble(v.toDouble());
        if (!d)
            return std::nullopt;
        // A double column takes the cell's value itself.
        if (columna.tipo == FieldType::Float && !columna.simple)
            return v;
        // A real column also comes this way, as simple is set for it.
        return ValorEnColumna(*d, columna);
    }
    return LeerNumeroDeColumna(texto, columna);
}

// What a column of the type information_schema names holds.
ColumnaNumerica columnaNumerica(const QString &tipoSql, int precision, int escala)
{
    // Types that hold no number, such as date, fall to Numeric too; that does no harm because the
    // result is read just for columns whose tipoDato is "Numerico".
    ColumnaNumerica c;
    if (tipoSql == QLatin1String("smallint"))
        c.tipo = FieldType::SmallInt;
    else if (tipoSql == QLatin1String("integer"))
        c.tipo = FieldType::Integer;
    else if (tipoSql == QLatin1String("bigint"))
        c.tipo = FieldType::LargeInt;
    else if (tipoSql == QLatin1String("double precision") || tipoSql == QLatin1String("real"))
        c.tipo = FieldType::Float;
    else
        c.tipo = FieldType::Numeric;
    // real shares FieldType::Float with double precision, and this flag is what tells them apart.
    c.simple = tipoSql == QLatin1String("real");
    // The catalogue reports a precision for integer types as well, so it is copied for Numeric
    // alone.
    if (c.tipo == FieldType::Numeric) {
        c.precision = precision;
        c.escala = escala;
    }
    return c;
}

} // namespace

QDate FechaCorta(const QString &texto)
{
    // The format is that of the machine's locale, so the same text can give another date
    // elsewhere. Text that does not fit gives an invalid QDate, which callers must test.
    const QLocale l = QLocale::system();
    const QString formato = l.dateFormat(QLocale::ShortFormat);
    const QString t = texto.trimmed();
    // The format shows two digits for the year, but the user may have typed four, so that reading
    // is tried first. With dd/MM/yy, "05/03/2024" is read by the long form; "05/03/24" fails
    // there, is read as 1924 and moves to 2024, while "05/03/75" stays in 1975.
    if (!formato.contains(QLatin1String("yyyy"))) {
        QString largo = formato;
        largo.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        const QDate d = l.toDate(t, largo);
        if (d.isValid())
            return d;
        QDate corto = l.toDate(t, formato);
        // Two-digit years fall in the window 1950 to 2049.
        if (corto.isValid() && corto.year() < 1950)
            corto = corto.addYears(100);
        return corto;
    }
    return l.toDate(t, formato);
}

AsistenteCarga::AsistenteCarga(QSqlDatabase empresa) : db_(std::move(empresa)) {}

// Brings a heading closer to a column name by dropping spaces and some signs and taking the accent
// off lower-case vowels: "Número (%)" becomes "Numero". Other characters, underscores included,
// pass unchanged. A heading made of dropped signs alone becomes empty, and ObtieneColumnas then
// counts it as a gap.
QString AsistenteCarga::LimpiarTitulo(const QString &titulo)
{
    QString s;
    s.reserve(titulo.size());
    for (const QChar c : titulo) {
        switch (c.unicode()) {
        case u'\n':
        case u' ':
        case u'#':
        case u'%':
        case u'(':
        case u')':
        case u'-':
        case u'.':
        case u'/':
            break;
        case u'á':
            s += QLatin1Char('a');
            break;
        case u'é':
            s += QLatin1Char('e');
            break;
        case u'í':
            s += QLatin1Char('i');
            break;
        case u'ó':
            s += QLatin1Char('o');
            break;
        case u'ú':
            s += QLatin1Char('u');
            break;
        default:
            s += c;
        }
    }
    return s;
}

// Expects the type names as information_schema spells them. A type outside the three lists gives
// an empty name, for which TipoVariableError reports nothing and ValorXLS returns an empty
// QVariant.
QString AsistenteCarga::TipoDatoDeColumna(const QString &tipoSql)
{
    static const QStringList cadena{QStringLiteral("character"), QStringLiteral("character varying"), QStringLiteral("text")};
    static const QStringList numerico{QStringLiteral("bigint"), QStringLiteral("integer"), QStringLiteral("smallint"),
                                      QStringLiteral("numeric"), QStringLiteral("double precision"), QStringLiteral("real")};
    static const QStringList fecha{QStringLiteral("timestamp without time zone"), QStringLiteral("timestamp with time zone"),
                                   QStringLiteral("date")};
    if (cadena.contains(tipoSql))
        return QStringLiteral("Cadena");
    if (numerico.contains(tipoSql))
        return QStringLiteral("Numerico");
    if (fecha.contains(tipoSql))
        return QStringLiteral("Fecha");
    return {};
}

void AsistenteCarga::iniciar()
{
    // Without a key column escribirFilas reserves no keys, so there is nothing to check.
    if (campokey.trimmed().isEmpty())
        return;
    // A key column the caller misnamed shows when the wizard opens, not at the end of a load.
    QSqlQuery q(db_);
    // The limit of 0 makes the server resolve both names without returning a row. Names cannot be
    // bound as parameters, so they are quoted into the text.
    if (!q.exec(QStringLiteral("select %1 from %2 limit 0").arg(nombreSql(campokey), nombreSql(tabla))))
        throw Error::deSql(q.lastError());
}

void AsistenteCarga::iniciaMT()
{
    // The catalogue holds unquoted names in lower case and the comparison is exact. The columns
    // come from tableName while escribirFilas writes to tabla, so the columns listed here must
    // exist there too.
    const QString nombre = sinDbo(tableName).toLower();
    QSqlQuery q(db_);
    q.prepare(Textos[QStringLiteral("columnas")]);
    q.bindValue(QStringLiteral(":t1"), nombre);
    q.bindValue(QStringLiteral(":t2"), nombre);
    if (!q.exec())
        throw Error::deSql(q.lastError());
    // Cleared after the query has succeeded, so a failure keeps the former list. A successful call
    // drops the earlier links.
    campos_.clear();
    while (q.next()) {
        CampoDestino c;
        c.campo = q.value(0).toString();
        c.longitud = q.value(2).toInt();
        c.tipoDato = TipoDatoDeColumna(q.value(1).toString());
        c.numero = columnaNumerica(q.value(1).toString(), q.value(3).toInt(), q.value(4).toInt());
        bool dejar = false;
        for (const QString &n : noObligatorios)
            dejar = dejar || n.trimmed().compare(c.campo, Qt::CaseInsensitive) == 0;
        // A field is required unless the caller names it in noObligatorios; the names are compared
        // trimmed and without regard to case.
        c.obligatorio = dejar ? QStringLiteral("NO") : QStringLiteral("SI");
        if (dejar)
            c.columna = -1;
        campos_ << c;
    }
}

void AsistenteCarga::abrirArchivo(const QString &archivo)
{
    const LibroCalculo libro = LeerLibroCalculo(archivo);
    const HojaCalculo *h = libro.hojaActiva();
    // A book without an active sheet is opened as an empty one.
    abrirHoja(h ? *h : HojaCalculo());
    // Set last, so a file that cannot be read leaves the earlier name in place.
    this->archivo = archivo;
}

void AsistenteCarga::abrirHoja(const HojaCalculo &hoja)
{
    // The order matters: ObtieneColumnas reads hoja_, and ligar needs both the table's fields and
    // the sheet's headings.
    iniciaMT();
    hoja_ = hoja;
    // Rows count from 0 and row 0 holds the headings, so the last row's index is also the number
    // of records: 10 means rows 1 to 10. The lower bound keeps the count from going negative.
    registros = std::max(0, hoja_.ultimaFila());
    ObtieneColumnas();
    ligar();
}

void AsistenteCarga::ObtieneColumnas()
{
    camposHoja_.clear();
    int huecos = 0;
    for (int c = 0; c < 16384; ++c) {
        const QString t = LimpiarTitulo(TextoCeldaHoja(&hoja_, c, 0));
        if (t.isEmpty()) {
            // The count is not reset by a heading, so the fourth gap in all ends the search. With
            // headings in columns 0, 2 and 4 and none after, the gaps are 1, 3, 5 and 6, and the
            // search stops at 6.
            if (++huecos == 4)
                break;
            continue;
        }
        // The sheet position is kept with the title, because gaps make it differ from the index in
        // this list.
        camposHoja_ << CampoHoja{t, c};
    }
}

void AsistenteCarga::ligar()
{
    // Matches names without regard to case. The inner loop goes on after a match, so of two equal
    // headings the last one is linked; a field without a match keeps its columna.
    for (CampoDestino &c : campos_) {
        const QString nombre = c.campo.trimmed().toUpper();
        for (const CampoHoja &h : camposHoja_) {
            if (h.campo.trimmed().toUpper() == nombre) {
                c.xlsCampo = c.campo;
                c.columna = h.columna;
            }
        }
    }
}

void AsistenteCarga::vincular(int campo, int campoHoja)
{
    // Both arguments are indexes into the lists, not sheet columns, and one out of range changes
    // nothing. The same heading may be linked to more than one field.
    if (campo < 0 || campo >= campos_.size() || campoHoja < 0 || campoHoja >= camposHoja_.size())
        return;
    campos_[campo].xlsCampo = camposHoja_.at(campoHoja).campo;
    campos_[campo].columna = camposHoja_.at(campoHoja).columna;
}

// Returns the reason a cell does not fit its column, or an empty text. It reads numbers and dates
// with the same functions as ValorXLS, so what passes here also converts there; a change to one
// must be made in the other.
QString AsistenteCarga::TipoVariableError(int columna, int renglon, const QString &tipo, int longitud,
                                          const ColumnaNumerica &columnaNumerica) const
{
    const QVariant v = hoja_.celda(columna, renglon);
    const QString texto = TextoCeldaHoja(&hoja_, columna, renglon);
    if (tipo == QLatin1String("Numerico")) {
        if (!numero(v, texto, columnaNumerica))
            return QStringLiteral("Valor Numerico");
    } else if (tipo == QLatin1String("Fecha")) {
        // A cell that already holds a date passes by its type; other cells must have a text that
        // FechaCorta can read.
        if (v.typeId() != QMetaType::QDateTime && !FechaCorta(texto).isValid())
            return QStringLiteral("Valor Fecha");
    } else if (tipo == QLatin1String("Cadena")) {
        // Measured on what the database would receive. With a length of 3, "abcd" gives the
        // message with (3) and (4).
        const qsizetype n = caracteres(hastaNul(texto));
        // Columns without a declared length (text) take any length.
        if (longitud > 0 && n > longitud)
            return QStringLiteral(" Tamaño superior al permitido(%1) - (%2)").arg(longitud).arg(n);
    }
    return {};
}

QString AsistenteCarga::ValidaColumna(const CampoDestino &campo) const
{
    QString errores;
    // The field must be linked, which revisar checks before the call.
    const int columna = *campo.columna;
    // Goes through the data rows to the end and collects the errors, so that the user sees them
    // together. The column and row in the message are positions counted from 0, row 0 being the
    // headings.
    for (int i = 1; i <= registros; ++i) {
        const QString e = TipoVariableError(columna, i, campo.tipoDato, campo.longitud, campo.numero);
        if (!e.isEmpty())
            errores += QStringLiteral(" Error al convertir columna:%1 renglon:%2%3\r\n").arg(columna).arg(i).arg(e);
    }
    return errores;
}

QVariant AsistenteCarga::ValorXLS(int columna, int renglon, const QString &tipo, const ColumnaNumerica &columnaNumerica) const
{
    const QVariant v = hoja_.celda(columna, renglon);
    const QString texto = TextoCeldaHoja(&hoja_, columna, renglon);
    if (tipo == QLatin1String("Cadena"))
        return hastaNul(texto).trimmed();
    if (tipo == QLatin1String("Numerico"))
        return numero(v, texto, columnaNumerica).value_or(QVariant());   // exact, also beyond a double's 53 bits
    if (tipo == QLatin1String("Fecha")) {
        // Sent as an ISO text that the server reads as the column's type: no time-zone shift.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const QDate d = FechaCorta(texto);
        // With the format dd/MM/yy, "05/03/24" is sent as "2024-03-05"; a text that is no date
        // gives an empty value.
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    }
    return {};
}

// An empty result means that the load may go on. Missing links are reported first and alone, since
// the cells of a field cannot be checked without its column.
std::optional<AsistenteCarga::Resultado> AsistenteCarga::revisar()
{
    Resultado r;
    QString sinVincular;
    for (CampoDestino &c : campos_) {
        // Set again here because ligar or vincular may have linked the field since iniciaMT left
        // it out.
        if (c.obligatorio.trimmed().compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
            c.columna = -1;
        else if (!c.vinculado())
            sinVincular += QStringLiteral(" Campo sin vinculacion: ") + c.campo;
    }
    if (!sinVincular.isEmpty()) {
        r.estado = Resultado::ErrorCarga;
        r.mensaje = QStringLiteral("Error de carga: ") + sinVincular;
        return r;
    }

    QString errores;
    for (const CampoDestino &c : campos_)
        if (c.vinculado())
            errores += ValidaColumna(c);
    if (!errores.isEmpty()) {
        r.estado = Resultado::ErrorValidacion;
        r.mensaje = QStringLiteral("Error de Validacion: \r\n") + errores;
        return r;
    }
    return std::nullopt;
}

// Writes to the connection it is given, not to db_, and opens no transaction itself: the caller
// decides what is undone if a row fails.
qint64 AsistenteCarga::escribirFilas(QSqlDatabase db, const std::function<void(qint64, qint64)> &avance) const
{
    QList<const CampoDestino *> ligados;
    for (const CampoDestino &c : campos_)
        if (c.vinculado())
            ligados << &c;
    // The key does not come from the sheet. A linked field of the same name would list the column
    // twice, which PostgreSQL rejects, so the screen has to leave it out through noObligatorios.
    const bool conClave = !campokey.trimmed().isEmpty();
    QStringList columnas;
    if (conClave)
        columnas << campokey.trimmed().toLower();   // named by the screen, as PostgreSQL folds it
    for (const CampoDestino *c : ligados)
        columnas << c->campo;
    // Returns before the reservation, so an empty sheet uses up no keys.
    if (registros <= 0)
        return 0;

    // The keys are reserved from the table's counter, caught up first with keys that rows written
    // by other means hold, so no other load or writer receives them.
    qint64 primeraClave = 0;
    if (conClave) {
        QSqlQuery k(db);
        k.prepare(Textos[QStringLiteral("reserva")]);
        k.bindValue(QStringLiteral(":tabla"), sinDbo(tabla));
        k.bindValue(QStringLiteral(":campo"), campokey.trimmed());
        // Reserves one key for each data row in a single call; the answer is the first of them.
        k.bindValue(QStringLiteral(":cuantos"), registros);
        if (!k.exec() || !k.next())
            throw Error::deSql(k.lastError());
        primeraClave = k.value(0).toLongLong();
    }
    // One COPY: the names come from the calling screen and the catalogue, every value is data.
    CopyIn copia(db, sinDbo(tabla), columnas);
    QVariantList valores;
    valores.reserve(columnas.size());
    // The values must follow the order of columnas: the key first, then the linked fields. If the
    // first key is 501, rows 1, 2 and 3 get 501, 502 and 503.
    for (int i = 1; i <= registros; ++i) {
        valores.clear();
        if (conClave)
            valores << QVariant(primeraClave + i - 1);
        for (const CampoDestino *c : ligados)
            valores << ValorXLS(*c->columna, i, c->tipoDato, c->numero);
        copia.addRow(valores);
        // Reports every 2000 rows and at the last one: 4500 rows give 2000, 4000 and 4500. The
        // callback must not change campos_, because ligados points into it.
        if (avance && (i % 2000 == 0 || i == registros))
            avance(i, registros);
    }
    return copia.finish();
}

AsistenteCarga::Resultado AsistenteCarga::realizarCarga()
{
    // Nothing is written unless the links and the cells have passed.
    if (std::optional<Resultado> error = revisar())
        return *error;

    Resultado r;
    if (destino) {
        // A caller's own writer replaces the standard one and receives this object. No transaction
        // is opened for it here.
        r.registros = int(destino(*this));
    } else {
        // One transaction: a failed row leaves the table as it was before the load.
        Transaction carga(db_);
        // If this throws, commit is not reached and the destructor of carga rolls back.
        r.registros = int(escribirFilas(db_));
        carga.commit();
    }
    // For this table the rows still await a later step, so the message says so and cerrar is set.
    // The name is compared without dbo and without regard to case.
    if (sinDbo(tabla).compare(QLatin1String("cargapedimentosIE"), Qt::CaseInsensitive) == 0) {
        r.mensaje = QStringLiteral("Archivo cargado: %1 registros.\r\nLos pedimentos aun no se han procesado.").arg(r.registros);
        r.cerrar = true;
    } else {
        r.mensaje = QStringLiteral("Proceso Terminado");
    }
    return r;
}

} // namespace wexa
