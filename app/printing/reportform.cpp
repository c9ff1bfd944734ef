/*
 * Builds the data side of a printed report from its layout. The constructor loads the layout entry
 * and turns its nodes into controls; datasets and print handlers are then registered by name, and
 * the engine, made on the first call of Impresion(), works on the form itself. The form owns all
 * of these and hands out plain pointers to them. A separate registry of live scopes lets datasets
 * outside the form be found by form name.
 */
#include "app/printing/reportform.h"

#include "app/data/error.h"
#include "app/data/dataset.h"
#include "app/printing/datasetcursor.h"
#include "app/printing/engine.h"

#include <QHash>

#include <algorithm>

namespace wexa {

namespace {

QList<ReportDataScope *> &scopes()
{
    // Created at first use, so a scope built during static initialisation already finds it. The
    // list does not own its pointers.
    static QList<ReportDataScope *> s;
    return s;
}

bool is(const QString &c, const char *name)
{
    return c.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The root and the band classes are tested first, because they become panels that hold other
// controls. A class not listed here becomes Other.
ReportControl::Kind kindOf(const LayoutNode &n, bool isRoot)
{
    using K = ReportControl::Kind;
    const QString &c = n.className;
    if (isRoot || IsBandClass(c))
        return K::Panel;
    if (is(c, "TQRLabel") || is(c, "TQRPLabel") || is(c, "TQRExpr") || is(c, "TQRSysData"))
        return K::Label;
    if (is(c, "TQRDBText") || is(c, "TQRPDBText"))
        return K::DBText;
    if (is(c, "TQRMemo"))
        return K::Memo;
    if (is(c, "TQRShape") || is(c, "TQRPShape"))
        return K::Shape;
    if (is(c, "TQRImage"))
        return K::Image;
    if (is(c, "TQRDBImage"))
        return K::DBImage;
    return K::Other;
}

int intProp(const LayoutNode &n, const char *path, int def)
{
    return IntValue(n.prop(QLatin1String(path))).value_or(def);
}

bool boolProp(const LayoutNode &n, const char *path, bool def)
{
    const QString v = n.prop(QLatin1String(path));
    // Only an empty value takes the default; other text is left to IsTrueValue.
    if (v.isEmpty())
        return def;
    return IsTrueValue(v);
}

// Picture.Data: hexadecimal bytes, possibly led by the picture class name (length byte + name).
QImage pictureOf(const QString &hex)
{
    QString h = hex;
    h.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    h.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromHex(h.toLatin1());
    QImage img;
    if (bytes.isEmpty())
        return img;
    // The bytes are tried as a bare image first, since a leading class name cannot be told apart
    // beforehand.
    if (img.loadFromData(bytes))
        return img;
    // The first byte is the length of the name: 7 means skipping 8 bytes. The unsigned cast keeps
    // lengths above 127 from turning negative. If this attempt fails too, the image stays null.
    const int skip = 1 + static_cast<unsigned char>(bytes[0]);
    if (skip < bytes.size())
        img.loadFromData(bytes.mid(skip));
    return img;
}

QFont fontOf(const LayoutNode &n)
{
    QFont f(UnquoteValue(n.prop(QStringLiteral("Font.Name"), QStringLiteral("Arial"))));
    // Font.Size wins over Font.Height, and without either the size is 10 points. Heights are
    // pixels at 96 per inch and their sign is dropped: -13 gives 9.75 points.
    double size = 10;
    if (auto s = IntValue(n.prop(QStringLiteral("Font.Size"))))
        size = *s;
    else if (auto h = IntValue(n.prop(QStringLiteral("Font.Height"))))
        size = std::abs(*h) * 72.0 / 96.0;
    // Qt accepts only sizes above zero, so a size of 0 becomes 1.
    f.setPointSizeF(std::clamp(size, 1.0, 400.0));
    for (const QString &s : SetItems(n.prop(QStringLiteral("Font.Style")))) {
        if (s == QLatin1String("fsBold"))
            f.setBold(true);
        else if (s == QLatin1String("fsItalic"))
            f.setItalic(true);
        else if (s == QLatin1String("fsUnderline"))
            f.setUnderline(true);
        else if (s == QLatin1String("fsStrikeOut"))
            f.setStrikeOut(true);
    }
    return f;
}

} // namespace

QColor ColorValue(const QString &text, const QColor &def)
{
    // These values are in red-green-blue order, unlike the numeric notation read below. They have
    // no alpha byte; fromRgb ignores alpha, so the colours come out opaque.
    static const QHash<QString, QRgb> names = {
        {QStringLiteral("clblack"), 0x000000},   {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000},   {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080},    {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080},    {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0},  {QStringLiteral("clred"), 0xFF0000},
        {QStringLiteral("cllime"), 0x00FF00},    {QStringLiteral("clyellow"), 0xFFFF00},
        {QStringLiteral("clblue"), 0x0000FF},    {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0x00FFFF},    {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clwindow"), 0xFFFFFF},  {QStringLiteral("clwindowtext"), 0x000000},
        {QStringLiteral("clbtnface"), 0xF0F0F0}, {QStringLiteral("clcream"), 0xFFFBF0},
        {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xA6CAF0},
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        return def;
    const auto it = names.constFind(t.toLower());
    if (it != names.constEnd())
        return QColor::fromRgb(*it);
    bool ok = false;
    uint bgr = 0;
    if (t.startsWith(QLatin1Char('$')))
        bgr = t.mid(1).toUInt(&ok, 16);
    else
        bgr = static_cast<uint>(t.toInt(&ok));
    if (!ok)
        return def;
    // Red is the lowest byte: $000000FF and decimal 255 both give pure red, and $00FF8000 gives
    // red 0, green 128, blue 255. The top byte is ignored.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

ReportForm::ReportForm(const QString &className, QObject *parent, const QString &formName)
    : QObject(parent), className_(className)
{
    QString name = formName;
    if (name.isEmpty())
        name = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    // Must be set before buildControls(), which compares node names with it to leave out the
    // form's own node.
    setObjectName(name);
    caption = name;
    try {
        buildControls(*LoadLayoutEntry(className));
    } catch (const Error &) {
        // No layout yet: the form has no controls, and Impresion() reports the missing layout.
    }
}

// Defined here because the header only declares the engine class, and deleting it needs the full
// type. The engine is the last member, so it goes first, while the controls and datasets still
// exist.
ReportForm::~ReportForm() = default;

TWexaExpressReport &ReportForm::Impresion()
{
    if (!impresion_)
        impresion_ = std::make_unique<TWexaExpressReport>(*this, className_);
    return *impresion_;
}

// The returned pointer stays valid as more datasets are added, since the list moves only the
// owning pointers. Names are not checked for duplicates; lookups by name return the first one
// added.
ReportCursor *ReportForm::addDataSet(const QString &name, std::unique_ptr<ReportCursor> dataSet)
{
    ReportCursor *p = dataSet.get();
    dataSets_.emplace_back(name, std::move(dataSet));
    return p;
}

// The query is a child of the form and its cursor belongs to the dataset list. On destruction the
// members go before QObject deletes the children, so the cursor is gone before the query it reads.
Dataset *ReportForm::addQuery(const QString &name)
{
    auto *query = new Dataset(this);
    query->setObjectName(name);
    addDataSet(name, std::make_unique<DatasetCursor>(query));
    return query;
}

ReportCursor *ReportForm::dataSet(const QString &name) const
{
    for (const auto &d : dataSets_)
        if (d.first.compare(name, Qt::CaseInsensitive) == 0)
            return d.second.get();
    return nullptr;
}

// Matches the cursor's address, and gives an empty name for one the form does not hold.
QString ReportForm::dataSetName(const ReportCursor *dataSet) const
{
    for (const auto &d : dataSets_)
        if (d.second.get() == dataSet)
            return d.first;
    return {};
}

QList<ReportCursor *> ReportForm::dataSets() const
{
    QList<ReportCursor *> list;
    for (const auto &d : dataSets_)
        list.append(d.second.get());
    return list;
}

ReportControl *ReportForm::control(const QString &name) const
{
    for (const auto &c : controls_)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// Each control has its own allocation, so references to it survive later additions. Duplicate
// names are not refused here; buildControls() checks before calling.
ReportControl &ReportForm::addControl(ReportControl control)
{
    controls_.push_back(std::make_unique<ReportControl>(std::move(control)));
    return *controls_.back();
}

// Publishing the same name again replaces its handler in place.
void ReportForm::publish(const QString &method, TWexaBeforePrint handler)
{
    for (auto &m : methods_)
        if (m.first == method) {
            m.second = std::move(handler);
            return;
        }
    methods_.emplace_back(method, std::move(handler));
}

// The pointer leads into the list itself, so publishing another method may invalidate it.
const TWexaBeforePrint *ReportForm::method(const QString &name) const
{
    for (const auto &m : methods_)
        if (m.first.compare(name, Qt::CaseInsensitive) == 0)
            return &m.second;
    return nullptr;
}

void ReportForm::buildControls(const LayoutEntry &entry)
{
    // Bands stretch over the report's width unless their node says otherwise.
    const LayoutNode *root = entry.rootNode();
    // Without a root node or a readable width, 816 is used.
    const int reportWidth = root ? IntValue(root->prop(QStringLiteral("Width"))).value_or(816) : 816;
    for (const LayoutNode &n : entry.nodes) {
        // The first node of a name wins. A later call with another entry therefore adds only new
        // names and leaves existing controls, with any changes made to them, alone.
        if (n.name.isEmpty() || n.name == objectName() || control(n.name))
            continue;
        const bool isRoot = n.name.compare(entry.root, Qt::CaseInsensitive) == 0;
        ReportControl c;
        c.name = n.name;
        c.kind = kindOf(n, isRoot);
        c.parent = n.parent;
        c.left = intProp(n, "Left", 0);
        c.top = intProp(n, "Top", 0);
        // Depends on the kind set above: a panel without a width takes the report's, other
        // controls take 0.
        c.width = intProp(n, "Width", c.kind == ReportControl::Kind::Panel ? reportWidth : 0);
        c.height = intProp(n, "Height", 0);
        c.visible = boolProp(n, "Visible", true);
        c.enabled = boolProp(n, "Enabled", true);
        c.caption = UnquoteValue(n.prop(QStringLiteral("Caption")));
        // Each memo line is quoted separately in the layout, so the quotes are removed line by
        // line.
        for (const QString &line : ListItems(n.prop(QStringLiteral("Lines.Strings"))))
            c.lines << UnquoteValue(line);
        c.dataField = UnquoteValue(n.prop(QStringLiteral("DataField")));
        c.font = fontOf(n);
        c.color = ColorValue(n.prop(QStringLiteral("Color")), Qt::white);
        c.transparent = boolProp(n, "Transparent", false);
        c.brushColor = ColorValue(n.prop(QStringLiteral("Brush.Color")), Qt::white);
        c.brushClear = n.prop(QStringLiteral("Brush.Style")) == QLatin1String("bsClear");
        c.penColor = ColorValue(n.prop(QStringLiteral("Pen.Color")), Qt::black);
        c.penWidth = intProp(n, "Pen.Width", 1);
        if (n.has(QStringLiteral("Picture.Data")))
            c.picture = pictureOf(n.prop(QStringLiteral("Picture.Data")));
        addControl(std::move(c));
    }
}

// The registry keeps this object's address, which is why scopes cannot be copied and why the
// destructor must take it out.
ReportDataScope::ReportDataScope(QString formName, Lookup lookup)
    : name_(std::move(formName)), lookup_(std::move(lookup))
{
    scopes().append(this);
}

ReportDataScope::~ReportDataScope()
{
    scopes().removeAll(this);
}

// If two live scopes share a name, the one registered first is returned. The pointer is good only
// while that scope lives.
ReportDataScope *ReportDataScope::find(const QString &formName)
{
    for (ReportDataScope *s : scopes())
        if (s->name_.compare(formName, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

} // namespace wexa
