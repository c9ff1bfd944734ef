// libFuzzer target: the workbook reader.
// Input: a ZIP package as it is ("PK..."), an .xls compound file (only its measuring), or the
// parts of a package as text, separated by lines "====": the sheet, the shared strings, the
// styles, the workbook, the workbook's relationships and the package's relationships. Parts
// left out get a plain one, and the package is built (stored, not compressed) around them, so
// that mutations reach the XML rather than the compression.
#include "app/data/error.h"
#include "app/export/hojacalculo.h"

#include <QByteArray>
#include <QList>

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char *const kNombres[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "_rels/.rels"};

const QByteArray kPorDefecto[] = {
    {},
    {},
    {},
    R"(<workbook xmlns:r="r"><sheets><sheet name="Hoja" r:id="rId1"/></sheets></workbook>)",
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="x/styles" Target="styles.xml"/></Relationships>)",
    R"(<Relationships><Relationship Id="rId1" Type="x/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
};

QByteArray empaquetar(const QList<QByteArray> &partes)
{
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t *destino = zip_source_buffer_create(nullptr, 0, 0, &e);
    zip_source_keep(destino);
    zip_t *z = zip_open_from_source(destino, ZIP_TRUNCATE, &e);
    QByteArray salida;
    if (z) {
        for (int i = 0; i < 6; ++i) {
            const QByteArray &datos = i < partes.size() ? partes.at(i) : kPorDefecto[i];
            if (datos.isEmpty() && i < 3)
                continue;
            const zip_int64_t k = zip_file_add(z, kNombres[i], zip_source_buffer(z, datos.constData(), zip_uint64_t(datos.size()), 0), 0);
            if (k >= 0)
                zip_set_file_compression(z, zip_uint64_t(k), ZIP_CM_STORE, 0);
        }
        if (zip_close(z) != 0) {
            zip_discard(z);
        } else if (zip_source_open(destino) == 0) {
            char bufer[4096];
            zip_int64_t n;
            while ((n = zip_source_read(destino, bufer, sizeof bufer)) > 0)
                salida.append(bufer, qsizetype(n));
            zip_source_close(destino);
        }
    }
    zip_source_free(destino);
    zip_error_fini(&e);
    return salida;
}

void recorrer(const wexa::LibroCalculo &libro)
{
    for (const wexa::HojaCalculo &h : libro.hojas) {
        const int filas = std::min(h.ultimaFila(), 40);
        const int cols = std::min(h.columnas(), 40);
        for (int r = 0; r <= filas; ++r)
            for (int c = 0; c < cols; ++c)
                wexa::TextoCeldaHoja(&h, c, r);
        wexa::TextoCeldaHoja(&h, h.columnas() - 1, h.ultimaFila());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Small limits, so that the runs also end at them.
    wexa::LimitesLibro limites;
    limites.bytesPorParte = 4096;
    limites.celdas = 300;
    limites.caracteres = 4000;
    limites.hojas = 40;
    limites.relaciones = 40;
    limites.estilos = 200;

    if (bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        wexa::MedirXls(bytes);
        return 0;
    }
    QByteArray paquete = bytes;
    if (!bytes.startsWith("PK")) {
        QList<QByteArray> partes;
        for (qsizetype desde = 0; partes.size() < 6;) {
            const qsizetype i = bytes.indexOf("\n====\n", desde);
            partes << bytes.mid(desde, i < 0 ? -1 : i - desde);
            if (i < 0)
                break;
            desde = i + 6;
        }
        paquete = empaquetar(partes);
    }
    try {
        recorrer(wexa::LeerLibroXlsx(paquete, QStringLiteral("fuzz.xlsx"), limites));
    } catch (const wexa::Error &) {
        // A refusal with its reason is a right answer; a crash or a broken rule is a finding.
    }
    return 0;
}
