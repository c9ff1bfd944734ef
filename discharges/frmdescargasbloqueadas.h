#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class ListaDocumentos;
class QPushButton;

namespace wexa {
class DataGrid;
class DBDateEdit;
} // namespace wexa

// "Bloquear descargos": the outgoing documents of a period with their discharge, blocking and
// directed state; documents gathered in a work list are blocked (under one new folio, with a
// snapshot of their discharges), unblocked, or have their discharges turned into directed ones.
class TfrmDescargasBloqueadas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDescargasBloqueadas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const wexa::TextosPantalla Sql;

    wexa::DBDateEdit *Desde = nullptr;
    wexa::DBDateEdit *Hasta = nullptr;
    QPushButton *Activar = nullptr;
    QPushButton *EnviarHoja = nullptr;
    ListaDocumentos *Lista = nullptr;
    QPushButton *Limpiar = nullptr;
    QPushButton *InsertarTodos = nullptr;
    QPushButton *ConvertirDirigidos = nullptr;
    QPushButton *ConvertirBloqueados = nullptr;
    QPushButton *DesBloquear = nullptr;
    wexa::DataGrid *Grid = nullptr;

    wexa::Dataset qDocumentos;
    wexa::DataSource dsDocumentos;

    // "Activar": the documents of the period, newest first.
    void ActivarDocumentos();
    // "<- Mover" on a row, "Insertar Todos" and "Limpiar".
    void Mover(int fila);
    void InsertarTodosDocumentos();
    // The three commands over the work list.
    void Bloquear();
    void Desbloquear();
    void ConvertirEnDirigidos();
    // "Enviar a hoja de calculo".
    void EnviarAHoja();

    QStringList documentos() const;

private:
    void llamar(const QString &nombre, const QList<std::pair<QString, QVariant>> &valores);
};
