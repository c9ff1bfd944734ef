// The database errors of an ordinary input mistake as the user reads them: in Spanish, naming
// the field by its caption, the server's text after it; any other error as the server wrote it.
// A table of errors as the server reports them, then the same errors made on a real server,
// through a dataset's post and a statement with named parameters.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "tests/data/fixture.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace wexa;
using Clase = CampoVisible::Clase;

// Runs without a server: hand-built DiagnosticoServidor records and one list of visible fields go
// into MensajeErrorServidor, and the whole message that comes back is compared. The second part
// checks the reverse case, where nothing is recognised and the server's own text must survive.
TEST(Errores, TheCommonInputMistakesInSpanishNamingTheField)
{
    // Each entry is a column name, its caption, the text now in its box and its class. Most server
    // errors quote a value but no column, so the field is found through that value: "diez" leads
    // to tc and "2.5" to bultos, while "x" is in no box and so no field is named. Two boxes are
    // empty, and the class tells them apart: a numeric error on "" goes to Fletes (Numero) and not
    // to INCOTERM (Texto).
    const QList<CampoVisible> campos{
        {QStringLiteral("fletes"), QStringLiteral("Fletes"), QString(), Clase::Numero},
        {QStringLiteral("incoterm"), QStringLiteral("INCOTERM"), QString(), Clase::Texto},
        {QStringLiteral("tc"), QStringLiteral("Tipo de Cambio"), QStringLiteral("diez"), Clase::Numero},
        {QStringLiteral("bultos"), QStringLiteral("Bultos"), QStringLiteral("2.5"), Clase::Otro},
        {QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("31/02/2026"), Clase::Fecha},
        {QStringLiteral("clave"), QStringLiteral("Clave"), QStringLiteral("ABCDEFG"), Clase::Texto},
        {QStringLiteral("clavemercancia"), QStringLiteral("Clave mercancia"), QStringLiteral("M9"), Clase::Texto},
    };
    // A row holds the SQLSTATE, the server's message, its detail, the column it reports, and the
    // Spanish line expected. A length error quotes no value, so the limit decides: with 5, the
    // only Texto entry that is longer is clave, whose "ABCDEFG" has 7 characters; with 50 none is
    // longer and the sentence stays general.
    const struct {
        const char *codigo, *mensaje, *detalle, *columna, *texto;
    } casos[] = {
        // Not a number: the empty value is the number box's, not the text box's.
        {"22P02", R"(invalid input syntax for type numeric: "")", "", "", "El valor «» de Fletes no es un número."},
        {"22P02", R"(invalid input syntax for type numeric: "diez")", "", "", "El valor «diez» de Tipo de Cambio no es un número."},
        {"22P02", R"(invalid input syntax for type integer: "2.5")", "", "", "El valor «2.5» de Bultos no es un número entero."},
        {"22P02", R"(invalid input syntax for type bigint: "x")", "", "", "El valor «x» no es un número entero."},
        {"22P02", R"(invalid input syntax for type boolean: "quizá")", "", "", "El valor «quizá» no es válido."},
        // Not a date.
        {"22007", R"(invalid input syntax for type timestamp: "mañana")", "", "", "El valor «mañana» no es una fecha válida."},
        {"22008", R"(date/time field value out of range: "31/02/2026")", "", "", "El valor «31/02/2026» de Fecha no es una fecha válida."},
        {"22007", R"(invalid input syntax for type time: "25h")", "", "", "El valor «25h» no es una hora válida."},
        // Too large.
        {"22003", R"(value "99999999999" is out of range for type integer)", "", "", "El valor «99999999999» es demasiado grande."},
        {"22003", "numeric field overflow", "A field with precision 5, scale 2 must round to an absolute value less than 10^3.", "",
         "Un número es demasiado grande para su campo."},
        // Too long: the text field past the limit.
        {"22001", "value too long for type character varying(5)", "", "", "Clave admite a lo más 5 caracteres."},
        {"22001", "value too long for type character(50)", "", "", "Un texto pasa de los 50 caracteres que admite su campo."},
        // Duplicate key and missing reference, by the columns the server names.
        {"23505", R"(duplicate key value violates unique constraint "material_clave_ux")", "Key (clave)=(ABCDEFG) already exists.", "",
         "Ya existe un registro con Clave «ABCDEFG»."},
        {"23505", R"(duplicate key value violates unique constraint "x_ux")", "Key (patente, pedimento)=(3420, 4001234) already exists.", "",
         "Ya existe un registro con patente, pedimento «3420, 4001234»."},
        {"23505", R"(duplicate key value violates unique constraint "x_ux")", "", "", "Ya existe un registro con esos datos."},
        {"23503", R"(insert or update on table "facturascreadas" violates foreign key constraint "fk_material")",
         R"(Key (clavemercancia)=(M9) is not present in table "material".)", "", "El valor «M9» de Clave mercancia no existe en material."},
        {"23503", R"(update or delete on table "material" violates foreign key constraint "fk_material" on table "facturascreadas")",
         R"(Key (clave)=(M9) is still referenced from table "facturascreadas".)", "",
         "No se puede borrar: Clave «M9» se usa en facturascreadas."},
        // A required value.
        {"23502", R"(null value in column "incoterm" of relation "facturas" violates not-null constraint)", "Failing row contains (1, null).",
         "incoterm", "El campo INCOTERM requiere un valor."},
        {"23502", R"(null value in column "otra" of relation "facturas" violates not-null constraint)", "", "", "El campo otra requiere un valor."},
    };
    for (const auto &c : casos) {
        // Many rows share one code, so the server's message is what tells which row failed.
        SCOPED_TRACE(c.mensaje);
        // The codes are plain ASCII, but messages and expected texts carry accents ("mañana",
        // "quizá") and must be decoded as UTF-8, or the quoted value would not compare equal.
        const DiagnosticoServidor d{QLatin1String(c.codigo), QString::fromUtf8(c.mensaje), QString::fromUtf8(c.detalle),
                                    QString::fromUtf8(c.columna)};
        QString servidor = d.mensaje;
        // The detail follows the message in parentheses and only when there is one; an empty
        // detail must not leave " ()" at the end. The reported column is not part of this text.
        if (!d.detalle.isEmpty())
            servidor += QStringLiteral(" (%1)").arg(d.detalle);
        // Both lines are compared as one string, so a change in the separator or in the server's
        // half fails here as well as a change in the Spanish.
        EXPECT_EQ(MensajeErrorServidor(d, campos).toStdString(),
                  (QString::fromUtf8(c.texto) + QStringLiteral("\nTexto del servidor: ") + servidor).toStdString());
    }

    // Anything else, and a program's own text under one of those codes, stays as the server wrote it.
    const DiagnosticoServidor otros[] = {
        {QStringLiteral("23505"), QStringLiteral("Ya existe una factura con el mismo folio"), {}, {}},
        {QStringLiteral("23503"), QStringLiteral("El material se usa en 3 facturas"), {}, {}},
        {QStringLiteral("42P01"), QStringLiteral("relation \"nada\" does not exist"), {}, {}},
        {QStringLiteral("P0001"), QStringLiteral("fila rehusada"), {}, {}},
    };
    // The first two carry codes that the table above translates, 23505 and 23503, but not the
    // server's wording, so the code alone must not start a translation. The last two carry codes
    // that the table does not use.
    for (const DiagnosticoServidor &d : otros) {
        // An empty result means "not recognised"; Error::deServidor then has to fall back to the
        // untouched message, which the next check confirms.
        EXPECT_TRUE(MensajeErrorServidor(d, campos).isEmpty()) << d.mensaje.toStdString();
        EXPECT_EQ(Error::deServidor(d, campos).mensaje(), d.mensaje);
    }
}

