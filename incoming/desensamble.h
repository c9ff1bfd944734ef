#pragma once

// "Detalle desensamble": the lines of one import declaration; each ticked line is replaced by
// the components of its article's dismantling structure. The ticked lines are dismantled
// together or not at all; the lines that stay whole (discharged, or without a structure) are
// listed afterwards.

#include "app/shell/pantalla.h"

#include <QVariant>

class QPushButton;
class QTableWidget;

namespace wexa {

class Dataset;
class TextosPantalla;

class TFrmdetalledesensamble : public Pantalla {
    Q_OBJECT
    Q_PROPERTY(QVariant Ikey MEMBER Ikey)
public:
    explicit TFrmdetalledesensamble(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    QVariant Ikey;                // the import header's key
    Dataset *qPartidas;
    QTableWidget *VirtualTable1;  // CHECK, CLAVE, DESCRIPCION, VALOR, CANTIDAD; the key in CHECK's data
    QPushButton *btnSeleccionar;
    QPushButton *btnQuitar;
    QPushButton *btnAceptar;
    QPushButton *btnCancelar;

    void cargar();
    void marcarTodo(bool marcar);
    void aceptar();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace wexa
