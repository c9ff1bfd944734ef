// The authority's "|"-separated files: lines, the value rule, header names, kinds of file and
// the Windows-1252 text.
#include "authority/lectorasc.h"

#include "app/data/codificacion.h"
#include "app/data/error.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

using namespace wexa::autoridad;
using wexa::AWindows1252;
using wexa::DeWindows1252;
using wexa::Utf8DeWindows1252;

namespace {

std::vector<QByteArray> lineas(const QByteArray &contenido)
{
    QByteArray copia = contenido;
    QBuffer b(&copia);
    b.open(QIODevice::ReadOnly);
    LectorAsc lector(b);
    std::vector<QByteArray> out;
    QByteArray l;
    while (lector.siguiente(l))
        out.push_back(l);
    return out;
}

QString unidos(const RenglonAsc &r)
{
    QStringList v;
    for (qsizetype i = 0; i < r.cuantos(); ++i)
        v << QLatin1Char('[') + QString::fromLatin1(r.valor(i).toByteArray()) + QLatin1Char(']');
    return v.join(QString()) + (r.cerrado ? QString() : QStringLiteral(" sin cierre"));
}

} // namespace

TEST(LectorAsc, LinesEndInCrLfOrLfAndBlankLinesAreSkipped)
{
    EXPECT_EQ(lineas("A|B|\r\n1|2|\r\n\r\n   \r\n3|4|\n\n5|6|"),
              (std::vector<QByteArray>{"A|B|", "1|2|", "3|4|", "5|6|"}));
    EXPECT_TRUE(lineas("").empty());
    EXPECT_TRUE(lineas("\r\n\n \t\r\n").empty());
    // A line longer than the reader's block, and the numbers of the lines in the file.
    const QByteArray larga(200000, 'x');
    QByteArray contenido = "\n" + larga + "|\r\n\nfin|";
    QBuffer b(&contenido);
    b.open(QIODevice::ReadOnly);
    LectorAsc lector(b);
    QByteArray l;
    ASSERT_TRUE(lector.siguiente(l));
    EXPECT_EQ(l, larga + "|");
    EXPECT_EQ(lector.numeroLinea(), 2);
    ASSERT_TRUE(lector.siguiente(l));
    EXPECT_EQ(l, QByteArray("fin|"));
    EXPECT_EQ(lector.numeroLinea(), 4);
    EXPECT_FALSE(lector.siguiente(l));
    EXPECT_EQ(lector.lineas(), 2);
}

