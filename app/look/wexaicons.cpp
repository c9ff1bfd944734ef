/*
 * Finds the icon role that suits a screen class or a menu caption, and renders the SVG resource of
 * that role into pixmaps, labels and icon lists. A role is a short word that leads to a resource
 * path, then to the SVG text, then to a drawing at the wanted size and pixel density. The order of
 * RolesIconos is shared state: IndiceIconoMenu computes positions in it, and CargarIconosCatalogo
 * builds its images in the same order. A role without a resource ends in a wexa::Error, whereas a
 * class or caption without a rule of its own does not.
 */
#include "app/look/wexaicons.h"

#include "app/data/error.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

// Pairs a text with a role; how the text is compared depends on the table. The role must appear in
// RolesIconos, or the menu index comes out as -1, and must have an SVG resource, or loading it
// throws.
struct Regla {
    const char *texto;
    const char *rol;
};

// Form classes without their namespace, compared whole and without regard to case. A derived form
// needs a row only when its icon differs from that of its base class.
constexpr Regla kClases[] = {
    {"TfrmCatGen", "generic"},
    {"TfrmCatalogoDAC", "generic"},
    {"TfrmCatActivo", "asset"},
    {"TfrmCatAgentes", "agent"},
    {"TfrmCatClientes", "client"},
    {"TfrmCatProveedores", "supplier"},
    {"TfrmCatMaterial", "material"},
    {"TfrmCatalogoDACMateriales", "material"},
    {"TfrmCatProductos", "product"},
    {"TfrmCatCategorias", "category"},
    {"TfrmCatClavesImportar", "keys"},
    {"TfrmCatPermisos", "permit"},
    {"TfrmCatSubMaquila", "plant"},
    {"TfrmCatRelacionSubMaquila", "relation"},
    {"TfrmCatalogoDACPlantas", "divisions"},
    {"TfrmCatalogoDACDIRPLANTAS", "plant"},
    {"TfrmCatalogoDACUnidades", "units"},
    {"TfrmCatalogoDestinatariosA31", "recipient"},
    {"TfrmCatalogoFraccionesSensibles", "tariff"},
    {"TfrmCatalogoPeriodosA31", "calendar"},
    {"TfrmCatalogoTipoMaterial", "category"},
    {"TFrmCatalogoLenguaje", "language"},
    {"TfrmdatosGenerales", "data"},
};

// Side-bar captions with a role of their own, compared whole without regard to case.
constexpr Regla kTitulos[] = {
    {"Division/Almacenes", "divisions"},
    {"Clientes", "client"},
    {"Datos Generales", "data"},
    {"Activo Fijo", "asset"},
    {"Agentes y/o Apoderados Aduanales", "agent"},
    {"Submaquilas", "plant"},
    {"Proveedores", "supplier"},
    {"Categorias", "category"},
    {"Productos", "product"},
    {"Tipos de material", "category"},
    {"Materiales", "material"},
    {"Permisos", "permit"},
    {"Claves a importar", "keys"},
    {"Unidades", "units"},
    {"Catálogo destinatarios A31", "recipient"},
    {"Catálogo periodos A31", "calendar"},
    {"Fracciones sensibles", "tariff"},
    {"Plantas", "plant"},
};

// Then the first fragment the lower-cased caption contains; the order matters ("exportar" before
// "descargo"). A leading '^' means "begins with".
constexpr Regla kFragmentos[] = {
    {"bloquear", "lock"},
    {"destruccion", "delete"},
    {"activo fijo", "asset"},
    {"factur", "invoice"},
    {"^carga ", "import"},
    {"interfases", "interface"},
    {"compulsa", "compare"},
    {"revision", "search"},
    {"certificacion", "certificate"},
    {"vucem", "customs"},
    {"regimen", "process"},
    {"regulariz", "process"},
    {"complementari", "customs"},
    {"constancias", "certificate"},
    {"transferencia", "relation"},
    {"submaquila", "plant"},
    {"nacionales", "material"},
    {"solicitud", "permit"},
    {"operaciones especiales", "settings"},
    {"sin estructura", "errors"},
    {"estructura", "divisions"},
    {"material", "material"},
    {"productos", "product"},
    {"agentes", "agent"},
    {"proveedores", "supplier"},
    {"clientes", "client"},
    {"plantas", "plant"},
    {"permisos", "permit"},
    {"fracciones", "tariff"},
    {"vencimientos", "clock"},
    {"historia", "clock"},
    {"inventario", "warehouse"},
    {"saldos", "warehouse"},
    {"analisis", "chart"},
    {"status", "chart"},
    {"consultas", "search"},
    {"trazo", "link"},
    {"desperdicio", "delete"},
    {"exportar", "export"},
    {"exportacion", "export"},
    {"importacion", "import"},
    {"descargos dirigidos", "relation"},
    {"descargo", "process"},
    {"descarga", "process"},
    {"informe", "report"},
};

