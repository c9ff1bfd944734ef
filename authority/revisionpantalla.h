#pragma once
// "Revision A31": the Annex 31 control rebuilt from what the firm filed. The inventory file and
// the discharge files read back from the portal, the value discharge over the entries, and the
// reports and comparisons with Annex 24, one tab each.

#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"

class QTabWidget;

namespace wexa::a31 {
class PestanaArchivos;
class PestanaComparativa;
class PestanaEntradas;
class PestanaInventario;
class PestanaNavegador;
class PestanaSaldos;
class PestanaVencimientos;
} // namespace wexa::a31

class TFrmRevisionA31 : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TFrmRevisionA31(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    QTabWidget *cxPageControl1 = nullptr;
    wexa::a31::PestanaEntradas *entradas = nullptr;
    wexa::a31::PestanaInventario *inventario = nullptr;
    wexa::a31::PestanaArchivos *archivos = nullptr;
    wexa::a31::PestanaNavegador *navegador = nullptr;
    wexa::a31::PestanaSaldos *saldos = nullptr;
    wexa::a31::PestanaComparativa *comparativa = nullptr;
    wexa::a31::PestanaVencimientos *vencimientos = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
