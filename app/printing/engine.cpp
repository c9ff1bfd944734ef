/*
 * Turns a stored layout and a form's controls into pages of cells, then hands them to preview,
 * printer or PDF. The constructor works out page and scale and ties layout nodes to events, frames
 * and sums. Prepare runs Build, which walks the datasets, prints band after band and collects
 * cells in FBuilding; a completed run replaces FDocumentOut. FY counts pixels on through all
 * pages, and FPageStart says where the current one begins. Preview, Print and ExportToPDF prepare
 * if needed and clear the prepared flag when they leave.
 */
#include "app/printing/engine.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/printing/expression.h"
#include "app/printing/numberformat.h"
#include "app/printing/textlayout.h"

#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace wexa {

namespace {

// A function-local static, so one handler serves every report of the process and exists from its
// first use.
TWexaExpressReport::PreviewHandler &previewHandler()
{
    static TWexaExpressReport::PreviewHandler h;
    return h;
}

// Shared by all reports too; it stays -1 until setPrinterIndex is called.
int &printerIndex()
{
    static int i = -1;
    return i;
}

// Rounding as the platform rounds doubles (halves to even), kept inside the int range.
int roundPx(double v)
{
    // Converting NaN, infinity or a value beyond the int range to int is undefined in C++, hence
    // this test and the clamp. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -1e9, 1e9);
    return static_cast<int>(std::nearbyint(v));
}

int floorPx(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9)));
}

// The whole trimmed text must be a number with a decimal point, whatever the user's locale: "12.5"
// is read, "12,5" throws.
double floatValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("'") + text.trimmed() + QStringLiteral("' no es un valor de punto flotante valido"));
    return v;
}

bool isClass(const LayoutNode &n, const char *c)
{
    return n.className.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
}

bool endsWithNoCase(const QString &s, const char *tail)
{
    return s.endsWith(QLatin1String(tail), Qt::CaseInsensitive);
}

bool isTextKind(ReportControl::Kind k)
{
    using K = ReportControl::Kind;
    return k == K::Label || k == K::Memo || k == K::DBText;
}

} // namespace

// The steps build on each other: the root node must be known before the title, and ReadPage needs
// both. BindNodes comes last and throws if the layout names an event or a dataset that cannot be
// found.
TWexaExpressReport::TWexaExpressReport(ReportForm &form, const QString &layoutName) : FForm(form)
{
    FDocument = LoadLayoutEntry(layoutName);
    // FIsBand runs parallel to the node list: the same index means the same node.
    for (const LayoutNode &n : FDocument->nodes)
        FIsBand.append(IsBandClass(n.className));
    FRootName = FDocument->root;
    FRoot = FDocument->findNode(FRootName);
    const QString title = FRoot ? FRoot->prop(QStringLiteral("ReportTitle")) : QString();
    // A ReportTitle that is present wins even when it is empty; the form's caption serves only
    // when the property is absent.
    FTitle = FRoot && FRoot->has(QStringLiteral("ReportTitle")) ? UnquoteValue(title) : form.caption;
    ReadPage();
    BindNodes();
}

// Page: Letter, millimetres; the layout's page values replace sizes and margins.
void TWexaExpressReport::ReadPage()
{
    FOrientation = FRoot && FRoot->prop(QStringLiteral("Page.Orientation")) == QLatin1String("poLandscape")
        ? QPageLayout::Landscape : QPageLayout::Portrait;
    double pageW = 215.9, pageH = 279.4;
    if (FOrientation == QPageLayout::Landscape)
        std::swap(pageW, pageH);
    double top = 10, left = 10, bottom = 10, right = 10;
    if (FRoot) {
        // Six values in tenths of a millimetre: top margin, page height, left margin, page width,
        // bottom margin, right margin. So 2794 is a height of 279.4 mm. With fewer than six items
        // the defaults above stay, and with six the sizes replace those chosen by the orientation.
        const QStringList v = ListItems(FRoot->prop(QStringLiteral("Page.Values")));
        if (v.size() > 5) {
            top = floatValue(v[0]) / 10;
            pageH = floatValue(v[1]) / 10;
            left = floatValue(v[2]) / 10;
            pageW = floatValue(v[3]) / 10;
            bottom = floatValue(v[4]) / 10;
            right = floatValue(v[5]) / 10;
        }
    }
    auto thousandths = [](double mm) { return std::isfinite(mm) ? std::round(mm * 1000) / 1000 : 0.0; };
    FDocumentOut.marginsMm = QMarginsF(thousandths(left), thousandths(top), thousandths(right), thousandths(bottom));
    FDocumentOut.orientation = FOrientation;
    // Engine pixels are 96 to the inch. Letter with 10 mm margins gives 195.9 mm or 740 pixels
    // across, and 259.4 mm or 980 pixels down.
    FPageHeight = floorPx((pageH - top - bottom) * 96 / 25.4);
    FWidth = floorPx((pageW - left - right) * 96 / 25.4);
    // 816 is the full width of a Letter page at 96 pixels per inch, 8.5 times 96.
    int designWidth = 816;
    if (FRoot && FRoot->has(QStringLiteral("Width"))) {
        const QString w = FRoot->prop(QStringLiteral("Width"));
        const auto iw = IntValue(w);
        if (!iw)
            throw Error(QStringLiteral("'") + w + QStringLiteral("' no es un valor entero valido"));
        // FScale divides by this width, so zero must not get through, and a negative one would
        // turn every position round.
        if (*iw <= 0)
            throw Error(QStringLiteral("Ancho de reporte no valido: ") + w);
        designWidth = *iw;
    }
    // From design pixels to engine pixels, measured on the full paper width and not on the
    // printable one. Letter paper is 816 pixels wide, so a layout designed 1632 wide is printed at
    // 0.5.
    FScale = pageW * 96 / 25.4 / designWidth;
    FDocumentOut.width = FWidth;
    FDocumentOut.height = FPageHeight;
    FDocumentOut.title = FTitle;
}