namespace {

// A file made on the fly: its first bytes, then `largo` bytes of one line and its end; counts
// what is read of it.
class Generado : public QIODevice {
public:
    Generado(QByteArray inicio, qint64 largo) : inicio_(std::move(inicio)), largo_(largo) { open(QIODevice::ReadOnly); }
    qint64 leidos = 0;

protected:
    qint64 readData(char *destino, qint64 max) override
    {
        const qint64 total = inicio_.size() + largo_ + 2;
        const qint64 k = std::min(max, total - leidos);
        for (qint64 i = 0; i < k; ++i) {
            const qint64 p = leidos + i;
            destino[i] = p < inicio_.size() ? inicio_.at(p) : p < total - 2 ? 'x' : p == total - 2 ? '\r' : '\n';
        }
        leidos += k;
        return k;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray inicio_;
    qint64 largo_;
};

} // namespace

// A line longer than any record is refused once that much of it is read, however long it goes
// on: the reader never holds nor reads the rest. A line of exactly the limit is read whole.
TEST(LectorAsc, ALineBeyondTheLimitIsRefusedOnceThatMuchOfItIsRead)
{
    const qint64 gigante = qint64(200) << 20;
    const struct {
        const char *inicio;
        qint64 largo;
        const char *mensaje;   // empty: read whole
    } casos[] = {
        {"", gigante, "Archivo 3420_501.ASC, encabezado: el renglón pasa de 1048576 bytes, más que cualquier registro."},
        {"A|B|\r\n1|2|\r\n\r\n", gigante,
         "Archivo 3420_501.ASC, registro 2: el renglón pasa de 1048576 bytes, más que cualquier registro."},
        {"A|B|\n", kLargoMaximoRenglon + 1,
         "Archivo 3420_501.ASC, registro 1: el renglón pasa de 1048576 bytes, más que cualquier registro."},
        {"A|B|\n", kLargoMaximoRenglon, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.largo);
        Generado g(c.inicio, c.largo);
        int comprobaciones = 0;
        LectorAsc lector(g, QStringLiteral("3420_501.ASC"), [&] { ++comprobaciones; });
        QByteArray l;
        QString mensaje;
        try {
            while (lector.siguiente(l)) {
            }
        } catch (const wexa::Error &e) {
            mensaje = e.mensaje();
        }
        EXPECT_EQ(mensaje.toStdString(), c.mensaje);
        EXPECT_LT(g.leidos, kLargoMaximoRenglon + (qint64(1) << 18));
        // Before every block it reads, the reader asks whether to go on.
        EXPECT_GE(comprobaciones, g.leidos >> 16);
        if (!*c.mensaje) {
            EXPECT_EQ(l.size(), kLargoMaximoRenglon);
        }
    }
    // A job that asks to stop stops the reading where it is.
    Generado g("A|B|\n", gigante);
    int vez = 0;
    LectorAsc lector(g, {}, [&] {
        if (++vez == 3)
            throw wexa::Error(QStringLiteral("cancelado"));
    });
    QByteArray l;
    EXPECT_THROW(lector.siguiente(l) && lector.siguiente(l), wexa::Error);
    EXPECT_LT(g.leidos, qint64(1) << 18);
}

TEST(LectorAsc, TheValueRule)
{
    const struct {
        const char *linea;
        const char *valores;
    } casos[] = {
        {"$1,234.50|O'NEIL|", "[1,234.50][ONEIL]"},
        // Leading blanks stay; trailing ones go, but for the last field, which the final "|" closes.
        {"  abc  |x  |", "[  abc][x  ]"},
        {"A|O'NEIL $ SA  |", "[A][ONEIL  SA  ]"},
        {"a||b|", "[a][][b]"},
        {"|", "[]"},
        {"a\tb \t|c|", "[a\tb][c]"},
        {"a|b", "[a][b] sin cierre"},
        {"a|b| ", "[a][b][ ] sin cierre"},
    };
    RenglonAsc r;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linea);
        PartirRenglonAsc(QByteArray(c.linea), r);
        EXPECT_EQ(unidos(r), QString::fromLatin1(c.valores));
    }
    // NUL is dropped like the apostrophe and "$".
    PartirRenglonAsc(QByteArray("n\0u|l|", 6), r);
    EXPECT_EQ(unidos(r), QStringLiteral("[nu][l]"));
}