// "wexa::catalogs::TfrmCatGen" -> "TfrmCatGen".
QString sinEspacioDeNombres(const QString &nombre)
{
    const qsizetype p = nombre.lastIndexOf(QLatin1String("::"));
    return p < 0 ? nombre : nombre.mid(p + 2);
}

// Uses the run-time type because metaObject() reports the base class for a form declared without
// Q_OBJECT. The form must not be null. A failed demangling gives an empty name, which matches no
// rule.
QString claseDinamica(const QWidget *form)
{
    int estado = 0;
    // The demangler allocates this buffer with malloc, hence free() rather than delete; free()
    // also accepts the null of a failure.
    char *nombre = abi::__cxa_demangle(typeid(*form).name(), nullptr, nullptr, &estado);
    const QString r = estado == 0 && nombre ? QString::fromLatin1(nombre) : QString();
    std::free(nombre);
    return sinEspacioDeNombres(r);
}

QSize tamanoDe(const QLabel *l)
{
    // A label that no layout or caller has sized yet gets the icon's own size.
    if (!l->testAttribute(Qt::WA_Resized) && !l->isVisible())
        return QSize(32, 32);
    const QRect r = l->contentsRect();
    // The icon is a square on the shorter side, so a 48 by 30 label gets 30 by 30. The minimum of
    // 1 keeps a collapsed label from asking for an empty pixmap.
    const int lado = std::max(1, std::min(r.width(), r.height()));
    return QSize(lado, lado);
}

// Keeps a label's icon at the label's size, so a zoomed or re-laid-out header stays sharp.
class IconoDeEtiqueta : public QObject {
public:
    // The label is the QObject parent, so the helper is destroyed along with it and etiqueta_ does
    // not outlive its target.
    IconoDeEtiqueta(QLabel *etiqueta) : QObject(etiqueta), etiqueta_(etiqueta)
    {
        setObjectName(QStringLiteral("WexaIconoSVG"));
        etiqueta->installEventFilter(this);
    }
    // Returns the label's existing helper or creates one, so loading another icon replaces the
    // role instead of stacking a second filter that would repaint the old one. The dynamic_cast is
    // needed because the class has no Q_OBJECT.
    static IconoDeEtiqueta *de(QLabel *etiqueta)
    {
        for (QObject *o : etiqueta->children())
            if (auto *i = dynamic_cast<IconoDeEtiqueta *>(o))
                return i;
        return new IconoDeEtiqueta(etiqueta);
    }
    void cargar(const QString &rol, bool blanco)
    {
        // Role and colour are kept because later resizes repaint from them without the caller.
        rol_ = rol;
        blanco_ = blanco;
        pintar();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == etiqueta_ && e->type() == QEvent::Resize)
            pintar();
        // False lets the label handle its own resize as well.
        return false;
    }

private:
    void pintar()
    {
        etiqueta_->setPixmap(PixmapIconoSVG(rol_, blanco_, tamanoDe(etiqueta_), etiqueta_->devicePixelRatioF()));
    }
    QLabel *etiqueta_;
    QString rol_;
    bool blanco_ = false;
};

// Draws one of the five group symbols, 0 to 4, on a 20 by 20 canvas with the pen the caller has
// set; another index draws nothing and leaves the icon transparent.
void dibujarGrupo(QPainter &p, int indice)
{
    // Takes exclusive right and bottom edges. A one-pixel pen makes drawRect cover one pixel more
    // than its width, so rect(2, 2, 9, 9) passes a width of 6 and covers pixels 2 to 8.
    auto rect = [&p](int x1, int y1, int x2, int y2) { p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1); };
    switch (indice) {
    case 0:
        rect(2, 2, 9, 9);
        rect(11, 2, 18, 9);
        rect(2, 11, 9, 18);
        rect(11, 11, 18, 18);
        break;
    case 1:
        rect(3, 3, 17, 17);
        p.drawLine(3, 8, 16, 8);
        p.drawLine(8, 3, 8, 16);
        break;
    case 2:
        rect(2, 3, 18, 15);
        p.drawLine(10, 15, 10, 17);
        p.drawLine(6, 18, 14, 18);
        break;
    case 3:
        p.drawEllipse(2, 2, 15, 15);
        p.drawLine(10, 8, 10, 14);
        p.setBrush(Qt::white);
        p.drawEllipse(9, 5, 1, 1);
        break;
    case 4:
        rect(3, 2, 17, 18);
        p.drawLine(6, 6, 13, 6);
        p.drawLine(6, 10, 13, 10);
        p.drawLine(6, 14, 11, 14);
        break;
    default:
        break;
    }
}

} // namespace