// Each node of the layout to the form's control of its name: its print event, its frame, its
// dataset and the sums its expression asks for.
void TWexaExpressReport::BindNodes()
{
    for (const LayoutNode &n : FDocument->nodes) {
        // The node with the form's own name has no control. Its event is stored under a null key,
        // and RunBeforePrint looks it up with the same null.
        const bool isForm = n.name == FForm.formName();
        ReportControl *c = isForm ? nullptr : FForm.control(n.name);
        const QString method = n.prop(QStringLiteral("BeforePrint"));
        if (!method.isEmpty()) {
            const TWexaBeforePrint *m = FForm.method(method);
            // An event that the form does not offer stops the construction, even for a node that
            // has no control.
            if (!m)
                throw Error(QStringLiteral("Evento de impresion no encontrado: ") + method);
            if (isForm || c)
                FEvents.insert(c, *m);
        }
        // Called for its effect: it reads the frame flags and keeps them in FFrames.
        if (isForm || c)
            Frame(n.name);
        if (c && (c->kind == ReportControl::Kind::DBText || c->kind == ReportControl::Kind::DBImage))
            c->dataSource = NodeDataSet(n);
        const QString expr = UnquoteValue(n.prop(QStringLiteral("Expression")));
        if (expr.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive)) {
            // Cuts off "SUM(" and the closing parenthesis: "SUM(Items.Total)" has 16 characters,
            // and 11 from the fifth on give "Items.Total". The key is the lower-case
            // "sum(items.total)", which ResolveValue forms again from the name it is asked for.
            const QString src = expr.mid(4, expr.size() - 5).trimmed();
            FSumFields.insert((QStringLiteral("sum(") + src + QStringLiteral(")")).toLower(), src);
        }
    }
}

TWexaExpressReport::~TWexaExpressReport() = default;

void TWexaExpressReport::BindBeforePrint(ReportControl *band, TWexaBeforePrint handler)
{
    // Replaces a handler that the layout already bound to the same band.
    FEvents.insert(band, std::move(handler));
}

const TWexaPrintFrame &TWexaExpressReport::Frame(const QString &controlName)
{
    // Names are matched without regard to case. A name that the layout does not know gets a
    // default frame, which is kept as well.
    const QString key = controlName.toLower();
    auto it = FFrames.find(key);
    if (it == FFrames.end()) {
        TWexaPrintFrame f;
        if (const LayoutNode *n = FDocument->findNode(controlName)) {
            f.DrawTop = IsTrueValue(n->prop(QStringLiteral("Frame.DrawTop")));
            f.DrawBottom = IsTrueValue(n->prop(QStringLiteral("Frame.DrawBottom")));
            f.DrawLeft = IsTrueValue(n->prop(QStringLiteral("Frame.DrawLeft")));
            f.DrawRight = IsTrueValue(n->prop(QStringLiteral("Frame.DrawRight")));
        }
        it = FFrames.insert(key, f);
    }
    return *it;
}

int TWexaExpressReport::PrinterIndex()
{
    return printerIndex();
}

void TWexaExpressReport::setPrinterIndex(int index)
{
    printerIndex() = index;
}

void TWexaExpressReport::setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

void TWexaExpressReport::setPrintHandler(PrintHandler handler)
{
    printHandlerRef() = std::move(handler);
}

TWexaExpressReport::PrintHandler &TWexaExpressReport::printHandlerRef()
{
    static PrintHandler h;
    return h;
}

// ---- outputs ----

void TWexaExpressReport::Prepare()
{
    // Lowered first, so that a run that throws leaves the report unprepared.
    FPrepared = false;
    Build();
    FPrepared = true;
}

void TWexaExpressReport::Preview()
{
    // The destructor clears the flag on every way out, exceptions included. A document prepared
    // beforehand is therefore used for one output, and the next one reads the data again.
    struct Done {
        bool &p;
        ~Done() { p = false; }
    } done{FPrepared};
    if (!FPrepared)
        Prepare();
    if (!previewHandler())
        throw Error(QStringLiteral("La vista previa no esta disponible"));
    previewHandler()(*this);
}

void TWexaExpressReport::Print()
{
    struct Done {
        bool &p;
        ~Done() { p = false; }
    } done{FPrepared};
    if (!FPrepared)
        Prepare();
    // A handler that returns false is reported in the same way as a missing one.
    if (!printHandlerRef() || !printHandlerRef()(*this))
        throw Error(QStringLiteral("La impresion no se completo"));
}

void TWexaExpressReport::ExportToPDF(const QString &fileName)
{
    struct Done {
        bool &p;
        ~Done() { p = false; }
    } done{FPrepared};
    if (!FPrepared)
        Prepare();
    // Written under a temporary name and renamed when complete, so that an old file of the
    // same name never passes for a new one, and a link at the name is replaced, not followed.
    const Error failed(QStringLiteral("No se genero el PDF ") + fileName);
    // Optional, because its constructor may throw and that error has to be replaced by the PDF
    // message, while the object must outlive the try block.
    std::optional<ArchivoSeguro> file;
    try {
        file.emplace(fileName);
    } catch (const Error &) {
        throw failed;
    }
    bool painted = false;
    {
        // The writer lives only in this block, so that it is gone before confirmar completes the
        // file it writes to.
        QPdfWriter writer(file->dispositivo());
        writer.setResolution(1200);
        writer.setPageLayout(ReportPageLayout(FDocumentOut));
        writer.setTitle(FTitle);
        writer.setCreator(QStringLiteral("WEXA"));
        painted = PaintReport(writer, FDocumentOut);
    }
    if (!painted)
        throw failed;
    try {
        file->confirmar();
    } catch (const Error &) {
        throw failed;
    }
    if (!QFileInfo(fileName).isFile())
        throw failed;
}

// ---- layout access ----

