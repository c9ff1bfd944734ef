#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbnavigator.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

// "Administracion de Usuarios": the users of the company and their privilege levels.
class Tfrmusuarios : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit Tfrmusuarios(const wexa::EntornoPantalla &entorno, QWidget *parent = nullptr);

    wexa::Dataset qUsuarios;
    wexa::DataSource dsUsuarios;
    wexa::DataGrid *Grid = nullptr;
    wexa::DBNavigator *Navegador = nullptr;

    // "&Agregar": a new row, edited in the edit dialog.
    void Agregar();
    // Double click: the current row in the edit dialog.
    void Modificar();
    // "Borrar": asks, then deletes the current user and its grants.
    void Borrar();
    // "Actualizar": re-reads the current row.
    void Actualizar();

private:
    void editarEnDialogo();
};

// "Proforma": edits the current row of the user list.
class TfrmUsuariosprop : public wexa::Pantalla {
    Q_OBJECT
public:
    TfrmUsuariosprop(const wexa::EntornoPantalla &entorno, wexa::Dataset &usuarios, QWidget *parent = nullptr);

    QLineEdit *Clave = nullptr;       // UserID
    QLineEdit *Contrasena = nullptr;  // new password; empty keeps the stored one
    QLineEdit *Nombre = nullptr;
    QComboBox *Tipo = nullptr;        // privilegios 1 to 4

    // Copies the boxes into the record (the caller posts it).
    void Aplicar();

private:
    wexa::Dataset &usuarios_;
};
