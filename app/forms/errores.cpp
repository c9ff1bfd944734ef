#include "app/forms/errores.h"

#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"
#include "app/forms/formacatalogo.h"
#include "app/widgets/rejillas.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wexa::catalogos {

ListaErroresCarga::ListaErroresCarga(Pantalla &pantalla, const CargaCatalogo &carga, const QString &textoVer,
                                     const QString &textoExportar, QWidget *parent)
    : QWidget(parent), qErrores(&pantalla.conexion()), dsErrores(&qErrores)
{
    qErrores.setSql(carga.errores);
    Grid = Rejilla(this, QStringLiteral("GridErrores"), &dsErrores, Columnas(carga.columnasErrores));
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

    auto *v = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    if (!textoVer.isEmpty()) {
        Ver = new QPushButton(textoVer, this);
        Ver->setObjectName(QStringLiteral("VerErrores"));
        Ver->setFlat(true);
        pantalla.alPulsar(Ver, [this] { verErrores(); });
        fila->addWidget(Ver);
    }
    Exportar = new QPushButton(textoExportar, this);
    Exportar->setObjectName(QStringLiteral("ExportarErrores"));
    Exportar->setFlat(true);
    pantalla.alPulsar(Exportar, [this] { exportarErrores(); });
    fila->addWidget(Exportar);
    fila->addStretch(1);
    v->addLayout(fila);
    v->addWidget(Grid, 1);
}

void ListaErroresCarga::verErrores()
{
    qErrores.close();
    qErrores.open();
    AjustarColumnas(Grid);
}

void ListaErroresCarga::exportarErrores()
{
    if (!qErrores.isActive())
        verErrores();
    ExportarGridConDialogo(SaveDialog1, Grid);
}

} // namespace wexa::catalogos

using wexa::catalogos::ListaErroresCarga;

namespace {

// The error lists' texts, declared with each dialog.
wexa::TextosPantalla::Datos declaracion(const char *unidad, const char *clase, const char *titulo,
                                        const wexa::catalogos::CargaCatalogo &carga)
{
    return {QString::fromUtf8(unidad), QString::fromUtf8(clase), QString::fromUtf8(titulo), {}, QStringLiteral(__FILE__),
            {wexa::TextoSql{QStringLiteral("qErrores"), carga.errores, {}, false}}};
}

const wexa::TextosPantalla SqlProveedores{
    declaracion("FrmErrorproveedor", "TFrmErrorproveedor", "Errores", wexa::catalogos::CargaProveedores())};
const wexa::TextosPantalla SqlClientes{
    declaracion("frmClientesErrores", "TfrmClientesErrores", "Error Clientes", wexa::catalogos::CargaClientes())};
const wexa::TextosPantalla SqlAgentes{
    declaracion("frmAgentesErrores", "TfrmAgentesErrores", "Errores", wexa::catalogos::CargaAgentes())};
const wexa::TextosPantalla SqlActivos{
    declaracion("FrmErroresAF", "TFrmErroresAF", "Errores AF", wexa::catalogos::CargaActivos())};

void colocar(wexa::Pantalla *p, ListaErroresCarga *lista)
{
    auto *v = new QVBoxLayout(p->contenido());
    v->addWidget(lista);
    p->resize(720, 420);
}

} // namespace

TFrmErrorproveedor::TFrmErrorproveedor(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmErrorproveedor"));
    setWindowTitle(QStringLiteral("Errores"));
    Lista = new ListaErroresCarga(*this, wexa::catalogos::CargaProveedores(), QStringLiteral("Ver errores"),
                                  QStringLiteral("Exportar"), contenido());
    colocar(this, Lista);
}

TfrmClientesErrores::TfrmClientesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmClientesErrores(entorno, wexa::catalogos::CargaClientes(), QStringLiteral("Error Clientes"), owner)
{
}

TfrmClientesErrores::TfrmClientesErrores(const wexa::EntornoPantalla &entorno,
                                         const wexa::catalogos::CargaCatalogo &carga, const QString &titulo,
                                         QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmClientesErrores"));
    setWindowTitle(titulo);
    Lista = new ListaErroresCarga(*this, carga, QStringLiteral("Ver errores"), QStringLiteral("Exportar errores"),
                                  contenido());
    colocar(this, Lista);
}

TfrmAgentesErrores::TfrmAgentesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmClientesErrores(entorno, wexa::catalogos::CargaAgentes(), QStringLiteral("Errores"), owner)
{
    setObjectName(QStringLiteral("frmAgentesErrores"));
}

TFrmErroresAF::TFrmErroresAF(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmErroresAF"));
    setWindowTitle(QStringLiteral("Errores AF"));
    Lista = new ListaErroresCarga(*this, wexa::catalogos::CargaActivos(), QString(), QStringLiteral("Exportar"),
                                  contenido());
    colocar(this, Lista);
    accion([this] { Lista->verErrores(); });
}