ReportCursor *TWexaExpressReport::FindDataSet(const QString &text) const
{
    if (text.isEmpty())
        return nullptr;
    const int dot = static_cast<int>(text.indexOf(QLatin1Char('.')));
    QString component = text;
    // With a prefix naming another form, that form's registered scope is asked first, and the
    // cursor's name is noted because DataSetName may not get it from this form. If nothing is
    // found there, the part after the dot is looked up in the report's own form.
    if (dot >= 0) {
        const QString formPart = text.left(dot);
        component = text.mid(dot + 1);
        if (formPart.compare(FForm.formName(), Qt::CaseInsensitive) != 0) {
            if (ReportDataScope *scope = ReportDataScope::find(formPart)) {
                if (ReportCursor *d = scope->dataSet(component)) {
                    FDataSetNames.insert(d, component);
                    return d;
                }
            }
        }
    }
    return FForm.dataSet(component);
}

ReportCursor *TWexaExpressReport::NodeDataSet(const LayoutNode &node) const
{
    const QString text = node.prop(QStringLiteral("DataSet"));
    if (text.isEmpty())
        return nullptr;
    // Keeps two cases apart: a node without a DataSet gives null, while a DataSet that names
    // nothing throws.
    ReportCursor *d = FindDataSet(text);
    if (!d)
        throw Error(QStringLiteral("No se encontro la consulta de impresion: ") + text);
    return d;
}

QString TWexaExpressReport::DataSetName(const ReportCursor *dataSet) const
{
    const QString own = FForm.dataSetName(dataSet);
    return own.isEmpty() ? FDataSetNames.value(dataSet) : own;
}

ReportControl *TWexaExpressReport::ComponentControl(const QString &name) const
{
    // Looked up for every control of every band slice: remembered once found.
    auto *self = const_cast<TWexaExpressReport *>(this);
    const auto it = self->FControlCache.constFind(name);
    if (it != self->FControlCache.constEnd() && *it)
        return *it;
    ReportControl *c = FForm.control(name);
    // A miss is not stored, so the form is asked again next time.
    if (c)
        self->FControlCache.insert(name, c);
    return c;
}

bool TWexaExpressReport::IsReportNode(const LayoutNode &node) const
{
    // Compares addresses: the node must be the very one FRoot points to, and a copy of it does not
    // count.
    return &node == FRoot;
}

QList<const LayoutNode *> TWexaExpressReport::SortedByTop(QList<const LayoutNode *> n) const
{
    // A missing or unreadable Top counts as 0. The exchange sort does not keep the order of equal
    // tops: 5, 5, 1 ends with the two fives swapped, so a stable sort could print such bands in
    // another order.
    auto top = [](const LayoutNode *x) { return IntValue(x->prop(QStringLiteral("Top"))).value_or(0); };
    for (int i = 0; i + 1 < n.size(); ++i)
        for (int j = i + 1; j < n.size(); ++j)
            if (top(n[j]) < top(n[i]))
                std::swap(n[i], n[j]);
    return n;
}

QVariant TWexaExpressReport::ResolveValue(const QString &name)
{
    // DATE is the day the run began. A SUM gives the total so far, or 0 before the first addition.
    // Anything else must be dataset.field on an open dataset of this form; an empty dataset gives
    // an invalid value instead of an error.
    if (name.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
        return FRunTime.date();
    if (name.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive))
        return FSums.value(name.toLower(), 0.0);
    const int dot = static_cast<int>(name.indexOf(QLatin1Char('.')));
    if (dot < 0)
        throw Error(QStringLiteral("Campo de reporte no valido: ") + name);
    ReportCursor *d = FForm.dataSet(name.left(dot));
    if (!d || !d->isOpen())
        throw Error(QStringLiteral("Consulta no disponible para el calculo: ") + name);
    const QString field = name.mid(dot + 1);
    if (!d->hasField(field))
        throw Error(QStringLiteral("Campo no encontrado para el calculo: ") + name);
    if (d->isEmpty())
        return {};
    return d->fieldValue(field);
}

// ---- the run ----

void TWexaExpressReport::Build()
{
    // Everything a former run left is reset here, including the stacks FActive and FWalking, so a
    // run that ended in an exception does not disturb the next.
    FY = FPageStart = FPageNumber = FBandOffset = 0;
    FPageOpen = FPageHasBody = false;
    FBreaks.clear();
    FSums.clear();
    FActive.clear();
    FWalking.clear();
    // Taken once, so that every page carries the same date and time.
    FRunTime = QDateTime::currentDateTime();
    FBuilding = ReportDocument();
    FBuilding.title = FTitle;
    FBuilding.orientation = FOrientation;
    // ReadPage puts the margins only in FDocumentOut, so each run carries them over from the
    // previous document.
    FBuilding.marginsMm = FDocumentOut.marginsMm;
    FBuilding.width = FWidth;
    FBuilding.height = FPageHeight;
    // One fresh entry per node, at the node's index. The size does not change during the run, so
    // references returned by Info stay good.
    FInfo.assign(static_cast<size_t>(FDocument->nodes.size()), NodeInfo());
    FBandsOfType.clear();
    FChildBands.clear();
    FTexts.clear();
    FFonts.clear();

    QList<Position> positions;
    // Notes each open cursor once. Forward-only cursors are left out because they cannot go back
    // to a bookmark.
    auto remember = [&](ReportCursor *d) {
        if (!d || !d->isOpen() || d->isForwardOnly())
            return;
        for (const Position &p : positions)
            if (p.dataSet == d)
                return;
        positions.append({d, d->bookmark()});
    };
    try {
        // Positions are taken before the first event and the first move, so that the caller gets
        // back the records it had. The second loop adds cursors that nodes borrow from other
        // forms.
        for (ReportCursor *d : FForm.dataSets())
            remember(d);
        for (const LayoutNode &n : FDocument->nodes)
            remember(NodeDataSet(n));

        // The root's event may refuse the whole report; that is an error, so no document results.
        if (FRoot && !RunBeforePrint(*FRoot))
            throw Error(QStringLiteral("La preparacion del informe fue cancelada."));
        ReportCursor *reportData = FRoot ? NodeDataSet(*FRoot) : nullptr;
        // Must come before NewPage, since the page header and the title may already print fields
        // of the first record.
        if (reportData && reportData->isOpen())
            reportData->first();

        NewPage();
        PrintBandsOfType(QStringLiteral("rbTitle"));

        bool hasDetail = false;
        for (int i = 0; i < FDocument->nodes.size(); ++i)
            if (FIsBand[i] && FDocument->nodes[i].prop(QStringLiteral("BandType")) == QLatin1String("rbDetail"))
                hasDetail = true;
        // Three cases: without detail bands the child bands print once and the dataset is not
        // walked here; with records everything prints once per record; with detail bands but no
        // records, once in all.
        if (!hasDetail) {
            PrintChildBands(FRootName);
        } else if (reportData && reportData->isOpen() && !reportData->isEmpty()) {
            // Tells PrintSubDetail which cursors are being walked, so that it can refuse to move
            // their masters.
            FWalking.append(reportData);
            for (reportData->first(); !reportData->eof(); reportData->next()) {
                // Added before the bands print, so a total includes the current record: amounts
                // 10, 20 and 5 show 10, 30 and 35.
                AccumulateSums(reportData);
                PrintBandsOfType(QStringLiteral("rbDetail"));
                PrintChildBands(FRootName);
            }
        } else {
            PrintBandsOfType(QStringLiteral("rbDetail"));
            PrintChildBands(FRootName);
        }
        FWalking.clear();
        PrintBandsOfType(QStringLiteral("rbSummary"));
        ClosePage();
    } catch (...) {
        // The cursors go back after a failed run as well, before the exception travels on.
        RestorePositions(positions);
        throw;
    }
    RestorePositions(positions);
    // Reached only by a complete run; after an exception FDocumentOut still holds the previous
    // document.
    FDocumentOut = std::move(FBuilding);
    FBuilding = ReportDocument();
}

