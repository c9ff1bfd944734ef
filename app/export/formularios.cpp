/*
 * Links any object of a form to that form's report data. The owning form is found by climbing the
 * parents, its parts come from FormularioReporte or from a search by component names, and those
 * parts feed the title, the header lines and the layout of the title panel. The dialog exports
 * start from the dialog's parent in the same way, find the dataset by name and pass it on with
 * that header.
 */
#include "app/export/formularios.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/export/encabezado.h"
#include "app/export/exportarconsulta.h"
#include "app/export/libroexcel.h"
#include "app/export/zip.h"
#include "app/widgets/componentprinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QListWidget>

#include <memory>

namespace wexa {

namespace {

// Connection used for the header by forms that do not implement FormularioReporte.
const QString ConexionEmpresa = QStringLiteral("MSConnection1");

// Besides windows and declared report forms, a widget placed directly in "MainPanel" counts as a
// form, so the climb stops at an embedded form instead of the main window.
bool esFormulario(const QWidget *w)
{
    if (w->isWindow() || dynamic_cast<const FormularioReporte *>(w))
        return true;
    const QWidget *p = w->parentWidget();
    return p && p->objectName() == QLatin1String("MainPanel");
}

// A component of the form by name, without regard to case, as forms find theirs.
QObject *componente(QWidget *formulario, const QString &nombre)
{
    if (!formulario)
        return nullptr;
    // The search covers all descendants but not the form itself, and the first match wins when
    // names repeat.
    for (QObject *o : formulario->findChildren<QObject *>())
        if (o->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

// Null also when the first component of that name is not a QLabel.
QLabel *etiqueta(QWidget *formulario, const QString &nombre)
{
    return qobject_cast<QLabel *>(componente(formulario, nombre));
}

// Scales a size given for 96 dpi: 28 becomes 42 at 144 dpi. Multiplying before dividing keeps the
// integer division from losing the fraction too early.
int porPpp(const QWidget *w, int pixeles)
{
    return w->logicalDpiY() * pixeles / 96;
}

} // namespace

// Starts with the object itself and answers the nearest form above it, or null. Non-visual objects
// work too, through their parents.
QWidget *FormularioPropietario(QObject *c)
{
    for (QObject *o = c; o; o = o->parent()) {
        if (o->isWidgetType() && esFormulario(static_cast<QWidget *>(o)))
            return static_cast<QWidget *>(o);
    }
    return nullptr;
}

// Gives all print links of the form's printers the same title. Without a form or an open company
// connection the links keep the titles they had.
void AsignarEncabezadoImpresion(QObject *componente)
{
    QWidget *f = FormularioPropietario(componente);
    if (!f)
        return;
    const QStringList lineas = EncabezadoReporte(f);
    if (lineas.isEmpty())
        return;
    const QString titulo = lineas.join(QStringLiteral("\r\n"));
    for (ComponentPrinter *impresora : f->findChildren<ComponentPrinter *>())
        for (GridPrintLink *link : impresora->links()) {
            link->settings.reportTitle = titulo;
            link->settings.titleOnEveryPage = true;
        }
}

// Collects the candidate texts and leaves the choice to the overload that takes DatosTitulo. The
// tiene... flags tell a missing label from one whose text is empty.
QString TituloReporte(QObject *c)
{
    QWidget *f = FormularioPropietario(c);
    if (!f)
        return {};
    const PartesReporte partes = PartesDeReporte(f);
    DatosTitulo d;
    d.clase = QString::fromLatin1(f->metaObject()->className());
    if (partes.titulo) {
        d.tieneTitleLabel = true;
        d.titleLabel = partes.titulo->text();
    }
    d.caption = f->windowTitle();
    if (partes.encabezado)
        d.encabezado = partes.encabezado->text();
    if (partes.subtitulo) {
        d.tieneLabel3 = true;
        d.label3 = partes.subtitulo->text();
    }
    return TituloReporte(d);
}

// A form's own declaration replaces the search by name entirely; the two are not merged. The
// search does not fill `encabezado`, and `creaTitulo` depends just on whether "LabelMensaje1"
// exists.
PartesReporte PartesDeReporte(QWidget *f)
{
    if (!f)
        return {};
    if (const auto *declarado = dynamic_cast<const FormularioReporte *>(f))
        return declarado->partesReporte();
    PartesReporte p;
    p.titulo = etiqueta(f, QStringLiteral("TitleLabel"));
    p.subtitulo = etiqueta(f, QStringLiteral("Label3"));
    p.panelTitulo = qobject_cast<QWidget *>(componente(f, QStringLiteral("Panel1")));
    p.panelBajoTitulo = qobject_cast<QWidget *>(componente(f, QStringLiteral("Panel2")));
    p.creaTitulo = componente(f, QStringLiteral("LabelMensaje1")) != nullptr;
    p.desde = componente(f, QStringLiteral("desde"));
    p.hasta = componente(f, QStringLiteral("hasta"));
    return p;
}

QStringList EncabezadoReporte(QObject *c)
{
    if (const auto *declarado = dynamic_cast<const FormularioReporte *>(FormularioPropietario(c)))
        return EncabezadoReporte(c, declarado->baseEmpresa());
    if (!QSqlDatabase::contains(ConexionEmpresa))
        return {};
    // The false argument keeps Qt from opening a closed connection here; the overload then answers
    // an empty list.
    return EncabezadoReporte(c, QSqlDatabase::database(ConexionEmpresa, false));
}

// An empty list means there is no open company connection, and callers test for it. The end date
// is looked at only when there is a start date, so a form with `hasta` alone gets no range.
QStringList EncabezadoReporte(QObject *c, const QSqlDatabase &empresa)
{
    if (!empresa.isValid() || !empresa.isOpen())
        return {};
    const PartesReporte partes = PartesDeReporte(FormularioPropietario(c));
    RangoReporte rango;
    // Date edits and their kin show their date as their "text".
    if (QObject *desde = partes.desde; desde && desde->property("text").isValid()) {
        rango.tieneDesde = true;
        rango.desde = desde->property("text").toString();
        if (QObject *hasta = partes.hasta; hasta && hasta->property("text").isValid()) {
            rango.tieneHasta = true;
            rango.hasta = hasta->property("text").toString();
        }
    }
    return EncabezadoReporte(empresa, TituloReporte(c), rango);
}

// Makes room under the title, top to bottom: find the lower edge of the labels, push overlapping
// controls below it, then the second panel, and grow the title panel to fit. It acts only when the
// label sits directly in the form's title panel.
void ReacomodarPanelTitulo(QWidget *formulario, QLabel *label)
{
    if (!formulario || !label)
        return;
    const PartesReporte partes = PartesDeReporte(formulario);
    QWidget *panel1 = label->parentWidget();
    if (!panel1 || panel1 == formulario || panel1 != partes.panelTitulo)
        return;
    // A second panel outside the title panel takes no part in the measuring.
    QWidget *panel2 = partes.panelBajoTitulo;
    if (panel2 && panel2->parentWidget() != panel1)
        panel2 = nullptr;
    const int g = std::max(4, porPpp(formulario, 8));
    // Controls placed by the panel's layout are aligned ones: the layout keeps them.
    QLayout *disposicion = panel1->layout();
    const auto alineado = [&](QWidget *w) { return disposicion && disposicion->indexOf(w) >= 0; };

    const QList<QWidget *> hijos = panel1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // With a gap of 8, a title at y 4 and 20 high gives z = 24; a label at y 30 and 16 high starts
    // within 24 + 16, so z becomes 46.
    int z = label->y() + label->height();
    for (QWidget *w : hijos)
        if (auto *l = qobject_cast<QLabel *>(w); l && l->isVisibleTo(panel1) && l->y() <= z + 2 * g)
            z = std::max(z, l->y() + l->height());
    int e = z;
    for (QWidget *w : hijos) {
        if (w == panel2 || !w->isVisibleTo(panel1) || alineado(w))
            continue;
        // Labels stay where they are and just count towards the height. With z = 46 and a gap of
        // 8, an edit at y 10 moves to 54.
        if (!qobject_cast<QLabel *>(w) && w->y() < z + g)
            w->move(w->x(), z + g);
        e = std::max(e, w->y() + w->height());
    }
    e += g;
    if (panel2) {
        // The layout sets this panel's position, so its height is simply added instead of moving
        // it.
        if (alineado(panel2)) {
            e += panel2->height();
        } else {
            if (panel2->y() < e)
                panel2->move(panel2->x(), e);
            e = std::max(e, g + panel2->y() + panel2->height());
        }
    }
    // The panel grows but never shrinks. The minimum height makes a surrounding layout respect the
    // new size, and the resize covers a panel that no layout manages.
    if (panel1->height() < e) {
        panel1->setMinimumHeight(e);
        panel1->resize(panel1->width(), e);
    }
    if (disposicion)
        disposicion->activate();
}

// Completes an existing title label, or creates one when the form has none but allows it and has a
// title panel.
void PrepararTituloReporte(QWidget *formulario)
{
    if (!formulario)
        return;
    const PartesReporte partes = PartesDeReporte(formulario);
    if (QLabel *t = partes.titulo) {
        const QString actual = t->text().trimmed();
        // Only a blank or placeholder title is replaced; any other text is kept.
        if (actual.isEmpty() || actual.compare(QLatin1String("INFORME"), Qt::CaseInsensitive) == 0)
            t->setText(TituloReporte(formulario));
        if (t->x() < 0 || t->y() < 0)
            t->move(std::max(0, t->x()), std::max(0, t->y()));
        t->setVisible(true);
        t->raise();
        ReacomodarPanelTitulo(formulario, t);
        return;
    }
    QWidget *panel1 = partes.panelTitulo;
    if (!partes.creaTitulo || !panel1)
        return;
    // The panel's children move down and the panel grows by the same amount, which frees a strip
    // at the top for the new label.
    const int d = porPpp(formulario, 28);
    for (QWidget *w : panel1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        w->move(w->x(), w->y() + d);
    panel1->resize(panel1->width(), panel1->height() + d);
    auto *t = new QLabel(panel1);
    // This name lets a later search find the label, so a second call takes the branch above
    // instead of shifting the panel again.
    t->setObjectName(QStringLiteral("TitleLabel"));
    t->move(8, 4);
    t->setText(TituloReporte(formulario));
    QFont fuente = t->font();
    fuente.setBold(true);
    t->setFont(fuente);
    t->setForegroundRole(QPalette::WindowText);
    t->adjustSize();
    // A child created after its parent is already on screen stays hidden until shown.
    t->show();
    t->raise();
    // A declared form supplies its own parts, so it is handed the label rather than having it
    // found by name.
    if (auto *declarado = dynamic_cast<FormularioReporte *>(formulario))
        declarado->tituloCreado(t);
    ReacomodarPanelTitulo(formulario, t);
}

QString LlenarListaArchivos(QListWidget *lista, const QString &carpeta, const QString &mascara)
{
    if (!lista)
        return carpeta;
    // Repainting is held back until the list is full.
    lista->setUpdatesEnabled(false);
    lista->clear();
    for (const QString &n : ListaArchivos(carpeta, mascara)) {
        auto *item = new QListWidgetItem(n, lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box appears once the item has a check state.
        item->setCheckState(Qt::Unchecked);
    }
    lista->setUpdatesEnabled(true);
    return carpeta;
}

// Accepts "Query" or "Form.Query", split at the first dot, and ignores case. Never answers null: a
// missing form or dataset throws with the name as it was given.
Dataset *BuscarConsulta(QObject *desde, const QString &nombre)
{
    QString formularioNombre;
    QString consulta = nombre.trimmed();
    if (const qsizetype punto = consulta.indexOf(QLatin1Char('.')); punto >= 0) {
        formularioNombre = consulta.left(punto);
        consulta = consulta.mid(punto + 1);
    }
    // An object outside any form is searched itself.
    QObject *donde = FormularioPropietario(desde);
    if (!donde)
        donde = desde;
    if (!formularioNombre.isEmpty() && (!donde || donde->objectName().compare(formularioNombre, Qt::CaseInsensitive) != 0)) {
        // Another open form or data module of that name.
        donde = nullptr;
        for (QWidget *w : QApplication::allWidgets()) {
            if (esFormulario(w) && w->objectName().compare(formularioNombre, Qt::CaseInsensitive) == 0) {
                donde = w;
                break;
            }
        }
        if (!donde && qApp) {
            // Data modules are looked for among the application's direct children, and only when
            // no form matched. With repeated names the last one wins here, unlike the widget loop,
            // which stops at the first.
            for (QObject *o : qApp->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly))
                if (o->objectName().compare(formularioNombre, Qt::CaseInsensitive) == 0)
                    donde = o;
        }
    }
    if (donde) {
        for (Dataset *d : donde->findChildren<Dataset *>())
            if (d->objectName().compare(consulta, Qt::CaseInsensitive) == 0)
                return d;
    }
    throw Error(QStringLiteral("No se encontro la consulta para exportar: ") + nombre);
}

namespace {

// Shared body of both exports. The dialog's parent decides which form is searched and whose header
// is written, and the dataset must be active before the dialog is shown.
bool exportarConDialogo(QFileDialog *dialogo, const QString &nombre, bool completa)
{
    if (!dialogo)
        throw Error(QStringLiteral("No se encontro la consulta para exportar: ") + nombre);
    QObject *propietario = dialogo->parent();
    Dataset *ds = BuscarConsulta(propietario, nombre);
    if (!ds->isActive())
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    dialogo->setFileMode(QFileDialog::AnyFile);
    dialogo->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    dialogo->setDefaultSuffix(QStringLiteral("xlsx"));
    dialogo->setOption(QFileDialog::DontConfirmOverwrite, false);
    const QStringList elegidos = dialogo->selectedFiles();
    // With nothing chosen, the dialog can answer its current directory, which must not be given an
    // extension.
    if (!elegidos.isEmpty() && !elegidos.first().isEmpty() && !QFileInfo(elegidos.first()).isDir())
        dialogo->selectFile(TWexaLibroExcel::ConExtensionXlsx(elegidos.first()));
    if (dialogo->exec() != QDialog::Accepted || dialogo->selectedFiles().isEmpty())
        return false;
    // Applied again because the user may have typed another extension.
    const QString archivo = TWexaLibroExcel::ConExtensionXlsx(dialogo->selectedFiles().first());
    if (completa && !ds->filterCondition().isEmpty()) {
        // The statement read anew without the filter row's condition.
        std::unique_ptr<Dataset> todo = ds->streamCopy();
        // Cleared on the copy and before opening it, so the read leaves the condition out while
        // the dataset on screen keeps its filter.
        todo->setFilterCondition(QString());
        todo->open();
        ExportarConsultaExcel(todo.get(), archivo, EncabezadoReporte(propietario));
    } else {
        ExportarConsultaExcel(ds, archivo, EncabezadoReporte(propietario));
    }
    return true;
}

} // namespace

// Exports the dataset as it stands, with its filter condition.
bool ExportarConsulta(QFileDialog *dialogo, const QString &nombre)
{
    return exportarConDialogo(dialogo, nombre, false);
}

// Differs from ExportarConsulta only when a filter condition is set; otherwise both write the same
// dataset.
bool ExportarConsultaCompleta(QFileDialog *dialogo, const QString &nombre)
{
    return exportarConDialogo(dialogo, nombre, true);
}

} // namespace wexa
