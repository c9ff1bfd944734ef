// libFuzzer target: the reader of the Annex 31 inventory and discharge files. Input: any bytes.
// Every row read keeps the widths of the review's staging rows, and what the writer makes of the
// decoded text reads back as the same lines.
#include "app/data/codificacion.h"
#include "authority/archivosa31.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exigir(bool condicion)
{
    if (!condicion)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const wexa::a31::InventarioLeido &r : wexa::a31::LeerInventario(bytes))
        exigir(r.tipo.size() <= 2 && r.patente.size() <= 4 && r.pedimento.size() <= 10 && r.aduana.size() <= 5
               && r.fecha.size() <= 10 && r.fraccion.size() <= 10 && r.activoFijo.size() <= 2
               && !r.valor.contains(QLatin1Char('|')));
    const wexa::a31::DescargoLeido d = wexa::a31::LeerDescargo(bytes);
    for (const wexa::a31::LineaDescargoLeida &l : d.lineas)
        exigir(l.campo1.size() <= 50 && l.campo2.size() <= 20 && l.campo3.size() <= 10
               && (l.tipo == QLatin1String("03") || l.tipo == QLatin1String("04") || l.tipo == QLatin1String("05")
                   || l.tipo == QLatin1String("07")));

    // Text of the code page survives a write and a read unchanged, line by line.
    const QString texto = wexa::DeWindows1252(bytes);
    const QByteArray archivo = wexa::a31::ArchivoDeTexto(texto);
    exigir(archivo.isEmpty() || archivo.endsWith("\r\n"));
    if (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        exigir(wexa::a31::LineasDeTexto(wexa::TextoDeArchivo(archivo)) == wexa::a31::LineasDeTexto(texto));
    return 0;
}
