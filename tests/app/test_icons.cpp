// Catalogue icons: the role rules, the embedded documents and the icon of a screen class.
#include "app/data/error.h"
#include "app/look/wexaicons.h"

#include <QXmlStreamReader>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

// Screen classes as the screens name them; the meta-object chain and the dynamic type both count.
class TfrmCatGen : public QWidget {
    Q_OBJECT
public:
    // The tests find the label by its object name, and its 40 by 40 size is the size the icon is
    // expected to have.
    TfrmCatGen()
    {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Image1"));
        l->setGeometry(4, 4, 40, 40);
    }
};

// Q_OBJECT gives this class its own meta-object name with TfrmCatGen as the superclass, so a
// lookup that finds nothing here can go on to the base.
class TfrmCatFamilias : public TfrmCatGen {
    Q_OBJECT
};

// No Q_OBJECT: only the dynamic type names it.
class TfrmCatClientes : public TfrmCatGen {};

class TfrmdatosGenerales : public QWidget {
    Q_OBJECT
public:
    TfrmdatosGenerales()
    {
        // Both labels have the same size and parent, so only the object name can decide which one
        // receives the icon.
        for (const char *n : {"Image1", "cxImage1"}) {
            auto *l = new QLabel(this);
            l->setObjectName(QLatin1String(n));
            l->setGeometry(4, 4, 32, 32);
        }
    }
};

class TfrmImportacion : public QWidget {
    Q_OBJECT
public:
    // IconoPorClase has no role for this class. Its label exists only to show that it stays
    // without a picture.
    TfrmImportacion()
    {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Image1"));
        l->resize(32, 32);
    }
};

