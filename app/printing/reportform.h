#pragma once

// A report form: never shown; it holds the datasets of one printed report, the controls that
// its layout arranges into bands (built from the layout nodes' own properties), and the print
// events the layout names. Its engine is created on first use of Impresion().

#include "app/printing/cursor.h"
#include "app/printing/layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace wexa {

class Dataset;
class TWexaExpressReport;

struct ReportControl {
    enum class Kind { Panel, Label, Memo, DBText, Shape, Image, DBImage, Other };

    QString name;
    Kind kind = Kind::Other;
    QString parent; // the panel (or form) it sits on
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool enabled = true;
    QString caption;        // labels
    QStringList lines;      // memos
    QString dataField;      // data-bound texts and pictures
    QFont font;             // size in points
    QColor color = Qt::white;
    bool transparent = false;
    QColor brushColor = Qt::white; // shapes
    bool brushClear = false;
    QColor penColor = Qt::black;
    int penWidth = 1;
    QImage picture;         // images
    ReportCursor *dataSource = nullptr; // bound by the engine for data-bound controls
};

// Called before a band (or the whole report) prints; clearing printBand suppresses it.
// sender is the band's control, or nullptr when the sender is the form itself.
using TWexaBeforePrint = std::function<void(ReportControl *sender, bool &printBand)>;

class ReportForm : public QObject {
    Q_OBJECT
public:
    // className selects the layout; the form's own name defaults to it without its leading "T".
    explicit ReportForm(const QString &className, QObject *parent = nullptr, const QString &formName = {});
    ~ReportForm() override;

    const QString &className() const { return className_; }
    QString formName() const { return objectName(); }
    QString caption;

    // The form's engine, created on first use; a failed creation leaves none and rethrows.
    TWexaExpressReport &Impresion();
    bool hasImpresion() const { return impresion_ != nullptr; }

    // Datasets, kept in the order added (component order).
    ReportCursor *addDataSet(const QString &name, std::unique_ptr<ReportCursor> dataSet);
    template <class T> T *addDataSet(const QString &name)
    {
        return static_cast<T *>(addDataSet(name, std::make_unique<T>()));
    }
    // A query of the form's own (a child of the form, named name) that the report reads.
    Dataset *addQuery(const QString &name);
    ReportCursor *dataSet(const QString &name) const;
    QString dataSetName(const ReportCursor *dataSet) const;
    QList<ReportCursor *> dataSets() const;

    // Controls: built from the layout at creation; screens may change them before printing.
    ReportControl *control(const QString &name) const;
    ReportControl &addControl(ReportControl control);
    const std::vector<std::unique_ptr<ReportControl>> &controls() const { return controls_; }

    // Print events by method name, as a layout's BeforePrint names them.
    void publish(const QString &method, TWexaBeforePrint handler);
    const TWexaBeforePrint *method(const QString &name) const;

    // Controls made from one layout entry's nodes (the form's own node excluded).
    void buildControls(const LayoutEntry &entry);

private:
    QString className_;
    std::vector<std::unique_ptr<ReportControl>> controls_;
    std::vector<std::pair<QString, std::unique_ptr<ReportCursor>>> dataSets_;
    std::vector<std::pair<QString, TWexaBeforePrint>> methods_;
    std::unique_ptr<TWexaExpressReport> impresion_;
};

// Other open forms and data modules whose datasets a layout may name as "form.dataset".
// A scope registers itself while it lives.
class ReportDataScope {
public:
    using Lookup = std::function<ReportCursor *(const QString &dataSetName)>;
    ReportDataScope(QString formName, Lookup lookup);
    ~ReportDataScope();
    ReportDataScope(const ReportDataScope &) = delete;
    ReportDataScope &operator=(const ReportDataScope &) = delete;

    // The open scope of that name (any case), or nullptr.
    static ReportDataScope *find(const QString &formName);
    ReportCursor *dataSet(const QString &name) const { return lookup_(name); }

private:
    QString name_;
    Lookup lookup_;
};

// Colours of the form-stream notation: clBlack, clWhite, ..., $00BBGGRR or a decimal number.
QColor ColorValue(const QString &text, const QColor &def);

} // namespace wexa