// The same mistakes made on the server: its own texts are those the table above reads.
TEST_F(DataTest, TheServersInputErrorsReachTheUserInSpanish)
{
    const QSqlDatabase base = db->db();
    // Runs one statement and gives back the message of the error it raises. The titles map
    // parameter names to captions; when they are left out, the messages show the bare name, such
    // as clave or dockey.
    const auto error = [&](const QString &sql, const QVariantHash &valores, const QHash<QString, QString> &titulos = {}) {
        try {
            execNamed(base, sql, valores, titulos);
        } catch (const Error &e) {
            // Keeps the Spanish line only. The line after it is the server's text, which is
            // checked in full further down.
            return e.mensaje().section(QLatin1Char('\n'), 0, 0).toStdString();
        }
        // A statement that goes through returns a text that no expectation contains, so a missing
        // error shows up as a failed comparison.
        return std::string("(sin error)");
    };
    // The casts leave the conversion of the date and the amount to the server, so bad text in
    // either raises the server's own syntax error.
    const QString alta = QStringLiteral("insert into documentos (dockey, numero, fecha, clave, importe)"
                                        " values (:dockey, :numero, cast(:fecha as timestamp), :clave, cast(:importe as numeric))");
    // A row in which nothing is wrong, so that each case fails only for the value it replaces.
    // Every insert is refused, which is why key 9 can be used again each time; if one went
    // through, the next cases would report a duplicate key.
    const QVariantHash bien{{QStringLiteral("dockey"), 9}, {QStringLiteral("numero"), QStringLiteral("Z-9")},
                            {QStringLiteral("fecha"), QStringLiteral("2026-05-06")}, {QStringLiteral("clave"), QStringLiteral("ZZ")},
                            {QStringLiteral("importe"), QStringLiteral("10.5")}};
    const QHash<QString, QString> titulos{{QStringLiteral("importe"), QStringLiteral("Importe")},
                                          {QStringLiteral("fecha"), QStringLiteral("Fecha del documento")},
                                          {QStringLiteral("numero"), QStringLiteral("Número")}};
    const auto con = [&](const char *nombre, const QVariant &valor) {
        // Works on a copy, so one case's bad value does not carry over to the next; insert then
        // overwrites the entry of that name.
        QVariantHash v = bien;
        v.insert(QLatin1String(nombre), valor);
        return v;
    };
    // An empty string has to reach the server as empty text and fail as a number. Compare the case
    // of numero below, where an invalid QVariant arrives as null and breaks the not-null rule.
    EXPECT_EQ(error(alta, con("importe", QString()), titulos), "El valor «» de Importe no es un número.");
    EXPECT_EQ(error(alta, con("importe", QStringLiteral("1,5")), titulos), "El valor «1,5» de Importe no es un número.");
    EXPECT_EQ(error(alta, con("fecha", QStringLiteral("ayer")), titulos), "El valor «ayer» de Fecha del documento no es una fecha válida.");
    // No titles are passed, so the parameter's own name opens the sentence. The value has 7
    // characters and the column takes 5.
    EXPECT_EQ(error(alta, con("clave", QStringLiteral("ABCDEFG"))), "clave admite a lo más 5 caracteres.");
    EXPECT_EQ(error(alta, con("numero", QVariant()), titulos), "El campo Número requiere un valor.");
    // Document 1 is already in the table. The key and its value come from the server's detail,
    // "Key (dockey)=(1) already exists."
    EXPECT_EQ(error(alta, con("dockey", 1)), "Ya existe un registro con dockey «1».");
    // 1e40 is a valid numeric, so the cast succeeds and the failure comes when the column stores
    // it. That error quotes no value, so the caption of importe cannot be given even though it was
    // passed.
    EXPECT_EQ(error(alta, con("importe", QStringLiteral("1e40")), titulos), "Un número es demasiado grande para su campo.");

    // The next two checks need this constraint. Adding it also requires that every doclink already
    // stored, unless null, has its document.
    db->exec(QStringLiteral("alter table renglones add foreign key (doclink) references documentos (dockey)"));
    EXPECT_EQ(error(QStringLiteral("insert into renglones (renglonkey, doclink) values (99, :doclink)"), {{QStringLiteral("doclink"), 77}},
                    {{QStringLiteral("doclink"), QStringLiteral("Documento")}}),
              "El valor «77» de Documento no existe en documentos.");
    // The statement has no parameters at all: the column, the value and the table using it are all
    // read from the server's detail.
    EXPECT_EQ(error(QStringLiteral("delete from documentos where dockey = 1"), {}), "No se puede borrar: dockey «1» se usa en renglones.");

    // A dataset's post names the field by its caption; the server's text follows.
    Dataset docs;
    docs.setConnectionName(conn());
    docs.setSql(QStringLiteral("select dockey, numero, clave from documentos order by dockey"));
    // Tells post which table to write and which column identifies the row.
    docs.setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
    docs.open();
    docs.field(QStringLiteral("clave")).setDisplayLabel(QStringLiteral("Clave del cliente"));
    docs.edit();
    // Ten characters for a column of five. The assignment itself is accepted; the refusal is
    // expected from post, when the server sees the value.
    docs.field(QStringLiteral("clave")).setValue(QStringLiteral("LARGUISIMA"));
    try {
        docs.post();
        // Without this line a post that succeeded would skip the catch block and the test would
        // pass with nothing checked.
        ADD_FAILURE() << "se guardó";
    } catch (const Error &e) {
        EXPECT_EQ(e.mensaje().toStdString(), "Clave del cliente admite a lo más 5 caracteres.\n"
                                             "Texto del servidor: value too long for type character(5)");
    }
    // Drops the refused value, which the table never took.
    docs.cancel();

    // Through the driver too.
    QSqlQuery q(base);
    // An ASSERT, because lastError only means something below if this statement did fail.
    ASSERT_FALSE(q.exec(QStringLiteral("insert into documentos (dockey, numero) values (1, 'X')")));
    EXPECT_EQ(Error::deSql(q.lastError()).mensaje().toStdString(),
              "Ya existe un registro con dockey «1».\nTexto del servidor: duplicate key value violates unique constraint"
              " \"documentos_pkey\" (Key (dockey)=(1) already exists.)");
}
