#pragma once

// The quick adds: small modal dialogs with which an operation screen creates a missing
// catalogue entry without leaving the document. Their inputs are plain boxes that a caller may
// fill before showing the dialog. Each checks what was typed, refuses a code already there and
// inserts one row with one statement, its key from the table's counter. Other subsystems open
// them by class name (wexa::DialogoCatalogo, app/forms/catalogos.h).
//
// Party dialogs (brokers, suppliers, customers): "Guardar" inserts and closes, "Cancelar"
// closes; the modal result is always 2 (mrCancel), so the caller reloads its list whatever it is.
//     DialogoCatalogo alta(QStringLiteral("TAltaRapidaProveedorfrm"), entorno(), this);
//     alta.mostrar(); qProveedores.refresh();
// Article dialogs (materials, export products): "Aceptar" (result 1) inserts and closes,
// "Cancelar" or Escape (result 2) closes without writing; afterwards the caller takes the new
// code from cxDBTextEdit1.
//     DialogoCatalogo alta(QStringLiteral("TAltaArticulo"), entorno(), this);
//     if (alta.mostrar() != mrCancel) linea.clave = alta.texto(QStringLiteral("cxDBTextEdit1"));

#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// What the three party dialogs share.
class TAltaRapidaParte : public wexa::Pantalla {
    Q_OBJECT
public:
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *clave = nullptr;
    QLineEdit *patente = nullptr;   // brokers only
    QLineEdit *nombre = nullptr;
    QLineEdit *rfc = nullptr;
    QPushButton *Guardar = nullptr;
    QPushButton *Cancelar = nullptr;

    // "Guardar": checks, inserts and closes; a refusal keeps the dialog open.
    void guardar();

protected:
    TAltaRapidaParte(const wexa::EntornoPantalla &entorno, const wexa::TextosPantalla &sql, const QString &grupo,
                     bool conPatente, QWidget *owner);

private:
    const wexa::TextosPantalla &sql_;
};

class TAltaRapidafrm : public TAltaRapidaParte {
    Q_OBJECT
public:
    explicit TAltaRapidafrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

class TAltaRapidaProveedorfrm : public TAltaRapidaParte {
    Q_OBJECT
public:
    explicit TAltaRapidaProveedorfrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

class TAltaRapidaClientefrm : public TAltaRapidaParte {
    Q_OBJECT
public:
    explicit TAltaRapidaClientefrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// What the two article dialogs share.
class TAltaArticuloBase : public wexa::Pantalla {
    Q_OBJECT
public:
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *cxDBTextEdit1 = nullptr;          // "Codigo:"
    QPlainTextEdit *cxDBTextEdit2 = nullptr;     // "Descripcion:"
    QLineEdit *cxDBTextEdit3 = nullptr;          // "Fraccion:"
    QComboBox *RxDBComboBox2 = nullptr;          // "Unidad Comercial:"
    QComboBox *BFC_DBComboBox2 = nullptr;        // "Unidad Tarifa:" (materials only)
    QPushButton *Aceptar = nullptr;
    QPushButton *Cancelar = nullptr;
    // "ok" after "Aceptar", "can" after "Cancelar".
    QString close;

    // The units the boxes offer, in their order.
    static const QStringList Unidades;

    void done(int resultado) override;

protected:
    TAltaArticuloBase(const wexa::EntornoPantalla &entorno, const wexa::TextosPantalla &sql, const QString &titulo,
                      const QString &grupo, bool esMaterial, QWidget *owner);
    void closeEvent(QCloseEvent *event) override;
    virtual QString tipoMaterial() const { return {}; }

private:
    // The checks of closing with "ok": the texts of what is wrong, empty when it may close.
    QString errores();
    void insertar();
    const wexa::TextosPantalla &sql_;
    const bool esMaterial_;
};

class TAltaArticulo : public TAltaArticuloBase {
    Q_OBJECT
    // Callers that know the dialog only by its class name set the tipo through this property.
    Q_PROPERTY(QString TIPOMAT MEMBER TIPOMAT)
public:
    explicit TAltaArticulo(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // The tipo of the new material.
    QString TIPOMAT = QStringLiteral("MAT");
    static const wexa::TextosPantalla Sql;

protected:
    QString tipoMaterial() const override { return TIPOMAT; }
};

class TAltaProducto : public TAltaArticuloBase {
    Q_OBJECT
public:
    explicit TAltaProducto(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