void TWexaExpressReport::RestorePositions(QList<Position> &positions)
{
    QSet<ReportCursor *> done;
    // Puts the master back before its detail, because moving a master can change the detail's
    // records and undo a position already restored. A cursor is marked done before its master is
    // visited, which ends the recursion when masters form a ring.
    std::function<void(const Position &)> restore = [&](const Position &p) {
        if (done.contains(p.dataSet))
            return;
        done.insert(p.dataSet);
        if (ReportCursor *m = p.dataSet->master())
            for (const Position &q : positions)
                if (q.dataSet == m)
                    restore(q);
        if (p.dataSet->isOpen() && p.dataSet->bookmarkValid(p.bookmark))
            p.dataSet->gotoBookmark(p.bookmark);
    };
    for (const Position &p : positions) {
        try {
            restore(p);
        } catch (...) {
            // Putting one dataset back must not keep the others from going back.
        }
    }
    positions.clear();
}

void TWexaExpressReport::addCell(ReportCell cell)
{
    // Cells are painted in the order they are appended, so whoever calls first lies beneath.
    if (FBuilding.pages.isEmpty())
        FBuilding.pages.append(ReportPage());
    FBuilding.pages.last().cells.append(std::move(cell));
}

void TWexaExpressReport::NewPage()
{
    // ClosePage prints the footer and leaves FY at the end of the page, which becomes the next
    // start: with pages 980 high, the second begins at 980. The very first page keeps the start at
    // 0 and adds no break.
    if (FPageOpen) {
        ClosePage();
        FPageStart = FY;
        FBreaks.append(FPageStart);
    }
    // Set before the header prints, since PrintBand would otherwise find no open page and call
    // NewPage again.
    FPageOpen = true;
    FPageHasBody = false;
    ++FPageNumber;
    FY = FPageStart;
    FBuilding.pages.append(ReportPage());

    const bool rootIsForm = FRootName == FForm.formName();
    if (rootIsForm || ComponentControl(FRootName)) {
        const TWexaPrintFrame &f = Frame(FRootName);
        if (f.any()) {
            ReportCell box;
            box.kind = ReportCell::Kind::Box;
            // A QRect made from two points includes both corners, hence the - 1 on each side.
            box.bounds = QRect(QPoint(0, 0), QPoint(FWidth - 1, FPageHeight - 1));
            box.transparent = true;
            box.sideTop = f.DrawTop;
            box.sideBottom = f.DrawBottom;
            box.sideLeft = f.DrawLeft;
            box.sideRight = f.DrawRight;
            addCell(std::move(box));
        }
    }
    // Measured before the header prints, because room in PrintBand already subtracts it.
    FFooterHeight = 0;
    for (const LayoutNode *n : BandsOfType(QStringLiteral("rbPageFooter")))
        FFooterHeight += BandHeight(*n);
    PrintBandsOfType(QStringLiteral("rbPageHeader"));
    // Without a free pixel between header and footer no page could take any detail, so the run
    // stops here. The sums are made in 64 bits to avoid overflow.
    if (static_cast<qint64>(FY) + FFooterHeight >= static_cast<qint64>(FPageStart) + FPageHeight)
        throw Error(QStringLiteral("El encabezado y pie exceden el alto de la pagina."));
}

void TWexaExpressReport::ClosePage()
{
    if (!FPageOpen)
        return;
    // The footer sits at a fixed place whatever the body used: 980 high with a footer of 40 puts
    // it at 940. The page stays marked open meanwhile, so that printing the footer does not start
    // another.
    FY = FPageStart + FPageHeight - FFooterHeight;
    PrintBandsOfType(QStringLiteral("rbPageFooter"));
    FY = FPageStart + FPageHeight;
    FPageOpen = false;
}

const QList<const LayoutNode *> &TWexaExpressReport::BandsOfType(const QString &bandType)
{
    // Gathered and sorted once per run, then served from the table.
    auto it = FBandsOfType.find(bandType);
    if (it == FBandsOfType.end()) {
        QList<const LayoutNode *> bands;
        for (int i = 0; i < FDocument->nodes.size(); ++i)
            if (FIsBand[i] && FDocument->nodes[i].prop(QStringLiteral("BandType")) == bandType)
                bands.append(&FDocument->nodes[i]);
        it = FBandsOfType.insert(bandType, SortedByTop(bands));
    }
    return *it;
}

