#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/textossql.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace wexa::catalogos {

// How the company-data screen arranges its blocks for a scroll-box client width, at a resolution
// and a zoom percentage. Each block is a label with its edit box below it, in a cell of its group's
// grid: the top one (3 columns), the address (2 narrow or 4 wide) and the registrations (2 to 4).
struct BloqueCampo {
    int fila = 0, columna = 0, ocupa = 1;
};

struct DisposicionDatosGenerales {
    int ancho = 0;                  // content width W
    int minimo = 0, maximo = 0;     // the least and the largest content width
    bool estrecha = false;          // the narrow address layout
    int columnasDireccion = 0;
    int columnasRegistros = 0;
    int filasRegistros = 0;
    int margen = 0, separacion = 0;           // around and between the blocks
    int separacionEtiqueta = 0;               // between a label and its box
    int anchoGuardar = 0;                     // of "Guardar los cambios"
    QHash<QString, BloqueCampo> bloques;      // by field name

    bool mismaForma(const DisposicionDatosGenerales &o) const
    {
        return estrecha == o.estrecha && columnasRegistros == o.columnasRegistros && margen == o.margen
               && separacion == o.separacion && separacionEtiqueta == o.separacionEtiqueta && minimo == o.minimo;
    }
};

DisposicionDatosGenerales DisponerDatosGenerales(int anchoCliente, int ppi, int zoom);

} // namespace wexa::catalogos

// The company's general data (one row of datosgenerales) and its plants and warehouses.
class TfrmdatosGenerales : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmdatosGenerales(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset Table1;
    wexa::Dataset MSQuery1;
    wexa::DataSource DataSource1, DataSource2;

    QLabel *cxImage1 = nullptr;
    QLabel *Label1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QGroupBox *GrupoDireccion = nullptr;
    QGroupBox *GrupoRegistros = nullptr;
    QPushButton *cxButton1 = nullptr;        // "Guardar los cambios"
    wexa::DBDateEdit *fechaVigencia = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr;       // plants and warehouses
    wexa::DBNavigator *cxDBNavigator1 = nullptr;

    // The edit box of a field (DBEdit or the date box).
    QWidget *edicion(const QString &campo) const { return ediciones_.value(campo.toLower()); }
    // Arranges the blocks in their grids for the scroll box's current width.
    void organizar();
    const wexa::catalogos::DisposicionDatosGenerales &disposicion() const { return disposicion_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void prepararDatos();
    void guardarCambios();
    struct Control {
        QString campo;
        QLabel *etiqueta;
        QWidget *edicion;
    };
    void construirRejillas();
    void ponerBloques(QGridLayout *rejilla, const QStringList &campos, int columnas);
    std::vector<Control> controles_;
    QHash<QString, QWidget *> ediciones_;
    QWidget *lienzo_ = nullptr;
    QGridLayout *rejillaSuperior_ = nullptr, *rejillaDireccion_ = nullptr, *rejillaRegistros_ = nullptr;
    QVBoxLayout *columna_ = nullptr;
    bool organizando_ = false;
    wexa::catalogos::DisposicionDatosGenerales disposicion_;
    std::vector<wexa::Subscription> enlaces_;
};
