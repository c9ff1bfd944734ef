// Reading .xlsx and .xls sheets, and the text of a cell.
#include "app/data/error.h"
#include "app/export/hojacalculo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

QDateTime fecha(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

QString corta(const QDate &d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

void paquete(const QString &archivo, const std::vector<std::pair<const char *, QByteArray>> &partes)
{
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const auto &[nombre, datos] : partes) {
        char *copia = static_cast<char *>(malloc(size_t(datos.size())));
        memcpy(copia, datos.constData(), size_t(datos.size()));
        ASSERT_GE(zip_file_add(z, nombre, zip_source_buffer(z, copia, zip_uint64_t(datos.size()), 1), 0), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

const QByteArray Rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

} // namespace

TEST(HojaCalculo, XlsxWrittenByLibxlsxwriterWithSharedStringsFormatsAndTheActiveSheet)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("libro.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(archivo).constData());
    lxw_worksheet *primera = workbook_add_worksheet(wb, "Primera");
    worksheet_write_string(primera, 0, 0, "otra hoja", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Carga");
    lxw_format *miles = workbook_add_format(wb);
    format_set_num_format(miles, "#,##0.00");
    lxw_format *dma = workbook_add_format(wb);
    format_set_num_format(dma, "dd/mm/yyyy");
    lxw_format *integrado = workbook_add_format(wb);
    format_set_num_format_index(integrado, 14);
    lxw_format *texto = workbook_add_format(wb);
    format_set_num_format(texto, "\"día\" 0");
    worksheet_write_string(ws, 0, 0, "Clave Prod.", nullptr);
    worksheet_write_string(ws, 0, 2, "Descripción", nullptr);
    worksheet_write_number(ws, 1, 0, 1234.5, miles);
    worksheet_write_number(ws, 1, 1, 42, nullptr);
    lxw_datetime dt{2026, 12, 17, 11, 4, 37};
    worksheet_write_datetime(ws, 1, 2, &dt, dma);
    worksheet_write_number(ws, 1, 3, 46373, integrado);
    worksheet_write_number(ws, 1, 4, 7, texto);
    worksheet_write_boolean(ws, 2, 0, 1, nullptr);
    worksheet_write_formula_num(ws, 2, 1, "=B2*2", nullptr, 84);
    worksheet_write_string(ws, 2, 2, "ñandú 東京", nullptr);
    worksheet_write_number(ws, 2, 3, 0.1 + 0.2, nullptr);
    worksheet_write_number(ws, 2, 4, 1e20, nullptr);
    worksheet_write_string(ws, 4, 1, "última", nullptr);
    worksheet_activate(ws);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const wexa::LibroCalculo l = wexa::LeerLibroCalculo(archivo);
    ASSERT_EQ(l.hojas.size(), 2);
    EXPECT_EQ(l.hojas.at(0).nombre, QStringLiteral("Primera"));
    const wexa::HojaCalculo *h = l.hojaActiva();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nombre, QStringLiteral("Carga"));
    EXPECT_EQ(h->ultimaFila(), 4);
    EXPECT_EQ(h->celda(2, 1).toDateTime(), fecha(2026, 12, 17, 11, 4, 37));
    EXPECT_EQ(h->celda(3, 1).toDateTime(), fecha(2026, 12, 17));
    EXPECT_EQ(h->celda(4, 1).typeId(), QMetaType::Double); // a quoted "d" is no date

    const auto texto_ = [&](int c, int r) { return wexa::TextoCeldaHoja(h, c, r); };
    EXPECT_EQ(texto_(0, 0), QStringLiteral("Clave Prod."));
    EXPECT_EQ(texto_(1, 0), QString());
    EXPECT_EQ(texto_(0, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(texto_(1, 1), QStringLiteral("42"));
    EXPECT_EQ(texto_(2, 1), corta(QDate(2026, 12, 17)));
    EXPECT_EQ(texto_(0, 2), QStringLiteral("VERDADERO"));
    EXPECT_EQ(texto_(1, 2), QStringLiteral("84"));
    EXPECT_EQ(texto_(2, 2), QStringLiteral("ñandú 東京"));
    EXPECT_EQ(texto_(3, 2), QStringLiteral("0.3"));
    EXPECT_EQ(texto_(4, 2), QStringLiteral("1e+20"));
    EXPECT_EQ(texto_(1, 4), QStringLiteral("última"));
    EXPECT_EQ(texto_(99, 99), QString());
    EXPECT_EQ(wexa::TextoCeldaHoja(nullptr, 0, 0), QString());
}

TEST(HojaCalculo, XlsxPartsAsOtherWritersLeaveThem)
{
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("otro.xlsx"));
    paquete(archivo, {
        {"_rels/.rels", Rels},
        {"xl/workbook.xml", R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/><sheets><sheet name="Uno" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/hoja.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="cadenas.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="estilos.xml"/></Relationships>)"},
        {"xl/cadenas.xml", R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><r><t>Ri</t></r><r><rPr><b/></rPr><t xml:space="preserve">co </t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si><si><t>Simple</t></si></sst>)"},
        {"xl/estilos.xml", R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-80A]d &quot;de&quot; mmmm &quot;de&quot; yyyy"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/hoja.xml", R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="inlineStr"><is><t>En línea</t></is></c></row>
<row><c s="1"><v>0</v></c><c t="str"><f>A1</f><v>Fórmula</v></c><c t="e"><v>#N/A</v></c><c t="d"><v>2026-12-17T11:04:37</v></c></row>
<row r="5"><c r="C5" s="2"><v>12.5</v></c><c r="B5" s="0"/></row>
<row r="7"><c r="A7" s="1"/></row></sheetData></worksheet>)"},
    });
    const wexa::HojaCalculo h = wexa::LeerLibroCalculo(archivo).hojas.value(0);
    EXPECT_EQ(h.nombre, QStringLiteral("Uno"));
    EXPECT_EQ(h.celda(0, 0).toString(), QStringLiteral("Rico "));
    EXPECT_EQ(h.celda(1, 0).toString(), QStringLiteral("Simple"));
    EXPECT_EQ(h.celda(2, 0).toString(), QStringLiteral("En línea"));
    EXPECT_EQ(h.celda(0, 1).toDateTime(), fecha(1904, 1, 1)); // the 1904 date system
    EXPECT_EQ(h.celda(1, 1).toString(), QStringLiteral("Fórmula"));
    EXPECT_EQ(h.celda(2, 1).toString(), QStringLiteral("#N/A"));
    EXPECT_EQ(h.celda(3, 1).toDateTime(), fecha(2026, 12, 17, 11, 4, 37));
    EXPECT_EQ(h.celda(2, 4).toDouble(), 12.5);
    // Formatted cells without a value are no used rows.
    EXPECT_EQ(h.ultimaFila(), 4);
}

TEST(HojaCalculo, XlsFromLibreOffice)
{
    const wexa::LibroCalculo l = wexa::LeerLibroCalculo(QStringLiteral(WEXA_EXPORT_DATOS "/carga.xls"));
    const wexa::HojaCalculo *h = l.hojaActiva();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nombre, QStringLiteral("Carga"));
    EXPECT_EQ(h->ultimaFila(), 3);
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 0, 0), QStringLiteral("Clave Prod."));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 1, 0), QStringLiteral("Descripción"));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 0, 1), QStringLiteral("A-001"));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 2, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(h->celda(3, 1).toDateTime(), fecha(2026, 12, 17));
    EXPECT_EQ(h->celda(3, 2).toDateTime(), fecha(2026, 1, 31, 8, 30));
    EXPECT_EQ(wexa::TextoCeldaHoja(h, 2, 3), QStringLiteral("7"));
}