const QList<const LayoutNode *> &TWexaExpressReport::ChildBands(const QString &name)
{
    auto it = FChildBands.find(name);
    if (it == FChildBands.end()) {
        QList<const LayoutNode *> bands;
        const bool isRoot = name == FRootName;
        for (int i = 0; i < FDocument->nodes.size(); ++i) {
            if (!FIsBand[i])
                continue;
            const LayoutNode &n = FDocument->nodes[i];
            // A band belongs to name through Master or through ParentBand; the Master value
            // "Owner" stands for the root. A band that fits in both ways is still listed once.
            const QString master = n.prop(QStringLiteral("Master"));
            if ((!master.isEmpty() && master == name) || (isRoot && master == QLatin1String("Owner"))
                || (n.has(QStringLiteral("ParentBand")) && n.prop(QStringLiteral("ParentBand")) == name))
                bands.append(&n);
        }
        it = FChildBands.insert(name, SortedByTop(bands));
    }
    return *it;
}

void TWexaExpressReport::PrintBandsOfType(const QString &bandType)
{
    const bool pageBand = bandType.compare(QLatin1String("rbPageHeader"), Qt::CaseInsensitive) == 0
        || bandType.compare(QLatin1String("rbPageFooter"), Qt::CaseInsensitive) == 0;
    // A copy: printing a band may fill the table of another band type.
    const QList<const LayoutNode *> bands = BandsOfType(bandType);
    for (const LayoutNode *n : bands) {
        PrintBand(*n, pageBand);
        PrintChildBands(n->name);
    }
}

void TWexaExpressReport::PrintChildBands(const QString &name)
{
    // A layout whose bands name each other in a circle would print for ever.
    const QString key = name.toLower();
    if (FActive.contains(key))
        throw Error(QStringLiteral("La banda se imprime dentro de si misma: ") + name);
    FActive.append(key);
    // Takes the name off again on every exit, so that the same band may print later, for the next
    // record for instance.
    struct Pop {
        QList<QString> &a;
        ~Pop() { a.removeLast(); }
    } pop{FActive};

    const QList<const LayoutNode *> bands = ChildBands(name);
    for (const LayoutNode *n : bands) {
        // A child band prints once where it stands; any other class here is treated as a
        // sub-detail, which walks its own dataset.
        if (n->className == QLatin1String("TQRChildBand")) {
            PrintBand(*n, false);
            PrintChildBands(n->name);
        } else {
            PrintSubDetail(*n);
        }
    }
}

void TWexaExpressReport::PrintSubDetail(const LayoutNode &node)
{
    // A node without a dataset is allowed and goes on to the PrintIfEmpty branch; one whose
    // dataset is closed throws.
    ReportCursor *d = NodeDataSet(node);
    if (d && !d->isOpen())
        throw Error(QStringLiteral("No esta abierto el conjunto de datos ") + node.prop(QStringLiteral("DataSet"))
                    + QStringLiteral(" para ") + node.name);
    if (d && !d->isEmpty()) {
        // Walking the master of records already being walked would send those back to their
        // first record at every step, and the report would never end. (A ring of masters stops at outer.)
        for (ReportCursor *outer : std::as_const(FWalking))
            for (ReportCursor *m = outer->master(); m && m != outer; m = m->master())
                if (m == d)
                    throw Error(QStringLiteral("El conjunto de datos ") + node.prop(QStringLiteral("DataSet"))
                                + QStringLiteral(" se recorre dentro de su propio detalle en ") + node.name);
        FWalking.append(d);
        struct Unwalk {
            QList<ReportCursor *> &w;
            ~Unwalk() { w.removeLast(); }
        } unwalk{FWalking};
        const QString headerName = node.prop(QStringLiteral("HeaderBand"));
        const LayoutNode *header = headerName.isEmpty() ? nullptr : FDocument->findNode(headerName);
        const QVariant bookmark = d->bookmark();
        // Returns the cursor to the record it stood on before this walk, also after an exception,
        // so that bands outside find it unchanged.
        struct Back {
            ReportCursor *d;
            QVariant b;
            ~Back()
            {
                if (d->isOpen() && d->bookmarkValid(b))
                    d->gotoBookmark(b);
            }
        } back{d, bookmark};
        // Moved before the header prints, so that the header's fields come from the first record.
        d->first();
        if (header)
            PrintBand(*header, false);
        for (; !d->eof(); d->next()) {
            AccumulateSums(d);
            PrintBand(node, false);
            PrintChildBands(node.name);
        }
    } else if (node.prop(QStringLiteral("PrintIfEmpty"), QStringLiteral("True")) == QLatin1String("True")) {
        // Printed once without a header, when there is no dataset or it is empty; a missing
        // PrintIfEmpty counts as True.
        PrintBand(node, false);
        PrintChildBands(node.name);
    }
}

bool TWexaExpressReport::RunBeforePrint(const LayoutNode &node)
{
    const bool isForm = node.name == FForm.formName();
    ReportControl *c = isForm ? nullptr : ComponentControl(node.name);
    if (!isForm && !c)
        throw Error(QStringLiteral("Banda no encontrada: ") + node.name);
    // A hidden or disabled band is skipped without running its event, while the report's own node
    // and the form run theirs regardless.
    if (IsReportNode(node) || isForm || (c->visible && c->enabled)) {
        bool print = true;
        // A band prints unless its handler sets print to false. For the form the key and the
        // argument are both null.
        const auto it = FEvents.constFind(c);
        if (it != FEvents.constEnd() && *it)
            (*it)(c, print);
        return print;
    }
    return false;
}

