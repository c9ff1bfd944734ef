// The Annex 31 files as bytes: what the writers put on disk and what the review reads back.
#include "authority/archivosa31.h"

#include "app/data/codificacion.h"
#include "app/data/error.h"

#include <gtest/gtest.h>

using namespace wexa::a31;
using wexa::AWindows1252;
using wexa::DeWindows1252;

namespace {

// The fields stand in the order in which the file prints them. Both records hold type 01, but a
// substitution text makes LineasInventario print 09 in its place. The two differ in pedimento,
// date, fraction, value and flag, so a mix-up between them shows in the bytes.
const QList<RegistroInventario> kInventario = {
    {QStringLiteral("01"), QStringLiteral("3456"), QStringLiteral("1234567"), QStringLiteral("240"),
     QStringLiteral("2024-01-15"), QStringLiteral("39269099"), QStringLiteral("700.00"), QStringLiteral("N")},
    {QStringLiteral("01"), QStringLiteral("3456"), QStringLiteral("1234568"), QStringLiteral("240"),
     QStringLiteral("2024-02-01"), QStringLiteral("84733001"), QStringLiteral("12.50"), QStringLiteral("S")},
};

} // namespace

TEST(ArchivosA31, TheInventoryFileIsItsRecordsWithCrLfAfterEveryLine)
{
    // LineasInventario gives lines without ends, and the join puts a line feed between them but
    // none after the last. ArchivoDeTexto turns each separator into CR LF and closes the last line
    // too.
    const QString texto = LineasInventario(kInventario).join(QLatin1Char('\n'));
    EXPECT_EQ(ArchivoDeTexto(texto), QByteArray("01|3456|1234567|240|2024-01-15|39269099|700.00|N\r\n"
                                                "01|3456|1234568|240|2024-02-01|84733001|12.50|S\r\n"));
    // A substitution file: every record is 09 and ends with the text.
    EXPECT_EQ(ArchivoDeTexto(LineasInventario(kInventario, QStringLiteral("ABC")).join(QLatin1Char('\n'))),
              QByteArray("09|3456|1234567|240|2024-01-15|39269099|700.00|N|ABC\r\n"
                         "09|3456|1234568|240|2024-02-01|84733001|12.50|S|ABC\r\n"));
    // The box as the user left it: a last line with or without its line end, any line ends.
    EXPECT_EQ(ArchivoDeTexto(QStringLiteral("01|a\r\n01|b\r01|c\n")), QByteArray("01|a\r\n01|b\r\n01|c\r\n"));
    // A blank line in the middle is kept: two line feeds in, two CR LF pairs out.
    EXPECT_EQ(ArchivoDeTexto(QStringLiteral("01|a\n\n01|b")), QByteArray("01|a\r\n\r\n01|b\r\n"));
    // No text gives zero bytes, not a lone CR LF.
    EXPECT_EQ(ArchivoDeTexto(QString()), QByteArray());
}

TEST(ArchivosA31, DischargeRecordsWriteOnlyTheirOwnFields)
{
    // The first field is the record type and decides how many of the next three are printed: three
    // for 02, 03 and 04, one for 05 and 07. The fifth is the substitution text, which leaves no
    // trailing bar where it is empty. The x and y of the 05 record are set but must not reach the
    // file.
    const QList<RegistroDescargo> r = {
        {QStringLiteral("02"), QStringLiteral("A1"), QStringLiteral("2024"), QStringLiteral("01"), {}},
        {QStringLiteral("02"), QStringLiteral("A1"), QStringLiteral("2024"), QStringLiteral("01"), QStringLiteral("ABC")},
        {QStringLiteral("03"), QStringLiteral("39269099"), QStringLiteral("15.23"), QStringLiteral("N"), {}},
        {QStringLiteral("04"), QStringLiteral("3456"), QStringLiteral("4000123"), QStringLiteral("240"), {}},
        {QStringLiteral("05"), QStringLiteral("240-3456-4000124"), QStringLiteral("x"), QStringLiteral("y"), {}},
        {QStringLiteral("07"), QStringLiteral("CFDI-1"), {}, {}, {}},
    };
    EXPECT_EQ(ArchivoDeTexto(LineasDescargo(r).join(QLatin1Char('\n'))),
              QByteArray("02|A1|2024|01\r\n02|A1|2024|01|ABC\r\n03|39269099|15.23|N\r\n04|3456|4000123|240\r\n"
                         "05|240-3456-4000124\r\n07|CFDI-1\r\n"));
}

TEST(ArchivosA31, TextIsWindows1252WithoutByteOrderMark)
{
    struct Caso {
        QString texto;
        QByteArray bytes;
    };
    // The euro sign and the dash sit at 0x80 and 0x96, where Latin-1 has control codes, so the
    // second case tells the two encodings apart. In the third, five UTF-16 units become four
    // bytes, because the surrogate pair counts as one character.
    const Caso casos[] = {
        {QStringLiteral("Jos\u00e9"), QByteArray("Jos\xE9")},
        {QStringLiteral("\u20ac \u2013 \u00d1"), QByteArray("\x80 \x96 \xD1")},
        // What the code page cannot hold: one "?" per character, a pair of surrogates included.
        {QStringLiteral("\u4e2d\U0001F600|\u0141"), QByteArray("??|?")},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(AWindows1252(c.texto), c.bytes);
        // The file is the encoder's bytes plus a line end, so a byte order mark in front would
        // fail here.
        EXPECT_EQ(ArchivoDeTexto(c.texto), c.bytes + "\r\n");
    }
    EXPECT_EQ(DeWindows1252("Jos\xE9 \x80"), QStringLiteral("Jos\u00e9 \u20ac"));
}

