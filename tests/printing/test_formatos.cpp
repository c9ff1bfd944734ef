// The print layouts the program carries: every cell lies inside its band, and every band inside
// the page's printable width (where the engine cuts what passes it), so nothing the user should
// read is cut.
#include "app/printing/layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wexa;

namespace {

int entero(const LayoutNode &n, const char *propiedad, int siNoHay = 0)
{
    return IntValue(n.prop(QLatin1String(propiedad))).value_or(siNoHay);
}

// The page's printable width in the design's pixels (Page.Values in tenths of millimetres:
// top, height, left, width, bottom, right).
int anchoImprimible(const LayoutNode &raiz)
{
    const QStringList v = ListItems(raiz.prop(QStringLiteral("Page.Values")));
    const int diseno = entero(raiz, "Width", 816);
    if (v.size() < 6)
        return diseno - 2 * int(10 * 96 / 25.4);   // Letter with 10 mm margins
    const double ancho = v[3].toDouble(), izquierda = v[2].toDouble(), derecha = v[5].toDouble();
    return int(diseno * (ancho - izquierda - derecha) / ancho);
}

} // namespace

TEST(Formatos, EveryCellLiesInsideItsBandAndEveryBandInsideThePage)
{
    const QFileInfoList archivos = QDir(QStringLiteral(WEXA_FORMATOS)).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    ASSERT_GE(archivos.size(), 12);
    QStringList fuera;
    for (const QFileInfo &a : archivos) {
        QFile f(a.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << a.fileName().toStdString();
        const auto formato = ReadLayoutEntry(f.readAll(), a.baseName());
        const LayoutNode *raiz = formato->rootNode();
        ASSERT_TRUE(raiz) << a.fileName().toStdString();
        const int pagina = anchoImprimible(*raiz);
        for (const LayoutNode &banda : formato->nodes) {
            if (!IsBandClass(banda.className))
                continue;
            // A band without a width of its own spans the printable width (where cells are cut).
            const int ancho = entero(banda, "Width", pagina), alto = entero(banda, "Height");
            if (ancho > pagina)
                fuera << QStringLiteral("%1: la banda %2 mide %3 de ancho; la página imprime %4").arg(a.fileName(), banda.name).arg(ancho).arg(pagina);
            for (const LayoutNode &celda : formato->nodes) {
                if (celda.parent.compare(banda.name, Qt::CaseInsensitive) != 0 || IsBandClass(celda.className))
                    continue;
                const int izquierda = entero(celda, "Left"), arriba = entero(celda, "Top");
                const int derecha = izquierda + entero(celda, "Width"), abajo = arriba + entero(celda, "Height");
                if (izquierda < 0 || arriba < 0 || derecha > ancho || abajo > alto)
                    fuera << QStringLiteral("%1: %2 ocupa (%3, %4)-(%5, %6) en la banda %7 de %8 x %9")
                                 .arg(a.fileName(), celda.name)
                                 .arg(izquierda).arg(arriba).arg(derecha).arg(abajo)
                                 .arg(banda.name).arg(ancho).arg(alto);
            }
        }
    }
    EXPECT_TRUE(fuera.isEmpty()) << fuera.join(QLatin1Char('\n')).toStdString();
}
