// libFuzzer target: the reader of the authority's "|"-separated files, the value rule and the
// reading of numbers and dates, the header names and the Windows-1252 text. Input: one byte
// choosing how many bytes each read of the device returns (so lines cross the reader's blocks),
// then the file.
#include "app/data/codificacion.h"
#include "app/data/error.h"
#include "authority/lectorasc.h"
#include "authority/valoresasc.h"

#include <QIODevice>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A device that hands out its bytes a few at a time.
class Goteo : public QIODevice {
public:
    Goteo(const char *datos, qint64 n, qint64 paso) : datos_(datos), n_(n), paso_(paso) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char *destino, qint64 max) override
    {
        const qint64 k = std::min({max, paso_, n_ - pos_});
        std::memcpy(destino, datos_ + pos_, size_t(k));
        pos_ += k;
        return k;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const char *datos_;
    qint64 n_;
    qint64 paso_;
    qint64 pos_ = 0;
};

void comprobar(bool condicion)
{
    if (!condicion)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace wexa::autoridad;
    using wexa::AWindows1252;
    using wexa::DeWindows1252;
    using wexa::Utf8DeWindows1252;
    if (size < 1)
        return 0;
    const qint64 paso = 1 + data[0] * 37;
    const char *texto = reinterpret_cast<const char *>(data + 1);
    const auto n = qint64(size - 1);
    Goteo origen(texto, n, paso);
    LectorAsc lector(origen);
    QByteArray linea;
    RenglonAsc r;
    qint64 bytes = 0;
    try {
        while (lector.siguiente(linea)) {
            comprobar(!linea.contains('\n'));
            comprobar(std::any_of(linea.cbegin(), linea.cend(), [](char c) { return static_cast<unsigned char>(c) > 0x20; }));
            comprobar(lector.numeroLinea() >= lector.lineas());
            bytes += linea.size();
            if (lector.lineas() == 1)
                (void)NombresEncabezadoAsc(linea);
            PartirRenglonAsc(linea, r);
            comprobar(r.cuantos() > 0);
            comprobar(r.cerrado == linea.endsWith('|'));
            qsizetype barras = 0;
            for (const char c : linea)
                barras += c == '|';
            comprobar(r.cuantos() == barras + (r.cerrado ? 0 : 1));
            for (qsizetype i = 0; i < r.cuantos(); ++i) {
                const QByteArray v = r.valor(i).toByteArray();
                comprobar(!v.contains('\'') && !v.contains('$') && !v.contains('\0') && !v.contains('|'));
                QByteArray utf8;
                Utf8DeWindows1252(v.constData(), v.size(), utf8);
                comprobar(QString::fromUtf8(utf8) == DeWindows1252(v));
                comprobar(AWindows1252(DeWindows1252(v)) == v);
                // A value read as a number keeps only what the database's number reads.
                QByteArray legible;
                for (const TipoValorAsc tipo : {TipoValorAsc::Entero, TipoValorAsc::Numero, TipoValorAsc::Fecha})
                    if (LeerValorAsc(tipo, v, legible) && tipo != TipoValorAsc::Fecha)
                        comprobar(std::all_of(legible.cbegin(), legible.cend(), [](char c) {
                            return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
                        }));
            }
            (void)SufijoTablaDeNombre(DeWindows1252(linea));
        }
    } catch (const wexa::Error &) {
        // A refusal with its reason is a right answer; a crash or a broken rule is a finding.
    }
    comprobar(bytes <= n);
    return 0;
}