// Positions in this list serve as image indexes. Inserting or moving a role shifts the ones after
// it in IndiceIconoMenu and in the icon lists alike, so an index stored elsewhere would go stale.
const QStringList &RolesIconos()
{
    static const QStringList roles = {
        QStringLiteral("agent"),     QStringLiteral("asset"),       QStringLiteral("calendar"),
        QStringLiteral("category"),  QStringLiteral("client"),      QStringLiteral("data"),
        QStringLiteral("divisions"), QStringLiteral("generic"),     QStringLiteral("keys"),
        QStringLiteral("language"),  QStringLiteral("material"),    QStringLiteral("permit"),
        QStringLiteral("plant"),     QStringLiteral("product"),     QStringLiteral("recipient"),
        QStringLiteral("relation"),  QStringLiteral("supplier"),    QStringLiteral("tariff"),
        QStringLiteral("units"),     QStringLiteral("import"),      QStringLiteral("export"),
        QStringLiteral("customs"),   QStringLiteral("errors"),      QStringLiteral("report"),
        QStringLiteral("process"),   QStringLiteral("interface"),   QStringLiteral("invoice"),
        QStringLiteral("compare"),   QStringLiteral("lock"),        QStringLiteral("delete"),
        QStringLiteral("warehouse"), QStringLiteral("search"),      QStringLiteral("clock"),
        QStringLiteral("certificate"), QStringLiteral("chart"),     QStringLiteral("settings"),
        QStringLiteral("link"),
    };
    return roles;
}