namespace {

// QImage comparison takes the pixel format into account, so both sides are brought to ARGB32
// before they are compared.
QImage imagenDe(const QLabel *l)
{
    return l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Draws the role afresh at the label's size, so a label's picture is compared with a live
// rendering and no stored image has to be kept up to date.
QImage esperado(const QString &rol, QSize s)
{
    return PixmapIconoSVG(rol, false, s).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(Iconos, RolDeUnTitulo)
{
    const struct {
        const char *titulo;
        const char *rol;
    } casos[] = {
        {"Saldos a la fecha", "warehouse"},
        {"Exportar Informe de Descargos", "export"}, // "exportar" comes before "descargo"
        {"Informe descargos F4", "process"},
        {"  clientes ", "client"},                   // trimmed, without regard to case
        {"CATÁLOGO PERIODOS A31", "calendar"},
        {"Division/Almacenes", "divisions"},
        {"Tipos de material", "category"},            // whole caption before the fragments
        {"Carga de pedimentos", "import"},            // begins with "carga "
        {"Descarga", "process"},
        {"Bloquear descargos", "lock"},
        {"Materiales sin estructura", "errors"},     // "sin estructura" before "material"
        {"Estructuras", "divisions"},
        {"Descargos dirigidos", "relation"},
        {"Activo fijo importado", "asset"},
        {"Inventario", "warehouse"},
        {"Revisión", "generic"},                      // accents are not folded
        {"Inicio", "generic"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(IconoPorTitulo(QString::fromUtf8(c.titulo)), QLatin1String(c.rol)) << c.titulo;
    // The second argument is the number of images placed before the catalogue. With 5, the first
    // caption gives 5, so its role is at position 0; "Saldos a la fecha" is "warehouse" at
    // position 30 and gives 35. With 0, "Inicio" falls back to "generic" at position 7. Reordering
    // the roles changes these numbers.
    EXPECT_EQ(IndiceIconoMenu(QStringLiteral("Agentes y/o Apoderados Aduanales"), 5), 5);
    EXPECT_EQ(IndiceIconoMenu(QStringLiteral("Saldos a la fecha"), 5), 5 + 30);
    EXPECT_EQ(IndiceIconoMenu(QStringLiteral("Inicio"), 0), 7);
}

TEST(Iconos, RolDeUnaClase)
{
    // Class names match without regard to case. Unlike a caption, which falls back to "generic", a
    // class without an entry gives an empty role, and that leaves its screen without an icon.
    EXPECT_EQ(IconoPorClase(QStringLiteral("TfrmCatGen")), QStringLiteral("generic"));
    EXPECT_EQ(IconoPorClase(QStringLiteral("tfrmcatclientes")), QStringLiteral("client"));
    EXPECT_EQ(IconoPorClase(QStringLiteral("TFRMDATOSGENERALES")), QStringLiteral("data"));
    EXPECT_EQ(IconoPorClase(QStringLiteral("TfrmCatalogoDACDIRPLANTAS")), QStringLiteral("plant"));
    EXPECT_EQ(IconoPorClase(QStringLiteral("TfrmImportacion")), QString());
}

TEST(Iconos, DocumentosDeLosRoles)
{
    const QStringList &roles = RolesIconos();
    // Fatal, because the stroke rule below and the menu indices both depend on positions in this
    // list.
    ASSERT_EQ(roles.size(), 37);
    for (qsizetype i = 0; i < roles.size(); ++i) {
        const QString &rol = roles[i];
        const QByteArray svg = DocumentoIconoSVG(rol, false);
        // The root, then exactly one group holding every shape.
        QXmlStreamReader xml(svg);
        QString viewBox;
        QXmlStreamAttributes grupo;
        // The depth is 1 inside the root, so an element that opens at depth 2 is a direct child of
        // it. Such a child counts in "fuera" unless it is a group; shapes inside the group open at
        // depth 3 or more. Groups are counted at any depth, so a nested one would also break the
        // rule of exactly one.
        int grupos = 0, fuera = 0, profundidad = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                ++profundidad;
                if (xml.name() == QLatin1String("svg"))
                    viewBox = xml.attributes().value(QLatin1String("viewBox")).toString();
                else if (xml.name() == QLatin1String("g")) {
                    ++grupos;
                    grupo = xml.attributes();
                } else if (profundidad == 2)
                    ++fuera;
            } else if (xml.isEndElement()) {
                --profundidad;
            }
        }
        // The reader's atEnd() is also true after a parse error, so malformed XML ends the loop
        // early. The counts mean something only once this has passed.
        ASSERT_FALSE(xml.hasError()) << rol.toStdString();
        EXPECT_EQ(viewBox, QStringLiteral("0 0 32 32")) << rol.toStdString();
        ASSERT_EQ(grupos, 1) << rol.toStdString();
        EXPECT_EQ(fuera, 0) << rol.toStdString();
        auto atributo = [&grupo](const char *n) { return grupo.value(QLatin1String(n)).toString(); };
        EXPECT_EQ(atributo("fill"), QStringLiteral("none"));
        EXPECT_EQ(atributo("stroke-width"), QStringLiteral("1.6"));
        EXPECT_EQ(atributo("stroke-linecap"), QStringLiteral("round"));
        EXPECT_EQ(atributo("stroke-linejoin"), QStringLiteral("round"));
        // The stroke colour depends on the position: roles 0 to 18 are white, the later ones blue,
        // with "customs" the one exception. A role inserted among the first nineteen pushes the
        // last of them into the blue range.
        const bool blanco = i < 19 || rol == QLatin1String("customs");
        EXPECT_EQ(atributo("stroke"), blanco ? QStringLiteral("#FFFFFF") : QStringLiteral("#005B96"))
            << rol.toStdString();
        EXPECT_TRUE(QSvgRenderer(svg).isValid()) << rol.toStdString();

        // With the flag set, no trace of the blue may remain, in a stroke or elsewhere.
        // Upper-casing the document lets the search find the colour however its hex digits are
        // written.
        const QByteArray blanqueado = DocumentoIconoSVG(rol, true);
        EXPECT_FALSE(blanqueado.toUpper().contains("#005B96")) << rol.toStdString();
        EXPECT_TRUE(QSvgRenderer(blanqueado).isValid());
    }
    // An unknown role is an error, not an empty document.
    EXPECT_THROW(DocumentoIconoSVG(QStringLiteral("nada"), false), wexa::Error);
}

TEST(Iconos, ListaDelMenuLateral)
{
    const QList<QIcon> catalogo = CargarIconosCatalogo(QSize(20, 20));
    ASSERT_EQ(catalogo.size(), 37);
    for (const QIcon &icono : catalogo) {
        // The explicit ratio of 1.0 keeps the pixmap at 20 real pixels on a high-density display,
        // so the coordinates below hold.
        const QImage img = icono.pixmap(QSize(20, 20), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(img.size(), QSize(20, 20));
        bool blanco = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (x == 0 || y == 0 || x == 19 || y == 19) {
                    EXPECT_EQ(c.alpha(), 0); // drawn inset by one pixel
                } else if (c.alpha() > 64) {
                    // Faint pixels, with an alpha of 64 or less, are skipped as blurred edges. One
                    // nearly white pixel is enough, and it is required even of roles whose own
                    // stroke is blue.
                    blanco = blanco || (c.red() > 240 && c.green() > 240 && c.blue() > 240);
                }
            }
        EXPECT_TRUE(blanco);
    }
    // The side menu holds 5 images besides the catalogue, 42 in all. This is the same 5 that is
    // passed to IndiceIconoMenu above.
    EXPECT_EQ(CargarIconosMenuLateral().size(), 5 + 37);
}

TEST(Iconos, IconoDeLaPantalla)
{
    TfrmCatFamilias familias; // no entry of its own: the base class's generic icon
    AsignarIconoPantalla(&familias);
    auto *img = familias.findChild<QLabel *>(QStringLiteral("Image1"));
    EXPECT_EQ(imagenDe(img), esperado(QStringLiteral("generic"), QSize(40, 40)));
    familias.show(); // a zoomed header keeps its icon at the label's size
    // Qt holds back the resize event of a hidden widget until it is shown. With the form already
    // visible the event arrives during this call, so the new picture can be checked at once.
    img->resize(60, 60);
    EXPECT_EQ(imagenDe(img), esperado(QStringLiteral("generic"), QSize(60, 60)));

    TfrmCatClientes clientes;
    // The meta-object of this class still says TfrmCatGen, which alone would give "generic".
    // Getting "client" shows that the dynamic type takes precedence.
    AsignarIconoPantalla(&clientes);
    EXPECT_EQ(imagenDe(clientes.findChild<QLabel *>(QStringLiteral("Image1"))),
              esperado(QStringLiteral("client"), QSize(40, 40)));

    TfrmdatosGenerales datos; // the company-data screen shows its icon in "cxImage1"
    AsignarIconoPantalla(&datos);
    EXPECT_EQ(imagenDe(datos.findChild<QLabel *>(QStringLiteral("cxImage1"))),
              esperado(QStringLiteral("data"), QSize(32, 32)));
    // The label with the usual name must stay empty here, so the exception replaces the rule and
    // does not add a second icon.
    EXPECT_TRUE(datos.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());

    TfrmImportacion importacion;
    AsignarIconoPantalla(&importacion);
    EXPECT_TRUE(importacion.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
    // A null screen is accepted; the test only requires that the call returns.
    AsignarIconoPantalla(nullptr);
}

#include "test_icons.moc"
