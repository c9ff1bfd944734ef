#pragma once

#include "app/catalogoconexiones.h"

#include <QDialog>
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

    const QList<EntradaConexion> &entradas() const { return entradas_; }
    const QString &rutaCatalogo() const { return ruta_; }

    // Connection parameters of the current fields.
    wexa::ConnectionParams parametrosActuales() const;

private:
    void FormCreate();

    QString ruta_;
    QList<EntradaConexion> entradas_;
};

extern TfrmOrigenesDatos *frmOrigenesDatos;
