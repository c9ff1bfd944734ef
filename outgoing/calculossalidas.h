#pragma once

// The value calculators of the outgoing item lines, free of widgets, exactly, on the line's
// amounts (ValoresPartida of the incoming calculators). No result is rounded. Each of the three
// buttons starts from the value beside it: without one it changes nothing. A currency factor
// of 0 never divides: the dollars are copied instead. A divisor of 0 anywhere else leaves the
// line unchanged: the pesos-to-dollars button answers false; the value grid of the invoice line
// refuses with the division error so the user sees why nothing changed.

#include "app/forms/calculos.h"

#include <QString>

namespace wexa {

// "..." beside the pesos (only with tc not 0): dollars := pesos / tc, then the currency value.
bool SalidaDesdePesos(ValoresPartida &l, const Tasas &t);
// "..." beside the dollars: pesos := dollars × tc, then the currency value.
bool SalidaDesdeDolares(ValoresPartida &l, const Tasas &t);
// "=" beside the currency value: dollars := currency × factor, pesos := dollars × tc.
bool SalidaDesdeMonedaExtranjera(ValoresPartida &l, const Tasas &t);
// ValorME := Val_dolares / factor, or Val_dolares when the factor is 0.
void SalidaMonedaExtranjera(ValoresPartida &l, const Tasas &t);

// Labour value: ValManoObra := Cantidad × ValorMOU.
void SalidaManoDeObra(ValoresPartida &l);
// "Calcular IVA" of the change of regime: with payment form 0, 21 or 22, montoiva :=
// (ValorAduanaCR + montoigi + ValorAduanaCR × 0.008) × 0.16; any other form changes nothing.
bool SalidaIva(ValoresPartida &l);

// One row of the invoice line's value grid: the pesos from the dollars (× tc), or the dollars
// from the pesos (÷ tc; a tc of 0 throws "Division entre cero" and changes nothing).
struct FilaValor {
    QString dolares;
    QString pesos;
};
const FilaValor &FilaMateriaPrima();   // ValMatPrima, valorcomercial
const FilaValor &FilaAgregado();       // ValManoObra, valoragregado
const FilaValor &FilaTotal();          // Val_dolares, Val_pesos
void PesosDeFila(ValoresPartida &l, const FilaValor &f, const Tasas &t);
void DolaresDeFila(ValoresPartida &l, const FilaValor &f, const Tasas &t);
// "Sumar Totales": Val_dolares := ValManoObra + ValMatPrima; Val_pesos := valoragregado +
// valorcomercial.
void SumarTotales(ValoresPartida &l);
// Before the invoice line's check: Val_pesos := Val_dolares × tc and the currency value.
void ValoresAlAceptarFactura(ValoresPartida &l, const Tasas &t);

} // namespace wexa
