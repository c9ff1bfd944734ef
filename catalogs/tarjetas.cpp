/*
 * Shows a dataset as a list of cards above a form with one editor per column. Both parts are bound
 * to the same data source, so the form follows the record that is current in the cards. The kind
 * of editor is chosen from the column's description, and each editor is kept under its field name
 * for later lookup.
 */
#include "catalogs/tarjetas.h"

#include "app/widgets/dbcontrols.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wexa::catalogos {

TarjetasCatalogo::TarjetasCatalogo(DataSource *fuente, const QList<Columna> &columnas, int ancho, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TarjetasCatalogo"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    Tarjetas = new CardView(this);
    Tarjetas->setObjectName(QStringLiteral("Tarjetas"));
    QList<ModelColumn> filas;
    for (const Columna &c : columnas)
        filas << ModelColumn{c.campo, c.titulo.isEmpty() ? c.campo : c.titulo, c.formato, c.soloLectura};
    Tarjetas->setColumns(filas);
    Tarjetas->setCardWidth(ancho);
    Tarjetas->setDataSource(fuente);
    // Stretch 3 against 2 for the form gives the cards about three fifths of the height.
    v->addWidget(Tarjetas, 3);

    auto *marco = new QScrollArea(this);
    marco->setWidgetResizable(true);
    auto *grupo = new QGroupBox(marco);
    grupo->setObjectName(QStringLiteral("Tarjeta"));
    grupo->setMaximumWidth(ancho);
    auto *forma = new QFormLayout(grupo);
    for (const Columna &c : columnas) {
        QWidget *w = nullptr;
        // The list is tested before the type, so a numeric column with fixed values still gets a
        // combo box.
        if (!c.lista.valores.isEmpty()) {
            auto *lista = new DBComboBox(grupo);
            // The text is shown and the value travels with it as the item's data.
            for (const auto &[valor, texto] : c.lista.valores)
                lista->addItem(texto, valor);
            lista->setDataSource(fuente);
            lista->setDataField(c.campo);
            w = lista;
        } else if (c.clase == Clase::Entero || c.clase == Clase::Entero64 || c.clase == Clase::Flotante
                   || c.clase == Clase::Decimal) {
            auto *numero = new DBNumericEdit(grupo);
            numero->setDataSource(fuente);
            numero->setDataField(c.campo);
            w = numero;
        } else {
            auto *texto = new DBEdit(grupo);
            texto->setDataSource(fuente);
            texto->setDataField(c.campo);
            // Without a positive size, the editor keeps its default length.
            if (c.tamano > 0)
                texto->setMaxLength(c.tamano);
            w = texto;
        }
        w->setObjectName(c.campo);
        w->setEnabled(!c.soloLectura);
        // Stored in lower case, as editor() asks for it: "Clave" and "clave" find the same widget.
        editores_.insert(c.campo.toLower(), w);
        forma->addRow((c.titulo.isEmpty() ? c.campo : c.titulo) + QStringLiteral(":"), w);
    }
    marco->setWidget(grupo);
    Tarjeta = grupo;
    v->addWidget(marco, 2);
}

} // namespace wexa::catalogos