TEST(ArchivosA31, TheReviewReadsBackWhatWasWritten)
{
    const QByteArray archivo = ArchivoDeTexto(LineasInventario(kInventario, QStringLiteral("ABC")).join(QLatin1Char('\n')));
    const QList<InventarioLeido> leido = LeerInventario(archivo);
    ASSERT_EQ(leido.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const RegistroInventario &r = kInventario.at(i);
        // The substitution text is not read; the type is that of the file.
        EXPECT_EQ(leido.at(i), (InventarioLeido{QStringLiteral("09"), r.patente, r.pedimento, r.aduana, r.fecha,
                                                r.fraccion, r.valor, r.activoFijo}));
    }
    EXPECT_EQ(LeerInventario(ArchivoDeTexto(LineasInventario(kInventario).join(QLatin1Char('\n')))).first().tipo,
              QStringLiteral("01"));

    // Six lines go in: the 02 line becomes the header, the 06 line is left out, and the other four
    // follow in file order without a gap. With no byte order mark in front, the byte 0xE9 is read
    // as Windows-1252.
    const DescargoLeido d = LeerDescargo(QByteArray("02|A1|2024|01|ABC\r\n03|39269099|15.23|N\r\n"
                                                    "04|3456|4000123|240\r\n05|240-3456-4000124\r\n"
                                                    "06|otro|tipo\r\n07|Jos\xE9\r\n"));
    // The header keeps four fields; the ABC that closes the 02 line is dropped.
    EXPECT_EQ(d.encabezado, (LineaDescargoLeida{QStringLiteral("02"), QStringLiteral("A1"), QStringLiteral("2024"),
                                                QStringLiteral("01")}));
    ASSERT_EQ(d.lineas.size(), 4);
    EXPECT_EQ(d.lineas.at(0), (LineaDescargoLeida{QStringLiteral("03"), QStringLiteral("39269099"), QStringLiteral("15.23"),
                                                  QStringLiteral("N")}));
    EXPECT_EQ(d.lineas.at(1).campo3, QStringLiteral("240"));
    EXPECT_EQ(d.lineas.at(2), (LineaDescargoLeida{QStringLiteral("05"), QStringLiteral("240-3456-4000124"), {}, {}}));
    EXPECT_EQ(d.lineas.at(3).campo1, QStringLiteral("Jos\u00e9"));
}

TEST(ArchivosA31, TheReaderTakesAnyLineEndAndAByteOrderMark)
{
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, so the 01 would become part of it. The three lines end in LF, CR and nothing.
    const QByteArray utf8("\xEF\xBB\xBF" "01|3456|1234567|240|2024-01-15|39269099|700.00|Jos\xC3\xA9\n"
                          "01|3456|7654321|240|2024-01-16|39269099|1.00|N\r"
                          "01|3456|1111111|240|2024-01-17|39269099|2.00|N");
    QByteArray utf16le("\xFF\xFE", 2);
    // Low byte first: U+00E9 is written as E9 00. The loop for the other byte order writes 00 E9.
    for (const QChar c : QStringLiteral("01|3456|1234567|240|2024-01-15|39269099|700.00|Jos\u00e9\r\n"))
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : QStringLiteral("01|3456|1234567|240|2024-01-15|39269099|700.00|Jos\u00e9"))
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    for (const QByteArray &a : {utf8, utf16le, utf16be}) {
        const auto r = LeerInventario(a);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(r.first().pedimento, QStringLiteral("1234567"));
        // Cut to the staging row's width of two characters.
        EXPECT_EQ(r.first().activoFijo, QStringLiteral("Jo"));
    }
    // A line end that went unrecognised would join two records and give fewer than three.
    EXPECT_EQ(LeerInventario(utf8).size(), 3);
    EXPECT_EQ(LeerInventario(utf8).last().valor, QStringLiteral("2.00"));
}

TEST(ArchivosA31, AnEmptyFieldIsDroppedAndTheRestMoveLeft)
{
    // A 03 line without fraction: the value lands in the fraction field and the flag in the value.
    const DescargoLeido d = LeerDescargo(QByteArray("02|A1|2024|01\r\n03||15.23|N\r\n"));
    ASSERT_EQ(d.lineas.size(), 1);
    EXPECT_EQ(d.lineas.first(), (LineaDescargoLeida{QStringLiteral("03"), QStringLiteral("15.23"), QStringLiteral("N"), {}}));
    // The empty pedimento shifts all that follows: 240 lands in pedimento, the date in aduana, and
    // so on until N lands in valor and activoFijo is left empty. The second line has just two
    // fields and still gives a record.
    const auto inv = LeerInventario(QByteArray("01|3456||240|2024-01-15|39269099|700.00|N\r\n01|1\r\n"));
    ASSERT_EQ(inv.size(), 2);
    EXPECT_EQ(inv.first().pedimento, QStringLiteral("240"));
    EXPECT_EQ(inv.first().activoFijo, QString());
    EXPECT_EQ(inv.last(), (InventarioLeido{QStringLiteral("01"), QStringLiteral("1"), {}, {}, {}, {}, {}, {}}));
    EXPECT_TRUE(LeerDescargo(QByteArray()).lineas.isEmpty());
}
