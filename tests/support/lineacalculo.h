#pragma once

// What the calculator tests share: a line held in memory as the calculators read and write it,
// and exchange rates from their text.

#include "app/forms/calculos.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace wexa::test {

// Values by column name (in any case), each quotient kept at its column's scale: four decimals
// for the columns named in `deCuatroDecimales`, ten for the others (floating-point columns).
class LineaCalculo : public wexa::ValoresPartida {
public:
    using Valores = std::initializer_list<std::pair<const char *, const char *>>;   // null: no value

    LineaCalculo(QStringList deCuatroDecimales, Valores valores) : deCuatro_(std::move(deCuatroDecimales))
    {
        for (const auto &[c, v] : valores)
            valores_.insert(QString::fromLatin1(c).toLower(),
                            v ? Monto(Decimal::fromString(QString::fromLatin1(v))) : Monto());
    }
    Monto leer(const QString &campo) const override { return valores_.value(campo.toLower()); }
    void escribir(const QString &campo, const Monto &valor) override { valores_.insert(campo.toLower(), valor); }
    int escala(const QString &campo) const override { return deCuatro_.contains(campo.toLower()) ? 4 : 10; }
    // The value without trailing zeros, or "vacio".
    QString texto(const char *campo) const
    {
        const Monto m = leer(QString::fromLatin1(campo));
        return m ? m->trimmed().toString() : QStringLiteral("vacio");
    }

private:
    QStringList deCuatro_;
    QHash<QString, Monto> valores_;
};

// With the scales of the incoming lines' columns (partidas) and of the outgoing ones (psalidas).
struct LineaPartida : LineaCalculo {
    LineaPartida(Valores valores)
        : LineaCalculo({QStringLiteral("val_dolares"), QStringLiteral("valorme"), QStringLiteral("val_aduanal"),
                        QStringLiteral("cantidad")},
                       valores)
    {
    }
};
struct LineaSalida : LineaCalculo {
    LineaSalida(Valores valores)
        : LineaCalculo({QStringLiteral("val_dolares"), QStringLiteral("val_pesos"), QStringLiteral("valmatprima"),
                        QStringLiteral("valmanoobra")},
                       valores)
    {
    }
};

inline Tasas tasas(const char *tc, const char *fme)
{
    return {Decimal::fromString(QString::fromLatin1(tc)), Decimal::fromString(QString::fromLatin1(fme))};
}

// One case of a calculator table: the line before, the header's rates, the calculator, whether
// it answers that it changed the line, and the line after (columns not named keep their value;
// "vacio" is an empty amount).
template <class Linea>
struct CasoCalculo {
    using Calculo = std::function<bool(ValoresPartida &, const Tasas &)>;
    const char *nombre;
    Linea linea;
    Tasas t;
    Calculo calc;
    bool cambia;
    std::vector<std::pair<const char *, const char *>> despues;
};

template <class Linea, std::size_t N>
void ComprobarCasos(const CasoCalculo<Linea> (&casos)[N])
{
    for (const CasoCalculo<Linea> &c : casos) {
        SCOPED_TRACE(c.nombre);
        Linea l = c.linea;
        EXPECT_EQ(c.calc(l, c.t), c.cambia);
        for (const auto &[campo, valor] : c.despues)
            EXPECT_EQ(l.texto(campo), QString::fromLatin1(valor)) << campo;
    }
}

} // namespace wexa::test
