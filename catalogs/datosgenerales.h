#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/textossql.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>

#include <vector>

namespace wexa::catalogos {

// Where the company-data screen puts its blocks for a scroll-box client width, at a resolution
// and a zoom percentage. Each block is a label with its edit box below it; `ancho` is its
// width and `x`, `y` the label's place inside its group (or the scroll box).
struct BloqueCampo {
    int x = 0, y = 0, ancho = 0;
};

struct DisposicionDatosGenerales {
    int ancho = 0;                  // content width W
    bool estrecha = false;          // the narrow address layout
    int columnasRegistros = 0;
    int filasRegistros = 0;
    QRect direccion, registros, guardar;
    QHash<QString, BloqueCampo> bloques;   // by field name
    int alto = 0;                   // of the whole content
    // The label's height and the edit box's offset and height.
    int altoEtiqueta = 0, separacion = 0, altoEdicion = 0;
};

// `altoTexto`: the height of the text "Ag" in the labels' font.
DisposicionDatosGenerales DisponerDatosGenerales(int anchoCliente, int ppi, int zoom, int altoTexto);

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
    // Places the controls for the scroll box's current width.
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
    std::vector<Control> controles_;
    QHash<QString, QWidget *> ediciones_;
    QWidget *lienzo_ = nullptr;
    bool organizando_ = false;
    wexa::catalogos::DisposicionDatosGenerales disposicion_;
    std::vector<wexa::Subscription> enlaces_;
};
