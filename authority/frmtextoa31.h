#pragma once
// The writers of the two Annex 31 files: the records of this connection's last run as text in a
// box the user may still edit; "Guardar" writes the box as it stands, as the file's bytes
// (Windows-1252, CR LF after every line).

#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class QLineEdit;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace wexa::a31 {

class EscritorA31 : public wexa::Pantalla {
    Q_OBJECT
public:
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnGuardar = nullptr;

    // "Guardar": the file's name from a save dialog, ".txt" added when it has not that extension.
    void Guardar();
    // The box's text written to a file; throws wexa::Error with the reason when it cannot be.
    static void GuardarTexto(const QString &archivo, const QString &texto);

protected:
    EscritorA31(const wexa::EntornoPantalla &entorno, QWidget *owner, const QString &nombre, const QString &titulo);
    // The row above the box: a writer's own controls, at its left in the order added ("Guardar" stays at its right).
    void agregarABarra(QWidget *control);

private:
    QWidget *barra_ = nullptr;
    QHBoxLayout *fila_ = nullptr;
    int propios_ = 0;
};

} // namespace wexa::a31

// The inventory file from table g5; with "Sustituye:" filled, "Generar" makes it a substitution
// file (09 records ending in that text).
class TFrmInventarioTXT : public wexa::a31::EscritorA31 {
    Q_OBJECT
public:
    explicit TFrmInventarioTXT(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    QLineEdit *Sustituye = nullptr;
    QPushButton *btnGenerar = nullptr;

    void Generar();
};

// The discharge file from table g6.
class TfrmTXTDescargosA31 : public wexa::a31::EscritorA31 {
    Q_OBJECT
public:
    explicit TfrmTXTDescargosA31(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