TEST(LectorAsc, HeaderNamesEndAtTheFirstEmptyName)
{
    EXPECT_EQ(NombresEncabezadoAsc("A|B|C|"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(NombresEncabezadoAsc("  Patente | Pedimento |\r"), (QStringList{"Patente", "Pedimento"}));
    EXPECT_EQ(NombresEncabezadoAsc("A||C|"), (QStringList{"A"}));
    EXPECT_TRUE(NombresEncabezadoAsc("|A|").isEmpty());
    // Names in Windows-1252: a no-break space around one is white space, an "ñ" is a letter.
    EXPECT_EQ(NombresEncabezadoAsc("\xA0" "A\xF1o\xA0|\xA0|B|"), (QStringList{QStringLiteral("Año")}));
    EXPECT_EQ(NombresEncabezadoAsc("A| B \t"), (QStringList{"A", "B"}));
    EXPECT_EQ(CampoTubo(QStringLiteral("a| b |c"), 1), QStringLiteral("b"));
    EXPECT_EQ(CampoTubo(QStringLiteral("a|b"), 5), QString());
}

TEST(LectorAsc, TheKindOfAFileIsTheTextBetweenTheFirstUnderscoreAndTheFirstDot)
{
    const struct {
        const char *nombre;
        const char *sufijo;
    } casos[] = {
        {"3120_501.ASC", "501"},
        {"A_B_551.ASC", "B_551"},
        {"carpeta/3120_551.asc", "551"},
        {"Partida.ASC", "Partida"},
        {"2501Partida.ASC", "2501Partida"},
        {"3420_2501_Partida.ASC", "2501_Partida"},
        {"3420_Contribuciones.ASC", "Contribuciones"},
        {"a.b_501.ASC", ""},
        {"x_501; drop table glosa;--.ASC", "501; drop table glosa;--"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(SufijoTablaDeNombre(QString::fromUtf8(c.nombre)), QString::fromUtf8(c.sufijo)) << c.nombre;
}

TEST(LectorAsc, TextIsWindows1252BothWays)
{
    const QByteArray bytes("A\xf1o \x80 \x93x\x94 \x81", 11);
    const QString texto = QString::fromUtf8("Año € “x” \u0081");
    EXPECT_EQ(DeWindows1252(bytes), texto);
    QByteArray utf8;
    Utf8DeWindows1252(bytes.constData(), bytes.size(), utf8);
    EXPECT_EQ(utf8, texto.toUtf8());
    EXPECT_EQ(AWindows1252(texto), bytes);
    EXPECT_EQ(AWindows1252(QString::fromUtf8("Ω")), QByteArray("?"));
    // A character beyond 16 bits is one character: one "?", as the Annex 31 writer puts it.
    EXPECT_EQ(AWindows1252(QString::fromUtf8("a\U0001F600b")), QByteArray("a?b"));
}

// UTF-8 written without a mark is told from Windows-1252 by the first line that holds a byte
// beyond ASCII, for the readers of whole files and of lines alike.
TEST(LectorAsc, Utf8WithoutItsMarkIsToldFromWindows1252)
{
    const struct {
        const char *caso;
        QByteArray bytes;
        qint64 linea;   // the line the file is named UTF-8 by; 0: Windows-1252
    } casos[] = {
        {"ascii", "A|B|\r\n1|2|\r\n", 0},
        {"windows-1252", "A|B|\r\nA\xd1O|2|\r\n", 0},
        {"utf-8", "A|B|\r\n\r\nA\xc3\x91O|2|\r\n", 3},
        {"utf-8 de tres y cuatro bytes", "\xe2\x82\xac|\xf0\x9f\x98\x80|\n", 1},
        {"la primera línea decide", "A\xd1O|\nA\xc3\x91O|\n", 0},
        {"cortado al final", "A|\xc3", 0},
        {"forma larga", "A\xc0\x80|\n", 0},
        {"sustituto", "A\xed\xa0\x80|\n", 0},
        {"más allá de U+10FFFF", "A\xf4\x90\x80\x80|\n", 0},
        {"continuación suelta", "A\x91|\n", 0},
        {"fin de línea CR", "A|\rB\xc3\xa9|\r", 2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const wexa::Codificacion entero = wexa::CodificacionDeTexto(c.bytes);
        EXPECT_EQ(entero.nombre, c.linea ? QStringLiteral("UTF-8") : QString());
        EXPECT_EQ(entero.linea, c.linea);
        if (c.linea) {
            EXPECT_EQ(entero.descripcion(), QStringLiteral("UTF-8 sin marca de orden de bytes (línea %1)").arg(c.linea));
        }
        // The line reader names it as it reaches that line (its lines end in LF only).
        if (c.bytes.contains('\r') && !c.bytes.contains('\n'))
            continue;
        try {
            lineas(c.bytes);
            EXPECT_EQ(c.linea, 0);
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), QStringLiteral("El archivo  está en UTF-8 sin marca de orden de bytes (línea %1); se espera "
                                                  "texto Windows-1252 (ANSI) sin marca de orden de bytes.")
                                       .arg(c.linea));
        }
    }
}
