/*
 * Derives the amounts of an outgoing line from one another, reading and writing its columns by
 * name, so that each step sees what the one before it wrote. Dollars are the pivot: pesos and
 * foreign currency are both worked out from them. The calculators that answer bool test their
 * input before writing, so false means an untouched line.
 */
#include "outgoing/calculossalidas.h"

#include "app/data/error.h"

namespace wexa {

using montos::entre;
using montos::mas;
using montos::por;

namespace {

const QString Dolares = QStringLiteral("Val_dolares");
const QString Pesos = QStringLiteral("Val_pesos");
const QString ME = QStringLiteral("ValorME");

} // namespace

void SalidaMonedaExtranjera(ValoresPartida &l, const Tasas &t)
{
    const Monto d = l.leer(Dolares);
    // With a factor of 0.5, 100 dollars give 200; with a factor of 0 they stay 100. The division
    // takes the scale of the column it fills.
    l.escribir(ME, t.factME.isZero() ? d : entre(d, t.factME, l.escala(ME)));
}

bool SalidaDesdePesos(ValoresPartida &l, const Tasas &t)
{
    if (t.tc.isZero() || !l.leer(Pesos))
        return false;
    // Dollars must be written first, because the next call reads them back from the line: 2000
    // pesos at 20 give 100.
    l.escribir(Dolares, entre(l.leer(Pesos), t.tc, l.escala(Dolares)));
    SalidaMonedaExtranjera(l, t);
    return true;
}

bool SalidaDesdeDolares(ValoresPartida &l, const Tasas &t)
{
    if (!l.leer(Dolares))
        return false;
    l.escribir(Pesos, por(l.leer(Dolares), t.tc));
    SalidaMonedaExtranjera(l, t);
    return true;
}

bool SalidaDesdeMonedaExtranjera(ValoresPartida &l, const Tasas &t)
{
    if (!l.leer(ME))
        return false;
    l.escribir(Dolares, por(l.leer(ME), t.factME));
    l.escribir(Pesos, por(l.leer(Dolares), t.tc));
    return true;
}

void SalidaManoDeObra(ValoresPartida &l)
{
    l.escribir(QStringLiteral("ValManoObra"), por(l.leer(QStringLiteral("Cantidad")), l.leer(QStringLiteral("ValorMOU"))));
}

bool SalidaIva(ValoresPartida &l)
{
    const Monto fp = l.leer(QStringLiteral("fpiva"));
    if (!fp || !(*fp == Decimal(0) || *fp == Decimal(21) || *fp == Decimal(22)))
        return false;
    // A customs value of 1000 with montoigi 50 gives 1000 + 50 + 8 = 1058, and 169.28 of tax.
    const Monto aduana = l.leer(QStringLiteral("ValorAduanaCR"));
    const Monto base = mas(mas(aduana, l.leer(QStringLiteral("montoigi"))), por(aduana, Decimal::fromString(u"0.008")));
    l.escribir(QStringLiteral("montoiva"), por(base, Decimal::fromString(u"0.16")));
    return true;
}

const FilaValor &FilaMateriaPrima()
{
    // The row is static, so button handlers may keep a pointer to it.
    static const FilaValor f{QStringLiteral("ValMatPrima"), QStringLiteral("valorcomercial")};
    return f;
}

const FilaValor &FilaAgregado()
{
    static const FilaValor f{QStringLiteral("ValManoObra"), QStringLiteral("valoragregado")};
    return f;
}

const FilaValor &FilaTotal()
{
    static const FilaValor f{Dolares, Pesos};
    return f;
}

void PesosDeFila(ValoresPartida &l, const FilaValor &f, const Tasas &t)
{
    l.escribir(f.pesos, por(l.leer(f.dolares), t.tc));
}

void DolaresDeFila(ValoresPartida &l, const FilaValor &f, const Tasas &t)
{
    // Tested before the write, so the old dollars survive the error.
    if (t.tc.isZero())
        throw Error(QStringLiteral("Division entre cero"));
    l.escribir(f.dolares, entre(l.leer(f.pesos), t.tc, l.escala(f.dolares)));
}

void SumarTotales(ValoresPartida &l)
{
    l.escribir(Dolares, mas(l.leer(QStringLiteral("ValManoObra")), l.leer(QStringLiteral("ValMatPrima"))));
    l.escribir(Pesos, mas(l.leer(QStringLiteral("valoragregado")), l.leer(QStringLiteral("valorcomercial"))));
}

void ValoresAlAceptarFactura(ValoresPartida &l, const Tasas &t)
{
    // Pesos typed by hand are overwritten here.
    PesosDeFila(l, FilaTotal(), t);
    SalidaMonedaExtranjera(l, t);
}

} // namespace wexa
