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

// "Descarga de desperdicio": outgoing documents of a period without blocked lines, gathered in
// a list, each discharged for the waste of the period or by its invoices.
class TfrmDescargaDesp : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDescargaDesp(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const wexa::TextosPantalla Sql;

    wexa::DBDateEdit *Desde = nullptr;
    wexa::DBDateEdit *Hasta = nullptr;
    QPushButton *Buscar = nullptr;
    QPushButton *InsertarTodos = nullptr;
    wexa::DataGrid *Grid = nullptr;
    QPushButton *Limpiar = nullptr;
    QPushButton *Descargar = nullptr;
    QPushButton *DescargaFacturas = nullptr;
    ListaDocumentos *Lista = nullptr;

    wexa::Dataset qDocumentos;
    wexa::DataSource dsDocumentos;

    void BuscarDocumentos();
    void Mover(int fila);
    void InsertarTodosDocumentos();
    void DescargarPeriodo();
    void DescargarFacturas();
    QStringList documentos() const;

private:
    // The key of the first outgoing document of that number; 0 when there is none.
    qint64 clave(const QString &documento);
    void llamar(const QString &nombre, const QList<std::pair<QString, QVariant>> &valores);
};
