#pragma once

#include "app/connections/catalogoconexiones.h"
#include "app/data/datasource.h"
#include "app/data/memtable.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>


// The connection catalogue window. It lives for the whole run; its four edit boxes are the
// current connection fields that the splash and the sign-in read.
class TfrmOrigenesDatos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOrigenesDatos(QWidget *parent = nullptr, const QString &rutaCatalogo = RutaCatalogoConexiones());
    ~TfrmOrigenesDatos() override;

    QLineEdit *Server = nullptr;
    QLineEdit *Database = nullptr;
    QLineEdit *user = nullptr;
    QLineEdit *pass = nullptr;

    // The catalogue's records (memory table "ODBC": SERVER, DATABASE, USER, PASSWORD).
    wexa::MemTable ODBC;
    wexa::DataSource dsODBC;

    QList<EntradaConexion> entradas() const;
    const QString &rutaCatalogo() const { return ruta_; }

    // Connection parameters of the current fields.
    wexa::ConnectionParams parametrosActuales() const;

    // "Seleccionar" of an entry: copies it into the current fields, closes the screen docked
    // against the company in use and tests the entry on the company connection, which stays
    // closed on it until the next sign-in; title and status bar name the chosen company.
    void Seleccionar(int indice);
    // Asks for a new password of the current entry (masked, never shown).
    void CambiarContrasena();
    // "Probar Conexion": tests the current fields.
    void ProbarConexion();
    // Writes the whole catalogue to its file.
    void Guardar();
    void setEntradas(const QList<EntradaConexion> &entradas);

protected:
    void done(int r) override;

private:
    void definirCampos();
    QGroupBox *construirCatalogo();
    QGroupBox *construirSeleccionada();
    void LeerCatalogo();
    // Tests the current fields on a connection of its own, so that the docked screens'
    // connection stays open.
    bool Probar();

    QString ruta_;
};

extern TfrmOrigenesDatos *frmOrigenesDatos;
