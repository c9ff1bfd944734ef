/*
 * Links a screen's two period edits, its document query and its work list. AbrirConPeriodo runs
 * the query for the dates, the list methods copy numbers out of the open rows as plain text, and
 * documentos() returns those texts in the order shown. Later changes to the query leave the copied
 * texts alone.
 */
#include "discharges/comun.h"

#include "app/data/dataset.h"
#include "app/forms/piezas.h"
#include "app/widgets/dbcontrols.h"

wexa::formas::Piezas PiezasPeriodo(wexa::DBDateEdit *&desde, wexa::DBDateEdit *&hasta)
{
    return {wexa::piezas::Fecha(QStringLiteral("Desde:"), QStringLiteral("desde"), desde, 130, false),
            wexa::piezas::Fecha(QStringLiteral("Hasta:"), QStringLiteral("hasta"), hasta, 130, false)};
}

wexa::GridColumn ColumnaMover(const QString &titulo, const QString &texto, int ancho)
{
    wexa::GridColumn mover{QStringLiteral("DOCUMENTO"), titulo, ancho};
    mover.kind = wexa::GridColumn::Kind::Button;
    mover.buttonText = texto;
    return mover;
}

void AbrirConPeriodo(wexa::Dataset &lista, const wexa::DBDateEdit *desde, const wexa::DBDateEdit *hasta)
{
    // Closed first, so that open() runs the query again with both new values.
    lista.close();
    lista.setParam(QStringLiteral("desde"), desde->isNull() ? QVariant() : QVariant(desde->date()));
    lista.setParam(QStringLiteral("hasta"), hasta->isNull() ? QVariant() : QVariant(hasta->date()));
    lista.open();
}

ListaDocumentos::ListaDocumentos(QWidget *parent) : QListWidget(parent) {}

void ListaDocumentos::agregarFila(const wexa::Dataset &documentos, const QString &campo, int fila)
{
    // With 3 rows, 0 to 2 are accepted; -1, 3 or a closed query add nothing.
    if (!documentos.isActive() || fila < 0 || fila >= documentos.recordCount())
        return;
    addItem(documentos.valueAt(fila, documentos.field(campo).index()).toString());
}

void ListaDocumentos::agregarTodos(wexa::Dataset &documentos, const QString &campo)
{
    if (!documentos.isActive())
        return;
    // recordCount() bounds the loop, so the remaining rows are brought in before it starts.
    documentos.fetchAll();
    const int k = documentos.field(campo).index();
    for (int fila = 0; fila < documentos.recordCount(); ++fila)
        addItem(documentos.valueAt(fila, k).toString());
}

QStringList ListaDocumentos::documentos() const
{
    QStringList lista;
    for (int i = 0; i < count(); ++i)
        lista << item(i)->text();
    return lista;
}

void EjecutarTexto(wexa::Connection *conexion, const QString &sql, const QList<std::pair<QString, QVariant>> &valores)
{
    wexa::Dataset sp(conexion);
    sp.setSql(sql);
    for (const auto &[parametro, valor] : valores)
        sp.setParam(parametro, valor);
    sp.execSql();
}
