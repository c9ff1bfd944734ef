#pragma once

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace wexa {
class Connection;
class Dataset;
} // namespace wexa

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