void TWexaExpressReport::PrintBand(const LayoutNode &node, bool pageBand)
{
    // Comes before any measuring, because the handler may change the captions and sizes from which
    // the height is taken.
    if (!RunBeforePrint(node))
        return;
    const ReportControl *panel = ComponentControl(node.name);
    if (!FPageOpen)
        NewPage();
    // Zero for a node whose control is not a panel, and then nothing is printed.
    const int b = BandHeight(node);
    if (b <= 0)
        return;
    // Asks for room for this band and its linked one together: 30 plus 20 does not fit in 40, so
    // both move to the next page although the first alone would fit.
    qint64 space = b;
    const QString link = node.prop(QStringLiteral("LinkBand"));
    if (!link.isEmpty())
        if (const LayoutNode *l = FDocument->findNode(link))
            space += BandHeight(*l);
    // Pixels left between the current position and the reserved footer.
    auto room = [this] { return static_cast<qint64>(FPageStart) + FPageHeight - FFooterHeight - FY; };
    // Page bands never break the page. FPageHasBody keeps ForceNewPage from leaving an empty page,
    // and stops a band taller than a page from asking for new pages that could not hold it either.
    if (!pageBand && FPageHasBody
        && (node.prop(QStringLiteral("ForceNewPage")) == QLatin1String("True") || room() < space))
        NewPage();

    const NodeInfo &bandInfo = Info(node);
    const TWexaPrintFrame frame = bandInfo.frame;
    const bool transparent = IsTrueValue(node.prop(QStringLiteral("TransparentBand")));
    // The band's controls, in paint order: pictures and filled shapes beneath (a heading bar
    // must not hide the headings on it), then texts, then opaque labels, then lines and frames.
    QList<const LayoutNode *> order[4];
    for (int i : *bandInfo.children) {
        const LayoutNode &n = FDocument->nodes[i];
        // Nested bands are not controls of this one; PrintChildBands prints them on their own.
        if (FIsBand[i])
            continue;
        const NodeInfo &info = Info(n);
        const ReportControl *c = info.control;
        using K = ReportControl::Kind;
        // An index into order. Text fields and transparent labels keep 1, and within a pass the
        // layout's own order remains.
        int pass = 1;
        if (c && (c->kind == K::Image || c->kind == K::DBImage))
            pass = 0;
        else if (c && c->kind == K::Shape)
            pass = c->brushClear || endsWithNoCase(info.shape, "HorLine") || endsWithNoCase(info.shape, "VertLine") ? 3 : 0;
        else if (c && c->kind == K::Label && !c->transparent)
            pass = 2;
        order[pass].append(&n);
    }

    int e = 0;
    for (;;) {
        // What is left of the band, cut to the room on the page. A band of 100 with 60 free gives
        // a slice of 60 at offset 0, then one of 40 at offset 60.
        int f = b - e;
        if (!pageBand) {
            if (room() < 1)
                NewPage();
            // If even a fresh page has no room the loop would never advance, so it ends with an
            // error.
            if (room() < 1)
                throw Error(QStringLiteral("El encabezado y pie no dejan espacio para el detalle."));
            f = static_cast<int>(std::min<qint64>(f, room()));
        }
        const int top = FY - FPageStart;
        ReportCell cell;
        cell.kind = ReportCell::Kind::Box;
        cell.bounds = QRect(0, top, FWidth, f);
        cell.transparent = transparent;
        cell.color = panel ? panel->color : QColor(Qt::white);
        // The top line belongs to the first slice and the bottom line to the last, where 60 + 40
        // reaches the full 100; the sides are drawn on each slice.
        cell.sideTop = frame.DrawTop && e == 0;
        cell.sideBottom = frame.DrawBottom && e + f == b;
        cell.sideLeft = frame.DrawLeft;
        cell.sideRight = frame.DrawRight;
        addCell(std::move(cell));

        // Set again for every slice, because NewPage prints header and footer through this same
        // method, which leaves the offset at 0.
        FBandOffset = e;
        const QRect slice(0, top, FWidth, f);
        // Every control is added to every slice; the clip in its cell shows only the part that
        // falls inside.
        for (const auto &pass : order)
            for (const LayoutNode *n : pass)
                AddControlCell(*n, slice);
        FY += f;
        if (!pageBand)
            FPageHasBody = true;
        if (e + f < b) {
            // Must run before the next slice is placed, as it moves FY and FPageStart to the new
            // page.
            NewPage();
            e += f;
        } else {
            break;
        }
    }
    FBandOffset = 0;
}

