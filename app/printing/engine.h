#pragma once

// The report engine of a report form: loads the form's layout, binds its data-bound controls,
// and on every output lays the bands out page by page from the datasets as they are now.

#include "app/printing/cells.h"
#include "app/printing/layout.h"
#include "app/printing/reportform.h"
#include "app/printing/textlayout.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;

namespace wexa {

struct TWexaPrintFrame {
    bool DrawTop = false, DrawBottom = false, DrawLeft = false, DrawRight = false;
    int Width = 1;
    bool any() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
};

class TWexaExpressReport {
public:
    // Fails with "Formato de impresion no encontrado: " + layoutName and the other creation
    // errors; nothing is left behind then.
    TWexaExpressReport(ReportForm &form, const QString &layoutName);
    ~TWexaExpressReport();
    TWexaExpressReport(const TWexaExpressReport &) = delete;
    TWexaExpressReport &operator=(const TWexaExpressReport &) = delete;

    void BindBeforePrint(ReportControl *band, TWexaBeforePrint handler);
    const TWexaPrintFrame &Frame(const QString &controlName);

    void Prepare();
    void Preview();
    void Print();
    void ExportToPDF(const QString &fileName);

    QString Title() const { return FTitle; }
    void setTitle(const QString &t) { FTitle = t; }
    static int PrinterIndex();
    static void setPrinterIndex(int index);
    int PageCount() const { return static_cast<int>(FDocumentOut.pages.size()); }

    // The built report (valid after Prepare or any output).
    const ReportDocument &document() const { return FDocumentOut; }
    // Engine-pixel y where page 2, 3, ... begin.
    const QList<int> &breaks() const { return FBreaks; }
    int pageHeight() const { return FPageHeight; }
    int pageWidth() const { return FWidth; }
    double scale() const { return FScale; }
    const QMarginsF &marginsMm() const { return FDocumentOut.marginsMm; }

    // The preview window lives in the widgets layer, which installs it here.
    using PreviewHandler = std::function<void(TWexaExpressReport &)>;
    static void setPreviewHandler(PreviewHandler handler);
    // Printing on the selected printer, likewise installed by that layer; answers success.
    using PrintHandler = std::function<bool(TWexaExpressReport &)>;
    static void setPrintHandler(PrintHandler handler);

    // The engine's resolver for computed texts.
    QVariant ResolveValue(const QString &name);

private:
    struct Position {
        ReportCursor *dataSet;
        QVariant bookmark;
    };

    void Build();
    void NewPage();
    void ClosePage();
    void PrintBandsOfType(const QString &bandType);
    void PrintChildBands(const QString &name);
    void PrintSubDetail(const LayoutNode &node);
    void PrintBand(const LayoutNode &node, bool pageBand);
    bool RunBeforePrint(const LayoutNode &node);
    void AccumulateSums(ReportCursor *dataSet);
    void RestorePositions(QList<Position> &positions);

    QString ControlText(const LayoutNode &node);
    int ControlHeight(const LayoutNode &node);
    int BandHeight(const LayoutNode &node);
    void AddControlCell(const LayoutNode &node, const QRect &band);

    ReportCursor *FindDataSet(const QString &text) const;
    ReportCursor *NodeDataSet(const LayoutNode &node) const;
    void ReadPage();
    void BindNodes();
    QString DataSetName(const ReportCursor *dataSet) const;
    ReportControl *ComponentControl(const QString &name) const;
    bool IsReportNode(const LayoutNode &node) const;
    QList<const LayoutNode *> SortedByTop(QList<const LayoutNode *> nodes) const;
    QFont PrintFont(const LayoutNode &node, const ReportControl &c);
    void addCell(ReportCell cell);
    const QList<int> &FChildren(const QString &parent);
    static PrintHandler &printHandlerRef();

    // What a run reads of a layout node again and again, read once per run.
    struct NodeInfo {
        bool ready = false;
        ReportControl *control = nullptr;
        bool wrap = true;
        bool autoStretch = false;
        Qt::Alignment alignment = Qt::AlignLeft;
        std::optional<int> fontSize;
        QString mask;
        QString expression;
        QString shape;
        TWexaPrintFrame frame;
        const QList<int> *children = nullptr;
        bool dataSetKnown = false;
        ReportCursor *dataSet = nullptr;
    };
    NodeInfo &Info(const LayoutNode &node);
    ReportCursor *CachedDataSet(const LayoutNode &node);
    // Texts shaped once per run: reports repeat their captions, codes and units on every page.
    const TextBlock &Shaped(const QString &text, const QFont &font, int width, bool wrap, Qt::Alignment alignment);
    const QList<const LayoutNode *> &BandsOfType(const QString &bandType);
    const QList<const LayoutNode *> &ChildBands(const QString &name);

    ReportForm &FForm;
    std::shared_ptr<const LayoutEntry> FDocument;
    QHash<ReportControl *, TWexaBeforePrint> FEvents;
    QHash<QString, TWexaPrintFrame> FFrames;
    QList<int> FBreaks;
    int FY = 0;
    int FPageStart = 0;
    int FPageHeight = 0;
    int FWidth = 0;
    double FScale = 1;
    QString FTitle;
    bool FPrepared = false;
    const LayoutNode *FRoot = nullptr;
    QString FRootName;
    int FFooterHeight = 0;
    int FPageNumber = 0;
    int FBandOffset = 0;
    bool FPageOpen = false;
    bool FPageHasBody = false;
    QDateTime FRunTime;
    QHash<QString, double> FSums;
    QMap<QString, QString> FSumFields;

    mutable QHash<const ReportCursor *, QString> FDataSetNames;
    QHash<QString, ReportControl *> FControlCache; // lower-case name -> control, or nullptr
    QList<bool> FIsBand;                            // per node, in layout order
    QHash<QString, QList<int>> FChildIndex;
    bool FChildIndexBuilt = false;
    QList<QString> FActive; // bands whose children are being printed, to stop cycles
    QList<ReportCursor *> FWalking; // datasets whose records are being walked, outermost first
    std::vector<NodeInfo> FInfo;
    QHash<QString, QList<const LayoutNode *>> FBandsOfType;
    QHash<QString, QList<const LayoutNode *>> FChildBands;
    struct TextKey {
        QString text;
        int font;
        int width;
        int flags;
        bool operator==(const TextKey &o) const
        {
            return font == o.font && width == o.width && flags == o.flags && text == o.text;
        }
    };
    friend size_t qHash(const TextKey &k, size_t seed) { return qHashMulti(seed, k.text, k.font, k.width, k.flags); }
    QHash<TextKey, TextBlock> FTexts;
    QList<QFont> FFonts;
    ReportDocument FDocumentOut;
    ReportDocument FBuilding;
    QPageLayout::Orientation FOrientation = QPageLayout::Portrait;
};

// Paints one page's cells; the painter's device may have any resolution.
void PaintReportPage(class QPainter &painter, const ReportPage &page);
// Paints every page on a paged device already set up (page layout, resolution); false when the
// device refused to paint.
bool PaintReport(QPagedPaintDevice &device, const ReportDocument &document);
QPageLayout ReportPageLayout(const ReportDocument &document);

} // namespace wexa
