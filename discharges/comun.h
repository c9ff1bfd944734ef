#pragma once

#include "app/forms/forma.h"

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace wexa {
class Connection;
class Dataset;
class DBDateEdit;
} // namespace wexa

// What the discharge screens share: the period of a document list, the work list of documents,
// a statement with its values.

// The period of a document list as pieces of a row: "Desde:" and "Hasta:" with their dates.
wexa::formas::Piezas PiezasPeriodo(wexa::DBDateEdit *&desde, wexa::DBDateEdit *&hasta);
// A column whose button puts its row's document on the work list.
wexa::GridColumn ColumnaMover(const QString &titulo, const QString &texto, int ancho);

// Reopens a list with the dates of the two edits as :desde and :hasta (an empty one as null).
void AbrirConPeriodo(wexa::Dataset &lista, const wexa::DBDateEdit *desde, const wexa::DBDateEdit *hasta);

// The work list of the screens that act on several outgoing documents: a row's button adds
// the row's number, "Insertar Todos" every listed number in the list's order, "Limpiar" empties
// it; a number may stand twice.
class ListaDocumentos : public QListWidget {
    Q_OBJECT
public:
    explicit ListaDocumentos(QWidget *parent = nullptr);

    // The number in `campo` of a row of the documents (nothing when there is no such row).
    void agregarFila(const wexa::Dataset &documentos, const QString &campo, int fila);
    // Every row's number, when the documents have been listed.
    void agregarTodos(wexa::Dataset &documentos, const QString &campo);
    QStringList documentos() const;
};

// Runs a statement of a screen with its parameters bound by name.
void EjecutarTexto(wexa::Connection *conexion, const QString &sql,
                   const QList<std::pair<QString, QVariant>> &valores);