void TWexaExpressReport::AccumulateSums(ReportCursor *d)
{
    if (!d || d->isEmpty())
        return;
    // Totals are kept by dataset name, and each call adds the current record to every sum over
    // that dataset. They run through the whole report without a reset: details 2 and 3 under one
    // master and 4 under the next show 5 and then 9.
    const QString name = DataSetName(d);
    for (auto it = FSumFields.constBegin(); it != FSumFields.constEnd(); ++it) {
        const QString &src = it.value();
        const int dot = static_cast<int>(src.indexOf(QLatin1Char('.')));
        if (dot < 0 || src.left(dot).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant v = d->fieldValue(src.mid(dot + 1));
        // Null values are passed over, so they leave the total as it is.
        if (!v.isNull() && v.isValid())
            FSums[it.key()] += VariantToDouble(v);
    }
}

// ---- controls ----

TWexaExpressReport::NodeInfo &TWexaExpressReport::Info(const LayoutNode &node)
{
    // The node's place in the list gives its entry. A node from elsewhere shares one scratch entry
    // that is refilled on each call, so such a reference holds only until the next one.
    const qsizetype i = &node - FDocument->nodes.constData();
    static NodeInfo scratch;
    NodeInfo *info = &scratch;
    if (i >= 0 && i < static_cast<qsizetype>(FInfo.size()))
        info = &FInfo[static_cast<size_t>(i)];
    else
        scratch = NodeInfo();
    if (info->ready)
        return *info;
    info->control = ComponentControl(node.name);
    info->wrap = IsTrueValue(node.prop(QStringLiteral("WordWrap"), QStringLiteral("True")));
    info->autoStretch = node.prop(QStringLiteral("AutoStretch")) == QLatin1String("True");
    const QString align = node.prop(QStringLiteral("Alignment"));
    info->alignment = align == QLatin1String("taCenter") ? Qt::AlignHCenter
        : align == QLatin1String("taRightJustify")       ? Qt::AlignRight
                                                         : Qt::AlignLeft;
    // A missing, unreadable or non-positive size leaves the control's own; larger ones are held at
    // 400.
    if (auto size = IntValue(node.prop(QStringLiteral("FontSize"))); size && *size > 0)
        info->fontSize = std::min(*size, 400);
    info->mask = UnquoteValue(node.prop(QStringLiteral("Mask")));
    info->expression = UnquoteValue(node.prop(QStringLiteral("Expression")));
    info->shape = node.prop(QStringLiteral("Shape"));
    info->frame = Frame(node.name);
    // The pointer stays good because the child index is filled once and not changed afterwards.
    info->children = &FChildren(node.name);
    info->ready = info != &scratch;
    return *info;
}

ReportCursor *TWexaExpressReport::CachedDataSet(const LayoutNode &node)
{
    NodeInfo &info = Info(node);
    // A separate flag, since null is a valid answer and must not cause another search.
    if (!info.dataSetKnown) {
        info.dataSet = NodeDataSet(node);
        info.dataSetKnown = true;
    }
    return info.dataSet;
}

const TextBlock &TWexaExpressReport::Shaped(const QString &text, const QFont &font, int width, bool wrap,
                                            Qt::Alignment alignment)
{
    // Each distinct font gets a number, so that a text key holds an int instead of a font. Build
    // clears fonts and texts together, which keeps the numbers matching.
    int f = static_cast<int>(FFonts.indexOf(font));
    if (f < 0) {
        f = static_cast<int>(FFonts.size());
        FFonts.append(font);
    }
    // Alignment and wrapping share one number: right alignment is 2 in Qt, which gives 4 without
    // wrapping and 5 with it.
    TextKey key{text, f, width, static_cast<int>(alignment) * 2 + (wrap ? 1 : 0)};
    auto it = FTexts.find(key);
    if (it == FTexts.end()) {
        // Bounded: a run over millions of distinct texts keeps only what repeats lately.
        if (FTexts.size() >= 8192)
            FTexts.clear();
        it = FTexts.insert(std::move(key), LayoutText(text, font, width, wrap, alignment));
    }
    // The reference lasts until a later call empties the table, so callers copy what they need at
    // once.
    return *it;
}

QFont TWexaExpressReport::PrintFont(const LayoutNode &node, const ReportControl &c)
{
    QFont f = c.font;
    if (const auto &size = Info(node).fontSize)
        f.setPointSizeF(*size);
    return f;
}

QString TWexaExpressReport::ControlText(const LayoutNode &node)
{
    if (isClass(node, "TQRSysData")) {
        // A missing Data property means the page number; any other value prints the moment the run
        // began.
        if (node.prop(QStringLiteral("Data"), QStringLiteral("qrsPageNumber")) == QLatin1String("qrsPageNumber"))
            return QString::number(FPageNumber);
        return QLocale().toString(FRunTime, QLocale::ShortFormat);
    }
    const NodeInfo &info = Info(node);
    if (!isClass(node, "TQRExpr")) {
        const ReportControl *c = info.control;
        if (!c)
            return {};
        switch (c->kind) {
        case ReportControl::Kind::Label:
            return c->caption;
        case ReportControl::Kind::Memo:
            return c->lines.join(QLatin1Char('\n'));
        case ReportControl::Kind::DBText: {
            ReportCursor *d = CachedDataSet(node);
            if (!d || !d->isOpen() || d->isEmpty() || c->dataField.isEmpty())
                return {};
            // A mask applies to numbers that are not null. A Decimal is formatted as it is,
            // without passing through double. A memo prints its value, and the other kinds their
            // display text.
            const QVariant v = d->fieldValue(c->dataField);
            const ReportFieldType kind = d->fieldKind(c->dataField);
            if (!info.mask.isEmpty() && kind == ReportFieldType::Numeric && !v.isNull() && v.isValid())
                return v.metaType() == QMetaType::fromType<Decimal>() ? FormatFloat(info.mask, v.value<Decimal>())
                                                                       : FormatFloat(info.mask, VariantToDouble(v));
            if (kind == ReportFieldType::Memo)
                return v.toString();
            return d->displayText(c->dataField);
        }
        default:
            return {};
        }
    }
    // Names are resolved at this moment, so a SUM shows the total up to the record being printed.
    const QVariant v = EvaluateExpression(info.expression, [this](const QString &n) { return ResolveValue(n); });
    if (!v.isValid() || v.isNull() || EsFechaCero(v))
        return {};
    // Dates are handled before the mask, which is meant for numbers; a date with time prints its
    // day only.
    if (v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat);
    if (!info.mask.isEmpty() && v.metaType() == QMetaType::fromType<Decimal>())
        return FormatFloat(info.mask, v.value<Decimal>());
    if (!info.mask.isEmpty())
        return FormatFloat(info.mask, VariantToDouble(v));
    return v.toString();
}

int TWexaExpressReport::ControlHeight(const LayoutNode &node)
{
    const NodeInfo &info = Info(node);
    const ReportControl *c = info.control;
    if (!c)
        return 0;
    const int h = roundPx(c->height * FScale);
    // Only text with AutoStretch can grow; everything else keeps its scaled design height.
    if (!info.autoStretch || !isTextKind(c->kind))
        return h;
    const QString t = ControlText(node);
    if (t.isEmpty())
        return h;
    const bool wrap = node.prop(QStringLiteral("WordWrap"), QStringLiteral("True")) == QLatin1String("True")
        || c->kind == ReportControl::Kind::Memo;
    // The width and alignment of the cell that AddControlCell makes, so that it finds it shaped.
    const int left = roundPx(c->left * FScale);
    // Rounds the right edge itself and not the width, so that neighbours meet. At scale 0.5, left
    // 10 and width 11 end at 10, where a control starting at 21 also begins; a rounded width of 6
    // would end at 11.
    const int right = roundPx((static_cast<double>(c->left) + c->width) * FScale);
    return std::max(h, Shaped(t, PrintFont(node, *c), std::max(1, right - left), wrap, info.alignment).height);
}

int TWexaExpressReport::BandHeight(const LayoutNode &node)
{
    const NodeInfo &info = Info(node);
    const ReportControl *panel = info.control;
    if (!panel || panel->kind != ReportControl::Kind::Panel)
        return 0;
    // Starts from the design height and grows to the lowest visible control: at scale 1, a panel
    // of 20 with a text at 5 that stretches to 40 becomes 45. Controls starting beyond the panel's
    // right or bottom edge do not count.
    int h = roundPx(panel->height * FScale);
    for (int i : *info.children) {
        const LayoutNode &n = FDocument->nodes[i];
        const ReportControl *c = Info(n).control;
        if (!c || !c->visible || !c->enabled || c->top >= panel->height || c->left >= panel->width)
            continue;
        h = std::max(h, roundPx(c->top * FScale) + ControlHeight(n));
    }
    return h;
}

void TWexaExpressReport::AddControlCell(const LayoutNode &node, const QRect &slice)
{
    const NodeInfo &info = Info(node);
    const ReportControl *c = info.control;
    if (!c || !c->visible || !c->enabled)
        return;
    if (const ReportControl *p = ComponentControl(c->parent); p && p->kind == ReportControl::Kind::Panel) {
        // A control wholly outside its panel prints nothing; merely touching the edge counts as
        // outside.
        if (c->top >= p->height || c->left >= p->width || c->top + c->height <= 0 || c->left + c->width <= 0)
            return;
    }
    int left = roundPx(c->left * FScale);
    int top = roundPx(c->top * FScale);
    int right = roundPx((static_cast<double>(c->left) + c->width) * FScale);
    int bottom = top + ControlHeight(node);
    // Moves a control from band to page coordinates. In a second slice at page position 50 with
    // offset 60, a control at 70 lands at 60.
    const int dy = slice.top() - FBandOffset;

    ReportCell cell;
    cell.clip = slice;
    using K = ReportControl::Kind;
    switch (c->kind) {
    case K::Shape: {
        cell.kind = ReportCell::Kind::Box;
        cell.color = c->brushColor;
        cell.transparent = c->brushClear;
        cell.borderColor = c->penColor;
        cell.sideTop = cell.sideBottom = cell.sideLeft = cell.sideRight = true;
        const QString &shape = info.shape;
        const int pen = c->penWidth <= 0 ? 1 : c->penWidth;
        // A line becomes a box with one visible side, set in the middle of the control: between 10
        // and 20 with a pen of 2 it runs from 15 to 17 and draws its top. A vertical line does the
        // same with its left side.
        if (endsWithNoCase(shape, "HorLine")) {
            top = (top + bottom) / 2;
            bottom = top + pen;
            cell.sideBottom = cell.sideLeft = cell.sideRight = false;
        } else if (endsWithNoCase(shape, "VertLine")) {
            left = (left + right) / 2;
            right = left + pen;
            cell.sideTop = cell.sideBottom = cell.sideRight = false;
        }
        break;
    }
    case K::Image:
    case K::DBImage: {
        QImage img = c->picture;
        if (c->kind == K::DBImage) {
            // The control's own picture is ignored, and the image is read from the current record.
            // An empty field or data that Qt cannot load leaves it null, and no cell is made.
            img = QImage();
            if (c->dataSource && c->dataSource->isOpen() && !c->dataSource->isEmpty() && !c->dataField.isEmpty())
                img.loadFromData(c->dataSource->fieldValue(c->dataField).toByteArray());
        }
        if (img.isNull())
            return;
        cell.kind = ReportCell::Kind::Graphic;
        cell.image = img;
        break;
    }
    case K::Label:
    case K::Memo:
    case K::DBText: {
        cell.kind = ReportCell::Kind::Text;
        const bool wrap = info.wrap || c->kind == K::Memo;
        cell.alignment = info.alignment;
        cell.font = PrintFont(node, *c);
        cell.color = c->color;
        cell.transparent = c->kind == K::Memo ? true : c->transparent;
        const TWexaPrintFrame &f = info.frame;
        cell.sideTop = f.DrawTop;
        cell.sideBottom = f.DrawBottom;
        cell.sideLeft = f.DrawLeft;
        cell.sideRight = f.DrawRight;
        cell.borderColor = Qt::black;
        // Text that ControlHeight measured for stretching was normally shaped with these same
        // values, so it is found in the table and not shaped again.
        const TextBlock &block = Shaped(ControlText(node), cell.font, std::max(1, right - left), wrap, cell.alignment);
        cell.lines = block.lines;
        cell.glyphs = block.glyphs;
        cell.ascent = block.ascent;
        cell.lineSpacing = block.lineSpacing;
        break;
    }
    default:
        return;
    }
    // The bounds may reach beyond the slice; the clip set above does the cutting.
    cell.bounds = QRect(left, top + dy, right - left, bottom - top);
    addCell(std::move(cell));
}

const QList<int> &TWexaExpressReport::FChildren(const QString &parent)
{
    // Built at the first request and kept for the life of the report. It maps a parent's
    // lower-case name to the indexes of its nodes in layout order.
    if (!FChildIndexBuilt) {
        for (int i = 0; i < FDocument->nodes.size(); ++i)
            FChildIndex[FDocument->nodes[i].parent.toLower()].append(i);
        FChildIndexBuilt = true;
    }
    // Static, so that the reference returned for a parent without children stays valid.
    static const QList<int> none;
    const auto it = FChildIndex.constFind(parent.toLower());
    return it == FChildIndex.constEnd() ? none : *it;
}

} // namespace wexa
