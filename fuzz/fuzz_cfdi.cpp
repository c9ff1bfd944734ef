// libFuzzer target: the CFDI reader, and the rows the load would write from what it read.
// Input: an invoice's XML as it is.
#include "app/data/error.h"
#include "invoices/cargacfdi.h"
#include "invoices/cfdi.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Small limits, so that the runs also end at them.
    wexa::LimitesXml limites;
    limites.bytes = 6000;
    limites.profundidad = 16;
    try {
        const wexa::facturas::Comprobante c = wexa::facturas::LeerCfdi(bytes, limites);
        wexa::facturas::FilasFactura(c);
        if (c.adenda) {
            wexa::facturas::PlegarTexto(c.adenda->texto);
            wexa::facturas::LineasAdenda(*c.adenda);
        }
    } catch (const wexa::Error &) {
        // A refusal with its reason is a right answer; a crash or a broken rule is a finding.
    }
    return 0;
}