TEST(HojaCalculo, WhatIsNoWorkbookFails)
{
    QTemporaryDir dir;
    const QString texto = dir.filePath(QStringLiteral("texto.xlsx"));
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Clave,Descripcion\n");
    f.close();
    EXPECT_THROW(wexa::LeerLibroCalculo(texto), wexa::Error);
    EXPECT_THROW(wexa::LeerLibroCalculo(dir.filePath(QStringLiteral("falta.xlsx"))), wexa::Error);

    // A document type in a part is refused, entities and all.
    const QString dtd = dir.filePath(QStringLiteral("dtd.xlsx"));
    paquete(dtd, {{"_rels/.rels", Rels},
                  {"xl/workbook.xml", R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">]><workbook><sheets/></workbook>)"}});
    EXPECT_THROW(wexa::LeerLibroCalculo(dtd), wexa::Error);
}

TEST(HojaCalculo, SerialDates)
{
    EXPECT_EQ(wexa::FechaDeSerialExcel(1), fecha(1900, 1, 1));
    EXPECT_EQ(wexa::FechaDeSerialExcel(59), fecha(1900, 2, 28));
    EXPECT_EQ(wexa::FechaDeSerialExcel(61), fecha(1900, 3, 1));
    EXPECT_EQ(wexa::FechaDeSerialExcel(46373.4615393519), fecha(2026, 12, 17, 11, 4, 37));
    EXPECT_EQ(wexa::FechaDeSerialExcel(45000.99999999999), fecha(2023, 3, 16)); // rounds to the next midnight
    EXPECT_EQ(wexa::FechaDeSerialExcel(0, true), fecha(1904, 1, 1));
}