// An empty result means no rule, which lets AsignarIconoPantalla go on to the base class.
QString IconoPorClase(const QString &clase)
{
    for (const Regla &r : kClases)
        if (clase.compare(QLatin1String(r.texto), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.rol);
    return {};
}

// Whole captions win over fragments, and among fragments the earliest row wins: "Saldos de
// materiales" gives "material", because that row precedes "saldos". Accents are not folded, so an
// accented letter does not match a plain one. A caption without any match is "generic", never
// empty.
QString IconoPorTitulo(const QString &titulo)
{
    const QString t = titulo.trimmed();
    for (const Regla &r : kTitulos)
        if (t.compare(QString::fromUtf8(r.texto), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.rol);
    const QString bajo = t.toLower();
    for (const Regla &r : kFragmentos) {
        // Read as Latin-1, unlike the whole captions above, so fragments have to stay ASCII.
        const QLatin1String f(r.texto);
        // The caret is dropped before comparing. "Carga inicial" begins with "carga " and gives
        // "import", while "Descarga inicial" does not and goes on to "descarga".
        const bool cumple = f.startsWith(QLatin1Char('^')) ? bajo.startsWith(f.mid(1)) : bajo.contains(f);
        if (cumple)
            return QLatin1String(r.rol);
    }
    return QStringLiteral("generic");
}

// base is the index of the first role image in the caller's list. With 5, the number of group
// icons that CargarIconosMenuLateral puts first, "Clientes" has role "client" at position 4 and
// gives 9.
int IndiceIconoMenu(const QString &titulo, int base)
{
    const qsizetype i = RolesIconos().indexOf(IconoPorTitulo(titulo));
    return i < 0 ? -1 : base + int(i);
}

QString RecursoIcono(const QString &rol)
{
    // "client" becomes ":/resources/icons/WEXA_CAT_CLIENT.svg"; the resource names must therefore
    // be in upper case.
    return QStringLiteral(":/resources/icons/WEXA_CAT_") + rol.toUpper() + QStringLiteral(".svg");
}

// Returns the SVG text, throwing wexa::Error for an empty role or a resource that cannot be
// opened. The white version is made by text replacement, so only that one colour written in that
// hexadecimal form changes; other colours stay.
QByteArray DocumentoIconoSVG(const QString &rol, bool blanco)
{
    QFile f(RecursoIcono(rol));
    if (rol.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw wexa::Error(QStringLiteral("No se encontró el recurso WEXA_CAT_") + rol.toUpper());
    if (!blanco)
        return f.readAll();
    QString texto = QString::fromUtf8(f.read(1 << 20));
    texto.replace(QStringLiteral("#005B96"), QStringLiteral("#FFFFFF"), Qt::CaseInsensitive);
    return texto.toUtf8();
}

// tamano is in logical pixels and escala is the device pixel ratio: 32 by 32 at 1.5 makes a pixmap
// of 48 by 48 real pixels.
QPixmap PixmapIconoSVG(const QString &rol, bool blanco, QSize tamano, qreal escala)
{
    QSvgRenderer svg(DocumentoIconoSVG(rol, blanco));
    QPixmap pm(tamano * escala);
    // Set before the painter opens, so that the drawing below works in logical coordinates and
    // fills the whole pixmap.
    pm.setDevicePixelRatio(escala);
    // A new pixmap has undefined contents, and the SVG does not have to cover all of it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(tamano)));
    return pm;
}

void CargarIconoSVG(QLabel *imagen, const QString &rol, bool blanco)
{
    if (!imagen)
        return;
    DocumentoIconoSVG(rol, blanco); // a missing resource throws before anything changes
    IconoDeEtiqueta::de(imagen)->cargar(rol, blanco);
}

// Gives one white icon per role, in the order of RolesIconos. A single missing resource throws and
// no list is returned.
QList<QIcon> CargarIconosCatalogo(QSize tamano)
{
    QList<QIcon> lista;
    // Leaves one logical pixel free on each side, so strokes at the edge are not cut.
    const QRectF dentro(1, 1, tamano.width() - 2, tamano.height() - 2);
    for (const QString &rol : RolesIconos()) {
        QSvgRenderer svg(DocumentoIconoSVG(rol, true));
        QIcon icono;
        // Each icon carries a normal and a double-density image, 20 and 40 pixels for a size of
        // 20, for Qt to choose from by screen.
        for (const qreal escala : {1.0, 2.0}) {
            QPixmap pm(tamano * escala);
            pm.setDevicePixelRatio(escala);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, dentro);
            // The painter has to release the pixmap before it is handed to the icon.
            p.end();
            icono.addPixmap(pm);
        }
        lista << icono;
    }
    return lista;
}

// The five group icons take indexes 0 to 4 and the roles follow from 5, so "agent" is 5 and
// "asset" 6. Changing the number of groups changes the base that IndiceIconoMenu needs for this
// list.
QList<QIcon> CargarIconosMenuLateral()
{
    QList<QIcon> lista;
    for (int i = 0; i < 5; ++i) {
        QPixmap pm(20, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        dibujarGrupo(p, i);
        p.end();
        lista << QIcon(pm);
    }
    lista << CargarIconosCatalogo(QSize(20, 20));
    return lista;
}

void AsignarIconoPantalla(QWidget *form)
{
    if (!form)
        return;
    QString rol = IconoPorClase(claseDinamica(form));
    // Climbs from the form's class towards QObject until a rule matches, so a derived form without
    // a row takes the icon of its nearest listed base.
    for (const QMetaObject *m = form->metaObject(); rol.isEmpty() && m; m = m->superClass())
        rol = IconoPorClase(sinEspacioDeNombres(QString::fromLatin1(m->className())));
    if (rol.isEmpty())
        return;
    // The header label has a different object name on forms with the "data" role. A form without
    // the label is left as it is.
    const QString nombre = rol == QLatin1String("data") ? QStringLiteral("cxImage1") : QStringLiteral("Image1");
    if (auto *imagen = form->findChild<QLabel *>(nombre))
        CargarIconoSVG(imagen, rol, false);
}

// Paints the logo over fondo, stretched to the rectangle inside the margins: 200 by 100 with
// margins of 10 leaves 180 by 80. An opaque background gets a format without alpha; a translucent
// one keeps its transparency. Unlike the role icons, a logo that fails to load does not throw, and
// the plain background is returned.
QImage ImagenLogo(QSize tamano, const QColor &fondo, const QMargins &margen)
{
    QImage imagen(tamano, fondo.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    imagen.fill(fondo);
    QPainter p(&imagen);
    QSvgRenderer svg(QStringLiteral(":/resources/WEXA_SPLASH_LOGO.svg"));
    svg.render(&p, QRectF(QRect(QPoint(0, 0), tamano).marginsRemoved(margen)));
    return imagen;
}
