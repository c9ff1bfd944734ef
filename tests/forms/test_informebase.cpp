// The report bases' period presets and page counts.
#include "app/forms/informebase.h"

#include <QDate>

#include <gtest/gtest.h>

TEST(InformeBase, PeriodPresets)
{
    const struct {
        const char *texto;
        QDate hoy, desde, hasta;
    } casos[] = {
        {"HOY", {2026, 3, 9}, {2026, 3, 9}, {2026, 3, 9}},
        {"ESTE MES", {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
        {"ESTE MES", {2026, 2, 10}, {2026, 2, 1}, {2026, 2, 28}},
        {"ESTE MES", {2026, 4, 30}, {2026, 4, 1}, {2026, 4, 30}},
        {"ESTE AÑO", {2026, 7, 1}, {2026, 1, 1}, {2026, 12, 31}},
        {"EL AÑO PASADO", {2026, 1, 1}, {2025, 1, 1}, {2025, 12, 31}},
    };
    for (const auto &c : casos) {
        QDate a, b;
        ASSERT_TRUE(wexa::PeriodoPredefinido(QString::fromUtf8(c.texto), c.hoy, a, b)) << c.texto;
        EXPECT_EQ(a, c.desde) << c.texto;
        EXPECT_EQ(b, c.hasta) << c.texto;
    }
    QDate a(2000, 1, 1), b = a;
    EXPECT_FALSE(wexa::PeriodoPredefinido(QStringLiteral("MAÑANA"), QDate(2026, 1, 1), a, b));
    EXPECT_EQ(a, QDate(2000, 1, 1));
}

TEST(InformeBase, PageCounts)
{
    EXPECT_TRUE(wexa::PaginasInforme(10000, 10000).isEmpty());
    EXPECT_TRUE(wexa::PaginasInforme(0, 10000).isEmpty());
    const auto dos = wexa::PaginasInforme(10001, 10000);
    ASSERT_EQ(dos.size(), 2);
    EXPECT_EQ(dos[1].filtro, QStringLiteral("De:10001 Hasta:20000"));
    // An exact multiple gets one more, empty, page.
    const auto tres = wexa::PaginasInforme(20000, 10000);
    ASSERT_EQ(tres.size(), 3);
    EXPECT_EQ(tres[0].filtro, QStringLiteral("De:1 Hasta:10000"));
    EXPECT_EQ(tres[2].desde, 20001);
    EXPECT_EQ(tres[2].hasta, 30000);
}
